// Unit tests of the readers: the number rules, defaults, unset and empty
// values, size limits and their texts, for arguments and (through the
// in-memory pool) for variables, including the release of fetched values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <optional>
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

// The tests compare error texts in full, so the spelling and punctuation of these four strings
// must match exactly what the readers add. A changed message in the library has to be changed here
// too.
const std::string kNotSet = "REXX Variable is not set, default not allowed.";
const std::string kTooLarge = "String value in previouse rexx variable is too large.";
const std::string kGetting = "Error Getting previous variable from Rexx";
const std::string kDefaultTooLarge = "Size of default buffer larger than target max size";

// The value a reader sees: bytes (nullopt: a null pointer) and the fetch status.
struct Input {
  // Optional keeps a null pointer apart from an empty string, since a reader can be handed either.
  // The tables give both to the readers and expect the same result from each.
  std::optional<std::string> bytes;
  uint32_t fetchStatus = kFetchOk;
};

Input text(const std::string &bytes) { return {bytes, kFetchOk}; }
// An unset variable arrives with non-empty bytes, as REXX gives its name for a value. A reader
// must therefore go by the status: one that looked only at the length would parse NAME and return
// 0 instead of the default.
Input notSet() { return {std::string("NAME"), kFetchNotSet}; }
// The value is present and not empty, so a failure can only come from the status. Without the
// status check a number reader would turn the x into a successful 0.
Input flagged(uint32_t status) { return {std::string("x"), status}; }
Input null() { return {std::nullopt, kFetchOk}; }

// Runs read(value, fetchStatus) over the input and returns its status.
template <typename Read>
int readFrom(const Input &input, Read read) {
  // This local copy must outlive the call to read, because an RXSTRING holds a pointer and a
  // length, not the characters themselves. For a null input the copy is empty and goes unused.
  std::string bytes = input.bytes.value_or(std::string());
  RXSTRING value = input.bytes ? testing::rx(bytes) : testing::nullRx();
  return read(value, input.fetchStatus);
}

template <typename T>
struct NumberCase {
  Input input;
  // A default stands in only for an empty, null or unset value. The tables show that a flagged
  // status or an oversized value fails even when this is true.
  bool defaultAllowed;
  T defaultValue;
  int status;
  T expected;  // the output; the sentinel stays on failure
};

// The error context is reset on both sides of a test, so texts left by one test can neither
// satisfy nor break the next.
class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }

  // Checks one number reader against its table; failures must add the one
  // text of their status and leave the output alone.
  template <typename T, typename Reader>
  void checkNumbers(const std::vector<NumberCase<T>> &cases, T sentinel, Reader reader) {
    // Each table must use a sentinel that differs from its expected outputs. Otherwise a reader
    // that returned success without writing anything would pass.
    for (const auto &c : cases) {
      // The bytes are cut to 24 characters because some cases are over 65000 characters long and
      // would flood a failure message.
      SCOPED_TRACE(c.input.bytes.value_or("<null>").substr(0, 24) + " status " +
                   std::to_string(c.input.fetchStatus));
      // The context is reset for every case, since the comparison at the end of the loop expects
      // the complete list of texts and not just the newest one.
      testing::freshErrorContext();
      T out = sentinel;
      const int status = readFrom(c.input, [&](const RXSTRING &v, uint32_t s) {
        return reader(v, s, c.defaultAllowed, c.defaultValue, &out);
      });
      EXPECT_EQ(status, c.status);
      // On failure the output must still hold the sentinel, so the expected column of a failing
      // row is not looked at.
      EXPECT_EQ(out, c.status == kReadOk ? c.expected : sentinel);
      // The list stays empty for kReadOk, so a successful read that adds a text fails the test as
      // well.
      Texts texts;
      if (c.status == kReadNoValue) texts = {kNotSet};
      if (c.status == kReadTooLarge) texts = {kTooLarge};
      if (c.status == kReadFailed) texts = {kGetting};
      EXPECT_EQ(errorTexts(), texts);
    }
  }
};

