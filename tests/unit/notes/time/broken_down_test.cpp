// TimeGMToLocal and TimeLocalToGM: building a value one field at a time from
// the wildcard as the package's TimeDateCreate does, round trips that change
// nothing, refused fields, and local times at daylight-saving changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "notes/api/timedate.h"
#include "time_test_support.h"

namespace {

using timetest::ScopedTimeZone;
using timetest::Wall;

constexpr int kSkip = INT_MIN;  // a component not given

// The components in the order TimeDateCreate sets them.
enum Component { kSecond, kMinute, kHour, kDay, kMonth, kYear, kZone, kComponents };

int16_t &fieldOf(TIME &time, int component) {
  int16_t *const fields[kComponents] = {&time.second, &time.minute, &time.hour, &time.day,
                                        &time.month,  &time.year,   &time.zone};
  return *fields[component];
}

// Sets one component the way the package does: convert, replace, convert back.
void setComponent(TIMEDATE *value, int component, int number) {
  TIME time{};
  time.GM = *value;
  ASSERT_EQ(TimeGMToLocal(&time), 0) << "component " << component;
  fieldOf(time, component) = static_cast<int16_t>(number);
  ASSERT_EQ(TimeLocalToGM(&time), 0) << "component " << component << " = " << number;
  *value = time.GM;
}

struct Build {
  const char *zone;
  int components[kComponents];  // second, minute, hour, day, month, year, zone
  DWORD word0, word1;           // the expected value
};

// Expected words: instants as GMT hundredths and Julian day with the zone byte.
const Build kBuilds[] = {
    // 2000-07-01 12:34:56 CEST = 10:34:56 GMT.
    {"Europe/Berlin", {56, 34, 12, 1, 7, 2000, kSkip}, 3809600, 0xC1000000u | 2451727},
    // The same wall time named in zone 5 (five hours west, no daylight saving) = 17:34:56 GMT.
    {"Europe/Berlin", {56, 34, 12, 1, 7, 2000, 5}, 6329600, 0x05000000u | 2451727},
    // The local zone named explicitly keeps its rules.
    {"Europe/Berlin", {56, 34, 12, 1, 7, 2000, -1}, 3809600, 0xC1000000u | 2451727},
    // Leap day, late evening, in winter: 23:59:59 CET = 22:59:59 GMT.
    {"Europe/Berlin", {59, 59, 23, 29, 2, 2024, kSkip}, 8279900, 0xC1000000u | 2460370},
    // 2000-01-01 00:00:00 GMT.
    {"UTC", {0, 0, 0, 1, 1, 2000, kSkip}, 0, 2451545},
    // India at midnight is the previous day in GMT: 1999-12-31 18:30.
    {"Asia/Kolkata", {0, 0, 0, 1, 1, 2000, kSkip}, 6660000, 0x65000000u | 2451544},
    // Zone 0 named in India: GMT.
    {"Asia/Kolkata", {0, 0, 23, 31, 12, 1999, 0}, 8280000, 0x00000000u | 2451544},
    // Skipped hour in New York: 02:30 reads as 03:30 EDT = 07:30 GMT.
    {"America/New_York", {0, 30, 2, 10, 3, 2024, kSkip}, 2700000, 0x85000000u | 2460380},
    // Repeated hour in New York: the first 01:30 (EDT) = 05:30 GMT.
    {"America/New_York", {0, 30, 1, 3, 11, 2024, kSkip}, 1980000, 0x85000000u | 2460618},
    // A date alone, a time alone, nothing.
    {"Europe/Berlin", {kSkip, kSkip, kSkip, 15, 3, 2024, kSkip}, ALLDAY, 0xC1000000u | 2460385},
    {"Europe/Berlin", {56, 34, 12, kSkip, kSkip, kSkip, kSkip}, 4529600, ANYDAY},
    {"Europe/Berlin", {kSkip, kSkip, kSkip, kSkip, kSkip, kSkip, kSkip}, 0xFFFFFFFFu, 0xFFFFFFFFu},
};

class TimeComponentBuildTest : public testing::TestWithParam<Build> {};

TEST_P(TimeComponentBuildTest, GivesExactlyTheInstantTheComponentsName) {
  const Build &build = GetParam();
  ScopedTimeZone zone(build.zone);
  TIMEDATE value = timetest::words(0xFFFFFFFFu, 0xFFFFFFFFu);
  std::vector<int> given;
  for (int component = 0; component < kComponents; ++component) {
    if (build.components[component] == kSkip) continue;
    setComponent(&value, component, build.components[component]);
    if (HasFatalFailure()) return;
    given.push_back(component);
    if (component >= kYear) continue;
    // Part way, the value carries exactly the components given so far.
    TIME partial{};
    partial.GM = value;
    ASSERT_EQ(TimeGMToLocal(&partial), 0);
    for (int c = 0; c < kYear; ++c) {
      const int expected = std::find(given.begin(), given.end(), c) != given.end() ? build.components[c] : TIME_FIELD_UNSET;
      EXPECT_EQ(fieldOf(partial, c), expected) << "after component " << component << ", field " << c;
    }
  }
  EXPECT_EQ(value.Innards[0], build.word0);
  EXPECT_EQ(value.Innards[1], build.word1);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeComponentBuildTest, testing::ValuesIn(kBuilds));

// Converting and converting back changes nothing, for any kind of value,
// including instants of a repeated hour and values of other zones.
TEST(TimeBrokenDownTest, RoundTripChangesNothing) {
  ScopedTimeZone zone("Europe/Berlin");
  const TIMEDATE kValues[] = {
      timetest::localTimeDate({2024, 10, 27, 2, 30, 0}),     // first 02:30 (CEST)
      timetest::words(540000, 0xC1000000u | 2460611),        // second 02:30 (CET): 01:30 GMT
      timetest::words(5760000, 0x85000000u | 2451730),       // New York summer
      timetest::words(5760000, 0x41000000u | 2451730),       // +1 without daylight saving
      timetest::words(5760000, 0xA3000000u | 2451730),       // Newfoundland summer
      timetest::words(ALLDAY, 0xC1000000u | 2451545),        // a date
      timetest::words(4529600, ANYDAY),                      // a time
      timetest::words(0xFFFFFFFFu, 0xFFFFFFFFu),             // the wildcard
      timetest::words(0x80000000u | (31u << 26) | (63u << 20) | (56u << 14) | (127u << 7) | 0x7Fu, ANYDAY),
      timetest::words(ALLDAY, 0xFF800000u | (31u << 18) | (6u << 14) | 2000),  // July 2000, no day
  };
  for (const TIMEDATE &value : kValues) {
    TIME time{};
    time.GM = value;
    ASSERT_EQ(TimeGMToLocal(&time), 0) << std::hex << value.Innards[0] << " " << value.Innards[1];
    ASSERT_EQ(TimeLocalToGM(&time), 0);
    EXPECT_TRUE(timetest::sameWords(time.GM, value)) << std::hex << value.Innards[0] << " " << value.Innards[1]
                                                     << " became " << time.GM.Innards[0] << " " << time.GM.Innards[1];
  }
}

// Changing one field of an instant keeps the others, in the value's zone.
TEST(TimeBrokenDownTest, ChangingAFieldKeepsTheWallClock) {
  ScopedTimeZone zone("Europe/Berlin");
  TIMEDATE value = timetest::localTimeDate({2024, 1, 15, 12, 0, 0});
  setComponent(&value, kMonth, 7);
  EXPECT_EQ(timetest::wallOf(value), (Wall{2024, 7, 15, 12, 0, 0}));
  EXPECT_EQ(timetest::instantSeconds(value), timetest::gmtSeconds({2024, 7, 15, 10, 0, 0}));
  TIMEDATE newYork = timetest::words(5760000, 0x85000000u | 2451730);  // 2000-07-04 12:00 EDT
  setComponent(&newYork, kMonth, 1);
  EXPECT_EQ(timetest::wallOf(newYork), (Wall{2000, 1, 4, 12, 0, 0}));
  EXPECT_EQ(timetest::instantSeconds(newYork), timetest::gmtSeconds({2000, 1, 4, 17, 0, 0}));
}

struct Refusal {
  const char *name;
  int year, month, day, hour, minute, second, hundredth, zone;
};

const Refusal kRefusals[] = {
    {"month 13", 2000, 13, 1, 0, 0, 0, 0, TIME_ZONE_UNSET},   {"month 0", 2000, 0, 1, 0, 0, 0, 0, TIME_ZONE_UNSET},
    {"February 30", 2000, 2, 30, 0, 0, 0, 0, TIME_ZONE_UNSET}, {"February 29, 2001", 2001, 2, 29, 0, 0, 0, 0, TIME_ZONE_UNSET},
    {"hour 24", 2000, 1, 1, 24, 0, 0, 0, TIME_ZONE_UNSET},     {"minute 60", 2000, 1, 1, 0, 60, 0, 0, TIME_ZONE_UNSET},
    {"second 60", 2000, 1, 1, 0, 0, 60, 0, TIME_ZONE_UNSET},   {"hundredth 100", 2000, 1, 1, 0, 0, 0, 100, TIME_ZONE_UNSET},
    {"year 0", 0, 1, 1, 0, 0, 0, 0, TIME_ZONE_UNSET},          {"year 10000", 10000, 1, 1, 0, 0, 0, 0, TIME_ZONE_UNSET},
    {"hour -2", 2000, 1, 1, -2, 0, 0, 0, TIME_ZONE_UNSET},     {"zone 16", 2000, 1, 1, 0, 0, 0, 0, 16},
    {"zone 99", 2000, 1, 1, 0, 0, 0, 0, 99},                   {"zone 1610", 2000, 1, 1, 0, 0, 0, 0, 1610},
    {"zone 520", 2000, 1, 1, 0, 0, 0, 0, 520},
};

TEST(TimeBrokenDownTest, FieldsOutOfRangeAreRefusedAndLeaveTheTime) {
  ScopedTimeZone zone("Europe/Berlin");
  for (const Refusal &refusal : kRefusals) {
    TIME time = timetest::unsetTime();
    time.year = static_cast<int16_t>(refusal.year);
    time.month = static_cast<int16_t>(refusal.month);
    time.day = static_cast<int16_t>(refusal.day);
    time.hour = static_cast<int16_t>(refusal.hour);
    time.minute = static_cast<int16_t>(refusal.minute);
    time.second = static_cast<int16_t>(refusal.second);
    time.hundredth = static_cast<int16_t>(refusal.hundredth);
    time.zone = static_cast<int16_t>(refusal.zone);
    const TIME before = time;
    EXPECT_NE(TimeLocalToGM(&time), 0) << refusal.name;
    EXPECT_TRUE(timetest::sameWords(time.GM, before.GM)) << refusal.name;
    EXPECT_EQ(time.month, before.month) << refusal.name;
  }
}

struct DstEdge {
  const char *zone;
  Wall local;
  int dst;       // TIME.dst given: -1 unset, 0 standard, 1 daylight
  Wall gmt;      // the instant expected
  Wall refreshed;  // the fields afterwards
  int dstAfter;
};

const DstEdge kDstEdges[] = {
    // Berlin, 2024-03-31: 02:00 CET became 03:00 CEST; 02:30 does not exist.
    {"Europe/Berlin", {2024, 3, 31, 2, 30, 0}, -1, {2024, 3, 31, 1, 30, 0}, {2024, 3, 31, 3, 30, 0}, 1},
    {"Europe/Berlin", {2024, 3, 31, 1, 59, 59}, -1, {2024, 3, 31, 0, 59, 59}, {2024, 3, 31, 1, 59, 59}, 0},
    {"Europe/Berlin", {2024, 3, 31, 3, 0, 0}, -1, {2024, 3, 31, 1, 0, 0}, {2024, 3, 31, 3, 0, 0}, 1},
    // Berlin, 2024-10-27: 03:00 CEST became 02:00 CET; 02:30 happens twice.
    {"Europe/Berlin", {2024, 10, 27, 2, 30, 0}, -1, {2024, 10, 27, 0, 30, 0}, {2024, 10, 27, 2, 30, 0}, 1},
    {"Europe/Berlin", {2024, 10, 27, 2, 30, 0}, 1, {2024, 10, 27, 0, 30, 0}, {2024, 10, 27, 2, 30, 0}, 1},
    {"Europe/Berlin", {2024, 10, 27, 2, 30, 0}, 0, {2024, 10, 27, 1, 30, 0}, {2024, 10, 27, 2, 30, 0}, 0},
    // New York.
    {"America/New_York", {2024, 3, 10, 2, 30, 0}, -1, {2024, 3, 10, 7, 30, 0}, {2024, 3, 10, 3, 30, 0}, 1},
    {"America/New_York", {2024, 11, 3, 1, 30, 0}, 0, {2024, 11, 3, 6, 30, 0}, {2024, 11, 3, 1, 30, 0}, 0},
    // Sydney (southern hemisphere), 2024-04-07: 03:00 AEDT became 02:00 AEST.
    {"Australia/Sydney", {2024, 4, 7, 2, 30, 0}, 1, {2024, 4, 6, 15, 30, 0}, {2024, 4, 7, 2, 30, 0}, 1},
    {"Australia/Sydney", {2024, 4, 7, 2, 30, 0}, 0, {2024, 4, 6, 16, 30, 0}, {2024, 4, 7, 2, 30, 0}, 0},
    // A daylight flag given for a time that has only one instant does not move it.
    {"Europe/Berlin", {2024, 1, 15, 12, 0, 0}, 1, {2024, 1, 15, 11, 0, 0}, {2024, 1, 15, 12, 0, 0}, 0},
};

TEST(TimeBrokenDownTest, DaylightSavingChanges) {
  for (const DstEdge &edge : kDstEdges) {
    ScopedTimeZone zone(edge.zone);
    TIME time = timetest::unsetTime();
    time.year = static_cast<int16_t>(edge.local.year);
    time.month = static_cast<int16_t>(edge.local.month);
    time.day = static_cast<int16_t>(edge.local.day);
    time.hour = static_cast<int16_t>(edge.local.hour);
    time.minute = static_cast<int16_t>(edge.local.minute);
    time.second = static_cast<int16_t>(edge.local.second);
    time.dst = static_cast<int16_t>(edge.dst);
    ASSERT_EQ(TimeLocalToGM(&time), 0);
    EXPECT_EQ(timetest::instantSeconds(time.GM), timetest::gmtSeconds(edge.gmt))
        << edge.zone << " " << edge.local.hour << ":" << edge.local.minute << " dst " << edge.dst;
    EXPECT_EQ((Wall{time.year, time.month, time.day, time.hour, time.minute, time.second}), edge.refreshed);
    EXPECT_EQ(time.dst, edge.dstAfter);
  }
}

}  // namespace
