// Time-dates as text: the texts of known values under each format, the
// round trip of every TDFMT x TTFMT x TZFMT x TSFMT combination, the forms
// users type, texts that are no time-date, pairs, and the C calls' buffers.
// "Today" is 2024-05-20 here (the clock is passed in); the zone is Berlin's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "notes/api/status.h"
#include "notes/api/timedate.h"
#include "notes/time/intl_settings.h"
#include "notes/time/time_text.h"
#include "time_test_support.h"

namespace {

namespace td = notesrt::td;
using timetest::ScopedTimeZone;
using timetest::Wall;
using timetest::words;

// These tests turn time-date values into text and text back into values, comparing both directions
// with tables or with a prediction of what survives. The fixture puts the process in Berlin's
// zone, builds values through the runtime's own TIME conversions and hands kToday to every format
// and parse helper, so those results do not depend on the day of the run. The round trip formats
// each value, parses the text and checks only the parts that keptBy says the format preserves. The
// last test goes through the C calls instead, which take no clock and use caller-owned buffers.
const td::Today kToday{2024, 5, 20};

// Starts from the US settings, so whatever is not passed, such as the decimal sign, stays
// American. strncpy fills the rest of the copied range with zeros, so a shorter string leaves
// nothing of the US one behind.
INTLFORMAT intlWith(WORD flags, const char *dateSeparator, const char *timeSeparator, const char *am, const char *pm) {
  INTLFORMAT intl = td::usDefaultIntl();
  intl.Flags = flags;
  std::strncpy(intl.DateString, dateSeparator, sizeof intl.DateString - 1);
  std::strncpy(intl.TimeString, timeSeparator, sizeof intl.TimeString - 1);
  std::strncpy(intl.AMString, am, sizeof intl.AMString - 1);
  std::strncpy(intl.PMString, pm, sizeof intl.PMString - 1);
  return intl;
}

// An INTLFORMAT read from a REXX stem with no tails set: all empty.
INTLFORMAT emptyIntl() {
  INTLFORMAT intl;
  std::memset(&intl, 0, sizeof intl);
  return intl;
}

const INTLFORMAT kUs = td::usDefaultIntl();
// The decimal comma has to be set separately because intlWith does not take it; HundredthsAreRead
// relies on it to read "12:00:00,25".
INTLFORMAT germanIntl() {
  INTLFORMAT intl = intlWith(td::kDateDMY | td::kClock24Hour, ".", ":", "", "");
  std::strcpy(intl.DecimalString, ",");
  return intl;
}

const INTLFORMAT kGerman = germanIntl();
// Has AM and PM strings although its clock is 24-hour: the expected "2000-07-01 13:05" shows that
// the flag decides, not the presence of the strings.
const INTLFORMAT kIso = intlWith(td::kDateYMD | td::kClock24Hour, "-", ":", "AM", "PM");
// Uses a dot between the time parts and a slash in the date, so mixing up the two separators shows
// in the text.
const INTLFORMAT kTwelveHourDmy = intlWith(td::kDateDMY, "/", ".", "a.m.", "p.m.");
// With nothing set, the expected text is "07/01/2000 13:05:09": month first with the usual
// separators, and a 24-hour clock even though that flag is off, as there is no AM or PM text to
// print.
const INTLFORMAT kEmpty = emptyIntl();

class TimeTextTest : public testing::Test {
 protected:
  // A member rather than a local in each test, so the zone is set before a test body builds its
  // first value and restored when the fixture is destroyed.
  ScopedTimeZone zone_{"Europe/Berlin"};