// Leading white space and one sign are accepted, and digits are read up to the first other
// character. No digits at all gives 0 with success, as for "- 5", where the space follows the
// sign. Values out of range stop at the nearest limit: 2147483648 reads as 2147483647.
TEST_F(ReadersTest, ReadLong) {
  // These two lengths sit on either side of the size limit. 65529 digits are still read and stop
  // at the largest value, while 65530 are refused although a default is allowed.
  const std::string huge(65530, '1');
  const std::string longest(65529, '1');
  // The literal with the embedded zero byte is split in two because "\02" would be read as a
  // single octal escape. Its explicit length of 3 carries the byte past the zero, and the reader
  // must stop at the zero and return 1.
  checkNumbers<int32_t>(
      {
          {text("12abc"), false, 0, kReadOk, 12},
          {text("abc"), false, 0, kReadOk, 0},
          {text("  -42"), false, 0, kReadOk, -42},
          {text("\t\n+7x"), false, 0, kReadOk, 7},
          {text("- 5"), false, 0, kReadOk, 0},
          {text("0000000000000000000000123"), false, 0, kReadOk, 123},
          {text("2147483647"), false, 0, kReadOk, 2147483647},
          {text("2147483648"), false, 0, kReadOk, 2147483647},
          {text("99999999999999999999999"), false, 0, kReadOk, 2147483647},
          {text("-2147483648"), false, 0, kReadOk, -2147483647 - 1},
          {text("-2147483649"), false, 0, kReadOk, -2147483647 - 1},
          {text(std::string("1\0" "2", 3)), false, 0, kReadOk, 1},
          {text(longest), false, 0, kReadOk, 2147483647},
          {text(huge), true, 5, kReadTooLarge, 0},
          {text(""), true, 9, kReadOk, 9},
          {null(), true, 9, kReadOk, 9},
          {notSet(), true, -3, kReadOk, -3},
          {text(""), false, 9, kReadNoValue, 0},
          {null(), false, 9, kReadNoValue, 0},
          {notSet(), false, 9, kReadNoValue, 0},
          {flagged(0x10), true, 9, kReadFailed, 0},
          {flagged(kTransferFailed), true, 9, kReadFailed, 0},
      },
      int32_t{-77}, readLong);
}

// A minus sign wraps the value modulo 2^32, so -5 becomes 4294967296 - 5 = 4294967291 and
// -4294967295 becomes 1. A magnitude that does not fit in 32 bits gives 4294967295 whatever its
// sign, which is why -4294967296 does not become 0.
TEST_F(ReadersTest, ReadULong) {
  checkNumbers<uint32_t>(
      {
          {text("12abc"), false, 0, kReadOk, 12},
          {text("4294967295"), false, 0, kReadOk, 4294967295u},
          {text("4294967296"), false, 0, kReadOk, 4294967295u},
          {text("-1"), false, 0, kReadOk, 4294967295u},
          {text("-5"), false, 0, kReadOk, 4294967291u},
          {text("-4294967295"), false, 0, kReadOk, 1},
          {text("-4294967296"), false, 0, kReadOk, 4294967295u},
          {text(" +80"), false, 0, kReadOk, 80},
          {text(""), true, 80, kReadOk, 80},
          {notSet(), false, 80, kReadNoValue, 0},
          {flagged(0x04), false, 80, kReadFailed, 0},
      },
      uint32_t{7}, readULong);
}

// Unlike the 32-bit readers, this one keeps the low 16 bits instead of stopping at a limit: 70000
// - 65536 = 4464. The twelve-digit cases show that the number is not first limited to 32 bits, as
// that would give 65535 and not 6676. The negative one is 65536 - 6676 = 58860.
TEST_F(ReadersTest, ReadUShort) {
  checkNumbers<uint16_t>(
      {
          {text("65535"), false, 0, kReadOk, 65535},
          {text("65536"), false, 0, kReadOk, 0},
          {text("70000"), false, 0, kReadOk, 4464},
          {text("-1"), false, 0, kReadOk, 65535},
          {text("123456789012"), false, 0, kReadOk, 6676},
          {text("-123456789012"), false, 0, kReadOk, 58860},
          {text("8x"), false, 0, kReadOk, 8},
          {null(), true, 300, kReadOk, 300},
          {notSet(), false, 300, kReadNoValue, 0},
      },
      uint16_t{4242}, readUShort);
}

