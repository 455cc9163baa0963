// Unit tests of LNIntlFormat and the two format stems, without the Notes
// runtime (so a new object holds zeros): the setters' limits, codes and cut
// values, and the INTLFORMAT and TFMT stem readers over an in-memory pool,
// including where each read stops and the exact texts it leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/timedate/ln_intl_format.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using testing::FakeVariablePool;
using Texts = std::vector<std::string>;
using Stem = std::map<std::string, std::string>;  // tail -> value

// Expected wherever a tail cannot be fetched or its words cannot be resolved. It follows the
// variable's name, and in INTLFORMAT reads the name comes once more after it.
const std::string kGetting = "Error Getting previous variable from Rexx";

class IntlFormatTest : public ::testing::Test {
 protected:
  // Error texts pile up in a context that outlives a single test, so it is renewed on both sides;
  // otherwise a text left by one test would show up in the next one's errorTexts().
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
  // Joins stem and tail with a dot, so "INTL" and "1" give "INTL.1". The tests assign upper-case
  // names and read with lower-case stems.
  void assignStem(const std::string &stem, const Stem &tails) {
    for (const auto &[tail, value] : tails) pool.assign(stem + "." + tail, value);
  }
  // The readers are never handed this pool; they reach it by themselves. As a fixture member it is
  // built anew for each test, but loops inside one test must clear it.
  FakeVariablePool pool;
};

// One string field: its maximum in characters without the terminator, then the code setString
// returns and the text it leaves when the input is longer.
struct StringLimit {
  IntlString which;
  size_t maximum;
  int code;
  const char *text;
};

// The rows follow the order of stem tails 4 to 13, and the codes rise by one from 71702 to 71711.
const StringLimit kStringLimits[] = {
    {IntlString::AM, 4, 71702, "AM String is too long, truncated"},
    {IntlString::PM, 4, 71703, "PM String is too long, truncated"},
    {IntlString::Currency, 4, 71704, "Currency String is too long, truncated"},
    {IntlString::Thousands, 4, 71705, "Thousand String is too long, truncated"},
    {IntlString::Decimal, 4, 71706, "Decimal String is too long, truncated"},
    {IntlString::Date, 4, 71707, "Date Seperator is too long, truncated"},
    {IntlString::Time, 4, 71708, "Time Seperator is too long, truncated"},
    {IntlString::Yesterday, 31, 71709, "Yesterday String is too long, truncated"},
    {IntlString::Today, 31, 71710, "Today String is too long, truncated"},
    {IntlString::Tomorrow, 31, 71711, "Tomorrow String is too long, truncated"},
};

TEST_F(IntlFormatTest, AStringUpToItsMaximumIsStoredWhole) {
  for (const StringLimit &limit : kStringLimits) {
    SCOPED_TRACE(limit.text);
    LNIntlFormat intl;
    const std::string text(limit.maximum, 'x');
    EXPECT_EQ(intl.setString(limit.which, text.c_str()), 0);
    EXPECT_EQ(intl.string(limit.which), text);
    // Null is accepted as an empty string. It is set after a full-length value, so the empty
    // result proves that the old text was cleared.
    EXPECT_EQ(intl.setString(limit.which, nullptr), 0);
    EXPECT_STREQ(intl.string(limit.which), "");
    EXPECT_EQ(errorTexts(), Texts{});
  }
}

// A non-zero status here does not mean that the field is unchanged: the cut text is stored and the
// code is returned as well.
TEST_F(IntlFormatTest, ALongerStringIsCutAndStillFails) {
  for (const StringLimit &limit : kStringLimits) {
    SCOPED_TRACE(limit.text);
    testing::freshErrorContext();
    LNIntlFormat intl;
    // Two characters too many: with a maximum of 4, "yyyyzz" must be stored as "yyyy"; with 31, 33
    // characters are cut to 31.
    const std::string text = std::string(limit.maximum, 'y') + "zz";
    EXPECT_EQ(intl.setString(limit.which, text.c_str()), limit.code);
    EXPECT_EQ(intl.string(limit.which), std::string(limit.maximum, 'y'));
    EXPECT_EQ(errorTexts(), Texts{limit.text});
    EXPECT_EQ(callErrorCode(), 0);  // returned, not recorded
  }
}

