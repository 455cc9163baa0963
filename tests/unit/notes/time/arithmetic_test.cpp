// Compare, difference, increment and calendar adjustment of TIMEDATEs:
// month ends, leap days, year ends, negative amounts, daylight-saving
// changes, dates and times without the other part, and the wildcard.
#include <gtest/gtest.h>

#include "notes/api/status.h"
#include "notes/api/timedate.h"
#include "time_test_support.h"

namespace {

using timetest::ScopedTimeZone;
using timetest::Wall;
using timetest::words;

// With both words all ones this value stands for no instant. The tables expect it to compare equal
// to an instant from either side with difference 0, and Adjust and Increment to refuse it with
// ERR_TD_WILDCARD.
const TIMEDATE kWildcard = words(0xFFFFFFFFu, 0xFFFFFFFFu);

// Reads the wall clock under Berlin's rules, so a summer value lies two hours ahead of GMT and a
// winter one a single hour. The zone is set inside the helper, which lets one table mix these
// values with New York ones whatever zone the test itself runs in. hundredth places a value
// between two whole seconds.
TIMEDATE berlin(const Wall &wall, int hundredth = 0) {
  ScopedTimeZone zone("Europe/Berlin");
  return timetest::localTimeDate(wall, TIME_ZONE_UNSET, hundredth);
}
TIMEDATE newYork(const Wall &wall) {
  ScopedTimeZone zone("America/New_York");
  return timetest::localTimeDate(wall);
}
// Fills in the calendar part alone and leaves the clock fields unset, which gives a TIMEDATE with
// a date and no time. A failed conversion is reported by EXPECT_EQ but does not stop the caller,
// so time.GM is returned either way.
TIMEDATE date(int year, int month, int day) {
  TIME time = timetest::unsetTime();
  time.year = static_cast<int16_t>(year);
  time.month = static_cast<int16_t>(month);
  time.day = static_cast<int16_t>(day);
  ScopedTimeZone zone("Europe/Berlin");
  EXPECT_EQ(TimeLocalToGM(&time), 0);
  return time.GM;
}
// The counterpart of date: the calendar fields stay unset. No zone is set here, so the conversion
// runs in whichever zone the caller has in force.
TIMEDATE timeOfDay(int hour, int minute, int second) {
  TIME time = timetest::unsetTime();
  time.hour = static_cast<int16_t>(hour);
  time.minute = static_cast<int16_t>(minute);
  time.second = static_cast<int16_t>(second);
  EXPECT_EQ(TimeLocalToGM(&time), 0);
  return time.GM;
}

struct Comparison {
  const char *name;
  TIMEDATE first, second;
  int order;           // sign of TimeDateCompare(first, second)
  int32_t difference;  // TimeDateDifference(first, second)
};

TEST(TimeArithmeticTest, CompareAndDifference) {
  // The first row is 16:00 GMT on both sides. Where one side lacks a part, only the shared part
  // counts, read on the instant's own clock: July 1 23:00 in New York is already July 2 in Berlin,
  // yet equals the date July 1. A date and a time share nothing and come out equal. Differences
  // drop the fraction toward zero, so 0.99 seconds gives 0 and -1.5 gives -1, while the order
  // still sees the hundredths. From February 28 to March 1, 2000 is two days because of the leap
  // day.
  const Comparison kComparisons[] = {
      {"one instant in two zones", berlin({2000, 7, 1, 18, 0, 0}), newYork({2000, 7, 1, 12, 0, 0}), 0, 0},
      {"an hour earlier", berlin({2000, 7, 1, 11, 0, 0}), berlin({2000, 7, 1, 12, 0, 0}), -1, -3600},
      {"a day later across the year end", berlin({2000, 1, 1, 12, 0, 0}), berlin({1999, 12, 31, 12, 0, 0}), 1, 86400},
      {"under a second", berlin({2000, 1, 1, 12, 0, 0}, 99), berlin({2000, 1, 1, 12, 0, 0}), 1, 0},
      {"a second and a half back", berlin({2000, 1, 1, 12, 0, 0}), berlin({2000, 1, 1, 12, 0, 1}, 50), -1, -1},
      {"across a daylight change: 23 hours", berlin({2024, 3, 31, 12, 0, 0}), berlin({2024, 3, 30, 12, 0, 0}), 1, 82800},
      {"a date and an instant on it", date(2000, 7, 1), newYork({2000, 7, 1, 23, 0, 0}), 0, 0},
      {"two dates", date(2000, 3, 1), date(2000, 2, 28), 1, 2 * 86400},
      {"a time and an instant", timeOfDay(12, 0, 0), berlin({1990, 5, 5, 13, 0, 0}), -1, -3600},
      {"two times", timeOfDay(23, 0, 0), timeOfDay(1, 0, 0), 1, 22 * 3600},
      {"a date and a time", date(2000, 1, 1), timeOfDay(12, 0, 0), 0, 0},
      {"the wildcard and an instant", kWildcard, berlin({2000, 1, 1, 0, 0, 0}), 0, 0},
      {"an instant and the wildcard", berlin({2000, 1, 1, 0, 0, 0}), kWildcard, 0, 0},
      {"far apart: clamped", berlin({9999, 1, 1, 0, 0, 0}), berlin({1, 1, 1, 0, 0, 0}), 1, INT32_MAX},
      {"far apart the other way", berlin({1, 1, 1, 0, 0, 0}), berlin({9999, 1, 1, 0, 0, 0}), -1, INT32_MIN},
  };
  for (const Comparison &c : kComparisons) {
    const int order = TimeDateCompare(&c.first, &c.second);
    // Reduces the result to -1, 0 or 1, since a row states only the sign and not a magnitude.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.name;
    EXPECT_EQ(TimeDateDifference(&c.first, &c.second), c.difference) << c.name;
    // Swapping the arguments must flip the sign, and rows that are equal must stay equal. The
    // difference is not checked this way round: the clamped limits INT32_MAX and INT32_MIN are not
    // negatives of each other.
    const int reverse = TimeDateCompare(&c.second, &c.first);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.name;
  }
}

TEST(TimeArithmeticTest, WordsThatAreNoTimeCompareByTheirWords) {
  // A day has 8640000 hundredths of a second, so 9000000 is past its end. The second word decides
  // the order: 5 is below 6, although 9000000 is far above 8.
  const TIMEDATE low = words(9000000, 5), high = words(8, 6);
  EXPECT_LT(TimeDateCompare(&low, &high), 0);
  EXPECT_GT(TimeDateCompare(&high, &low), 0);
  EXPECT_EQ(TimeDateCompare(&low, &low), 0);
  EXPECT_EQ(TimeDateDifference(&low, &high), 0);
}

// A move: the value, the amounts, and the expected wall clock (in the value's
// own zone) or status.
struct Move {
  const char *name;
  TIMEDATE start;
  // Signed amounts, listed in the order TimeDateAdjust takes them. The increment table leaves them
  // all 0 and uses its own interval instead.
  int seconds, minutes, hours, days, months, years;
  // Parts the value does not have are expected as U. For a row that expects an error this field is
  // left empty and is not looked at.
  Wall expected;
  STATUS status;
};

// Shared by the Adjust and Increment tests. A refused move must leave both words of the value as
// they were, so a caller may go on using it after an error.
void expectMoved(const Move &move, const TIMEDATE &moved, STATUS status) {
  EXPECT_EQ(status, move.status) << move.name;
  if (move.status != NOERROR) {
    EXPECT_TRUE(timetest::sameWords(moved, move.start)) << move.name;
    return;
  }
  const TIME fields = timetest::fieldsOf(moved);
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // several macro arguments.
  EXPECT_EQ((Wall{fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second}), move.expected)
      << move.name;
  // The zone must survive the move, also when the move crosses a daylight-saving change or the
  // value's zone is not the one in force.
  EXPECT_EQ(timetest::zoneByte(moved), timetest::zoneByte(move.start)) << move.name;
}

constexpr int U = TIME_FIELD_UNSET;

TEST(TimeArithmeticTest, AdjustByCalendarAmounts) {
  // Berlin is in force for the whole table, so the New York row shows that a value follows the
  // rules of its own zone: noon stays noon on March 10, 2024, when New York's clocks go forward.
  ScopedTimeZone zone("Europe/Berlin");
  // The order of units shows in the results. February 2 + 28 days is March 2, and two months on is
  // May 2; months first would end on April 30. A day missing from the target month becomes its
  // last day, after each step: January 31, 2003 goes to February 28, then to February 28, 2004,
  // not the 29th. Hours are elapsed time while days keep the wall clock, so 01:30 + 1 hour in the
  // spring night reads 03:30.
  const Move kMoves[] = {
      {"Jan 31 + 1 month, leap year", berlin({2000, 1, 31, 10, 0, 0}), 0, 0, 0, 0, 1, 0, {2000, 2, 29, 10, 0, 0}, NOERROR},
      {"Jan 31 + 1 month", berlin({2001, 1, 31, 10, 0, 0}), 0, 0, 0, 0, 1, 0, {2001, 2, 28, 10, 0, 0}, NOERROR},
      {"Mar 31 - 1 month", berlin({2000, 3, 31, 10, 0, 0}), 0, 0, 0, 0, -1, 0, {2000, 2, 29, 10, 0, 0}, NOERROR},
      {"Feb 29 + 1 year", berlin({2000, 2, 29, 10, 0, 0}), 0, 0, 0, 0, 0, 1, {2001, 2, 28, 10, 0, 0}, NOERROR},
      {"Feb 29 + 4 years", berlin({2000, 2, 29, 10, 0, 0}), 0, 0, 0, 0, 0, 4, {2004, 2, 29, 10, 0, 0}, NOERROR},
      {"Feb 29 + 100 years", berlin({2000, 2, 29, 10, 0, 0}), 0, 0, 0, 0, 0, 100, {2100, 2, 28, 10, 0, 0}, NOERROR},
      {"Dec 31 + 1 day", berlin({1999, 12, 31, 23, 0, 0}), 0, 0, 0, 1, 0, 0, {2000, 1, 1, 23, 0, 0}, NOERROR},
      {"Jan 1 - 1 day", berlin({2000, 1, 1, 0, 30, 0}), 0, 0, 0, -1, 0, 0, {1999, 12, 31, 0, 30, 0}, NOERROR},
      {"+ 13 months", berlin({2000, 1, 15, 8, 0, 0}), 0, 0, 0, 0, 13, 0, {2001, 2, 15, 8, 0, 0}, NOERROR},
      {"- 13 months", berlin({2000, 1, 15, 8, 0, 0}), 0, 0, 0, 0, -13, 0, {1998, 12, 15, 8, 0, 0}, NOERROR},
      // The smallest unit first: time, then days, months and years in turn.
      {"days then months", berlin({2006, 2, 2, 8, 0, 0}), 0, 0, 0, 28, 2, 0, {2006, 5, 2, 8, 0, 0}, NOERROR},
      {"hours then months", berlin({2006, 1, 30, 23, 30, 0}), 0, 0, 1, 0, 1, 0, {2006, 2, 28, 0, 30, 0}, NOERROR},
      {"an hour, then a day onto the spring night", berlin({2024, 3, 30, 2, 30, 0}), 0, 0, 1, 1, 0, 0,
       {2024, 3, 31, 3, 30, 0}, NOERROR},
      {"months then years", berlin({2003, 1, 31, 8, 0, 0}), 0, 0, 0, 0, 1, 1, {2004, 2, 28, 8, 0, 0}, NOERROR},
      {"a date: days then months", date(2006, 2, 2), 0, 0, 0, 28, 2, 0, {2006, 5, 2, U, U, U}, NOERROR},
      {"seconds across the year end", berlin({1999, 12, 31, 23, 59, 59}), 1, 0, 0, 0, 0, 0, {2000, 1, 1, 0, 0, 0}, NOERROR},
      {"- 90 minutes across midnight", berlin({2000, 3, 1, 0, 30, 0}), 0, -90, 0, 0, 0, 0, {2000, 2, 29, 23, 0, 0}, NOERROR},
      {"+ 1 day keeps the wall clock across spring forward", berlin({2024, 3, 30, 12, 0, 0}), 0, 0, 0, 1, 0, 0,
       {2024, 3, 31, 12, 0, 0}, NOERROR},
      {"+ 1 day into the skipped hour moves forward", berlin({2024, 3, 30, 2, 30, 0}), 0, 0, 0, 1, 0, 0,
       {2024, 3, 31, 3, 30, 0}, NOERROR},
      {"+ 1 hour is elapsed time across spring forward", berlin({2024, 3, 31, 1, 30, 0}), 0, 0, 1, 0, 0, 0,
       {2024, 3, 31, 3, 30, 0}, NOERROR},
      {"+ 1 day keeps the wall clock across fall back", berlin({2024, 10, 26, 12, 0, 0}), 0, 0, 0, 1, 0, 0,
       {2024, 10, 27, 12, 0, 0}, NOERROR},
      {"another zone follows its own rules", newYork({2024, 3, 9, 12, 0, 0}), 0, 0, 0, 1, 0, 0, {2024, 3, 10, 12, 0, 0},
       NOERROR},
      {"a date: + 1 month", date(2000, 1, 31), 0, 0, 0, 0, 1, 0, {2000, 2, 29, U, U, U}, NOERROR},
      {"a date: + 36 hours is one day", date(2000, 2, 28), 0, 0, 36, 0, 0, 0, {2000, 2, 29, U, U, U}, NOERROR},
      {"a time: days do nothing", timeOfDay(12, 0, 0), 0, 0, 0, 5, 1, 1, {U, U, U, 12, 0, 0}, NOERROR},
      {"a time: + 13 hours wraps", timeOfDay(12, 0, 0), 0, 0, 13, 0, 0, 0, {U, U, U, 1, 0, 0}, NOERROR},
      {"the wildcard", kWildcard, 0, 0, 0, 1, 0, 0, {}, ERR_TD_WILDCARD},
      {"a value built part way", timetest::words(0xFFFFFFFFu, 0xFF800000u | (31u << 18) | (6u << 14) | 2000), 0, 0, 0,
       1, 0, 0, {}, ERR_TD_WILDCARD},
      {"beyond the year 9999", berlin({9999, 6, 1, 0, 0, 0}), 0, 0, 0, 0, 0, 1, {}, ERR_TD_OUT_OF_RANGE},
      {"before the year 1", berlin({1, 6, 1, 0, 0, 0}), 0, 0, 0, 0, -6, 0, {}, ERR_TD_OUT_OF_RANGE},
      {"not a TIMEDATE", timetest::words(8640000, 2451545), 0, 0, 0, 1, 0, 0, {}, ERR_TD_INVALID},
  };
  for (const Move &move : kMoves) {
    // Works on a copy, because expectMoved needs the untouched start to compare words and zone.
    TIMEDATE moved = move.start;
    const STATUS status = TimeDateAdjust(&moved, move.seconds, move.minutes, move.hours, move.days, move.months, move.years);
    expectMoved(move, moved, status);
  }
}

TEST(TimeArithmeticTest, IncrementByHundredths) {
  ScopedTimeZone zone("Europe/Berlin");
  const struct {
    Move move;
    // Signed hundredths of a second: 360000 is an hour and 8640000 a day, so 32 bits reach about
    // 248 days either way. A date takes only the whole days, which is why 2 * 8640000 + 99 moves
    // February 28, 2000 to March 1 and the 99 is dropped.
    int32_t interval;
  } kIncrements[] = {
      {{"+ 1 hour across spring forward", berlin({2024, 3, 31, 1, 30, 0}), 0, 0, 0, 0, 0, 0, {2024, 3, 31, 3, 30, 0}, NOERROR}, 360000},
      {{"to the next year", berlin({1999, 12, 31, 23, 59, 59}, 50), 0, 0, 0, 0, 0, 0, {2000, 1, 1, 0, 0, 0}, NOERROR}, 50},
      {{"onto a leap day", berlin({2000, 2, 28, 12, 0, 0}), 0, 0, 0, 0, 0, 0, {2000, 2, 29, 12, 0, 0}, NOERROR}, 8640000},
      {{"back from March 1", berlin({2000, 3, 1, 0, 0, 0}), 0, 0, 0, 0, 0, 0, {2000, 2, 29, 23, 59, 59}, NOERROR}, -1},
      {{"a time wraps at midnight", timeOfDay(23, 30, 0), 0, 0, 0, 0, 0, 0, {U, U, U, 0, 30, 0}, NOERROR}, 360000},
      {{"a date moves by whole days", date(2000, 2, 28), 0, 0, 0, 0, 0, 0, {2000, 3, 1, U, U, U}, NOERROR}, 2 * 8640000 + 99},
      {{"the wildcard", kWildcard, 0, 0, 0, 0, 0, 0, {}, ERR_TD_WILDCARD}, 100},
      {{"beyond the year 9999", berlin({9999, 12, 31, 23, 0, 0}), 0, 0, 0, 0, 0, 0, {}, ERR_TD_OUT_OF_RANGE}, 8640000},
  };
  for (const auto &increment : kIncrements) {
    TIMEDATE moved = increment.move.start;
    const STATUS status = TimeDateIncrement(&moved, increment.interval);
    expectMoved(increment.move, moved, status);
  }
}

// Zero amounts give back the very value, whatever its kind and zone.
TEST(TimeArithmeticTest, ZeroAdjustmentChangesNothing) {
  ScopedTimeZone zone("Europe/Berlin");
  // The repeated hour is the hard case. 02:30 occurs twice that night, so a value taken apart into
  // wall-clock fields and put together again could land on the other 02:30. The word 540000 is
  // 01:30 GMT, which is 02:30 at one hour ahead.
  const TIMEDATE kValues[] = {
      berlin({2024, 10, 27, 2, 30, 0}),           // the first 02:30 of a repeated hour
      words(540000, 0xC1000000u | 2460611),       // the second
      newYork({2024, 11, 3, 1, 30, 0}),
      words(540000, 0x41000000u | 2460611),       // +1 without daylight saving
      date(2000, 2, 29),
      timeOfDay(0, 0, 0),
  };
  for (const TIMEDATE &value : kValues) {
    TIMEDATE moved = value;
    EXPECT_EQ(TimeDateAdjust(&moved, 0, 0, 0, 0, 0, 0), NOERROR);
    // Compares the raw words, because two different values can show the same wall clock. The words
    // are printed in hex to tell the rows apart, as they carry no names.
    EXPECT_TRUE(timetest::sameWords(moved, value)) << std::hex << value.Innards[0] << " " << value.Innards[1];
  }
}

}  // namespace
