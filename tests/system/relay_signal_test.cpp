// Signals and sudden ends through the real chain: the terminal's Ctrl-C (SIGINT
// to the REXX program's process group), termination signals sent to the
// worker itself, and a SIGKILL to the whole job or to both processes at once.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/system/rexx_process.h"

namespace talvorin::testing {
namespace {

std::string program(const std::string &body) {
  return "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'\n" + body;
}

pid_t onlyChild(pid_t parent) {
  for (int i = 0; i < 200; ++i) {
    const auto children = childProcesses(parent);
    if (children.size() == 1) return children[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Waits (at most 5 s) until the condition holds.
template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool fileExists(const std::string &path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

// Whether the worker is inside a call that sleeps (SLEEP), rather than waiting
// for the next call.
bool sleepingInACall(pid_t worker) {
  const long call = blockedSystemCall(worker);
#ifdef SYS_nanosleep
  if (call == SYS_nanosleep) return true;
#endif
  return call == SYS_clock_nanosleep;
}

TEST(Signals, CtrlCGivesTheProgramItsHaltAndTheSessionGoesOn) {
  // One SLEEP after the other (30 at most, a hang's limit): the SIGINT comes
  // while the worker is in one, however long the test takes to send it.
  RexxProcess rexx(program("signal on halt name halted\n"
                           "say zephlink('NOTESINIT', 'Q')\n"
                           "say 'SLEEPING'\n"
                           "do 30\n"
                           "  r = zephlink('SLEEP', 1)\n"
                           "end\n"
                           "say 'NO HALT' r\n"
                           "exit 1\n"
                           "halted:\n"
                           "say 'HALT'\n"
                           "say 'AFTER' zephlink('RXVERSION', 'v') v\n"),
                   stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "SLEEPING");
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  ASSERT_TRUE(eventually([&] { return sleepingInACall(worker); }));
  ASSERT_EQ(kill(-rexx.pid(), SIGINT), 0);  // what the terminal does on Ctrl-C
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "HALT");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "AFTER 0 1.2");  // same worker, session still started
  EXPECT_EQ(rexx.wait(), 0);
}

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, SentToTheWorkerItClosesItsDatabasesAndEnds) {
  RexxProcess rexx(program("call zephlink 'NOTESINIT', 'Q'\n"
                           "call zephlink 'DatabaseCreate', 'a.nsf'\n"
                           "call zephlink 'DatabaseOpen', 'a.nsf', 'db'\n"
                           "s.2.0 = 1; s.2.1.1 = 'Subject'; s.2.1.2 = 'TYPE_TEXT'; s.2.1.3 = 'kept'\n"
                           "say zephlink('DocWrite', db, 's')\n"
                           "parse pull .\n"
                           "say 'AFTER' zephlink('RXVERSION', 'v')\n"),
                   stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  const std::string wal = rexx.dataDirectory() + "/a.nsf-wal";
  ASSERT_TRUE(fileExists(wal));  // the database is open in the worker
  ASSERT_EQ(kill(worker, GetParam()), 0);
  EXPECT_TRUE(eventually([&] { return processGone(worker); }));
  EXPECT_FALSE(fileExists(wal));
  rexx.writeLine("go");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "AFTER 70000");  // a fresh worker: the session has to start again
  EXPECT_EQ(rexx.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

TEST(Signals, KilledJobLeavesNoWorkerAndNoObjects) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\nparse pull .\n"), stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  const pid_t rexxPid = rexx.pid();
  ASSERT_GE(relayObjects(rexxPid).size(), 4u);
  ASSERT_EQ(kill(-rexxPid, SIGKILL), 0);  // a job scheduler's time-out
  rexx.wait();
  EXPECT_TRUE(relayGone(worker, rexxPid));
}

TEST(Signals, ObjectsOfARelayKilledWholeAreRemovedByTheNextOne) {
  RexxProcess first(program("say zephlink('NOTESINIT', 'Q')\nparse pull .\n"), stageEnvironment());
  std::string line;
  ASSERT_TRUE(first.readLine(&line));
  ASSERT_EQ(line, "0");
  const pid_t worker = onlyChild(first.pid());
  ASSERT_GT(worker, 0);
  const pid_t firstPid = first.pid();
  kill(worker, SIGKILL);  // both at once, as the out-of-memory killer may
  kill(firstPid, SIGKILL);
  first.wait();
  ASSERT_TRUE(eventually([&] { return processGone(worker); }));
  // Nobody was left to remove the objects; any relay set up from now on (this
  // test's next one, or one of a test running beside it) removes them.

  RexxProcess second(program("say zephlink('NOTESINIT', 'Q')\n"), stageEnvironment());
  ASSERT_TRUE(second.readLine(&line));
  EXPECT_EQ(line, "0");
  EXPECT_TRUE(relayObjects(firstPid).empty());
  EXPECT_EQ(second.wait(), 0);
}

}  // namespace
}  // namespace talvorin::testing
