// Unit tests of the error context: the text list and its switch, the call
// error code, result codes, the code table texts, what publishLastError leaves
// in ZEPHLINK_LAST_ERROR, and the texts of a failing Notes status.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "notes/api/status.h"
#include "package/core/error_context.h"
#include "package/core/session.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using testing::FakeVariablePool;
using Texts = std::vector<std::string>;

// Exercises the process-wide error state that one call builds up: setErrorCode and addErrorText
// collect, publishLastError turns the collection into stem lines and empties it, and
// reportNotesStatus feeds it from a Notes status. The fixture resets that state on both sides of a
// test, so neither texts nor a switched-off collection reach the next one. Its pool stands in for
// the interpreter, and resultOf supplies the result text a handler would have left. One test
// brings the Notes runtime up and must take it down again, since another asserts that it is down.
class ErrorContextTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }

  // A result as handlers see it: the 300-byte area holding text.
  RXSTRING resultOf(const char *text) {
    // The results share area_, so a new one overwrites the text of the one before; finish checking
    // the first result before asking for a second.
    std::memset(area_, 0, sizeof area_);
    std::strcpy(area_, text);
    RXSTRING result;
    result.strptr = area_;
    result.strlength = std::strlen(text);
    return result;
  }

  // Line i of the stem, or "<unset>".
  std::string line(int i) const {
    return pool_.value("ZEPHLINK_LAST_ERROR." + std::to_string(i)).value_or("<unset>");
  }

  FakeVariablePool pool_;
  char area_[kResultAreaSize];
};

TEST_F(ErrorContextTest, CollectionSwitchDropsTextsAndReportsPreviousSetting) {
  addErrorText("kept");
  // The return value is the setting before the call: true here, because the fixture starts with
  // collection on. Text added while it is off is lost, not queued for later.
  EXPECT_TRUE(setErrorTextCollection(false));
  addErrorText("dropped");
  EXPECT_FALSE(setErrorTextCollection(true));
  addErrorText("kept too");
  EXPECT_EQ(errorTexts(), (Texts{"kept", "kept too"}));
}

TEST_F(ErrorContextTest, CallErrorCodeKeepsTheFirstNonZeroCode) {
  // A zero does not take the slot, so 546 counts as the first code and 70000 is then ignored.
  setErrorCode(0);
  setErrorCode(546);
  setErrorCode(70000);
  EXPECT_EQ(callErrorCode(), 546);
  resetErrorState();
  EXPECT_EQ(callErrorCode(), 0);
  EXPECT_EQ(errorTextCount(), 0);
}

TEST_F(ErrorContextTest, ResultCodeIsSignedDecimalText) {
  // The smallest value is written as a subtraction because 2147483648 does not fit an int; its
  // wider type would keep the list from deducing one element type.
  for (int32_t code : {0, 7, 300003, -1, 2147483647, -2147483647 - 1}) {
    // The old text has 15 characters and the longest code 11, so a length left unchanged would
    // show up as a stale tail.
    RXSTRING result = resultOf("garbage-garbage");
    setResultCode(code, &result);
    EXPECT_EQ(std::string(result.strptr, result.strlength), std::to_string(code));
    EXPECT_EQ(result.strptr[result.strlength], '\0');
  }
}