TEST_F(IntlFormatTest, StringsDoNotSpillIntoTheirNeighbours) {
  LNIntlFormat intl;
  // PM has to be set first. Were it set after the long AM string, it would overwrite the very
  // damage this test looks for.
  intl.setString(IntlString::PM, "pm");
  intl.setString(IntlString::AM, "abcdefgh");
  EXPECT_STREQ(intl.string(IntlString::AM), "abcd");
  EXPECT_STREQ(intl.string(IntlString::PM), "pm");
}

// Positive zones lie west and negative ones east. Small values are whole hours; larger ones carry
// minutes in their last two digits, so -545 is 5:45 east and 930 is 9:30 west.
TEST_F(IntlFormatTest, TheTimeZoneIsAnyZoneInUse) {
  const struct {
    int32_t zone;
    bool accepted;
  } cases[] = {
      {-11, true},  {0, true},     {5, true},      {11, true},    // the classic range
      {12, false},  {13, false},   {1200, false},  {1130, false},  // beyond 11 hours west
      {-12, true},  {-14, true},   {-1245, true},  {-1400, true},  // New Zealand, Kiribati, Chatham
      {-15, false}, {-1415, false}, {-1500, false},                // beyond 14 hours east
      {-530, true}, {-545, true},  {330, true},    {930, true},    // India, Nepal, Newfoundland, Marquesas
      {-520, false}, {99, false},  {16, false},    {-560, false},  // no zones at all
      {70000, false}, {-70000, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.zone);
    testing::freshErrorContext();
    LNIntlFormat intl;
    // Gives the field a known value, so that a refused zone can be seen to leave the earlier 3 in
    // place.
    intl.setTimeZone(3);
    EXPECT_EQ(intl.setTimeZone(c.zone), c.accepted ? 0 : 71701);
    EXPECT_EQ(intl.timeZone(), c.accepted ? c.zone : 3);
    EXPECT_EQ(errorTexts(), c.accepted ? Texts{} : Texts{"Time Zone must be between -11 and +11"});
  }
}

TEST_F(IntlFormatTest, FlagsAndCurrencyDigitsAreNotChecked) {
  LNIntlFormat intl;
  EXPECT_FALSE(intl.loaded());  // no runtime in this test
  intl.setFlags(0xFFFF);
  // The digits are kept in one byte without a range check: 300 comes back as 300 - 256 = 44.
  intl.setCurrencyDigits(300);
  EXPECT_EQ(intl.flags(), 0xFFFF);
  EXPECT_EQ(intl.currencyDigits(), 300 % 256);
  EXPECT_EQ(intl.format()->Length, 0);  // nothing loaded: the structure stays as built
}

TEST_F(IntlFormatTest, AFullStemSetsEveryField) {
  // Tail 1 holds flag words in any letter case, split by one or more blanks; tail 2 is the
  // currency digits, tail 3 the zone, and 4 to 13 the strings. The map sorts "10" before "2",
  // which is harmless since assignment order does not matter.
  assignStem("INTL", {{"1", "clock_24_hour  Date_DMY"},
                      {"2", "2"},
                      {"3", "-11"},
                      {"4", "vm"},
                      {"5", "nm"},
                      {"6", "EUR"},
                      {"7", "."},
                      {"8", ","},
                      {"9", "/"},
                      {"10", "h"},
                      {"11", "gestern"},
                      {"12", "heute"},
                      {"13", "morgen"}});
  LNIntlFormat intl;
  ASSERT_EQ(intl.readStem("intl"), 0);
  EXPECT_EQ(intl.flags(), 0x08 | 0x40);
  EXPECT_EQ(intl.currencyDigits(), 2);
  EXPECT_EQ(intl.timeZone(), -11);
  const Texts strings = {"vm", "nm", "EUR", ".", ",", "/", "h", "gestern", "heute", "morgen"};
  // The cast relies on IntlString counting from 0 in the order of tails 4 to 13, so index i
  // belongs to tail i + 4.
  for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(intl.string(static_cast<IntlString>(i)), strings[i]);
  EXPECT_EQ(errorTexts(), Texts{});
}

