// The TIMEDATE bytes of known instants in known zones, the TIME fields they
// convert back to, and the values that are no TIMEDATE. Relies on the
// system's zone database (tzdata) for the zones named.
#include <gtest/gtest.h>

#include "notes/api/timedate.h"
#include "time_test_support.h"

namespace {

using timetest::ScopedTimeZone;
using timetest::Wall;

// word0 is the time of day in GMT, in hundredths of a second. word1 holds the Julian day of the
// GMT date in its low 24 bits and the zone in its top byte. Noon in Berlin on 2000-07-01 is 10:00
// GMT, 36000 seconds, hence 3600000. Where the offset crosses midnight the day moves as well:
// 00:30 in Berlin on 2000-01-01 is 23:30 GMT on day 2451544. weekday runs from 1 for Sunday to 7
// for Saturday.
struct KnownInstant {
  const char *zone;  // the process's zone while the value is made
  Wall local;
  DWORD word0, word1;
  int timeZone, dst, weekday;
};

// Julian days: 2000-01-01 is 2451545 (a Saturday), 2000-07-01 2451727.
const KnownInstant kKnownInstants[] = {
    {"UTC", {2000, 1, 1, 0, 0, 0}, 0, 2451545, 0, 0, 7},
    {"Europe/Berlin", {2000, 7, 1, 12, 0, 0}, 3600000, 0xC1000000u | 2451727, -1, 1, 7},
    {"Europe/Berlin", {2000, 1, 15, 12, 0, 0}, 3960000, 0xC1000000u | 2451559, -1, 0, 7},
    {"Europe/Berlin", {2000, 1, 1, 0, 30, 0}, 8460000, 0xC1000000u | 2451544, -1, 0, 7},
    {"America/New_York", {2000, 1, 1, 0, 0, 0}, 1800000, 0x85000000u | 2451545, 5, 0, 7},
    {"America/New_York", {2000, 7, 4, 12, 0, 0}, 5760000, 0x85000000u | 2451730, 5, 1, 3},
    {"Asia/Kolkata", {2000, 1, 1, 5, 30, 0}, 0, 0x65000000u | 2451545, -530, 0, 7},
    {"America/St_Johns", {2000, 1, 1, 0, 0, 0}, 1260000, 0xA3000000u | 2451545, 330, 0, 7},
    {"Asia/Tokyo", {2000, 1, 1, 9, 0, 0}, 0, 0x49000000u | 2451545, -9, 0, 7},
    {"Australia/Sydney", {2000, 1, 1, 11, 0, 0}, 0, 0xCA000000u | 2451545, -10, 1, 7},
    {"UTC", {1, 1, 1, 0, 0, 0}, 0, 1721426, 0, 0, 2},
    {"UTC", {9999, 12, 31, 23, 59, 59}, 8639900, 5373484, 0, 0, 6},
};

class TimeKnownInstantTest : public testing::TestWithParam<KnownInstant> {};

// The zone must be set before localTimeDate runs, because the wall time is interpreted in the
// process's zone. Zone byte and timeZone keep the standard offset in summer too; the extra hour
// shows only in dst and in word0.
TEST_P(TimeKnownInstantTest, LocalFieldsGiveTheBytesAndBack) {
  const KnownInstant &known = GetParam();
  ScopedTimeZone zone(known.zone);
  const TIMEDATE value = timetest::localTimeDate(known.local);
  EXPECT_EQ(value.Innards[0], known.word0);
  EXPECT_EQ(value.Innards[1], known.word1);
  const TIME fields = timetest::fieldsOf(value);
  EXPECT_EQ(timetest::wallOf(value), known.local);
  EXPECT_EQ(fields.zone, known.timeZone);
  EXPECT_EQ(fields.dst, known.dst);
  EXPECT_EQ(fields.weekday, known.weekday);
  EXPECT_EQ(fields.hundredth, 0);
}

// GoogleTest runs the body above once for each row and reports every row as a test of its own.
INSTANTIATE_TEST_SUITE_P(Table, TimeKnownInstantTest, testing::ValuesIn(kKnownInstants));

// A value converts to its own zone's wall clock wherever it is read.
TEST(TimeKnownInstantTest, FieldsAreInTheValuesOwnZone) {
  // Declared outside the block so that the value outlives the New York setting, which ends at the
  // closing brace before Berlin is set.
  TIMEDATE newYork;
  {
    ScopedTimeZone zone("America/New_York");
    newYork = timetest::localTimeDate({2000, 7, 4, 12, 0, 0});
  }
  // Noon in New York is 16:00 GMT here, so a conversion that used the process's zone would give
  // 18:00.
  ScopedTimeZone zone("Europe/Berlin");
  const TIME fields = timetest::fieldsOf(newYork);
  EXPECT_EQ(timetest::wallOf(newYork), (Wall{2000, 7, 4, 12, 0, 0}));
  EXPECT_EQ(fields.zone, 5);
  EXPECT_EQ(fields.dst, 1);
}

TEST(TimeKnownInstantTest, CurrentTimeCarriesTheLocalZone) {
  const struct {
    const char *zone;
    BYTE byte;
  } kZones[] = {{"UTC", 0x00}, {"Europe/Berlin", 0xC1}, {"America/New_York", 0x85}, {"Asia/Kolkata", 0x65}};
  for (const auto &row : kZones) {
    ScopedTimeZone zone(row.zone);
    // The clock is the machine's own, so only properties that hold on any date are checked: the
    // zone byte, which does not vary with the season, and a lower bound for the year.
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    EXPECT_EQ(timetest::zoneByte(now), row.byte) << row.zone;
    // A day has 24 * 60 * 60 * 100 = 8640000 hundredths, so the largest valid time is one less.
    // The bound also rules out a value without a time of day.
    EXPECT_LT(now.Innards[0], 8640000u) << row.zone;
    TIME fields = timetest::fieldsOf(now);
    EXPECT_GE(fields.year, 2024) << row.zone;
  }
}

// A value of another zone shows the wall clock that zone's own rules give:
// the regional rules the runtime uses for zones other than the local one
// agree with the zone database around each of the year's clock changes.
TEST(TimeKnownInstantTest, OtherZonesFollowTheirRegionsRules) {
  const struct {
    const char *zone;
    BYTE byte;
    Wall changes[2];  // GMT times of the two changes of 2024
  } kZones[] = {
      {"America/New_York", 0x85, {{2024, 3, 10, 7, 0, 0}, {2024, 11, 3, 6, 0, 0}}},
      {"America/Los_Angeles", 0x88, {{2024, 3, 10, 10, 0, 0}, {2024, 11, 3, 9, 0, 0}}},
      {"America/St_Johns", 0xA3, {{2024, 3, 10, 5, 30, 0}, {2024, 11, 3, 4, 30, 0}}},
      {"Europe/London", 0x80, {{2024, 3, 31, 1, 0, 0}, {2024, 10, 27, 1, 0, 0}}},
      {"Europe/Helsinki", 0xC2, {{2024, 3, 31, 1, 0, 0}, {2024, 10, 27, 1, 0, 0}}},
      {"Australia/Sydney", 0xCA, {{2024, 4, 6, 16, 0, 0}, {2024, 10, 5, 16, 0, 0}}},
      {"Pacific/Auckland", 0xCC, {{2024, 4, 6, 14, 0, 0}, {2024, 9, 28, 14, 0, 0}}},
  };
  for (const auto &row : kZones) {
    for (const Wall &change : row.changes) {
      // An hour before, the last second before, the change itself and the last second of the first
      // hour after it. For New York in March, 06:59:59 GMT must read 01:59:59 and 07:00:00 must
      // read 03:00:00.
      for (int64_t delta : {-3600, -1, 0, 3599}) {
        const int64_t seconds = timetest::gmtSeconds(change) + delta;
        // 2440588 is the Julian day of 1970-01-01, where the seconds start. 2024-03-10 07:00 GMT
        // is 19792 whole days and 25200 seconds after it, giving day 2460380 and 2520000
        // hundredths.
        const TIMEDATE value = timetest::words(static_cast<DWORD>((seconds % 86400 + 86400) % 86400 * 100),
                                               (static_cast<DWORD>(row.byte) << 24) |
                                                   static_cast<DWORD>(seconds / 86400 + 2440588));
        Wall own, database;
        {
          // Tokyo's zone byte, 0x49, matches no row, so the regional rules are used for each of
          // them.
          ScopedTimeZone zone("Asia/Tokyo");  // the value is foreign here
          own = timetest::wallOf(value);
        }
        {
          ScopedTimeZone zone(row.zone);  // and local here
          database = timetest::wallOf(value);
        }
        EXPECT_EQ(own, database) << row.zone << " at " << seconds;
      }
    }
  }
}

// In the date and time fields -1 means not given. The zone needs TIME_ZONE_UNSET for that, because
// -1 is a real zone there, one hour east of Greenwich.
struct SpecialValue {
  const char *name;
  DWORD word0, word1;
  int year, month, day, hour, minute, second, zone;
};

const SpecialValue kSpecialValues[] = {
    {"wildcard", 0xFFFFFFFFu, 0xFFFFFFFFu, -1, -1, -1, -1, -1, -1, TIME_ZONE_UNSET},
    {"date without time", ALLDAY, 0xC1000000u | 2451545, 2000, 1, 1, -1, -1, -1, -1},
    {"time without date", 4529600, ANYDAY, -1, -1, -1, 12, 34, 56, TIME_ZONE_UNSET},
};

// A date alone keeps its zone, while a time alone and the wildcard have none. The way back must
// restore exactly those words, so unset fields may not turn into zeros or into the local zone.
TEST(TimeKnownInstantTest, WildcardAndHalfWildcardsConvertWithUnsetFields) {
  ScopedTimeZone zone("Europe/Berlin");
  for (const SpecialValue &special : kSpecialValues) {
    TIME time = timetest::unsetTime();
    time.GM = timetest::words(special.word0, special.word1);
    ASSERT_EQ(TimeGMToLocal(&time), 0) << special.name;
    EXPECT_EQ(time.year, special.year) << special.name;
    EXPECT_EQ(time.month, special.month) << special.name;
    EXPECT_EQ(time.day, special.day) << special.name;
    EXPECT_EQ(time.hour, special.hour) << special.name;
    EXPECT_EQ(time.minute, special.minute) << special.name;
    EXPECT_EQ(time.second, special.second) << special.name;
    EXPECT_EQ(time.zone, special.zone) << special.name;
    // And back to the same words.
    ASSERT_EQ(TimeLocalToGM(&time), 0) << special.name;
    EXPECT_TRUE(timetest::sameWords(time.GM, timetest::words(special.word0, special.word1))) << special.name;
  }
}

struct NotATime {
  const char *name;
  DWORD word0, word1;
};

// Several rows sit one step past a limit: 8640000 hundredths, and the days just before 1721426 and
// just after 5373484. In the partial forms an hour of 31 or a minute of 63 means not given, so
// minute 60 is neither a value nor a gap. Days and months are stored from 0, so month 12 is a
// thirteenth month, and day 29 with month 1 is February 30. A partial time with all its fields
// given is refused as well.
const NotATime kNotATime[] = {
    {"hundredths beyond a day", 8640000, 2451545},
    {"hundredths far beyond a day", 0x7FFFFFFF, 2451545},
    {"instant without a zone", 0, 0xFF000000u | 2451545},
    {"date before the year 1", ALLDAY, 1721425},
    {"date after the year 9999", ALLDAY, 5373485},
    {"instant long before the year 1", 0, 0},
    {"partial time with reserved bits clear", 0xFFFFFF80u, ANYDAY},
    {"partial time holding a whole time", 0x80000000u | (12u << 26) | (34u << 20) | (56u << 14) | (127u << 7) | 0x7Fu,
     ANYDAY},
    {"partial time with minute 60", 0x80000000u | (31u << 26) | (60u << 20) | (63u << 14) | (127u << 7) | 0x7Fu,
     ANYDAY},
    {"partial date with month 13", ALLDAY, 0xFF800000u | (31u << 18) | (12u << 14) | 0x3FFF},
    {"partial date with February 30", ALLDAY, 0xFF800000u | (29u << 18) | (1u << 14) | 0x3FFF},
};

TEST(TimeKnownInstantTest, ValuesThatAreNoTimeDoNotConvert) {
  for (const NotATime &bad : kNotATime) {
    // Starting from unset fields gives the checks below their force: a date or zone found there
    // after the refusal must have been written by the failed conversion.
    TIME time = timetest::unsetTime();
    time.GM = timetest::words(bad.word0, bad.word1);
    EXPECT_NE(TimeGMToLocal(&time), 0) << bad.name;
    EXPECT_EQ(time.year, TIME_FIELD_UNSET) << bad.name;
    EXPECT_EQ(time.zone, TIME_ZONE_UNSET) << bad.name;
  }
}

}  // namespace
