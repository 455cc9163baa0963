// The sets a call's answer carries and the batches of fetches, end to end
// through regina, the caller side and the real talvohst: the sets cost no
// round trip of their own, a set the interpreter refuses still fails the call
// with its texts, and a worker or a REXX program killed while those sets or a
// DocWrite's batch of fetches are served leaves no hang. The faults come from
// the pool probe preloaded into regina (tests/support/pool_probe.cpp).
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/system/rexx_process.h"

namespace talvorin::testing {
namespace {

RexxEnvironment probed(std::vector<std::string> variables) {
  RexxEnvironment environment = stageEnvironment();
  environment.preload = {POOL_PROBE_LIBRARY};
  environment.variables = std::move(variables);
  return environment;
}

std::string program(const std::string &body) {
  return "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'\n" + body;
}

std::vector<std::string> allLines(RexxProcess &rexx) {
  std::vector<std::string> lines;
  std::string line;
  while (rexx.readLine(&line)) lines.push_back(line);
  return lines;
}

TEST(AnswerSets, RxVersionSetsItsVariableWithoutARequestOfItsOwn) {
  char pattern[] = "/tmp/answer-count.XXXXXX";
  const std::string countFile = std::string(mkdtemp(pattern)) + "/count";
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\n"
                           "do 10\n  v = ''\n  if zephlink('RXVERSION', 'v') <> 0 | v <> '1.2' then say 'WRONG' v\nend\n"
                           "say zephlink('NOTESTERM') v\n"),
                   probed({"PROBE_COUNT=V", "PROBE_COUNT_FILE=" + countFile}));
  EXPECT_EQ(allLines(rexx), (std::vector<std::string>{"0", "0 1.2"}));
  EXPECT_EQ(rexx.wait(), 0);
  std::ifstream count(countFile);
  std::string sets;
  ASSERT_TRUE(std::getline(count, sets));
  EXPECT_EQ(sets, "0");  // all ten went with their calls' answers
  std::remove(countFile.c_str());
}

TEST(AnswerSets, ARefusedSetFailsTheCallWithItsTextsAndTheNextCallWorks) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\n"
                           "say zephlink('RXVERSION', 'bad')\n"
                           "do i = 0 to zephlink_last_error.0\n  say zephlink_last_error.i\nend\n"
                           "say zephlink('RXVERSION', 'v') v zephlink_last_error.0\n"
                           "call zephlink 'NOTESTERM'\n"),
                   probed({"PROBE_REFUSE=BAD"}));
  EXPECT_EQ(allLines(rexx), (std::vector<std::string>{
                                "0", "200000", "4", "200000",
                                "Error setting a REXX variable name specified in parameter: 0", "bad",
                                "SET REXX VAR:Error setting previous rexx variable", "0 1.2 4"}));
  EXPECT_EQ(rexx.wait(), 0);
}

struct AnswerFault {
  const char *name;
  const char *variable;  // the call's variable; BAD is refused
};

constexpr AnswerFault kAnswerFaults[] = {{"SetsGoThrough", "v"}, {"SetRefused", "bad"}};

// The worker dies while the caller runs the sets of its answer. When they go
// through, the call's answer was whole and the call succeeds; when one is
// refused, the worker cannot publish it and the call fails as for a killed
// worker. Either way the program goes on, with a fresh worker.
class WorkerKilledAtAnswer : public ::testing::TestWithParam<AnswerFault> {};