// The longest valid decimal prefix counts, so "1e+" drops its unfinished exponent and "1,5" ends
// at the comma. The words inf and nan and the hexadecimal form, which strtod would accept, give 0
// here. Overflow gives plus or minus DBL_MAX, never infinity.
TEST_F(ReadersTest, ReadDouble) {
  checkNumbers<double>(
      {
          {text("1.5"), false, 0, kReadOk, 1.5},
          {text("-2.5e3"), false, 0, kReadOk, -2500.0},
          {text("  3.25xyz"), false, 0, kReadOk, 3.25},
          {text("+4"), false, 0, kReadOk, 4.0},
          {text(".5"), false, 0, kReadOk, 0.5},
          {text("5."), false, 0, kReadOk, 5.0},
          {text("1e"), false, 0, kReadOk, 1.0},
          {text("2E-2"), false, 0, kReadOk, 0.02},
          {text("1e+"), false, 0, kReadOk, 1.0},
          {text("1,5"), false, 0, kReadOk, 1.0},
          {text("abc"), false, 0, kReadOk, 0.0},
          {text("."), false, 0, kReadOk, 0.0},
          {text("inf"), false, 0, kReadOk, 0.0},
          {text("nan"), false, 0, kReadOk, 0.0},
          {text("0x10"), false, 0, kReadOk, 0.0},
          {text("1e999"), false, 0, kReadOk, DBL_MAX},
          {text("-1e999"), false, 0, kReadOk, -DBL_MAX},
          {text(""), true, 2.75, kReadOk, 2.75},
          {notSet(), false, 1, kReadNoValue, 0},
          {flagged(0x80), true, 1, kReadFailed, 0},
      },
      -99.5, readDouble);
}

