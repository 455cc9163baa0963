// Timed program runs and module loading: the report descriptor, exit codes
// and signals, a run past its limit killed with the processes it started, a
// start that fails; a library loaded by path, its entry found by name, and
// the statuses of a missing file, a file that is no library and a missing
// entry. The limits are generous bounds on a hang, not timings.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/module_loader.h"
#include "platform/process.h"
#include "platform/timed_program.h"

namespace platform {
namespace {

TimedRunOutcome runShell(const std::string &script, uint32_t limitMs, ApiRet *rc = nullptr) {
  TimedRunOutcome outcome;
  const ApiRet status = runProgramTimed("/bin/sh", {"sh", "-c", script}, limitMs, 3, &outcome);
  if (rc != nullptr) *rc = status;
  else EXPECT_EQ(status, NO_ERROR) << script;
  return outcome;
}

TEST(TimedProgram, ReportsExitCodesSignalsAndTheReport) {
  TimedRunOutcome outcome = runShell("echo 7 >&3; echo second line >&3; exit 7", 60000);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_FALSE(outcome.signalled);
  EXPECT_EQ(outcome.exitCode, 7);
  EXPECT_EQ(outcome.report, "7\nsecond line\n");

  outcome = runShell("kill -SEGV $$", 60000);
  EXPECT_TRUE(outcome.signalled);
  EXPECT_EQ(outcome.signal, SIGSEGV);
  EXPECT_EQ(outcome.report, "");
}

TEST(TimedProgram, PastItsLimitTheWholeGroupIsKilled) {
  // The run starts a grandchild that would outlive it, and tells its number.
  char name[] = "/tmp/timed-program-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const TimedRunOutcome outcome = runShell(std::string("sleep 600 & echo $! > ") + name + "; wait", 300);
  EXPECT_TRUE(outcome.timedOut);
  FILE *in = std::fopen(name, "r");
  ASSERT_NE(in, nullptr);
  long grandchild = 0;
  EXPECT_EQ(std::fscanf(in, "%ld", &grandchild), 1);
  std::fclose(in);
  unlink(name);
  ASSERT_GT(grandchild, 0);
  // Killed: gone, or a zombie until whoever adopted it reaps it.
  auto ended = [](long pid) {
    if (!processExists(static_cast<pid_t>(pid))) return true;
    FILE *stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return true;
    char state = '?';
    const int got = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
    std::fclose(stat);
    return got == 1 && (state == 'Z' || state == 'X');
  };
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ended(grandchild);
    if (!gone) sleepMilliseconds(10);
  }
  EXPECT_TRUE(gone);
}

TEST(TimedProgram, AStartThatFails) {
  TimedRunOutcome outcome;
  EXPECT_EQ(runProgramTimed("/nonexistent/program", {"program"}, 1000, 3, &outcome), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(runProgramTimed("/bin/sh", {"sh"}, 1000, 2, &outcome), ERROR_INVALID_PARAMETER);
}

TEST(ModuleLoader, LoadsByPathAndFindsEntriesByName) {
  Module module;
  std::string failure;
  EXPECT_EQ(Module::load("/nonexistent/lib.so", &failure, 80, &module), ERROR_FILE_NOT_FOUND);
  char text[] = "/tmp/not-a-library-XXXXXX";
  const int fd = mkstemp(text);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "just text, no library at all\n", 29), 29);
  close(fd);
  EXPECT_EQ(Module::load(text, &failure, 80, &module), ERROR_BAD_FORMAT);
  unlink(text);
  EXPECT_FALSE(failure.empty());
  EXPECT_LE(failure.size(), 79u);
  // The C library, wherever this process loaded it from.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&getpid), &info), 0);
  ASSERT_EQ(Module::load(info.dli_fname, &failure, 80, &module), NO_ERROR) << info.dli_fname;
  void *address = nullptr;
  EXPECT_EQ(module.entry("getpid", &address), NO_ERROR);
  EXPECT_NE(address, nullptr);
  EXPECT_EQ(module.entry("no_such_entry_here", &address), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(address, nullptr);
  module.close();
  EXPECT_EQ(module.entry("getpid", &address), ERROR_PROC_NOT_FOUND);
}

}  // namespace
}  // namespace platform