TEST_P(WorkerKilledAtAnswer, NoHangAndAFreshWorkerServesTheProgram) {
  const bool refused = std::string(GetParam().variable) == "bad";
  RexxProcess rexx(program(std::string("say zephlink('NOTESINIT', 'Q')\n"
                                       "signal on syntax name caught\n"
                                       "say 'RESULT' zephlink('RXVERSION', '") +
                           GetParam().variable +
                           "')\n"
                           "say 'NEXT' zephlink('RXVERSION', 'v')\n"
                           "exit 0\n"
                           "caught:\n"
                           "say 'SYNTAX' rc\n"
                           "say 'AFTER' zephlink('NOTESINIT', 'Q') zephlink('RXVERSION', 'v') v\n"
                           "call zephlink 'NOTESTERM'\n"
                           "exit 0\n"),
                   probed({"PROBE_KILL=worker", "PROBE_AT=answer", "PROBE_REFUSE=BAD"}));
  std::vector<std::string> expected = {"0"};
  if (!refused) expected.push_back("RESULT 0");  // the next call meets the dead worker
  expected.push_back("SYNTAX 40");
  expected.push_back("AFTER 0 0 1.2");
  EXPECT_EQ(allLines(rexx), expected);
  EXPECT_EQ(rexx.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Relay, WorkerKilledAtAnswer, ::testing::ValuesIn(kAnswerFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// The REXX program dies while it runs the sets of an answer: the worker,
// idle by then, ends by itself and removes the relay objects.
// Runs a program that prints firstLine, waits for a line and then makes the
// call at which the probe kills the program itself; the worker must end and
// leave no relay objects.
void expectRexxKilledLeavesNoWorkerAndNoObjects(RexxProcess &rexx, const std::string &firstLine) {
  std::string line;
  ASSERT_TRUE(rexx.readLine(&line));
  ASSERT_EQ(line, firstLine);
  const auto children = childProcesses(rexx.pid());
  ASSERT_EQ(children.size(), 1u);
  const pid_t worker = children[0];
  const pid_t rexxPid = rexx.pid();
  rexx.writeLine("go");
  EXPECT_EQ(rexx.wait(), 128 + SIGKILL);
  EXPECT_TRUE(relayGone(worker, rexxPid));
}

TEST(Relay, RexxKilledAtAnswerLeavesNoWorkerAndNoObjects) {
  RexxProcess rexx(program("say zephlink('NOTESINIT', 'Q')\nparse pull .\ncall zephlink 'RXVERSION', 'v'\nsay 'ALIVE'\n"),
                   probed({"PROBE_KILL=self", "PROBE_AT=answer"}));
  expectRexxKilledLeavesNoWorkerAndNoObjects(rexx, "0");
}

// A DocWrite of 20 items reads its entries with batches of fetches.
const char *kDocWriteSetUp =
    "say zephlink('NOTESINIT', 'Q') zephlink('DatabaseCreate', 'k.nsf') zephlink('DatabaseOpen', 'k.nsf', 'db')\n"
    "w.2.0 = 20\n"
    "do i = 1 to 20; w.2.i.1 = 'T'i; w.2.i.2 = 'TYPE_TEXT'; w.2.i.3 = 'value' i; end\n";

TEST(Relay, WorkerKilledDuringADocWritesFetchesFailsTheCallAndAFreshWorkerServes) {
  RexxProcess rexx(program(std::string(kDocWriteSetUp) +
                           "signal on syntax name caught\n"
                           "say 'RESULT' zephlink('DocWrite', db, 'w')\n"
                           "exit 0\n"
                           "caught:\n"
                           "say 'SYNTAX' rc\n"
                           "say 'AFTER' zephlink('NOTESINIT', 'Q') zephlink('RXVERSION', 'v') v\n"
                           "call zephlink 'NOTESTERM'\n"),
                   probed({"PROBE_KILL=worker", "PROBE_AT=fetches"}));
  EXPECT_EQ(allLines(rexx), (std::vector<std::string>{"0 0 0", "SYNTAX 40", "AFTER 0 0 1.2"}));
  EXPECT_EQ(rexx.wait(), 0);
}

TEST(Relay, RexxKilledDuringADocWritesFetchesLeavesNoWorkerObjectsOrLog) {
  RexxProcess rexx(program(std::string(kDocWriteSetUp) + "parse pull .\ncall zephlink 'DocWrite', db, 'w'\nsay 'ALIVE'\n"),
                   probed({"PROBE_KILL=self", "PROBE_AT=fetches"}));
  expectRexxKilledLeavesNoWorkerAndNoObjects(rexx, "0 0 0");
  EXPECT_FALSE(std::ifstream(rexx.dataDirectory() + "/k.nsf-wal").good());  // the database was closed
}

}  // namespace
}  // namespace talvorin::testing