  static TIMEDATE local(const Wall &wall) { return timetest::localTimeDate(wall); }
  // The other zone holds only while the value is made. On return the previous zone is back, so the
  // value carries a foreign zone while formatting and parsing run under the process's own.
  static TIMEDATE in(const char *zone, const Wall &wall) {
    ScopedTimeZone scoped(zone);
    return timetest::localTimeDate(wall);
  }
  // The time fields stay unset, which makes this a date without a time rather than midnight of
  // that date.
  static TIMEDATE dateOnly(int year, int month, int day) {
    TIME time = timetest::unsetTime();
    time.year = static_cast<int16_t>(year);
    time.month = static_cast<int16_t>(month);
    time.day = static_cast<int16_t>(day);
    EXPECT_EQ(TimeLocalToGM(&time), 0);
    return time.GM;
  }
  // The counterpart of dateOnly: year, month and day stay unset, so the value belongs to no day.
  static TIMEDATE timeOnly(int hour, int minute, int second) {
    TIME time = timetest::unsetTime();
    time.hour = static_cast<int16_t>(hour);
    time.minute = static_cast<int16_t>(minute);
    time.second = static_cast<int16_t>(second);
    EXPECT_EQ(TimeLocalToGM(&time), 0);
    return time.GM;
  }
  // A refused format is reported without ending the test, since a function that returns a value
  // cannot use ASSERT; the caller then compares whatever text there is.
  static std::string format(const TIMEDATE &value, const INTLFORMAT &intl, TFMT tfmt) {
    std::string text;
    EXPECT_EQ(td::formatTimeDate(value, td::presentationOf(intl), tfmt, kToday, &text), NOERROR);
    return text;
  }
  // Returns the status instead of checking it, because the tests of rejected texts expect
  // failures.
  static STATUS parse(const std::string &text, const INTLFORMAT &intl, TIMEDATE *value) {
    return td::parseTimeDate(text, td::presentationOf(intl), kToday, value);
  }
  // parse(format(value)) for every format and INTLFORMAT, to the precision the format keeps.
  void roundTrips(const std::vector<TIMEDATE> &values);
};

struct KnownText {
  TIMEDATE value;
  const INTLFORMAT *intl;
  TFMT format;  // date, time, zone, structure
  const char *text;
};

TEST_F(TimeTextTest, KnownValuesGiveKnownTexts) {
  // Day 1 and month 7 tell day-first from month-first, 13:05:09 tells the two clocks apart, and
  // July puts Berlin on CEST.
  const TIMEDATE summer = local({2000, 7, 1, 13, 5, 9});
  // Date 0 is the full date, 1 omits the current year, 2 omits any year, 3 omits the day. Time 1
  // drops the seconds. Zone 0 prints none, 1 prints it when it is needed, 2 prints it with each
  // time of a dated value. Structure 0 is date, 1 time, 2 both, 3 both with day words. On
  // 2024-10-27 Berlin passes 02:30 twice, so zone 1 names even the process's own zone there:
  // 540000 hundredths are 01:30 GMT, the second pass, hence CET. At 03:30 nothing is ambiguous and
  // the zone is left out.
  const KnownText kTexts[] = {
      {summer, &kUs, {0, 0, 0, 2}, "07/01/2000 01:05:09 PM"},
      {summer, &kGerman, {0, 0, 0, 2}, "01.07.2000 13:05:09"},
      {summer, &kIso, {0, 1, 0, 2}, "2000-07-01 13:05"},
      {summer, &kTwelveHourDmy, {0, 0, 0, 2}, "01/07/2000 01.05.09 p.m."},
      {summer, &kEmpty, {0, 0, 0, 2}, "07/01/2000 13:05:09"},
      {summer, &kUs, {1, 0, 0, 0}, "07/01/2000"},
      {summer, &kUs, {2, 0, 0, 0}, "07/01"},
      {summer, &kGerman, {2, 0, 0, 0}, "01.07"},
      {summer, &kIso, {2, 0, 0, 0}, "07-01"},
      {summer, &kUs, {3, 0, 0, 0}, "07/2000"},
      {summer, &kIso, {3, 0, 0, 0}, "2000-07"},
      {summer, &kUs, {0, 0, 0, 1}, "01:05:09 PM"},
      {summer, &kUs, {0, 0, 2, 1}, "01:05:09 PM CEST"},
      {summer, &kUs, {0, 1, 1, 2}, "07/01/2000 01:05 PM"},
      {summer, &kUs, {0, 0, 0, 3}, "07/01/2000 01:05:09 PM"},
      {local({2024, 1, 15, 0, 7, 8}), &kUs, {0, 0, 2, 2}, "01/15/2024 12:07:08 AM CET"},
      {local({2024, 1, 15, 12, 0, 0}), &kUs, {0, 1, 0, 1}, "12:00 PM"},
      {local({2024, 5, 20, 9, 0, 0}), &kUs, {1, 0, 0, 0}, "05/20"},
      {local({2024, 5, 20, 9, 0, 0}), &kUs, {0, 1, 0, 3}, "Today 09:00 AM"},
      {local({2024, 5, 19, 23, 59, 59}), &kGerman, {0, 0, 0, 3}, "Yesterday 23:59:59"},
      {local({2024, 5, 21, 0, 0, 0}), &kGerman, {0, 1, 0, 3}, "Tomorrow 00:00"},
      {local({2024, 5, 22, 0, 0, 0}), &kGerman, {2, 1, 0, 3}, "22.05 00:00"},
      {dateOnly(2024, 5, 20), &kUs, {0, 0, 0, 3}, "Today"},
      {in("America/New_York", {2024, 7, 4, 12, 0, 0}), &kUs, {0, 0, 1, 2}, "07/04/2024 12:00:00 PM EDT"},
      {in("America/New_York", {2024, 1, 4, 12, 0, 0}), &kUs, {0, 0, 1, 2}, "01/04/2024 12:00:00 PM EST"},
      {in("America/New_York", {2024, 7, 4, 12, 0, 0}), &kUs, {0, 0, 0, 2}, "07/04/2024 12:00:00 PM"},
      {in("Asia/Kolkata", {2000, 1, 1, 5, 30, 0}), &kGerman, {0, 0, 1, 2}, "01.01.2000 05:30:00 +05:30"},
      {in("Asia/Tokyo", {2000, 1, 1, 9, 0, 0}), &kGerman, {0, 0, 1, 2}, "01.01.2000 09:00:00 JST"},
      {words(0, 2451545), &kGerman, {0, 0, 1, 2}, "01.01.2000 00:00:00 GMT"},
      {words(0, 2451545), &kGerman, {0, 0, 2, 1}, "00:00:00 GMT"},
      {local({2024, 10, 27, 2, 30, 0}), &kGerman, {0, 0, 1, 2}, "27.10.2024 02:30:00 CEST"},
      {words(540000, 0xC1000000u | 2460611), &kGerman, {0, 0, 1, 2}, "27.10.2024 02:30:00 CET"},
      {local({2024, 10, 27, 3, 30, 0}), &kGerman, {0, 0, 1, 2}, "27.10.2024 03:30:00"},
      {dateOnly(1999, 12, 31), &kUs, {0, 0, 2, 1}, "12/31/1999"},
      {timeOnly(23, 59, 59), &kUs, {0, 0, 2, 0}, "11:59:59 PM"},
      {local({1, 1, 1, 0, 0, 0}), &kIso, {0, 0, 0, 0}, "0001-01-01"},
      {local({9999, 12, 31, 23, 59, 59}), &kIso, {0, 0, 0, 2}, "9999-12-31 23:59:59"},
  };
  for (const KnownText &known : kTexts) EXPECT_EQ(format(known.value, *known.intl, known.format), known.text);
}

// The parts a format keeps of a value, and what its text must read back as.
struct Kept {
  bool date, time, seconds, year, day, zone;
};

// Predicts from the value and the format alone, never from the text, so a mistake in the formatter
// cannot hide itself in the expectation.
Kept keptBy(const TIMEDATE &value, const TFMT &format) {
  const TIME fields = timetest::fieldsOf(value);
  const bool hasDate = fields.year != TIME_FIELD_UNSET, hasTime = fields.hour != TIME_FIELD_UNSET;
  Kept kept{};
  // A structure that asks for the part a value lacks falls back to the part it has: a date without
  // a time still prints its date under the time structure. The next line is the mirror case.
  kept.date = hasDate && (format.Structure != td::kStructureTime || !hasTime);
  kept.time = hasTime && (format.Structure != td::kStructureDate || !hasDate);
  kept.seconds = format.Time == td::kTimeFull;
  // A dropped year is read back as this year, so a 2024 value loses nothing while "07/01" made
  // from 2000 comes back as 2024.
  kept.year = format.Date != td::kDatePartial || fields.year == kToday.year;
  // CDATETIME names yesterday, today and tomorrow by a word: the whole date.
  const bool word = format.Structure == td::kStructureCDateTime && fields.year == kToday.year &&
                    fields.month == kToday.month && std::abs(fields.day - kToday.day) <= 1;
  // "05/2024" loses the day, but "Yesterday" carries it. Comparing day numbers within one month
  // suffices only because kToday lies mid-month; a date at either end of a month would miss a
  // neighbour.
  kept.day = format.Date != td::kDateDPartial || word;
  // Also true when the format may omit the zone, since it does so only where the reader's own zone
  // gives the same instant.
  kept.zone = kept.date && kept.time && format.Zone != td::kZoneNever;
  return kept;
}

TEST_F(TimeTextTest, EveryFormatCombinationReadsBackToWhatItKeeps) {
  for (const char *processZone : {"Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
    // Hides the fixture's Berlin for this pass. It must stand before the values are built, because
    // local() reads the zone in force at that moment.
    ScopedTimeZone scoped(processZone);
    SCOPED_TRACE(processZone);
    roundTrips({
        local({2000, 7, 1, 13, 5, 9}),
        local({2024, 1, 15, 0, 7, 8}),
        words(540000, 0xC1000000u | 2460611),  // Berlin's second 02:30 of 2024-10-27
        local({2024, 5, 20, 12, 0, 0}),        // today
        local({2024, 5, 19, 23, 59, 59}),      // yesterday
        local({2024, 5, 21, 0, 0, 1}),         // tomorrow
        in("America/New_York", {2024, 7, 4, 12, 0, 0}),
        in("America/New_York", {2024, 11, 3, 1, 30, 0}),
        in("Asia/Kolkata", {2000, 1, 1, 5, 30, 0}),
        in("Australia/Sydney", {2024, 4, 7, 2, 30, 0}),
        words(0, 2451545),
        local({1, 1, 1, 0, 0, 0}),
        dateOnly(1999, 12, 31),
        timeOnly(23, 59, 59),
    });
  }
}

// Five settings, 4 date, 2 time, 3 zone and 4 structure codes give 480 texts for each value, so
// the 14 values make 6720 round trips under each process zone.
void TimeTextTest::roundTrips(const std::vector<TIMEDATE> &values) {
  const INTLFORMAT *kIntls[] = {&kUs, &kGerman, &kIso, &kTwelveHourDmy, &kEmpty};
  for (const INTLFORMAT *intl : kIntls)
    for (BYTE date = 0; date <= td::kDateDPartial; ++date)
      for (BYTE time = 0; time <= td::kTimePartial; ++time)
        for (BYTE zone = 0; zone <= td::kZoneAlways; ++zone)
          for (BYTE structure = 0; structure <= td::kStructureCDateTime; ++structure)
            for (const TIMEDATE &value : values) {
              const TFMT tfmt{date, time, zone, structure};
              const std::string text = format(value, *intl, tfmt);
              SCOPED_TRACE(text + " (format " + std::to_string(date) + std::to_string(time) + std::to_string(zone) +
                           std::to_string(structure) + ")");
              TIMEDATE back;
              // A failure leaves back without a usable value, so this ends the helper; the caller
              // still goes on to its next process zone.
              ASSERT_EQ(parse(text, *intl, &back), NOERROR);
              const Kept kept = keptBy(value, tfmt);
              // Both sides are split in their own zone, so wall clocks can be compared even when
              // the text lost the zone and the instants differ.
              const TIME original = timetest::fieldsOf(value), read = timetest::fieldsOf(back);
              EXPECT_EQ(read.year != TIME_FIELD_UNSET, kept.date);
              EXPECT_EQ(read.hour != TIME_FIELD_UNSET, kept.time);
              if (kept.date) {
                EXPECT_EQ(read.month, original.month);
                EXPECT_EQ(read.year, kept.year ? original.year : kToday.year);
                // A month and year alone are read as the first of that month.
                EXPECT_EQ(read.day, kept.day ? original.day : 1);
              }
              if (kept.time) {
                EXPECT_EQ(read.hour, original.hour);
                EXPECT_EQ(read.minute, original.minute);
                EXPECT_EQ(read.second, kept.seconds ? original.second : 0);
              }
              // The instant survives only if nothing was dropped. New York's noon in July is 16:00
              // GMT; printed without a zone and read in Berlin it becomes 10:00 GMT, with the same
              // wall clock.
              if (kept.zone && kept.day && kept.year && kept.seconds) {
                EXPECT_EQ(timetest::instantSeconds(back), timetest::instantSeconds(value));
              }
            }
}

struct Accepted {
  const char *text;
  const INTLFORMAT *intl;
  Wall wall;            // the value's own wall clock (unset fields -1)
  int64_t gmtHour = -1;  // for an instant given with a zone: its GMT hour (else -1)
  int zoneByte = -1;    // the zone byte expected (-1: not checked)
};

constexpr int U = TIME_FIELD_UNSET;

TEST_F(TimeTextTest, AcceptsWhatUsersType) {
  // Two-digit years go both ways: 49 is 2049, 99 is 1999. In the zone byte, 0x80 marks daylight
  // time, 0x40 east of GMT, the next two bits quarter hours and the low four whole hours, so
  // +05:30 is 0x40 + 0x20 + 5 = 0x65. EST in July still means 17:00 GMT, but the value shows it as
  // 13:00 daylight time. "+02" in July gives Berlin's own 0xC1. A bare 02:30 on 2024-10-27 is the
  // first of the two.
  const Accepted kAccepted[] = {
      {"Today", &kUs, {2024, 5, 20, U, U, U}},
      {"YESTERDAY", &kUs, {2024, 5, 19, U, U, U}},
      {"tomorrow 9:30 pm", &kUs, {2024, 5, 21, 21, 30, 0}},
      {"today 00:00", &kGerman, {2024, 5, 20, 0, 0, 0}},
      {"7/4/24", &kUs, {2024, 7, 4, U, U, U}},
      {"7/4/99", &kUs, {1999, 7, 4, U, U, U}},
      {"7/4/49", &kUs, {2049, 7, 4, U, U, U}},
      {"4.7.2024", &kGerman, {2024, 7, 4, U, U, U}},
      {"2024-07-04", &kUs, {2024, 7, 4, U, U, U}},
      {"2000-07-01T12:00:00Z", &kUs, {2000, 7, 1, 12, 0, 0}, 12, 0x00},
      {"2000-07-01 12:00", &kUs, {2000, 7, 1, 12, 0, 0}, 10, 0xC1},
      {"07/2000", &kUs, {2000, 7, 1, U, U, U}},
      {"2000/07", &kUs, {2000, 7, 1, U, U, U}},
      {"07/01", &kUs, {2024, 7, 1, U, U, U}},
      {"12:34", &kUs, {U, U, U, 12, 34, 0}},
      {"9 PM", &kUs, {U, U, U, 21, 0, 0}},
      {"12:00 am", &kUs, {U, U, U, 0, 0, 0}},
      {"12:00:00 PM", &kUs, {U, U, U, 12, 0, 0}},
      {"23:15", &kUs, {U, U, U, 23, 15, 0}},
      {"01.05.09 P.M.", &kTwelveHourDmy, {U, U, U, 13, 5, 9}},
      {"12:00:00 CEST", &kUs, {U, U, U, 12, 0, 0}},
      {"07/01/2000 12:00:00 GMT", &kUs, {2000, 7, 1, 12, 0, 0}, 12, 0x00},
      {"07/01/2000 12:00 utc", &kUs, {2000, 7, 1, 12, 0, 0}, 12, 0x00},
      {"07/01/2000 12:00 +05:30", &kUs, {2000, 7, 1, 12, 0, 0}, 6, 0x65},
      {"07/01/2000 12:00 -0500", &kUs, {2000, 7, 1, 12, 0, 0}, 17, 0x05},
      {"07/01/2000 12:00 EDT", &kUs, {2000, 7, 1, 12, 0, 0}, 16, 0x85},
      {"07/01/2000 12:00 EST", &kUs, {2000, 7, 1, 13, 0, 0}, 17, 0x85},
      {"07/01/2000 12:00 +02", &kUs, {2000, 7, 1, 12, 0, 0}, 10, 0xC1},
      {"10/27/2024 02:30", &kUs, {2024, 10, 27, 2, 30, 0}, 0, 0xC1},
      {"10/27/2024 02:30 CEST", &kUs, {2024, 10, 27, 2, 30, 0}, 0, 0xC1},
      {"10/27/2024 02:30 cet", &kUs, {2024, 10, 27, 2, 30, 0}, 1, 0xC1},
      {"  07/01/2000   01:05:09 PM  ", &kUs, {2000, 7, 1, 13, 5, 9}},
      {"07/01/2000 13:05", &kUs, {2000, 7, 1, 13, 5, 0}},
  };
  for (const Accepted &accepted : kAccepted) {
    TIMEDATE value;
    // Stops at the first refused text, as value would hold nothing to compare.
    ASSERT_EQ(parse(accepted.text, *accepted.intl, &value), NOERROR) << accepted.text;
    EXPECT_EQ(timetest::wallOf(value), accepted.wall) << accepted.text;
    // The first word counts hundredths of a second since GMT midnight, 360000 to the hour, and the
    // division drops the minutes: 12:00 at +05:30 is 06:30 GMT, 2340000, which gives 6.
    if (accepted.gmtHour >= 0) { EXPECT_EQ(value.Innards[0] / 360000, accepted.gmtHour) << accepted.text; }
    if (accepted.zoneByte >= 0) { EXPECT_EQ(timetest::zoneByte(value), accepted.zoneByte) << accepted.text; }
    if (accepted.wall.hour == U) { EXPECT_EQ(value.Innards[0], ALLDAY) << accepted.text; }
    // The whole second word is compared, so the zone in "12:00:00 CEST" is accepted but leaves no
    // trace in a value without a day.
    if (accepted.wall.year == U) { EXPECT_EQ(value.Innards[1], ANYDAY) << accepted.text; }
  }
}

TEST_F(TimeTextTest, HundredthsAreRead) {
  TIMEDATE value;
  ASSERT_EQ(parse("07/01/2000 12:00:00.5", kUs, &value), NOERROR);
  // The digits are a decimal fraction: ".5" is half a second, 50 hundredths and not 5.
  EXPECT_EQ(timetest::fieldsOf(value).hundredth, 50);
  ASSERT_EQ(parse("01.07.2000 12:00:00,25", kGerman, &value), NOERROR);
  EXPECT_EQ(timetest::fieldsOf(value).hundredth, 25);
}

struct Rejected {
  const char *text;
  STATUS status;
};

TEST_F(TimeTextTest, TextThatIsNoTimeDateIsAStatus) {
  // The status tells how far reading got. A bare "12" has no separator to make it a date or a
  // time, while "07/01/" has already begun as a date. An unknown word after a time counts as a bad
  // zone, after a date as extra text. Offsets must fit the zone byte: 16 hours exceeds its four
  // bits and 05:07 is no multiple of 15 minutes. With AM or PM the hour runs from 1 to 12, so both
  // 13:00 PM and 0:30 AM fail.
  const Rejected kRejected[] = {
      {"", ERR_TD_NO_TEXT},
      {"   ", ERR_TD_NO_TEXT},
      {"hello", ERR_TD_NOT_TIMEDATE},
      {"12", ERR_TD_NOT_TIMEDATE},
      {"-", ERR_TD_NOT_TIMEDATE},
      {"13/45/2000", ERR_TD_BAD_DATE},
      {"02/30/2001", ERR_TD_BAD_DATE},
      {"02/29/2001", ERR_TD_BAD_DATE},
      {"00/10/2001", ERR_TD_BAD_DATE},
      {"1/2/3/4", ERR_TD_BAD_DATE},
      {"07/01/20000", ERR_TD_BAD_DATE},
      {"07/01/200", ERR_TD_BAD_DATE},
      {"07/01/", ERR_TD_BAD_DATE},
      {"25:00", ERR_TD_BAD_TIME},
      {"12:60", ERR_TD_BAD_TIME},
      {"12:30:61", ERR_TD_BAD_TIME},
      {"13:00 PM", ERR_TD_BAD_TIME},
      {"0:30 AM", ERR_TD_BAD_TIME},
      {"12:", ERR_TD_BAD_TIME},
      {"07/01/2000 25:00", ERR_TD_BAD_TIME},
      {"12:00 XYZ", ERR_TD_BAD_ZONE},
      {"07/01/2000 12:00 Mars", ERR_TD_BAD_ZONE},
      {"07/01/2000 12:00 +16", ERR_TD_BAD_ZONE},
      {"07/01/2000 12:00 +05:07", ERR_TD_BAD_ZONE},
      {"07/01/2000x", ERR_TD_EXTRA_TEXT},
      {"07/01/2000 hello", ERR_TD_EXTRA_TEXT},
      {"07/01/2000 12:00 !", ERR_TD_EXTRA_TEXT},
      {"12:00 GMT 13:00", ERR_TD_EXTRA_TEXT},
  };
  for (const Rejected &rejected : kRejected) {
    // A recognisable filling, so the second check can prove that a refused text leaves the
    // caller's value as it was.
    TIMEDATE value = words(1, 2);
    EXPECT_EQ(parse(rejected.text, kUs, &value), rejected.status) << "\"" << rejected.text << "\"";
    EXPECT_TRUE(timetest::sameWords(value, words(1, 2))) << rejected.text;
  }
}

TEST_F(TimeTextTest, ValuesWithoutDateOrTimeAreNotFormatted) {
  std::string text;
  const TFMT tfmt = td::defaultTextFormat();
  EXPECT_EQ(td::formatTimeDate(words(0xFFFFFFFFu, 0xFFFFFFFFu), td::presentationOf(kUs), tfmt, kToday, &text),
            ERR_TD_WILDCARD);
  // A day has 24 * 360000 = 8640000 hundredths, so this is one past the last valid one, 8639999.
  EXPECT_EQ(td::formatTimeDate(words(8640000, 2451545), td::presentationOf(kUs), tfmt, kToday, &text), ERR_TD_INVALID);
  // The greatest date code is 3, so 4 is refused although the value itself is good.
  EXPECT_EQ(td::formatTimeDate(local({2000, 1, 1, 0, 0, 0}), td::presentationOf(kUs), TFMT{4, 0, 0, 0}, kToday, &text),
            ERR_TD_BAD_FORMAT);
}

TEST_F(TimeTextTest, PairsAreJoinedAndSplitAtTheDash) {
  // Both times end in zero seconds and lie in the process's zone, so a format without seconds or
  // zone loses nothing and the words can be compared exactly after reading.
  const TIMEDATE_PAIR pair{local({2000, 7, 1, 9, 0, 0}), local({2000, 7, 1, 17, 30, 0})};
  std::string text;
  ASSERT_EQ(td::formatPair(pair, td::presentationOf(kGerman), TFMT{0, 1, 0, 2}, kToday, &text), NOERROR);
  EXPECT_EQ(text, "01.07.2000 09:00 - 01.07.2000 17:30");
  TIMEDATE_PAIR back;
  ASSERT_EQ(td::parsePair(text, td::presentationOf(kGerman), kToday, &back), NOERROR);
  EXPECT_TRUE(timetest::sameWords(back.Lower, pair.Lower));
  EXPECT_TRUE(timetest::sameWords(back.Upper, pair.Upper));
  // Zones with a minus sign do not split a pair.
  ASSERT_EQ(td::parsePair("07/01/2000 12:00 -05 - 07/01/2000 13:00 -05", td::presentationOf(kUs), kToday, &back),
            NOERROR);
  // An hour apart means that both offsets stayed with their own halves: 17:00 and 18:00 GMT.
  EXPECT_EQ(timetest::instantSeconds(back.Upper) - timetest::instantSeconds(back.Lower), 3600);
  // One text: both halves.
  ASSERT_EQ(td::parsePair("Today", td::presentationOf(kUs), kToday, &back), NOERROR);
  EXPECT_TRUE(timetest::sameWords(back.Lower, back.Upper));
  EXPECT_EQ(back.Lower.Innards[0], ALLDAY);
  // An error in one half becomes the status of the whole pair.
  EXPECT_EQ(td::parsePair("Today - 25:00", td::presentationOf(kUs), kToday, &back), ERR_TD_BAD_TIME);
}

// The C calls: buffers, lengths and the text pointer.
TEST_F(TimeTextTest, ConversionCallsRespectTheBuffers) {
  const TIMEDATE value = local({2000, 7, 1, 13, 5, 9});
  const TFMT tfmt{0, 0, 0, 2};
  const std::string expected = "07/01/2000 01:05:09 PM";
  char buffer[40];
  // The filling makes any stray write visible, including a terminating zero.
  std::memset(buffer, '#', sizeof buffer);
  // Starts nonzero so that the refused call can be seen to set it to 0.
  WORD length = 99;
  // The text has 22 characters and the buffer is given as 21: the call must write nothing at all
  // rather than a shortened text.
  EXPECT_EQ(ConvertTIMEDATEToText(&kUs, &tfmt, &value, buffer, static_cast<WORD>(expected.size() - 1), &length),
            ERR_TD_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
  // Exactly 22 is enough because no terminator is written; callers have to use the returned
  // length, as the untouched '#' after the text confirms.
  ASSERT_EQ(ConvertTIMEDATEToText(&kUs, &tfmt, &value, buffer, static_cast<WORD>(expected.size()), &length), NOERROR);
  EXPECT_EQ(std::string(buffer, length), expected);
  EXPECT_EQ(buffer[expected.size()], '#');

  const TIMEDATE_PAIR pair{value, value};
  char pairBuffer[MAXALPHATIMEDATEPAIR];
  ASSERT_EQ(ConvertTIMEDATEPAIRToText(&kUs, &tfmt, &pair, pairBuffer, sizeof pairBuffer, &length), NOERROR);
  EXPECT_EQ(std::string(pairBuffer, length), expected + " - " + expected);
  // The pair needs 22 + 3 + 22 = 47 characters. Thirty would hold the first half, but the pair is
  // refused as a whole.
  EXPECT_EQ(ConvertTIMEDATEPAIRToText(&kUs, &tfmt, &pair, pairBuffer, 30, &length), ERR_TD_BUFFER_TOO_SMALL);

  // textLength limits what is read; the pointer moves past what was read.
  char input[] = "07/01/2000 01:05:09 PM and more";
  char *cursor = input;
  TIMEDATE read;
  // A null format is accepted when reading. The length ends the text right after "PM", so the
  // words behind it are never seen.
  ASSERT_EQ(ConvertTextToTIMEDATE(&kUs, nullptr, &cursor, static_cast<WORD>(expected.size()), &read), NOERROR);
  EXPECT_TRUE(timetest::sameWords(read, value));
  EXPECT_EQ(cursor, input + expected.size());
  cursor = input;
  // With the whole array in reach the trailing words count as extra text, and the pointer stays at
  // the start.
  EXPECT_EQ(ConvertTextToTIMEDATE(&kUs, nullptr, &cursor, sizeof input, &read), ERR_TD_EXTRA_TEXT);
  EXPECT_EQ(cursor, input);
  // Time code 2 is beyond the last one, 1. A format that is given gets checked even though text is
  // being read.
  const TFMT bad{0, 2, 0, 0};
  EXPECT_EQ(ConvertTextToTIMEDATE(&kUs, &bad, &cursor, sizeof input, &read), ERR_TD_BAD_FORMAT);
  char pairInput[] = "Today - Tomorrow";
  cursor = pairInput;
  TIMEDATE_PAIR readPair;
  // The size includes the terminating zero, which must not count as extra text.
  ASSERT_EQ(ConvertTextToTIMEDATEPAIR(&kUs, nullptr, &cursor, sizeof pairInput, &readPair), NOERROR);
  // This call has no clock argument, so kToday does not apply and the two dates change with the
  // day of the run; only their distance of one day, 86400 seconds, can be checked.
  EXPECT_EQ(TimeDateDifference(&readPair.Upper, &readPair.Lower), 86400);
}

}  // namespace