TEST_F(ErrorContextTest, CodeTableTextsByFamily) {
  // Above 65535 the code is read by hundred thousands, and in the 2xxxxx and 3xxxxx families the
  // remainder is the parameter number: 300019 gives 19 and 299999 gives 99999. Below 100000 there
  // are texts for 70000 to 70006, and other codes from 65536 up are unknown. Codes up to 65535 and
  // negative codes have an empty text.
  const std::map<int32_t, std::string> cases = {
      {0, ""},
      {65535, ""},
      {-300003, ""},
      {65536, "UNKNOWN REXX ERROR"},
      {70000, "Must use NOTESINIT before any other Notes API function."},
      {70001, "Notes already initialized, recommend using NotesTerm and then NotesInit"},
      {70002, "Invalid function, function not found in table"},
      {70003, "Notes Terminated, but DB_IDs were left open, API closed them"},
      {70004, "Internal Rexx error 1 adding db_ID to a list"},
      {70005, "Internal Rexx error 2 removing a db_ID from a list"},
      {70006, "Bad Buffer returned from LOTUS NOTES!!!"},
      {70007, "UNKNOWN REXX ERROR"},
      {71003, "UNKNOWN REXX ERROR"},
      {99999, "UNKNOWN REXX ERROR"},
      {100000, "Not enough parameters to the function"},
      {199999, "Not enough parameters to the function"},
      {200000, "Error setting a REXX variable name specified in parameter: 0"},
      {200002, "Error setting a REXX variable name specified in parameter: 2"},
      {299999, "Error setting a REXX variable name specified in parameter: 99999"},
      {300003, "Bad Parameter: 3"},
      {300019, "Bad Parameter: 19"},
      {400000, "Memory error"},
      {499999, "Memory error"},
      {500000, "UNKNOWN REXX ERROR"},
      {2147483647, "UNKNOWN REXX ERROR"},
  };
  for (const auto &[code, text] : cases) {
    char buffer[100];
    // The filler shows that an empty text is really written: without a terminator at the start,
    // the comparison would read the x characters.
    std::memset(buffer, 'x', sizeof buffer);
    codeTableText(code, buffer);
    EXPECT_EQ(std::string(buffer), text) << code;
  }
}

struct PublishCase {
  const char *title;
  const char *result;  // the handler's result text
  // Passed to setErrorCode before publishing; 0 records nothing.
  int32_t recordedCode;
  Texts texts;
  // Differs from result where the handler answered 0 although a code was recorded.
  const char *publishedResult;
  Texts lines;  // lines 1, 2, ... of the stem; line 0 must be their count
};

