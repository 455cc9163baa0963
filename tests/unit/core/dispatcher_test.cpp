// The dispatcher and the operation table, without a relay: names, the gate,
// the texts around a failing handler, and the worker's end after NOTESTERM.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/core/dispatcher.h"
#include "package/core/operation_table.h"
#include "package/core/session.h"
#include "tests/unit/core/dispatched_call.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

// Sends calls through dispatchCall with a fake variable pool as the link, then compares the result
// code with the lines left in ZEPHLINK_LAST_ERROR. Initialisation, the database registry and the
// link are shared by the whole process, so tests that run NOTESINIT set NOTES_DATA first and
// finish with NOTESTERM. Two pool subclasses at the end show whether the dispatcher flushes
// held-back sets itself or leaves them to the answer. The operation table is checked directly,
// without a call.
TEST(OperationTable, NamesAreUpperCaseAndInByteOrder) {
  const auto table = operationTable();
  ASSERT_FALSE(table.empty());
  for (size_t i = 0; i < table.size(); ++i) {
    for (const char *c = table[i].name; *c; ++c) {
      EXPECT_FALSE(std::islower(static_cast<unsigned char>(*c))) << table[i].name;
    }
    if (i > 0) {
      // The comparison is strict, so it rules out duplicate names as well as a wrong order.
      EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << table[i].name;
    }
    EXPECT_EQ(findOperation(table[i].name), table[i].handler) << table[i].name;
  }
  EXPECT_EQ(findOperation("NOTESINI"), nullptr);
  EXPECT_EQ(findOperation(""), nullptr);
  EXPECT_EQ(findOperation("ZZZ"), nullptr);
}

using Call = testing::DispatchedCall;

std::string line(testing::FakeVariablePool &pool, int n) {
  return pool.value("ZEPHLINK_LAST_ERROR." + std::to_string(n)).value_or("<unset>");
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name into this array, so it must be writable; directory_ copies
    // it before the array goes away.
    char pattern[] = "/tmp/dispatcher-test.XXXXXX";
    directory_ = mkdtemp(pattern);
    setenv("NOTES_DATA", directory_.c_str(), 1);
  }
  void TearDown() override {
    // Without this, the initialised state would carry over and the gate test could find the gate
    // already open.
    if (notesInitDone()) Call({"NOTESTERM"}).run();
    unsetenv("NOTES_DATA");
    std::system(("rm -rf " + directory_).c_str());
  }
  // Built before SetUp and destroyed after TearDown, so the closing NOTESTERM still has a link to
  // publish through.
  testing::FakeVariablePool pool;
  std::string directory_;
};

TEST_F(DispatcherTest, GateRefusesEverythingButNotesInit) {
  for (const char *name : {"RXVERSION", "NOTESTERM"}) {
    Call call({name, "v"});
    const int ending = call.dispatch();
    EXPECT_EQ(call.code(), "70000");
    EXPECT_EQ(line(pool, 0), "3");
    EXPECT_EQ(line(pool, 3), "Must use NotesInit before any other function");
    // A refused NOTESTERM still ends the worker.
    EXPECT_EQ(ending, std::string(name) == "NOTESTERM" ? 1 : 0);
  }
  EXPECT_FALSE(pool.value("V").has_value());
}

TEST_F(DispatcherTest, NamesAreTrimmedAndFoldedButNothingElse) {
  struct Case {
    const char *name;
    const char *code;
  } cases[] = {{" notesinit ", "0"}, {"RxVersion", "100000"}, {"rx version", "70002"},
               {"\tRXVERSION", "70002"}, {"", "70002"}};
  // Order matters: the first case opens the gate, so RxVersion without an argument gets 100000
  // instead of 70000.
  for (const Case &c : cases) {
    Call call({c.name});
    call.run();
    EXPECT_EQ(call.code(), c.code) << '"' << c.name << '"';
  }
}

TEST_F(DispatcherTest, NameWithEmbeddedNulStopsThere) {
  Call init({"NOTESINIT", "Q"});
  init.run();
  // The explicit length keeps the bytes behind the NUL: 9 + 1 + 4 = 14.
  std::string name("RXVERSION\0junk", 14);
  Call call({name, "v"});
  call.run();
  EXPECT_EQ(call.code(), "0");
  EXPECT_EQ(pool.value("V"), "1.2");
}

TEST_F(DispatcherTest, FailingHandlerIsNamedAfterItsTexts) {
  Call init({"NOTESINIT", "Q"});
  init.run();
  // The fake pool would accept 1BAD, so the refusal comes from the package itself; 200001 is
  // 200000 plus parameter 1.
  Call call({"rxversion", "1bad"});
  call.run();
  EXPECT_EQ(call.code(), "200001");
  EXPECT_EQ(line(pool, 0), "4");
  EXPECT_EQ(line(pool, 2), "Error setting a REXX variable name specified in parameter: 1");
  EXPECT_EQ(line(pool, 3), "RXVERSION");
  EXPECT_EQ(line(pool, 4), "Previous function terminated with a non-zero return code.");
}

