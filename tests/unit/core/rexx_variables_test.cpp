// Unit tests of setRexxVar and fetchRexxVar over an in-memory pool: the name
// rules and limits, the statuses and texts of pool flags and failed
// transfers, stem element names, stemPrefix and trimBlanks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using testing::FakeVariablePool;
using Texts = std::vector<std::string>;

// Each test gets its own pool and an empty error context. The functions under test find the pool
// through the link, not through a parameter, so pool_ must exist before the first request. Tests
// that loop over cases reset the context themselves, because texts add up within a test.
class RexxVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
  FakeVariablePool pool_;
};

TEST_F(RexxVariablesTest, NameValidity) {
  // Letters, '!', '?' and '_' may begin a name; digits and periods may only follow. The characters
  // '@', '#' and '$' are refused, as are blanks, tabs and bytes above ASCII, wherever they stand
  // in the name.
  const struct {
    const char *name;
    bool valid;
  } cases[] = {
      {"A", true},       {"abc", true},     {"!x", true},       {"?x", true},      {"_x", true},
      {"x.y", true},     {"STEM.", true},   {"a.b.c", true},    {"x1!?_.", true},  {"Z9", true},
      {"", false},       {"1abc", false},   {".x", false},      {"a@b", false},    {"a#b", false},
      {"a$b", false},    {"a b", false},    {" a", false},      {"a-b", false},    {"\xC3\xA9", false},
      {"a\xE9", false},  {"\tx", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testing::freshErrorContext();
    // The pool keeps adding to this list, so it is emptied to let each case see only its own two
    // requests.
    pool_.requestedNames.clear();
    EXPECT_EQ(isValidVariableName(c.name, std::strlen(c.name)), c.valid);

    // The set must come first: it creates the variable, and without it the fetch would report
    // kFetchNotSet instead of 0.
    const uint32_t setStatus = setRexxVar(c.name, "v", 1);
    FetchedValue value;
    const uint32_t fetchStatus = fetchRexxVar(c.name, &value);
    if (c.valid) {
      EXPECT_EQ(setStatus, 0u);
      EXPECT_EQ(fetchStatus, 0u);
      EXPECT_EQ(std::string(value.data(), value.length()), "v");
      EXPECT_EQ(pool_.requestedNames, (Texts{c.name, c.name})) << "names reach the pool as given";
      EXPECT_EQ(errorTextCount(), 0);
    } else {
      EXPECT_EQ(setStatus, kBadVariableName);
      EXPECT_EQ(fetchStatus, kBadVariableName);
      // An invalid name is refused before a request is made, so the pool never sees it.
      EXPECT_TRUE(pool_.requestedNames.empty());
      // Only the fetch reports an invalid name.
      EXPECT_EQ(errorTexts(), (Texts{c.name, "GET REXX VAR:Invalid variable name"}));
    }
  }
}

TEST_F(RexxVariablesTest, NameLengthLimit) {
  const std::string longest(250, 'N');
  const std::string tooLong(251, 'N');
  EXPECT_EQ(setRexxVar(longest.c_str(), "v", 1), 0u);
  FetchedValue value;
  EXPECT_EQ(fetchRexxVar(longest.c_str(), &value), 0u);

  // One character over the limit of 250 is refused without any text, even by the fetch, which does
  // report a name with invalid characters.
  EXPECT_EQ(setRexxVar(tooLong.c_str(), "v", 1), kBadVariableName);
  EXPECT_EQ(fetchRexxVar(tooLong.c_str(), &value), kBadVariableName);
  // The object still held the value fetched under the longest name. A refused fetch must not leave
  // that old value behind, where a caller could take it for the new one.
  EXPECT_EQ(value.data(), nullptr);
  EXPECT_EQ(errorTextCount(), 0);
  EXPECT_EQ(pool_.requestedNames.size(), 2u);
}

TEST_F(RexxVariablesTest, CountedNameEndsAtAnEmbeddedNul) {
  const char name[] = "AB\0CD";
  // The count of 5 covers both halves of the array, yet the name ends at the NUL and only "AB" is
  // requested. A null name is refused whatever length comes with it.
  EXPECT_EQ(setRexxVar(name, 5, "v", 1), 0u);
  EXPECT_EQ(pool_.requestedNames, (Texts{"AB"}));
  EXPECT_EQ(pool_.value("AB"), "v");
  EXPECT_EQ(setRexxVar(nullptr, 3, "v", 1), kBadVariableName);
}

TEST_F(RexxVariablesTest, SetValueBytesArriveWhole) {
  const std::string bytes("a\0b\xff", 4);
  EXPECT_EQ(setRexxVar("BIN", bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(pool_.value("bin"), bytes);
  // A null value pointer is allowed when the length is 0 and sets the empty string.
  EXPECT_EQ(setRexxVar("EMPTY", nullptr, 0), 0u);
  EXPECT_EQ(pool_.value("EMPTY"), "");
}

TEST_F(RexxVariablesTest, SetStatusDropsNewAndLastFlags) {
  pool_.flags["QUIET"] = 0x02;
  EXPECT_EQ(setRexxVar("quiet", "v", 1), 0u);  // also new: 0x01 | 0x02
  EXPECT_EQ(errorTextCount(), 0);

  // Setting a variable that does not exist adds 0x01, so the flags make 0x13. The bits 0x01 and
  // 0x02 are dropped, and 0x10 remains as the status.
  pool_.flags["FULL"] = 0x10 | 0x02;
  EXPECT_EQ(setRexxVar("full", "v", 1), 0x10u);
  EXPECT_EQ(errorTexts(), (Texts{"full", "SET REXX VAR:Error setting previous rexx variable"}));
}

TEST_F(RexxVariablesTest, FetchFlagTexts) {
  const std::string setFailed = "SET REXX VAR:Error setting previous rexx variable";
  // A fetch drops only 0x02 and keeps 0x01, the bit for an unset variable. So 0x04, 0x10, 0x80 and
  // 0x02 together give 0x94, and 0x04 on an unset variable gives 0x05. An error adds the name and
  // the general text once, then one text for each error bit in rising order. The bit for an unset
  // variable has no text.
  const struct {
    uint32_t injected;
    bool assigned;
    uint32_t status;
    Texts texts;
  } cases[] = {
      {0x00, true, 0, {}},
      {0x02, true, 0, {}},
      {0x00, false, kFetchNotSet, {}},
      {0x04, true, 0x04, {"pool.v", setFailed, "GET REXX VAR:Truncation occurred durring a fetch"}},
      {0x08, true, 0x08, {"pool.v", setFailed, "GET REXX VAR:Invalid variable name"}},
      {0x10, true, 0x10, {"pool.v", setFailed, "GET REXX VAR:Out of memory"}},
      {0x80, true, 0x80, {"pool.v", setFailed, "GET REXX VAR:Invalid function code"}},
      {0x04 | 0x10 | 0x80 | 0x02, true, 0x94,
       {"pool.v", setFailed, "GET REXX VAR:Truncation occurred durring a fetch", "GET REXX VAR:Out of memory",
        "GET REXX VAR:Invalid function code"}},
      {0x04, false, 0x05, {"pool.v", setFailed, "GET REXX VAR:Truncation occurred durring a fetch"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.injected);
    testing::freshErrorContext();
    // The variable assigned by an earlier case must go, or the cases with assigned false would
    // find it.
    pool_.variables.clear();
    if (c.assigned) pool_.assign("POOL.V", "value");
    pool_.flags["POOL.V"] = c.injected;
    FetchedValue value;
    EXPECT_EQ(fetchRexxVar("pool.v", &value), c.status);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

TEST_F(RexxVariablesTest, UnsetVariableFetchesAsItsName) {
  FetchedValue value;
  // The status is not 0, yet a value arrives: as REXX defines it, an unset variable yields its own
  // name in upper case. Callers must therefore tell this status from a real failure.
  EXPECT_EQ(fetchRexxVar("never.set", &value), kFetchNotSet);
  EXPECT_EQ(std::string(value.data(), value.length()), "NEVER.SET");
  // The fetched value belongs to the pool until it is released. The pool counts the values still
  // out, so 0 shows that reset() gave this one back.
  value.reset();
  EXPECT_EQ(pool_.liveValues, 0);
}

TEST_F(RexxVariablesTest, FailedTransfersGiveStatus59WithoutText) {
  pool_.failTransfers = true;
  EXPECT_EQ(setRexxVar("X", "v", 1), kTransferFailed);
  FetchedValue value;
  EXPECT_EQ(fetchRexxVar("X", &value), kTransferFailed);
  EXPECT_EQ(value.data(), nullptr);
  EXPECT_EQ(errorTextCount(), 0);
}

// This is a plain TEST on purpose: the fixture would create a pool and with it a link. The
// assertion below guards against a link left by another test, which would let the requests
// succeed.
TEST(RexxVariablesWithoutLink, RequestsFailWithStatus59) {
  testing::freshErrorContext();
  ASSERT_EQ(variablePoolLink(), nullptr);
  EXPECT_EQ(setRexxVar("X", "v", 1), kTransferFailed);
  FetchedValue value;
  EXPECT_EQ(fetchRexxVar("X", &value), kTransferFailed);
  EXPECT_EQ(errorTextCount(), 0);
}

// The names an operation announces reach the link only when fetchRexxVar
// would send them; the others are left to fail when they are fetched.
TEST(PrefetchRexxVariables, PassesOnlyNamesAFetchWouldSend) {
  struct RecordingPool : FakeVariablePool {
    // Each call is stored as its own batch, so the test can count the calls as well as compare the
    // names.
    void prefetchVariables(const std::vector<std::string> &names) override { announced.push_back(names); }
    std::vector<std::vector<std::string>> announced;
  } pool;
  testing::freshErrorContext();
  const std::string longest(250, 'B');
  // Only "A", the 250-character name and "S.1" get through. The others begin with a digit, are one
  // character too long, contain a NUL, are empty or contain a blank. Note the NUL: setRexxVar cuts
  // a counted name there, but the prefetch drops the whole name.
  prefetchRexxVariables({"A", "1X", std::string(251, 'A'), longest, std::string("C\0D", 3), "S.1", "", "A B"});
  // No name in this list is usable, so the link is not called at all, and the count below stays at
  // 1.
  prefetchRexxVariables({"1X", ""});
  ASSERT_EQ(pool.announced.size(), 1u);
  EXPECT_EQ(pool.announced[0], (Texts{"A", longest, "S.1"}));
  EXPECT_TRUE(pool.requestedNames.empty());
  EXPECT_EQ(errorTextCount(), 0);
}

TEST_F(RexxVariablesTest, FetchByCountedNameOrArgumentTrimsACopy) {
  pool_.assign("NAME", "v");
  std::string padded = "  name  ";
  RXSTRING argument = testing::rx(padded);
  FetchedValue value;
  EXPECT_EQ(fetchRexxVar(argument, &value), 0u);
  EXPECT_EQ(padded, "  name  ") << "the argument itself is not changed";
  // The first 6 characters of the padded text are "  name", which trims to the same name.
  EXPECT_EQ(fetchRexxVar(padded.c_str(), 6, &value), 0u);
  EXPECT_EQ(pool_.requestedNames, (Texts{"name", "name"}));

  RXSTRING none = testing::nullRx();
  EXPECT_EQ(fetchRexxVar(none, &value), kBadVariableName);
}

TEST_F(RexxVariablesTest, StemElementNames) {
  const std::string tooLong = "Previous variable name is too long";
  // The finished name may have 250 characters. A stem of 248 with ".1" makes exactly 250, while
  // ".10" makes 251 and fails. The text then shows the name that would have been built, except for
  // a stem that is itself over the limit or empty, which is shown alone.
  const std::string s248(248, 'S'), s249(249, 'S'), s250(250, 'S'), s251(251, 'S');
  const struct {
    std::string stem;
    uint32_t n;
    std::string name;  // empty: the name cannot be built
    Texts texts;
  } cases[] = {
      {"S", 0, "S.0", {}},
      {"S", 3, "S.3", {}},
      {"doc.item", 12, "doc.item.12", {}},
      {"S", 4294967295u, "S.4294967295", {}},
      {s248, 1, s248 + ".1", {}},
      {s248, 10, "", {s248 + ".10", tooLong}},
      {s249, 10, "", {s249 + ".10", tooLong}},
      {s250, 0, "", {s250 + ".0", tooLong}},
      {s251, 0, "", {s251, tooLong}},
      {"", 1, "", {"", tooLong}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.stem.size()) + "-character stem, n " + std::to_string(c.n));
    testing::freshErrorContext();
    char buffer[kVariableNameBufferSize];
    // A failing call must leave the buffer as it was, and this text makes any write to it visible.
    std::strcpy(buffer, "untouched");
    const int status = stemElementName(buffer, c.stem.c_str(), c.n);
    EXPECT_EQ(status, c.name.empty() ? 1 : 0);
    EXPECT_EQ(std::string(buffer), c.name.empty() ? "untouched" : c.name);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

TEST_F(RexxVariablesTest, StemElementNameVariants) {
  char buffer[kVariableNameBufferSize];
  // A null stem has no name to report, so only the text is added. An empty stem adds an empty name
  // before it.
  EXPECT_EQ(stemElementName(buffer, nullptr, 1), 1);
  EXPECT_EQ(errorTexts(), (Texts{"Previous variable name is too long"}));

  std::strcpy(buffer, "STEM");
  // Stem and output may be the same buffer, so the stem must be read before anything is written
  // over it.
  EXPECT_EQ(stemElementName(buffer, buffer, 7), 0) << "built in place";
  EXPECT_STREQ(buffer, "STEM.7");

  EXPECT_EQ(stemElementName(buffer, "ABCDEF", 2, 1), 0);
  EXPECT_STREQ(buffer, "AB.1");
  EXPECT_EQ(stemElementName(buffer, "A\0BC", 4, 2), 0);
  EXPECT_STREQ(buffer, "A.2");

  std::string stem = "  Out  ";
  RXSTRING argument = testing::rx(stem);
  // This form trims the caller's argument in place, unlike fetchRexxVar, which works on a copy.
  // The pointer still equals the start of the string, so the characters were moved to the front: "
  // Out  " becomes "Out" with length 3.
  EXPECT_EQ(stemElementName(buffer, argument, 0), 0);
  EXPECT_STREQ(buffer, "Out.0");
  EXPECT_EQ(std::string(argument.strptr, argument.strlength), "Out");
  EXPECT_EQ(argument.strptr, stem.data());
}

TEST(StemPrefix, CutsBehindTheLastDot) {
  // The name is cut in place and the dot is kept, so "A.B.C" becomes "A.B." and a name that ends
  // in a dot stays as it is. Without any dot the status is 1 and the name is unchanged.
  const struct {
    const char *name;
    int status;
    const char *after;
  } cases[] = {
      {"A.B.C", 0, "A.B."}, {"A.", 0, "A."}, {"S.1", 0, "S."}, {"ABC", 1, "ABC"}, {"", 1, ""},
  };
  for (const auto &c : cases) {
    char name[32];
    std::strcpy(name, c.name);
    EXPECT_EQ(stemPrefix(name), c.status) << c.name;
    EXPECT_STREQ(name, c.after) << c.name;
  }
}

TEST(TrimBlanks, RemovesOuterBlanksOnly) {
  // Only blanks count, not other white space: "\ta\t " loses its last blank and keeps both tabs.
  const struct {
    const char *text;
    const char *trimmed;
  } cases[] = {
      {"  a b  ", "a b"}, {"abc", "abc"}, {"", ""}, {"    ", ""}, {"\ta\t ", "\ta\t"}, {" x", "x"},
  };
  for (const auto &c : cases) {
    char text[32];
    std::strcpy(text, c.text);
    trimBlanks(text);
    EXPECT_STREQ(text, c.trimmed) << '"' << c.text << '"';

    std::string bytes = c.text;
    RXSTRING argument = testing::rx(bytes);
    trimBlanks(argument);
    EXPECT_EQ(std::string(argument.strptr, argument.strlength), c.trimmed);
    // Even with leading blanks the pointer stays at the start of the storage, because the text
    // moves and the pointer does not.
    EXPECT_EQ(argument.strptr, bytes.data());
  }
  RXSTRING none = testing::nullRx();
  trimBlanks(none);
  EXPECT_EQ(none.strptr, nullptr);
}

}  // namespace
}  // namespace talvorin