TEST_F(ErrorContextTest, PublishLastErrorByCodeFamily) {
  const PublishCase cases[] = {
      {"Notes status with texts", "546", 0, {"Notes rc=546", "DOCREAD"}, "546",
       {"546", "Notes rc=546", "DOCREAD"}},
      {"operation returned 0 but recorded an error", "0", 546, {"Notes rc=546"}, "546",
       {"546", "Notes rc=546"}},
      {"operation returned 0 and recorded a code, without texts", "0", 300002, {}, "300002",
       {"300002", "Bad Parameter: 2"}},
      {"a returned code is not replaced by the recorded one", "300001", 546, {"x"}, "300001",
       {"300001", "Bad Parameter: 1", "x"}},
      {"too few arguments", "100000", 0, {}, "100000",
       {"100000", "Not enough parameters to the function"}},
      {"unknown operation", "70002", 0, {"FOO", "The previous entry is not a valid function name"}, "70002",
       {"70002", "Invalid function, function not found in table", "FOO",
        "The previous entry is not a valid function name"}},
      {"bad parameter", "300003", 0, {}, "300003", {"300003", "Bad Parameter: 3"}},
      {"variable not set", "200002", 0, {}, "200002",
       {"200002", "Error setting a REXX variable name specified in parameter: 2"}},
      {"object-level code", "71003", 0, {"LNDoc: Error opening note"}, "71003",
       {"71003", "UNKNOWN REXX ERROR", "LNDoc: Error opening note"}},
      {"largest plain code", "65535", 0, {"t"}, "65535", {"65535", "t"}},
      {"beyond the families", "500000", 0, {}, "500000", {"500000", "UNKNOWN REXX ERROR"}},
      {"negative code has no table text", "-5", 0, {"neg"}, "-5", {"-5", "neg"}},
      {"success with texts", "0", 0, {"note"}, "0", {"0", "note"}},
  };
  for (const PublishCase &c : cases) {
    SCOPED_TRACE(c.title);
    // Publishing does not remove lines of an older, longer stem, so leftovers from the previous
    // case would break the check for an unset line after the last.
    pool_.variables.clear();
    testing::freshErrorContext();
    RXSTRING result = resultOf(c.result);
    setErrorCode(c.recordedCode);
    for (const std::string &text : c.texts) addErrorText(text.c_str());

    publishLastError(&result);

    EXPECT_EQ(std::string(result.strptr, result.strlength), c.publishedResult);
    EXPECT_EQ(line(0), std::to_string(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(line(static_cast<int>(i + 1)), c.lines[i]) << i + 1;
    EXPECT_EQ(line(static_cast<int>(c.lines.size() + 1)), "<unset>");
    // Publishing also empties the list and the code, which keeps one call's errors out of the
    // next.
    EXPECT_EQ(errorTextCount(), 0);
    EXPECT_EQ(callErrorCode(), 0);
  }
}

TEST_F(ErrorContextTest, QuietSuccessLeavesThePreviousStemAlone) {
  for (const char *text : {"0", ""}) {
    // assign writes to the map without recording a request, so the empty requestedNames below
    // proves that publishing did not touch the stem at all. A REXX program can therefore still
    // read the earlier error after a successful call.
    pool_.assign("ZEPHLINK_LAST_ERROR.0", "1");
    pool_.assign("ZEPHLINK_LAST_ERROR.1", "546");
    RXSTRING result = resultOf(text);
    publishLastError(&result);
    EXPECT_EQ(line(0), "1");
    EXPECT_EQ(line(1), "546");
    EXPECT_TRUE(pool_.requestedNames.empty());
    EXPECT_EQ(std::string(result.strptr, result.strlength), text);
  }
}

// A publication that cannot set line 1 must not leak this call's texts or
// code into the next call's outcome.
TEST_F(ErrorContextTest, FailedPublicationDoesNotReachTheNextCall) {
  pool_.failTransfers = true;
  RXSTRING first = resultOf("0");
  setErrorCode(546);
  addErrorText("Notes rc=546");
  publishLastError(&first);
  // The recorded code reaches the result even though no stem line could be set.
  EXPECT_EQ(std::string(first.strptr, first.strlength), "546");

  pool_.failTransfers = false;
  RXSTRING second = resultOf("0");
  publishLastError(&second);
  EXPECT_EQ(std::string(second.strptr, second.strlength), "0");
  EXPECT_TRUE(pool_.variables.empty());
  EXPECT_EQ(errorTextCount(), 0);
}

TEST_F(ErrorContextTest, FailedTableLineStopsThePublication) {
  // 0x10 is one of the flags in 0x98 that make the fake pool refuse to store the value.
  pool_.flags["ZEPHLINK_LAST_ERROR.2"] = 0x10;
  RXSTRING result = resultOf("300003");
  addErrorText("t");
  publishLastError(&result);
  EXPECT_EQ(line(1), "300003");
  EXPECT_EQ(line(3), "<unset>");
  EXPECT_EQ(line(0), "<unset>");
  EXPECT_EQ(errorTextCount(), 0);
}

// A text line that cannot be set does not stop the others, and the failure's
// own texts do not end up in the list being published.
TEST_F(ErrorContextTest, FailedTextLineKeepsTheRestOfThePublication) {
  pool_.flags["ZEPHLINK_LAST_ERROR.3"] = 0x10;
  RXSTRING result = resultOf("9");
  for (const char *text : {"a", "b", "c"}) addErrorText(text);
  publishLastError(&result);
  EXPECT_EQ(line(0), "4");
  EXPECT_EQ(line(2), "a");
  EXPECT_EQ(line(3), "<unset>");
  EXPECT_EQ(line(4), "c");
  EXPECT_EQ(errorTextCount(), 0);
  EXPECT_TRUE(setErrorTextCollection(true)) << "collection switch restored";
}

struct NotesStatusCase {
  STATUS status;
  // The status without its two top bits: 0x4A05 becomes 0x0A05 and 0x8405 becomes 0x0405. Of those
  // bits, 0x4000 marks a remote error; 0x8000 alone leaves it local.
  STATUS reduced;
  // Chosen by the high byte of the reduced status: 0x0222 has 0x02 there, which gives PKG_NSF.
  const char *subsystem;
  bool remote;
};

TEST_F(ErrorContextTest, NotesStatusTextsWithoutTheRuntime) {
  // With the runtime up there would be an extra line with the Notes error text, and the three
  // expected texts would not match.
  ASSERT_FALSE(notesLayerReady());
  const NotesStatusCase cases[] = {
      {0x0222, 546, "PKG_NSF", false},
      {0x0001, 1, "PKG_MAIN", false},
      {0x4A05, 0x0A05, "PKG_NETWORK", true},
      {0x0F01, 0x0F01, "Unknown Subsystem", false},
      {0x1501, 0x1501, "Unknown Subsystem", false},
      {0x1C02, 0x1C02, "PKG_NETDRV", false},
      {0x1D02, 0x1D02, "Unknown Subsystem", false},
      {0x2100, 0x2100, "PKG_OS2_BASE", false},
      {0x2801, 0x2801, "PKG_OS2_PMSPL", false},
      {0x2901, 0x2901, "Unknown Subsystem", false},
      {0x3200, 0x3200, "PKG_VIEW2", false},
      {0x3701, 0x3701, "PKG_ADDIN2", false},
      {0x3801, 0x3801, "Unknown Subsystem", false},
      {0x7F01, 0x3F01, "PKG_MASK", true},
      {0x8405, 0x0405, "PKG_MISC", false},
  };
  for (const NotesStatusCase &c : cases) {
    SCOPED_TRACE(c.status);
    testing::freshErrorContext();
    // reportNotesStatus reduces its argument in place, so it needs a copy of the constant case.
    STATUS status = c.status;
    reportNotesStatus(status);
    EXPECT_EQ(status, c.reduced);
    EXPECT_EQ(callErrorCode(), c.reduced);
    EXPECT_EQ(errorTexts(), (Texts{"Notes rc=" + std::to_string(c.reduced),
                                   std::string("Notes Subsystem=") + c.subsystem,
                                   c.remote ? "Notes error occured on a REMOTE system"
                                            : "Notes error occured on the LOCAL system"}));
  }
}

TEST_F(ErrorContextTest, NotesStatusKeepsAnEarlierCallErrorCode) {
  setErrorCode(70000);
  STATUS status = 0x0222;
  reportNotesStatus(status);
  // The status is reduced even when an earlier code keeps its place as the call's error code.
  EXPECT_EQ(status, 546);
  EXPECT_EQ(callErrorCode(), 70000);
}

// With the runtime up, the Notes text of the error number follows "Notes rc=".
TEST_F(ErrorContextTest, NotesStatusTextsWithTheRuntime) {
  char directory[] = "/tmp/talvorin-core-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  setenv("NOTES_DATA", directory, 1);
  // The RXSTRINGs point into these strings, so they must be writable and outlive both handler
  // calls.
  std::string name = "NOTESINIT", option = "QUIET";
  RXSTRING args[2] = {testing::rx(name), testing::rx(option)};
  RXSTRING result = resultOf("");
  result.strlength = 0;
  opNotesInit(2, args, &result);
  ASSERT_EQ(std::string(result.strptr, result.strlength), "0");
  ASSERT_TRUE(notesLayerReady());
  // Drops whatever initialisation recorded, so the list below holds the status texts alone.
  testing::freshErrorContext();

  STATUS status = ERR_ITEM_NOT_FOUND | STS_REMOTE;
  reportNotesStatus(status);
  char notesText[500];
  // The expected text comes from the runtime itself, so the test does not depend on its wording.
  // The lookup uses the bare error number, without the remote bit.
  OSLoadString(NULLHANDLE, ERR_ITEM_NOT_FOUND, notesText, sizeof notesText);
  EXPECT_EQ(status, ERR_ITEM_NOT_FOUND);
  EXPECT_EQ(errorTexts(), (Texts{"Notes rc=546", std::string("Error text from Notes:") + notesText,
                                 "Notes Subsystem=PKG_NSF", "Notes error occured on a REMOTE system"}));

  // The handler is called directly, so the first argument may still say NOTESINIT; no name lookup
  // takes place.
  opNotesTerm(1, args, &result);
  EXPECT_FALSE(notesLayerReady());
  unsetenv("NOTES_DATA");
  std::filesystem::remove_all(directory);
}

TEST_F(ErrorContextTest, ZeroNotesStatusReportsNothing) {
  STATUS status = NOERROR;
  reportNotesStatus(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errorTextCount(), 0);
  EXPECT_EQ(callErrorCode(), 0);
}

}  // namespace
}  // namespace talvorin
