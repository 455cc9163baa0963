// The relay end to end: regina, libtalvorin's caller side, a worker process
// (the real talvohst, or the echo worker where the data itself is the point),
// with the faults a user meets: killed workers, killed REXX programs, workers
// that cannot start, many REXX programs at once.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "tests/system/rexx_process.h"

namespace talvorin::testing {
namespace {

// Each test runs a REXX program under regina as a RexxProcess and keeps in step with it line by
// line: the program prints, then mostly blocks in parse pull or is stopped while the test causes
// the fault, and its next lines and exit code show how the relay coped. Faults are signals sent to
// the program or to its only child, the worker. After the program's death the tests look for a
// leftover worker and for relay objects, which are found by the program's pid. The last tests
// start talvohst directly from a shell, with no REXX program as its parent. The echo worker is
// chosen simply by putting its directory first on PATH.
RexxEnvironment echoEnvironment() {
  RexxEnvironment environment = stageEnvironment();
  environment.pathFirst = {ECHO_WORKER_DIR};
  return environment;
}

const char *kRegister = "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'\n";

std::string program(const std::string &body) { return std::string(kRegister) + body; }

// Polls up to 200 times, 10 ms apart, so about two seconds. It returns -1 unless there is exactly
// one child at some poll. Check the result before passing it to kill, because kill(-1, ...)
// signals every process the user may signal.
pid_t onlyChild(pid_t parent) {
  for (int i = 0; i < 200; ++i) {
    const auto children = childProcesses(parent);
    if (children.size() == 1) return children[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// The part every fault test shares: init, wait for the driver, then one more
// call whose syntax condition (the incorrect-call error) is reported.
const char *kCallAfterPause =
    "say zephlink('NOTESINIT', 'Q')\n"
    "parse pull .\n"
    "signal on syntax name caught\n"
    "say 'RESULT' zephlink('RXVERSION', 'v')\n"
    "exit 0\n"
    "caught:\n"
    "say 'SYNTAX' rc\n"
    "call time 'R'\n"
    "say 'AFTER' zephlink('NOTESINIT', 'Q') zephlink('RXVERSION', 'v') v\n"
    "say 'SECONDS' trunc(time('E'))\n"
    "exit 0\n";

struct WorkerFault {
  const char *name;
  bool stopFirst;  // stop the worker, let the call start, then kill it
};

class WorkerKilled : public ::testing::TestWithParam<WorkerFault> {};

// Both variants must end in the same three lines, whether the worker was already dead when the
// call began or died under it. The recovery runs inside the syntax handler, in the same program,
// so it also shows that the caller side can set up a new relay after losing one.
TEST_P(WorkerKilled, CallFailsWithIncorrectCallAndNextCallStartsAFreshWorkerAtOnce) {
  RexxProcess rexx(program(kCallAfterPause), stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  if (GetParam().stopFirst) {
    // A stopped worker cannot answer, so the call is still open when the kill comes 300 ms later.
    // Without the stop, RXVERSION could finish first and the program would print RESULT. SIGKILL
    // takes effect on a stopped process too.
    kill(worker, SIGSTOP);
    rexx.writeLine("go");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(worker, SIGKILL);
  } else {
    // The program is still blocked in parse pull here. The pause lets the worker die before the
    // line that starts the call is sent, which keeps this case apart from a kill during the call.
    kill(worker, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rexx.writeLine("go");
  }
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "SYNTAX 40");
  ASSERT_TRUE(rexx.readLine(&line));
  // The first 0 shows that the session went with the old worker: NOTESINIT on a session already
  // started gives 70001, as ManyRexxPrograms checks. The second 0 is RXVERSION's result and 1.2
  // the value it set in v.
  EXPECT_EQ(line, "AFTER 0 0 1.2");
  ASSERT_TRUE(rexx.readLine(&line));
  // The handler resets the REXX clock with time('R') and trunc drops the fraction, so 0.4 s prints
  // 0 and passes, while 1.2 s prints 1 and fails.
  EXPECT_EQ(line, "SECONDS 0");  // no stall before the new worker
  EXPECT_EQ(rexx.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Relay, WorkerKilled,
                         ::testing::Values(WorkerFault{"BetweenCalls", false}, WorkerFault{"DuringCall", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The first ECHO makes sure that a worker is up and has served a call before CRASH ends it.
// Reaching exit 1 would mean that CRASH came back as an ordinary result. The ECHO in the handler
// then needs a new worker to print 0 y.
TEST(Relay, WorkerCrashDuringCallIsNoticed) {
  RexxProcess rexx(program("signal on syntax name caught\n"
                           "say zephlink('ECHO', 'x')\n"
                           "say zephlink('CRASH')\n"
                           "exit 1\n"
                           "caught: say 'SYNTAX' rc\n"
                           "say zephlink('ECHO', 'y') echo.1\n"),
                   echoEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "0");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "SYNTAX 40");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "0 y");
  EXPECT_EQ(rexx.wait(), 0);
}

// Whether the process is stopped (by SIGSTOP): the state field of /proc/P/stat.
bool processStopped(pid_t pid) {
  const std::string text = processStat(pid);
  // The command name stands in parentheses and may itself hold spaces or a ')', so the state is
  // looked for after the last one. In "12 (a) b) T 1" that is the ')' before T, and end + 2 is the
  // T. A lower-case t is a stop under tracing. Text without a ')' counts as not stopped.
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && (text[end + 2] == 'T' || text[end + 2] == 't');
}

bool awaitStopped(pid_t pid) {
  // Waits up to 2000 times 10 ms, about 20 seconds, then reads the state once more for the answer,
  // so a timeout returns false rather than hanging the test.
  for (int i = 0; i < 2000 && !processStopped(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return processStopped(pid);
}

// The echo worker stops the REXX program and then posts a batched request
// (fetches or sets together): the kill comes while that request waits for
// its answer.
struct BatchFault {
  const char *name;
  // REXX source pasted in where an expression is expected, after say 'RESULT' in one suite and
  // after r = in the other, so it must be a function call and not a call instruction.
  const char *call;
};

const BatchFault kBatchFaults[] = {{"Fetches", "zephlink('STOPFETCH', 'A', 'B.1', 'C')"},
                                   {"Sets", "zephlink('STOPSET', 'V', 'value')"}};

class WorkerKilledDuringBatch : public ::testing::TestWithParam<BatchFault> {};

// The order is what makes the fault certain: the program is stopped, the request is posted, the
// worker dies, and only then does the program run again. It wakes to a request whose sender is
// gone and must fail the call instead of waiting for more.
TEST_P(WorkerKilledDuringBatch, CallFailsWithIncorrectCallAndNextCallStartsAFreshWorker) {
  RexxProcess rexx(program(std::string("signal on syntax name caught\n"
                                       "say zephlink('ECHO', 'x')\n"
                                       "say 'RESULT' ") + GetParam().call + "\n"
                           "exit 1\n"
                           "caught: say 'SYNTAX' rc\n"
                           "call time 'R'\n"
                           "say 'AFTER' zephlink('ECHO', 'y') echo.1\n"
                           "say 'SECONDS' trunc(time('E'))\n"),
                   echoEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  ASSERT_TRUE(awaitStopped(rexx.pid()));
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is posted by now
  kill(worker, SIGKILL);
  // The program must not continue while the worker could still take its answer, so its end is
  // awaited first, for at most about two seconds.
  for (int i = 0; i < 200 && !processGone(worker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(rexx.pid(), SIGCONT);
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "SYNTAX 40");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "AFTER 0 y");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "SECONDS 0");  // no stall before the new worker
  EXPECT_EQ(rexx.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Relay, WorkerKilledDuringBatch, ::testing::ValuesIn(kBatchFaults),
                         [](const auto &info) { return std::string(info.param.name); });

class RexxKilledDuringBatch : public ::testing::TestWithParam<BatchFault> {};

// Here the caller dies while the worker waits for the answer to its own request, so the worker has
// to notice the death in the middle of a call and not just between calls.
TEST_P(RexxKilledDuringBatch, WorkerEndsAndLeavesNoObjects) {
  RexxProcess rexx(program(std::string("say zephlink('ECHO', 'x')\nr = ") + GetParam().call + "\n"),
                   echoEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  ASSERT_TRUE(awaitStopped(rexx.pid()));
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is posted by now
  const pid_t rexxPid = rexx.pid();
  // Without objects at this point, finding none after the kill would prove nothing.
  ASSERT_FALSE(relayObjects(rexxPid).empty());
  kill(rexxPid, SIGKILL);
  rexx.wait();
  EXPECT_TRUE(relayGone(worker, rexxPid));
}

INSTANTIATE_TEST_SUITE_P(Relay, RexxKilledDuringBatch, ::testing::ValuesIn(kBatchFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// The worker shares the program's current directory: a change of directory
// is the worker's at once, before any call.
TEST(Relay, TheWorkerSharesTheProgramsCurrentDirectory) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\n"
                           "address system 'mkdir sub'\n"
                           "call directory 'sub'\n"
                           "say directory()\n"
                           "parse pull .\n"
                           "say zephlink('NOTESTERM')\n"),
                   stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  std::string directory;
  ASSERT_TRUE(rexx.readLine(&directory));
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  char target[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length. The kernel
  // gives an absolute path with symbolic links resolved, and directory() in the program has to
  // print the same form for the comparison to hold.
  const ssize_t length = readlink(("/proc/" + std::to_string(worker) + "/cwd").c_str(), target, sizeof target - 1);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(target, static_cast<size_t>(length)), directory);
  rexx.writeLine("go");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "0");
  EXPECT_EQ(rexx.wait(), 0);
}

// The objects are examined while the program is blocked in parse pull, with the relay set up and
// no call running. The kill then gives the program no chance to clean up, so the removal has to
// come from the worker's side.
TEST(Relay, KilledRexxProgramLeavesNoWorkerAndNoObjects) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\nparse pull .\n"), stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, "0");
  const pid_t worker = onlyChild(rexx.pid());
  ASSERT_GT(worker, 0);
  const auto objects = relayObjects(rexx.pid());
  ASSERT_GE(objects.size(), 4u);  // two semaphores, the block, the transfer arena
  for (const std::string &name : objects) {
    struct stat info{};
    // On Linux, POSIX shared memory and named semaphores appear as files in /dev/shm, so stat can
    // read their mode and owner. Mode 0600 with the test's own user as owner keeps other ordinary
    // users from opening them.
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    EXPECT_EQ(info.st_uid, geteuid()) << name;
  }
  const pid_t rexxPid = rexx.pid();
  kill(rexxPid, SIGKILL);
  rexx.wait();
  EXPECT_TRUE(relayGone(worker, rexxPid));
}

// The program ends normally but without NOTESTERM, so nothing in its text tells the worker to
// stop. The worker still has to be gone within a second of the program's end.
TEST(Relay, EndedRexxProgramLeavesNoWorkerAndNoObjects) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\nsay 'WORKER'\nparse pull .\n"), stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_TRUE(rexx.readLine(&line));
  const pid_t worker = onlyChild(rexx.pid());
  const pid_t rexxPid = rexx.pid();
  // The text of the line does not matter: parse pull . discards it, and the program then runs off
  // its end.
  rexx.writeLine("end");
  EXPECT_EQ(rexx.wait(), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < deadline && !processGone(worker))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(processGone(worker));
  EXPECT_TRUE(relayObjects(rexxPid).empty());
}

struct StartFailure {
  const char *name;
  const char *fakeWorker;  // script put first on PATH as talvohst; nullptr: no worker anywhere
  const char *message;
};

class WorkerCannotStart : public ::testing::TestWithParam<StartFailure> {};

// Exit code 0 means that the program went through its handler, since exit 1 is reached only if
// NOTESINIT returns. The message has to come before the SYNTAX line, so it is printed before the
// condition is raised.
TEST_P(WorkerCannotStart, TheCallReportsItAndDoesNotHang) {
  const StartFailure &failure = GetParam();
  char directory[] = "/tmp/talvorin-fake.XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  RexxEnvironment environment = stageEnvironment();
  if (failure.fakeWorker != nullptr) {
    const std::string path = std::string(directory) + "/talvohst";
    std::ofstream(path) << failure.fakeWorker;
    // The script can only be run in place of the worker if it is executable and carries the
    // worker's file name.
    chmod(path.c_str(), 0700);
    environment.pathFirst = {directory};
  } else {
    // The library alone, with no worker beside it or on PATH.
    std::system(("cp " + std::string(TALVORIN_STAGE_DIR) + "/lib/lib*.so* " + directory).c_str());
    // The copy holds only the libraries, so no worker lies next to the one that is loaded. Taking
    // the stage's bin directory off PATH as well closes the other way to find one.
    environment.libraryPath = directory;
    environment.stageBinOnPath = false;
  }
  RexxProcess rexx(program("signal on syntax name caught\n"
                           "say zephlink('NOTESINIT', 'Q')\n"
                           "exit 1\n"
                           "caught: say 'SYNTAX' rc\n"),
                   environment);
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, failure.message);
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "SYNTAX 40");
  EXPECT_EQ(rexx.wait(), 0);
  std::system(("rm -rf " + std::string(directory)).c_str());
}

// The 3 in the first message is the number the fake script exits with, so changing one means
// changing the other.
INSTANTIATE_TEST_SUITE_P(
    Relay, WorkerCannotStart,
    ::testing::Values(StartFailure{"ExitsAtOnce", "#!/bin/sh\nexit 3\n", "Unable to wait for INIT semaphore rc=3"},
                      StartFailure{"Missing", nullptr, "Unable to start child process TALVOHST.EXE, rc=2"}),
    [](const auto &info) { return std::string(info.param.name); });

class ManyRexxPrograms : public ::testing::TestWithParam<int> {};

// Each check in the program has its own exit code, from 2 to 5, so a failing wait() tells which
// step went wrong. v.i is dropped before each call, so the value compared can only come from that
// call. With eight programs this makes 2400 RXVERSION calls, and an answer or session shared
// between programs would show as a wrong result.
TEST_P(ManyRexxPrograms, EachGetsItsOwnWorkerAndCorrectAnswers) {
  const std::string body =
      "parse arg .\n"
      "if zephlink('NOTESINIT', 'Q') <> 0 then exit 2\n"
      "do i = 1 to 300\n"
      "  drop v.i\n"
      "  if zephlink('RXVERSION', 'v.'i) <> 0 | v.i <> '1.2' then exit 3\n"
      "end\n"
      "if zephlink('NOTESINIT', 'Q') <> 70001 then exit 4\n"
      "if zephlink('NOTESTERM') <> 0 then exit 5\n"
      "say 'done'\n";
  std::vector<std::unique_ptr<RexxProcess>> programs;
  // All programs are started before any output is read, so that they run side by side. Reading
  // inside this loop would run them one after the other.
  for (int i = 0; i < GetParam(); ++i) programs.push_back(std::make_unique<RexxProcess>(program(body), stageEnvironment()));
  for (auto &rexx : programs) {
    std::string line;
    EXPECT_TRUE(rexx->readLine(&line, 60000));
    EXPECT_EQ(line, "done");
    EXPECT_EQ(rexx->wait(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Relay, ManyRexxPrograms, ::testing::Values(2, 8));

struct BannerCase {
  const char *option;
  bool banner;
};

class NotesInitBanner : public ::testing::TestWithParam<BannerCase> {};

// The search result is compared with the flag, so a missing banner fails for loud and a printed
// one fails for Q. The RESULT line is checked separately, because NOTESINIT has to succeed either
// way.
TEST_P(NotesInitBanner, QuietOptionsSuppressIt) {
  RexxProcess rexx(program(std::string("r = zephlink('NOTESINIT', '") + GetParam().option +
                           "')\nsay 'RESULT' r\ncall zephlink 'NOTESTERM'\n"),
                   stageEnvironment());
  const std::string output = rexx.readRest();
  EXPECT_EQ(rexx.wait(), 0);
  EXPECT_NE(output.find("RESULT 0\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("\n\n\n1.2\n\n") != std::string::npos, GetParam().banner) << output;
}

INSTANTIATE_TEST_SUITE_P(Session, NotesInitBanner,
                         ::testing::Values(BannerCase{"Q", false}, BannerCase{"quietly", false},
                                           BannerCase{"Qui", false}, BannerCase{"loud", true},
                                           BannerCase{"", true}),
                         [](const auto &info) { return std::string(*info.param.option ? info.param.option : "none"); });

}  // namespace
}  // namespace talvorin::testing

namespace talvorin::testing {
namespace {

// Runs talvohst with the arguments; its output and exit code.
std::pair<std::string, int> runWorkerHost(const std::string &arguments) {
  // The shell parses the arguments, so a backslash that must reach talvohst has to stand in single
  // quotes. popen passes on standard output only, and 2>&1 adds the error messages to it.
  const std::string command = std::string(TALVORIN_STAGE_DIR) + "/bin/talvohst " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[256];
  while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code. Anything but a normal exit becomes -1, which
  // matches none of the expected codes.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The table expects two outcomes: a command line that does not have the relay's form exits with 1
// and prints nothing, while one that has it but names no usable semaphore prints a message and
// exits with 0. The exit code alone therefore does not show that a relay started.
TEST(WorkerHost, CommandLinesThatAreNoRelayStart) {
  struct Case {
    const char *arguments;
    int exitCode;
    const char *output;
  } cases[] = {
      {"", 1, ""},
      {"STARTUP a b", 1, ""},                      // four arguments in all: not the relay
      {"startup a b c", 1, ""},                    // the mode name is case-sensitive
      {"Unknown x y z", 1, ""},
      {"STARTUP \\sem32\\none\\1 \\sem32\\none\\2 \\sharemem\\none\\3", 0, "Unable to open semaphore MAIN rc=187\n"},
      {"STARTUP ../../etc/passwd b c", 0, "Unable to open semaphore MAIN rc=123\n"},
  };
  for (const Case &c : cases) {
    const auto [output, exitCode] = runWorkerHost(c.arguments);
    EXPECT_EQ(exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(output, c.output) << c.arguments;
  }
}

// The second talvohst is given the names of a live relay, but its parent is the test's shell and
// not the REXX program. It must give up at the shared segment and leave the relay as it was, which
// the program's next call then proves.
TEST(WorkerHost, RefusesToServeAProcessThatDidNotStartIt) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\nparse pull .\nsay zephlink('RXVERSION', 'v') v\n"),
                   stageEnvironment());
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  char hex[16];
  // The relay's names end in the program's pid in lower-case hex without padding, so pid 4660
  // gives 1234. A 32-bit value needs at most eight digits and the NUL, which fit in the buffer.
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(rexx.pid()));
  const std::string p = hex;
  const auto [output, exitCode] = runWorkerHost("STARTUP '\\sem32\\TALVORIN\\Main\\" + p + "' '\\sem32\\TALVORIN\\Get_Set\\" +
                                                p + "' '\\sharemem\\TALVORIN\\" + p + "'");
  EXPECT_EQ(output, "Unable to get shared segment rc=5\n");
  EXPECT_EQ(exitCode, 0);
  rexx.writeLine("go");
  ASSERT_TRUE(rexx.readLine(&line));
  EXPECT_EQ(line, "0 1.2");  // the real worker still serves its own caller
  EXPECT_EQ(rexx.wait(), 0);
}

}  // namespace
}  // namespace talvorin::testing
