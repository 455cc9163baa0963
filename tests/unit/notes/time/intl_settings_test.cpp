// International settings: US defaults, the system locale's strings, the
// NOTES.INI variables over them, the local zone in TimeZone and the
// DAYLIGHT_SAVINGS flag, and how the text conversions read an INTLFORMAT.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "notes/api/environment.h"
#include "notes/api/runtime.h"
#include "notes/api/timedate.h"
#include "notes/time/intl_settings.h"
#include "tests/unit/notes/runtime_fixture.h"
#include "time_test_support.h"

namespace {

namespace td = notesrt::td;
using timetest::ScopedEnvironment;
using timetest::ScopedTimeZone;

// The locale tests compare Flags through this mask because the currency bits and
// kNumberLeadingZero share the word. The US defaults carry kNumberLeadingZero, so an unmasked
// comparison with plain kDateMDY would fail.
constexpr WORD kOrderAndClock = td::kDateOrderMask | td::kClock24Hour;

// The overrides are members, so they are in place once the fixture is constructed and before a
// test body runs. A test that calls OSGetIntlSettings needs them, or the locale of the machine
// could show through in the result.
class TimeIntlSettingsTest : public notesrt::testing::RuntimeFixture {
 protected:
  // The C locale everywhere, so that only NOTES.INI and the defaults count.
  ScopedEnvironment lcAll_{"LC_ALL", nullptr};
  // Under POSIX, LC_ALL outranks each single category and a category outranks LANG. LANG=C below
  // decides only while none of the variables ranked above it has a value.
  ScopedEnvironment lcTime_{"LC_TIME", nullptr};
  ScopedEnvironment lcNumeric_{"LC_NUMERIC", nullptr};
  ScopedEnvironment lcMonetary_{"LC_MONETARY", nullptr};
  ScopedEnvironment lang_{"LANG", "C"};