// Zero bytes inside the value are kept, and the limit is again 65529 bytes. A null default text
// that is allowed yields an empty string with success, whereas a default text that is not allowed
// is ignored.
TEST_F(ReadersTest, ReadString) {
  const struct {
    Input input;
    bool defaultAllowed;
    const char *defaultText;
    int status;
    std::string expected;
  } cases[] = {
      {text("abc"), false, nullptr, kReadOk, "abc"},
      {text(std::string("a\0b", 3)), false, nullptr, kReadOk, std::string("a\0b", 3)},
      {text(std::string(65529, 'x')), false, nullptr, kReadOk, std::string(65529, 'x')},
      {text(std::string(65530, 'x')), true, "d", kReadTooLarge, "sentinel"},
      {text(""), true, "dflt", kReadOk, "dflt"},
      {notSet(), true, "dflt", kReadOk, "dflt"},
      {notSet(), true, nullptr, kReadOk, ""},
      {null(), false, "dflt", kReadNoValue, "sentinel"},
      {flagged(0x10), true, "dflt", kReadFailed, "sentinel"},
  };
  for (const auto &c : cases) {
    testing::freshErrorContext();
    std::string out = "sentinel";
    const int status = readFrom(c.input, [&](const RXSTRING &v, uint32_t s) {
      return readString(v, s, c.defaultAllowed, c.defaultText, &out);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.expected);
    // Only the number of texts is checked here: one for a failure, none for a success.
    EXPECT_EQ(errorTextCount(), c.status == kReadOk ? 0 : 1);
  }
}

TEST_F(ReadersTest, ReadBytes) {
  // At 70000 bytes this is past the limit that the string and number readers enforce, and
  // readBytes must still return it whole.
  const std::string big(70000, '\x01');
  // The default starts with a zero byte, so it comes through intact only if the reader uses the
  // length passed with it and does not look for a terminator.
  const char defaultBytes[] = {'\0', '\x02'};
  const struct {
    Input input;
    bool defaultAllowed;
    int status;
    std::string expected;
    Texts texts;
  } cases[] = {
      {text(big), false, kReadOk, big, {}},
      {text(std::string("\0\0", 2)), false, kReadOk, std::string("\0\0", 2), {}},
      {text(""), true, kReadOk, std::string(defaultBytes, 2), {}},
      {notSet(), true, kReadOk, std::string(defaultBytes, 2), {}},
      {notSet(), false, kReadNoValue, "sentinel", {kNotSet}},
      {flagged(0x04), true, kReadFailed, "sentinel", {kGetting}},
  };
  for (const auto &c : cases) {
    testing::freshErrorContext();
    std::string out = "sentinel";
    const int status = readFrom(c.input, [&](const RXSTRING &v, uint32_t s) {
      return readBytes(v, s, c.defaultAllowed, defaultBytes, sizeof defaultBytes, &out);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

// A short value is padded with zero bytes, and four bytes fill the field with no terminator. The
// last row has a value that would fit, yet it fails because its five-byte default is larger than
// the field: the default is checked even when it is not needed.
TEST_F(ReadersTest, ReadFixed) {
  const struct {
    Input input;
    bool defaultAllowed;
    std::string defaultBytes;
    int status;
    std::string field;  // the 4-byte field afterwards
    Texts texts;
  } cases[] = {
      {text("ab"), false, "", kReadOk, std::string("ab\0\0", 4), {}},
      {text("abcd"), false, "", kReadOk, "abcd", {}},
      {text("abcde"), false, "", kReadTooLarge, "####", {kTooLarge}},
      {text(""), true, "xy", kReadOk, std::string("xy\0\0", 4), {}},
      {notSet(), true, "", kReadOk, std::string(4, '\0'), {}},
      {notSet(), false, "", kReadNoValue, "####", {kNotSet}},
      {flagged(0x10), true, "xy", kReadFailed, "####", {kGetting}},
      {text("ab"), true, "12345", kReadDefaultTooLarge, "####", {kDefaultTooLarge}},
  };
  for (const auto &c : cases) {
    testing::freshErrorContext();
    char field[4];
    std::memset(field, '#', sizeof field);
    const int status = readFrom(c.input, [&](const RXSTRING &v, uint32_t s) {
      return readFixed(v, s, c.defaultAllowed, c.defaultBytes.data(), c.defaultBytes.size(), field,
                       sizeof field);
    });
    EXPECT_EQ(status, c.status);
    // The field may have no terminator, so the string is built from its full size. This also makes
    // the padding part of the comparison.
    EXPECT_EQ(std::string(field, sizeof field), c.field);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

// A small flag-list parse: "A" is 1, "B" is 2, "" is 0; anything else is
// reported by name and fails with status 1. It records what it was given.
struct RecordingParse {
  // A pointer, so that copies of this object record into the same vector, and so that the const
  // call operator can still add to it.
  std::vector<std::string> *calls;
  int operator()(const char *text, int32_t *value) const {
    calls->emplace_back(text);
    const std::string token = text;
    // The value is the letter's distance from A plus one, so B gives 1 + 1 = 2.
    if (token == "A" || token == "B" || token.empty()) {
      *value = token.empty() ? 0 : token[0] - 'A' + 1;
      return 0;
    }
    // The text is added before the failure is returned, which puts it ahead of whatever the reader
    // then adds. The output is left untouched on this path.
    addErrorText(text);
    return 1;
  }
};

// With a default allowed, an empty or unset value gives 77 and the parse is not called. With none
// allowed, the parse receives an empty string and its 0 counts as success, where the other readers
// would return kReadNoValue. A flagged or oversized value never reaches the parse.
TEST_F(ReadersTest, ReadConverted) {
  const struct {
    Input input;
    bool defaultAllowed;
    int status;
    int32_t expected;
    Texts calls;  // what the parse saw
    Texts texts;
  } cases[] = {
      {text("B"), false, kReadOk, 2, {"B"}, {}},
      {text("X"), true, kReadFailed, -1, {"X"}, {"X", kGetting}},
      {text(""), true, kReadOk, 77, {}, {}},
      {notSet(), true, kReadOk, 77, {}, {}},
      {text(""), false, kReadOk, 0, {""}, {}},
      {notSet(), false, kReadOk, 0, {""}, {}},
      {flagged(0x10), true, kReadFailed, -1, {}, {kGetting}},
      {text(std::string(65530, 'A')), true, kReadTooLarge, -1, {}, {kTooLarge}},
  };
  for (const auto &c : cases) {
    testing::freshErrorContext();
    Texts calls;
    int32_t out = -1;
    const int status = readFrom(c.input, [&](const RXSTRING &v, uint32_t s) {
      return readConverted(v, s, c.defaultAllowed, 77, RecordingParse{&calls}, &out);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

// The silent form leaves out the reader's own text, so a failed parse yields just X where
// readConverted would add a second text after it.
TEST_F(ReadersTest, SilentConversionKeepsOnlyTheParseTexts) {
  Texts calls;
  int32_t out = -1;
  std::string bytes = "X";
  EXPECT_EQ(readConvertedSilent(testing::rx(bytes), kFetchOk, false, 0, RecordingParse{&calls}, &out), 1);
  EXPECT_EQ(errorTexts(), (Texts{"X"}));
  EXPECT_EQ(out, -1);

  testing::freshErrorContext();
  // The bytes are still X, which the parse rejects, so a result of 0 shows that the content of an
  // unset variable is ignored.
  EXPECT_EQ(readConvertedSilent(testing::rx(bytes), kFetchNotSet, false, 0, RecordingParse{&calls}, &out), 0);
  // A failed fetch is reported by the status alone, and the allowed default does not hide it.
  EXPECT_EQ(readConvertedSilent(testing::rx(bytes), 0x10, true, 0, RecordingParse{&calls}, &out), 1);
  EXPECT_EQ(errorTextCount(), 0);
}

class VariableReadersTest : public ReadersTest {
 protected:
  // Overriding TearDown replaces the base version, so it is called explicitly to keep the reset of
  // the error context. The check runs after every test of this fixture, which covers the release
  // of values on failing reads too.
  void TearDown() override {
    EXPECT_EQ(pool_.liveValues, 0) << "every fetched value is released";
    ReadersTest::TearDown();
  }
  FakeVariablePool pool_;
};

// Variables are stored in upper case and read in lower case, while the texts repeat the name as
// the caller wrote it. For full, the fetch adds its name and two texts, then the reader adds the
// name again with its own text. A malformed name gets only the fetch texts, and the name of 251
// characters fails without any.
TEST_F(VariableReadersTest, FailuresNameTheVariableOnce) {
  const std::string setFailed = "SET REXX VAR:Error setting previous rexx variable";
  pool_.assign("GOOD", "12abc");
  pool_.assign("BIG", std::string(65530, '7'));
  pool_.assign("FULL", "1");
  pool_.flags["FULL"] = 0x10;
  const struct {
    std::string name;
    bool defaultAllowed;
    int status;
    int32_t expected;
    Texts texts;
  } cases[] = {
      {"good", false, kReadOk, 12, {}},
      {"unset", true, kReadOk, 5, {}},
      {"unset", false, kReadNoValue, -1, {"unset", kNotSet}},
      {"big", true, kReadTooLarge, -1, {"big", kTooLarge}},
      {"full", true, kReadFailed, -1, {"full", setFailed, "GET REXX VAR:Out of memory", "full", kGetting}},
      {"1bad", true, kReadFailed, -1, {"1bad", "GET REXX VAR:Invalid variable name"}},
      {std::string(251, 'L'), true, kReadFailed, -1, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name.substr(0, 10));
    testing::freshErrorContext();
    int32_t out = -1;
    EXPECT_EQ(varLong(c.name.c_str(), c.defaultAllowed, 5, &out), c.status);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

// When the transfer itself fails there is no text from the fetch, just the name and the reader's
// text. The allowed default is not used.
TEST_F(VariableReadersTest, FailedTransferIsAReadFailure) {
  pool_.failTransfers = true;
  std::string out = "sentinel";
  EXPECT_EQ(varString("S.1", true, "d", &out), kReadFailed);
  EXPECT_EQ(out, "sentinel");
  EXPECT_EQ(errorTexts(), (Texts{"S.1", kGetting}));
}

// The same -1 is read through two widths and wraps to the largest value of each, 4294967295 and
// 65535.
TEST_F(VariableReadersTest, EachKindReadsItsVariable) {
  pool_.assign("N.0", "-1");
  pool_.assign("TXT", "hello");
  pool_.assign("BIN", std::string("\0\x01\x02", 3));
  pool_.assign("D", "0.25");
  pool_.assign("FLAGS", "B");

  uint32_t ulongOut = 0;
  EXPECT_EQ(varULong("n.0", false, 0, &ulongOut), 0);
  EXPECT_EQ(ulongOut, 4294967295u);
  uint16_t ushortOut = 0;
  EXPECT_EQ(varUShort("n.0", false, 0, &ushortOut), 0);
  EXPECT_EQ(ushortOut, 65535);
  double doubleOut = 0;
  EXPECT_EQ(varDouble("d", false, 0, &doubleOut), 0);
  EXPECT_EQ(doubleOut, 0.25);
  std::string textOut;
  EXPECT_EQ(varString("txt", false, nullptr, &textOut), 0);
  EXPECT_EQ(textOut, "hello");
  std::string bytesOut;
  EXPECT_EQ(varBytes("bin", false, nullptr, 0, &bytesOut), 0);
  EXPECT_EQ(bytesOut, std::string("\0\x01\x02", 3));
  // Exactly as long as hello, so the read fills the field and leaves no room for a terminator.
  char field[5];
  EXPECT_EQ(varFixed("txt", false, nullptr, 0, field, sizeof field), 0);
  EXPECT_EQ(std::string(field, 5), "hello");
  Texts calls;
  int32_t flags = 0;
  EXPECT_EQ(varConverted("flags", false, 0, RecordingParse{&calls}, &flags), 0);
  EXPECT_EQ(flags, 2);
  // The context is not reset between the reads above, so this one check covers them all.
  EXPECT_EQ(errorTextCount(), 0);
}

// Both reads share one error context, so the final list holds the texts of the first followed by
// those of the second. Status 0x04 brings the truncation text, where 0x10 brings the one about
// memory.
TEST_F(VariableReadersTest, NotSetTextsByKind) {
  std::string bytesOut = "sentinel";
  EXPECT_EQ(varBytes("none", false, nullptr, 0, &bytesOut), kReadNoValue);
  EXPECT_EQ(bytesOut, "sentinel");
  pool_.assign("FULL", "1");
  pool_.flags["FULL"] = 0x04;
  EXPECT_EQ(varBytes("full", true, nullptr, 0, &bytesOut), kReadFailed);
  EXPECT_EQ(errorTexts(), (Texts{"none", kNotSet, "full", "SET REXX VAR:Error setting previous rexx variable",
                                 "GET REXX VAR:Truncation occurred durring a fetch", "full", kGetting}));
}

TEST_F(VariableReadersTest, FixedFieldChecksComeBeforeTheFetch) {
  char field[2] = {'#', '#'};
  // A field of size 0 succeeds at once. The name contains a space and would be refused by a fetch,
  // but it is not examined.
  EXPECT_EQ(varFixed("bad name", false, nullptr, 0, field, 0), 0);
  // Three default bytes cannot fit in two, so the call fails before any request to the pool. The
  // text therefore comes without a variable name.
  EXPECT_EQ(varFixed("v", true, "abc", 3, field, sizeof field), kReadDefaultTooLarge);
  EXPECT_EQ(errorTexts(), (Texts{kDefaultTooLarge}));
  EXPECT_TRUE(pool_.requestedNames.empty());
  EXPECT_EQ(std::string(field, 2), "##");

  testing::freshErrorContext();
  pool_.assign("V", "abc");
  // The two-byte default just fits, so this call gets as far as the fetch, and it is the
  // three-byte value that is too large. From here on the text is preceded by the name.
  EXPECT_EQ(varFixed("v", true, "ab", 2, field, sizeof field), kReadTooLarge);
  EXPECT_EQ(errorTexts(), (Texts{"v", kTooLarge}));
  EXPECT_EQ(std::string(field, 2), "##");
}

// The parse runs inside the reader, so its X comes first, and the variable name and general text
// follow once the failure is known.
TEST_F(VariableReadersTest, ConvertedVariableTextsFollowTheParseTexts) {
  pool_.assign("F", "X");
  Texts calls;
  int32_t out = -1;
  EXPECT_EQ(varConverted("f", false, 0, RecordingParse{&calls}, &out), 1);
  EXPECT_EQ(errorTexts(), (Texts{"X", "f", kGetting}));
  EXPECT_EQ(out, -1);
}

}  // namespace
}  // namespace talvorin
