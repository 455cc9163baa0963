// The proleptic Gregorian calendar as plain arithmetic: civil dates to day
// numbers and back, leap years, month lengths, weekdays. No time zones and no
// TIMEDATE words here: timedate_encoding.h and zones.h build on this.
#pragma once

#include <cstdint>

namespace notesrt::td {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kHundredthsPerDay = 8640000;
// Julian day number of 1970-01-01 (so 2000-01-01 is 2451545).
constexpr int32_t kJulianDayOfUnixEpoch = 2440588;
// Years a TIMEDATE may name (as a local date).
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

struct CivilDate {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

// Division rounding toward minus infinity (b > 0).
constexpr int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && (a < 0) ? 1 : 0); }
constexpr int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

bool isLeapYear(int year);
// 1-31; 29 for February of an unknown year (year < 0). REQUIRES: month 1-12.
int daysInMonth(int year, int month);
// Whether year/month/day is a date of the years kMinYear to kMaxYear.
bool isValidDate(int year, int month, int day);

// Days since 1970-01-01 (negative before). Any year, month 1-12, day 1-31.
int64_t daysFromCivil(int year, int month, int day);
CivilDate civilFromDays(int64_t days);

inline int32_t julianDayOf(int year, int month, int day) {
  return static_cast<int32_t>(daysFromCivil(year, month, day) + kJulianDayOfUnixEpoch);
}
inline CivilDate civilFromJulianDay(int64_t julianDay) { return civilFromDays(julianDay - kJulianDayOfUnixEpoch); }
// 1 = Sunday ... 7 = Saturday.
int weekdayOfJulianDay(int64_t julianDay);

constexpr int32_t kMinJulianDay = 1721426;  // 0001-01-01
constexpr int32_t kMaxJulianDay = 5373484;  // 9999-12-31

}  // namespace notesrt::td