TEST_F(DispatcherTest, NotesTermEndsTheWorkerWhateverItsOutcome) {
  Call init({"NOTESINIT", "Q"});
  EXPECT_EQ(init.dispatch(), 0);
  Call term({"NotesTerm"});
  EXPECT_EQ(term.dispatch(), 1);
  EXPECT_EQ(term.code(), "0");
  EXPECT_FALSE(notesInitDone());
  EXPECT_FALSE(notesLayerReady());
}

TEST_F(DispatcherTest, RegistryKeepsOrderAndFindsFirst) {
  registerDbId(7);
  registerDbId(9);
  registerDbId(7);
  EXPECT_TRUE(isRegisteredDbId(9));
  // The list holds 7, 9, 7 here, and one call removes one entry, not both sevens.
  unregisterDbId(7);
  EXPECT_TRUE(isRegisteredDbId(7));  // the second entry stays
  unregisterDbId(7);
  EXPECT_FALSE(isRegisteredDbId(7));
  EXPECT_TRUE(closeRegisteredDatabases());
  EXPECT_FALSE(isRegisteredDbId(9));
  EXPECT_FALSE(closeRegisteredDatabases());
}

}  // namespace
}  // namespace talvorin

namespace talvorin {
namespace {

// A link that holds sets back and reports one of them failed at the flush.
class FailingFlushPool : public testing::FakeVariablePool {
 public:
  PoolOutcome flushSets(std::string *failedName) override {
    if (!failNext) return {};
    // Cleared before returning, so the flushes that follow, NOTESTERM's among them, succeed.
    failNext = false;
    if (failedName) *failedName = "HELD.BACK";
    return {0, 0x08};
  }
  bool failNext = false;
};

TEST(HeldBackSets, AFailureAtTheFlushFailsTheCall) {
  char pattern[] = "/tmp/dispatcher-flush.XXXXXX";
  const std::string directory = mkdtemp(pattern);
  setenv("NOTES_DATA", directory.c_str(), 1);
  FailingFlushPool pool;
  Call({"NOTESINIT", "Q"}).run();
  // Armed after NOTESINIT, so the failure hits the flush of RXVERSION.
  pool.failNext = true;
  Call call({"RXVERSION", "v"});
  call.run();
  EXPECT_EQ(call.code(), "200000");
  EXPECT_EQ(line(pool, 2), "Error setting a REXX variable name specified in parameter: 0");
  EXPECT_EQ(line(pool, 3), "HELD.BACK");
  EXPECT_EQ(line(pool, 4), "SET REXX VAR:Error setting previous rexx variable");
  Call({"NOTESTERM"}).run();
  unsetenv("NOTES_DATA");
  std::system(("rm -rf " + directory).c_str());
}

// A link that takes the sets of a call with nothing to report for its answer,
// and counts what the dispatcher asked of it.
class AnswerCarryingPool : public testing::FakeVariablePool {
 public:
  bool holdSetsForAnswer() override {
    ++held;
    return true;
  }
  PoolOutcome flushSets(std::string *) override {
    ++flushes;
    return {};
  }
  int held = 0;
  int flushes = 0;
};

TEST(HeldBackSets, OnlyACallWithNothingToReportLeavesItsSetsToTheAnswer) {
  char pattern[] = "/tmp/dispatcher-answer.XXXXXX";
  const std::string directory = mkdtemp(pattern);
  setenv("NOTES_DATA", directory.c_str(), 1);
  AnswerCarryingPool pool;
  Call({"NOTESINIT", "Q"}).run();
  struct Case {
    const char *operation;
    const char *argument;  // nullptr: none
    bool leftToTheAnswer;
  };
  // NOTESTERM stays last, because a call after it would meet the closed gate.
  const Case cases[] = {
      {"RXVERSION", "v", true},
      {"RXVERSION", nullptr, false},  // 100000: the publication needs the flush's outcome
      {"RXVERSION", "1bad", false},   // a failing set found by the operation itself
      {"NOSUCHOPERATION", nullptr, false},
      {"NOTESTERM", nullptr, false},  // its worker ends after the answer
  };
  for (const Case &c : cases) {
    pool.held = pool.flushes = 0;
    // The two lists differ in length, so a null argument gives a call with the name alone; a
    // std::string must not be built from nullptr.
    Call call = c.argument ? Call({c.operation, c.argument}) : Call({c.operation});
    call.run();
    EXPECT_EQ(pool.held, c.leftToTheAnswer ? 1 : 0) << c.operation;
    EXPECT_EQ(pool.flushes, c.leftToTheAnswer ? 0 : 1) << c.operation;
  }
  unsetenv("NOTES_DATA");
  std::system(("rm -rf " + directory).c_str());
}

}  // namespace
}  // namespace talvorin