// A stem read does not merge with what the object held. The fields are filled first, and only tail
// 5 is assigned, so each zero or empty value must come from an unset tail.
TEST_F(IntlFormatTest, UnsetTailsReplaceEveryFieldWithZeroOrEmpty) {
  LNIntlFormat intl;
  intl.setFlags(8);
  intl.setCurrencyDigits(2);
  intl.setTimeZone(5);
  intl.setString(IntlString::Today, "today");
  pool.assign("S.5", "PM");
  ASSERT_EQ(intl.readStem("S"), 0);
  EXPECT_EQ(intl.flags(), 0);
  EXPECT_EQ(intl.currencyDigits(), 0);
  EXPECT_EQ(intl.timeZone(), 0);
  EXPECT_STREQ(intl.string(IntlString::Today), "");
  EXPECT_STREQ(intl.string(IntlString::PM), "PM");
}

struct StemFailure {
  const char *label;
  Stem tails;
  Texts texts;
  std::string lastRead;  // the last variable the reader asked for
};

// The tails are read in ascending order. In the first case tail 4 is assigned too, yet "st.3"
// stays the last name requested because zone 12 has already ended the read.
TEST_F(IntlFormatTest, AStemReadStopsAtItsFirstFailureWithThatTailsText) {
  const StemFailure cases[] = {
      {"zone 12", {{"3", "12"}, {"4", "am"}}, {"Time Zone must be between -11 and +11", "st.3"}, "st.3"},
      {"zone -15", {{"3", "-15"}}, {"Time Zone must be between -11 and +11", "st.3"}, "st.3"},
      {"AM of five", {{"4", "ABCDE"}}, {"AM String is too long, truncated", "Error getting AM STRING for INTLFORMAT"}, "st.4"},
      {"PM of five", {{"5", "ABCDE"}}, {"PM String is too long, truncated", "st.5"}, "st.5"},
      {"tomorrow of 32", {{"13", std::string(32, 't')}}, {"Tomorrow String is too long, truncated", "st.13"}, "st.13"},
      {"unknown flag", {{"1", "DATE_MDY 24_HOUR"}},
       {"24_HOUR", "Error getting INTLFORMAT_FLAGS", "st.1", kGetting, "st.1"}, "st.1"},
      {"a number is not a flag", {{"1", "8"}}, {"8", "Error getting INTLFORMAT_FLAGS", "st.1", kGetting, "st.1"}, "st.1"},
  };
  for (const StemFailure &c : cases) {
    SCOPED_TRACE(c.label);
    testing::freshErrorContext();
    // Tails left from an earlier case would stop a later one too soon: the bad zone in tail 3
    // would hide the AM failure in tail 4.
    pool.variables.clear();
    pool.requestedNames.clear();
    assignStem("ST", c.tails);
    LNIntlFormat intl;
    EXPECT_EQ(intl.readStem("st"), 1);
    EXPECT_EQ(errorTexts(), c.texts);
    ASSERT_FALSE(pool.requestedNames.empty());
    EXPECT_EQ(pool.requestedNames.back(), c.lastRead);
  }
}

TEST_F(IntlFormatTest, AFetchFailureAtATailEndsTheRead) {
  // Tail 1 is merely unset, which is no error, so the read gets past it and fails at the second
  // fetch.
  pool.flags["ST.2"] = 0x10;  // out of memory in the pool
  LNIntlFormat intl;
  EXPECT_EQ(intl.readStem("st"), 1);
  const Texts expected = {"st.2", "SET REXX VAR:Error setting previous rexx variable", "GET REXX VAR:Out of memory",
                          "st.2", kGetting, "st.2"};
  EXPECT_EQ(errorTexts(), expected);
}