  // The fill pattern makes a byte that the call leaves unwritten visible. With a zeroed structure,
  // a forgotten number or string could pass for a genuine 0 or empty text.
  static INTLFORMAT current() {
    INTLFORMAT intl;
    std::memset(&intl, 0x5A, sizeof intl);
    OSGetIntlSettings(&intl, sizeof intl);
    return intl;
  }
};

// UTC is pinned because Flags is compared whole: a zone with daylight saving would add
// kDaylightSavings and break the equality, and TimeZone would differ from 0.
TEST_F(TimeIntlSettingsTest, UsDefaultsWithoutNotesIniOrLocale) {
  ScopedTimeZone zone("UTC");
  const INTLFORMAT intl = current();
  EXPECT_EQ(intl.Flags, td::kDateMDY | td::kNumberLeadingZero);
  EXPECT_EQ(intl.CurrencyDigits, 2);
  EXPECT_EQ(intl.Length, 137);
  EXPECT_EQ(intl.TimeZone, 0);
  const struct {
    const char *field;
    const char *expected;
  } kTexts[] = {{intl.AMString, "AM"},          {intl.PMString, "PM"},          {intl.CurrencyString, "$"},
                {intl.ThousandString, ","},     {intl.DecimalString, "."},      {intl.DateString, "/"},
                {intl.TimeString, ":"},         {intl.YesterdayString, "Yesterday"}, {intl.TodayString, "Today"},
                {intl.TomorrowString, "Tomorrow"}};
  for (const auto &text : kTexts) EXPECT_STREQ(text.field, text.expected);
  // Reading settings before NotesInit makes no NOTES.INI.
  struct stat info{};
  EXPECT_NE(stat(iniPath().c_str(), &info), 0);
}

// TimeZone counts positive to the west, in whole hours, or as hours times 100 plus minutes where
// the offset has a half hour: St John's, 3:30 west, is 330 and Kolkata, 5:30 east, is -530. It is
// the standard offset, so Berlin stays -1 in summer. The daylight flag says that the zone observes
// daylight saving at all, not that it is in force now, so the expectations hold on whatever date
// the test runs.
TEST_F(TimeIntlSettingsTest, TimeZoneAndDaylightFlagFollowTheLocalZone) {
  const struct {
    const char *zone;
    int16_t timeZone;
    bool daylight;
  } kZones[] = {{"Europe/Berlin", -1, true},  {"America/New_York", 5, true}, {"Asia/Tokyo", -9, false},
                {"Asia/Kolkata", -530, false}, {"America/St_Johns", 330, true}, {"Australia/Sydney", -10, true}};
  for (const auto &row : kZones) {
    ScopedTimeZone zone(row.zone);
    const INTLFORMAT intl = current();
    EXPECT_EQ(intl.TimeZone, row.timeZone) << row.zone;
    EXPECT_EQ((intl.Flags & td::kDaylightSavings) != 0, row.daylight) << row.zone;
    // The same as the runtime's own answer for the current zone.
    EXPECT_EQ(intl.TimeZone, OSCurrentTimeZone()) << row.zone;
    EXPECT_EQ((intl.Flags & td::kDaylightSavings) != 0, OSCurrentDSTObserved() != 0) << row.zone;
  }
}

// The size argument limits what is written. Flags takes bytes 0 and 1, so a size of 4 ends just
// after Length. Flags is not checked, since no zone is pinned here and its daylight bit depends on
// the machine. The 0xEE bytes reveal a write past the limit.
TEST_F(TimeIntlSettingsTest, AShortBufferGetsOnlyItsBytes) {
  unsigned char buffer[sizeof(INTLFORMAT)];
  std::memset(buffer, 0xEE, sizeof buffer);
  OSGetIntlSettings(reinterpret_cast<INTLFORMAT *>(buffer), 4);
  EXPECT_EQ(buffer[2], 2);  // CurrencyDigits
  EXPECT_EQ(buffer[3], 137);
  // ASSERT stops at the first overwritten byte and prints its index, instead of reporting each
  // byte of a long overrun.
  for (size_t i = 4; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
}

struct IniVariable {
  const char *line;
  // A std::function rather than a function pointer, because the table also holds a lambda with a
  // capture, which does not convert to a pointer.
  std::function<bool(const INTLFORMAT &)> holds;
};

TEST_F(TimeIntlSettingsTest, NotesIniVariablesOverrideTheirFields) {
  const INTLFORMAT us = td::usDefaultIntl();
  // Used for values that must be ignored. It compares the whole structure, so a refused value may
  // not disturb a neighbouring field either.
  auto unchanged = [us](const INTLFORMAT &intl) { return std::memcmp(&intl, &us, sizeof us) == 0; };
  // The rows fix how values are read. DateOrder is accepted in either case, and the switches take
  // 1, Yes, on or true as well as 0. An unknown word, an empty marker, a text too long for its
  // field and a digit count of 12 leave the default standing.
  const IniVariable kVariables[] = {
      {"DateOrder=DMY", [](const INTLFORMAT &i) { return (i.Flags & td::kDateOrderMask) == td::kDateDMY; }},
      {"DateOrder=ymd", [](const INTLFORMAT &i) { return (i.Flags & td::kDateOrderMask) == td::kDateYMD; }},
      {"DateOrder=XYZ", unchanged},
      {"DateSeparator=.", [](const INTLFORMAT &i) { return std::strcmp(i.DateString, ".") == 0; }},
      {"TimeSeparator=h", [](const INTLFORMAT &i) { return std::strcmp(i.TimeString, "h") == 0; }},
      {"Clock24=1", [](const INTLFORMAT &i) { return (i.Flags & td::kClock24Hour) != 0; }},
      {"Clock24=Yes", [](const INTLFORMAT &i) { return (i.Flags & td::kClock24Hour) != 0; }},
      {"Clock24=maybe", unchanged},
      {"AMString=vorm", [](const INTLFORMAT &i) { return std::strcmp(i.AMString, "vorm") == 0; }},
      {"PMString=nachm", unchanged},  // five characters do not fit
      {"PMString=", unchanged},
      {"CurrencySymbol=EUR", [](const INTLFORMAT &i) { return std::strcmp(i.CurrencyString, "EUR") == 0; }},
      {"CurrencySuffix=on", [](const INTLFORMAT &i) { return (i.Flags & td::kCurrencySuffix) != 0; }},
      {"CurrencySpace=true", [](const INTLFORMAT &i) { return (i.Flags & td::kCurrencySpace) != 0; }},
      {"CurrencyDigits=0", [](const INTLFORMAT &i) { return i.CurrencyDigits == 0; }},
      {"CurrencyDigits=12", unchanged},
      {"ThousandSeparator='", [](const INTLFORMAT &i) { return std::strcmp(i.ThousandString, "'") == 0; }},
      {"DecimalSeparator=,", [](const INTLFORMAT &i) { return std::strcmp(i.DecimalString, ",") == 0; }},
      {"NumberLeadingZero=0", [](const INTLFORMAT &i) { return (i.Flags & td::kNumberLeadingZero) == 0; }},
      {"YesterdayString=Gestern", [](const INTLFORMAT &i) { return std::strcmp(i.YesterdayString, "Gestern") == 0; }},
      {"TodayString=Heute", [](const INTLFORMAT &i) { return std::strcmp(i.TodayString, "Heute") == 0; }},
      {"TomorrowString=Morgen", [](const INTLFORMAT &i) { return std::strcmp(i.TomorrowString, "Morgen") == 0; }},
  };
  for (const IniVariable &variable : kVariables) {
    // Each pass replaces the file with a single variable, builds a new NotesIni from it and starts
    // again from the US defaults, so no row depends on an earlier one. Calling
    // applyNotesIniSettings directly keeps the locale and the zone out of the comparison.
    writeIni(std::string("[Notes]\n") + variable.line + "\n");
    INTLFORMAT intl = us;
    td::applyNotesIniSettings(notesrt::NotesIni(iniPath()), &intl);
    EXPECT_TRUE(variable.holds(intl)) << variable.line;
  }
}

TEST_F(TimeIntlSettingsTest, OSGetIntlSettingsReadsNotesIniBeforeAndAfterNotesInit) {
  ScopedTimeZone zone("UTC");
  writeIni("[Notes]\nDateOrder=YMD\nDateSeparator=-\nClock24=1\n");
  auto check = [](const INTLFORMAT &intl) {
    EXPECT_EQ(intl.Flags & kOrderAndClock, td::kDateYMD | td::kClock24Hour);
    EXPECT_STREQ(intl.DateString, "-");
  };
  check(current());
  // The same check stands on both sides of this call, so initialising the runtime must not lose or
  // change settings that could already be read before it.
  ASSERT_EQ(NotesInit(), NOERROR);
  check(current());
  // And the conversions use them when given no INTLFORMAT.
  TIMEDATE value = timetest::words(4529600, 2451727);  // 2000-07-01 12:34:56 GMT
  const TFMT tfmt{0, 0, 0, 2};
  char text[MAXALPHATIMEDATE];
  WORD length = 0;
  // With no INTLFORMAT passed, the order, the hyphens and the 24-hour clock can only come from the
  // settings. 4529600 hundredths are 45296 seconds, which is 12:34:56, and the zone byte is 0, so
  // no offset is added.
  ASSERT_EQ(ConvertTIMEDATEToText(nullptr, &tfmt, &value, text, sizeof text, &length), NOERROR);
  EXPECT_EQ(std::string(text, length), "2000-07-01 12:34:56");
}

struct LocaleCase {
  const char *name;
  td::LocaleStrings strings;
  WORD orderAndClock;
  const char *dateSeparator, *timeSeparator, *am, *decimal, *thousands, *currency;
  bool suffix, space;
  int digits;
};

TEST(TimeIntlLocaleTest, LocaleStringsSetTheirFields) {
  // The sign before the currency symbol gives its side: + puts it after the amount and sets
  // kCurrencySuffix, - puts it in front. The last two numbers are the digit count and the space
  // flag, where -1 keeps the default. A null string also keeps it, but an empty thousands
  // separator is taken as given, while empty AM and PM texts leave the defaults. %D, %T, %F and %R
  // are read as the fields they stand for; formats that cannot be read leave both order and clock
  // alone.
  const LocaleCase kCases[] = {
      {"German", {"%d.%m.%Y", "%H:%M:%S", "", "", ",", ".", "+\u20ac", 2, 1},
       td::kDateDMY | td::kClock24Hour, ".", ":", "AM", ",", ".", "\u20ac", true, true, 2},
      {"British", {"%d/%m/%y", "%H:%M:%S", "am", "pm", ".", ",", "-\u00a3", 2, 0},
       td::kDateDMY | td::kClock24Hour, "/", ":", "am", ".", ",", "\u00a3", false, false, 2},
      {"American", {"%m/%d/%Y", "%r", "AM", "PM", ".", ",", "-$", 2, 0}, td::kDateMDY, "/", ":", "AM", ".", ",", "$",
       false, false, 2},
      {"Swedish", {"%Y-%m-%d", "%H:%M:%S", "", "", ",", " ", "+kr", 2, 1}, td::kDateYMD | td::kClock24Hour, "-", ":",
       "AM", ",", " ", "kr", true, true, 2},
      {"Finnish", {"%d.%m.%Y", "%H.%M.%S", "", "", ",", "", "+\u20ac", 2, 1}, td::kDateDMY | td::kClock24Hour, ".", ".",
       "AM", ",", "", "\u20ac", true, true, 2},
      {"composites", {"%D", "%T", nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1},
       td::kDateMDY | td::kClock24Hour, "/", ":", "AM", ".", ",", "$", false, false, 2},
      {"ISO composites", {"%F", "%R", nullptr, nullptr, nullptr, nullptr, nullptr, 0, -1},
       td::kDateYMD | td::kClock24Hour, "-", ":", "AM", ".", ",", "$", false, false, 0},
      {"unreadable", {"%Y\u5e74%m\u6708%d\u65e5", "%X", nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1},
       td::kDateMDY, "/", ":", "AM", ".", ",", "$", false, false, 2},
  };
  for (const LocaleCase &c : kCases) {
    INTLFORMAT intl = td::usDefaultIntl();
    td::applyLocaleStrings(c.strings, &intl);
    EXPECT_EQ(intl.Flags & kOrderAndClock, c.orderAndClock) << c.name;
    EXPECT_STREQ(intl.DateString, c.dateSeparator) << c.name;
    EXPECT_STREQ(intl.TimeString, c.timeSeparator) << c.name;
    EXPECT_STREQ(intl.AMString, c.am) << c.name;
    EXPECT_STREQ(intl.DecimalString, c.decimal) << c.name;
    EXPECT_STREQ(intl.ThousandString, c.thousands) << c.name;
    EXPECT_STREQ(intl.CurrencyString, c.currency) << c.name;
    EXPECT_EQ((intl.Flags & td::kCurrencySuffix) != 0, c.suffix) << c.name;
    EXPECT_EQ((intl.Flags & td::kCurrencySpace) != 0, c.space) << c.name;
    EXPECT_EQ(intl.CurrencyDigits, c.digits) << c.name;
  }
}

// The markers must be non-empty and differ by more than case. Otherwise 1:00 in the morning and
// 1:00 in the afternoon could not be told apart, so the clock falls back to 24 hours even with the
// flag clear. A set flag wins over usable markers.
TEST(TimeIntlLocaleTest, TwelveHourClockNeedsTwoDistinctMarkers) {
  const struct {
    const char *am, *pm;
    WORD flags;
    bool clock24;
  } kClocks[] = {{"AM", "PM", 0, false},          {"", "PM", 0, true},  {"AM", "", 0, true}, {"", "", 0, true},
                 {"am", "AM", 0, true},           {"a", "p", 0, false}, {"AM", "PM", td::kClock24Hour, true}};
  for (const auto &clock : kClocks) {
    INTLFORMAT intl = td::usDefaultIntl();
    intl.Flags = clock.flags;
    std::strcpy(intl.AMString, clock.am);
    std::strcpy(intl.PMString, clock.pm);
    EXPECT_EQ(td::presentationOf(intl).clock24, clock.clock24) << "\"" << clock.am << "\" \"" << clock.pm << "\"";
  }
}

TEST(TimeIntlLocaleTest, ConversionsReadEmptyOrUnusableFieldsAsDefaults) {
  INTLFORMAT intl;
  std::memset(&intl, 0, sizeof intl);
  td::Presentation p = td::presentationOf(intl);
  EXPECT_EQ(p.order, td::Presentation::Order::MDY);
  EXPECT_EQ(p.dateSeparator, "/");
  EXPECT_EQ(p.timeSeparator, ":");
  EXPECT_TRUE(p.clock24);  // no AM and PM strings: they could not tell the halves apart
  EXPECT_EQ(p.today, "Today");
  // x and X differ only in case, so they count as one marker. The digit set as date separator
  // below is refused too and reads as the slash, since it would run into the digits of the date.
  std::strcpy(intl.AMString, "x");
  std::strcpy(intl.PMString, "X");
  std::strcpy(intl.DateString, "1");
  // kClock24Hour is left out, so the 24-hour clock expected next can only result from the markers.
  intl.Flags = td::kDateDMY;
  p = td::presentationOf(intl);
  EXPECT_TRUE(p.clock24);
  EXPECT_EQ(p.dateSeparator, "/");
  EXPECT_EQ(p.order, td::Presentation::Order::DMY);
  std::strcpy(intl.PMString, "y");
  // A five-byte field without a NUL is read to its end, never beyond.
  std::memcpy(intl.TimeString, "hhhhh", 5);
  p = td::presentationOf(intl);
  EXPECT_FALSE(p.clock24);
  EXPECT_EQ(p.timeSeparator, "hhhhh");
}

}  // namespace
