// Calendar arithmetic on the proleptic Gregorian calendar (days from and to
// civil dates by the era method: 400-year cycles of 146097 days). Time zones
// and TIMEDATE words are left to zones.cpp and timedate_encoding.cpp.
#include "notes/time/calendar.h"

namespace notesrt::td {

namespace {

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  if (month == 2) return year < 0 || isLeapYear(year) ? 29 : 28;
  return kMonthLengths[month - 1];
}

bool isValidDate(int year, int month, int day) {
  // The month is tested before daysInMonth runs, because its table lookup relies on a month of 1
  // to 12.
  return year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

int64_t daysFromCivil(int year, int month, int day) {
  // Years are counted from 1 March, which puts the leap day at the end: 2000-02-29 belongs to 1999
  // here.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = floorDiv(y, 400);
  const int64_t yearOfEra = y - era * 400;
  const int64_t monthFromMarch = (month + 9) % 12;
  // Days before the month, with March as 0: April (1) gives 155 / 5 = 31, May (2) gives 308 / 5 =
  // 61.
  const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 days lie between 0000-03-01 and 1970-01-01, so the latter gives 0.
  return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  // Taking out the leap days first keeps the last day in year 399: (146096 - 100 + 4 - 1) / 365 =
  // 399.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// Julian day 0 gives 2, a Monday; 2451545 gives 7, a Saturday.
int weekdayOfJulianDay(int64_t julianDay) { return static_cast<int>(floorMod(julianDay + 1, 7)) + 1; }

}  // namespace notesrt::td