TEST_F(IntlFormatTest, AStemWhoseFirstNameCannotBeBuiltFailsWithTheFlagsText) {
  // With ".1" added the name has 251 characters and is refused before the pool is asked, hence the
  // empty list of requested names below.
  const std::string stem(249, 's');
  LNIntlFormat intl;
  EXPECT_EQ(intl.readStem(stem.c_str()), 1);
  EXPECT_EQ(errorTexts(),
            (Texts{stem + ".1", "Previous variable name is too long", "Error getting INTLFORMAT_FLAGS"}));
  EXPECT_TRUE(pool.requestedNames.empty());
}

// --- TFMT stem

struct TfmtCase {
  const char *label;
  Stem tails;
  int status;
  TFMT format;  // when read
  Texts texts;
};

// Compares field by field, since a plain C structure has no equality of its own and a byte
// comparison could also see padding.
bool operator==(const TFMT &a, const TFMT &b) {
  return a.Date == b.Date && a.Time == b.Time && a.Zone == b.Zone && a.Structure == b.Structure;
}

// Tails 1 to 4 fill Date, Time, Zone and Structure, each from its own table of names, so a TTFMT_
// name in tail 1 is an error. The two ORed date names give 3, the same value as TDFMT_DPARTIAL
// alone.
TEST_F(IntlFormatTest, TfmtStems) {
  const TfmtCase cases[] = {
      {"empty stem: full date, full time, no zone, date only", {}, 0, {0, 0, 0, 0}, {}},
      {"time alone", {{"4", "TSFMT_TIME"}}, 0, {0, 0, 0, 1}, {}},
      {"every field", {{"1", "tdfmt_dpartial"}, {"2", "TTFMT_PARTIAL"}, {"3", " TZFMT_ALWAYS "}, {"4", "TSFMT_CDATETIME"}},
       0, {3, 1, 2, 3}, {}},
      {"names of one table are ORed", {{"1", "TDFMT_CPARTIAL TDFMT_PARTIAL"}}, 0, {3, 0, 0, 0}, {}},
      {"bad date", {{"1", "TTFMT_FULL"}}, 1, {},
       {"TTFMT_FULL", "Error getting TDFMT_FLAGS", "tf.1", kGetting, "Error resolving DATE FLAGS for TFMT"}},
      {"bad time: its table has no message", {{"2", "HOURS"}}, 1, {},
       {"HOURS", "tf.2", kGetting, "Error resolving TIME FLAGS for TFMT"}},
      {"bad zone", {{"3", "TZFMT_NEVER X"}}, 1, {},
       {"X", "Error getting TZFMT_FLAGS", "tf.3", kGetting, "Error resolving ZONE FLAGS for TFMT"}},
      {"bad structure", {{"4", "TSFMT_TIME,"}}, 1, {},
       {"TSFMT_TIME,", "Error getting TSFMT_FLAGS", "tf.4", kGetting, "Error resolving STRUCTURE FLAGS for TFMT"}},
  };
  for (const TfmtCase &c : cases) {
    SCOPED_TRACE(c.label);
    testing::freshErrorContext();
    pool.variables.clear();
    assignStem("TF", c.tails);
    // No expected format contains a 9, so a field that the reader failed to write would break the
    // comparison.
    TFMT format = {9, 9, 9, 9};
    EXPECT_EQ(readTfmtStem("tf", &format), c.status);
    // The format is compared after a successful read only; the failing cases make no promise about
    // what it then holds.
    if (c.status == 0) {
      EXPECT_TRUE(format == c.format);
    }
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

// The name fails at 251 characters, as in the INTLFORMAT test, but the closing text is the one for
// the date, the first field read.
TEST_F(IntlFormatTest, ATfmtStemWhoseFirstNameCannotBeBuiltFailsWithTheDateText) {
  const std::string stem(249, 't');
  TFMT format = {};
  EXPECT_EQ(readTfmtStem(stem.c_str(), &format), 1);
  EXPECT_EQ(errorTexts(),
            (Texts{stem + ".1", "Previous variable name is too long", "Error resolving DATE FLAGS for TFMT"}));
}

}  // namespace
}  // namespace talvorin
