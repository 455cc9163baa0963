// The current time, comparison, difference, increment and calendar
// adjustment of TIMEDATEs. Instants are compared and moved as instants; dates
// and times without the other part by what they have (timedate.h documents
// the rules). Zone rules come from zones.cpp, field readings from local_time.cpp.
#include <time.h>

#include <algorithm>
#include <limits>

#include "notes/api/status.h"
#include "notes/api/timedate.h"
#include "notes/time/calendar.h"
#include "notes/time/local_time.h"

namespace notesrt::td {

namespace {

bool hasDate(const Decoded &value) { return value.kind == Kind::Full || value.kind == Kind::DateOnly; }
bool hasTime(const Decoded &value) { return value.kind == Kind::Full || value.kind == Kind::TimeOnly; }

int64_t localJulianDay(const Decoded &value) {
  return julianDayOf(value.local.year, value.local.month, value.local.day);
}
int64_t localTimeOfDay(const Decoded &value) { return timeOfDayOf(value.local); }

// The part two values have in common, as two numbers in one unit.
struct CommonPart {
  enum class Unit { None, Hundredths, Days } unit = Unit::None;
  int64_t first = 0, second = 0;
};

CommonPart commonPart(const Decoded &a, const Decoded &b) {
  if (a.kind == Kind::Full && b.kind == Kind::Full) return {CommonPart::Unit::Hundredths, a.instant, b.instant};
  if (hasDate(a) && hasDate(b)) return {CommonPart::Unit::Days, localJulianDay(a), localJulianDay(b)};
  if (hasTime(a) && hasTime(b)) return {CommonPart::Unit::Hundredths, localTimeOfDay(a), localTimeOfDay(b)};
  return {};
}

int sign(int64_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Days, then months, then years, each in turn on a local date (a day beyond
// the end of a shorter month is clamped to its last day). Every step must
// stay within the years 1 to 9999.
bool shiftDays(Fields *fields, int64_t days) {
  const int64_t day = daysFromCivil(fields->year, fields->month, fields->day) + days;
  if (day + kJulianDayOfUnixEpoch < kMinJulianDay || day + kJulianDayOfUnixEpoch > kMaxJulianDay) return false;
  const CivilDate date = civilFromDays(day);
  fields->year = date.year;
  fields->month = date.month;
  fields->day = date.day;
  return true;
}

bool shiftMonths(Fields *fields, int64_t months) {
  const int64_t totalMonths = static_cast<int64_t>(fields->year) * 12 + (fields->month - 1) + months;
  const int64_t year = floorDiv(totalMonths, 12);
  if (year < kMinYear || year > kMaxYear) return false;
  fields->year = static_cast<int>(year);
  fields->month = static_cast<int>(floorMod(totalMonths, 12)) + 1;
  fields->day = std::min(fields->day, daysInMonth(fields->year, fields->month));
  return true;
}

bool shiftCalendar(Fields *fields, int64_t days, int64_t months, int64_t years) {
  return shiftDays(fields, days) && shiftMonths(fields, months) && shiftMonths(fields, years * 12);
}

// A moved instant keeps its zone; it must stay within the years 1 to 9999.
STATUS encodeMovedInstant(int64_t newInstant, Zone zone, TIMEDATE *out) {
  const TIMEDATE moved = encodeInstant(newInstant, zone);
  Decoded check;
  if (!decodeTimeDate(moved, &check)) return ERR_TD_OUT_OF_RANGE;
  *out = moved;
  return NOERROR;
}

STATUS moveDate(const Decoded &value, int64_t days, int64_t months, int64_t years, TIMEDATE *out) {
  Fields fields = value.local;
  if (!shiftCalendar(&fields, days, months, years)) return ERR_TD_OUT_OF_RANGE;
  *out = encodeLocalParts(fields, &value.zone);
  return NOERROR;
}

STATUS moveTimeOfDay(const Decoded &value, int64_t hundredths, TIMEDATE *out) {
  Fields fields;
  setTimeOfDay(floorMod(localTimeOfDay(value) + hundredths, kHundredthsPerDay), &fields);
  *out = encodeLocalParts(fields, nullptr);
  return NOERROR;
}

// What a move may start from: an instant, a plain date (ALLDAY) or a plain
// time (ANYDAY); not the wildcard and not values built part way.
STATUS decodeMovable(const TIMEDATE &value, Decoded *decoded) {
  if (!decodeTimeDate(value, decoded)) return ERR_TD_INVALID;
  if (decoded->kind == Kind::Full) return NOERROR;
  if (decoded->kind == Kind::DateOnly && value.Innards[0] == ALLDAY) return NOERROR;
  if (decoded->kind == Kind::TimeOnly && value.Innards[1] == ANYDAY) return NOERROR;
  return ERR_TD_WILDCARD;
}

STATUS increment(TIMEDATE *timeDate, int64_t interval) {
  Decoded value;
  if (STATUS status = decodeMovable(*timeDate, &value)) return status;
  if (value.kind == Kind::DateOnly) return moveDate(value, interval / kHundredthsPerDay, 0, 0, timeDate);
  if (value.kind == Kind::TimeOnly) return moveTimeOfDay(value, interval, timeDate);
  return encodeMovedInstant(value.instant + interval, value.zone, timeDate);
}

// The smallest unit first: the time amounts as elapsed time, then days,
// months and years in turn on the wall clock of the moved value.
STATUS adjust(TIMEDATE *timeDate, int64_t elapsedHundredths, int64_t days, int64_t months, int64_t years) {
  Decoded value;
  if (STATUS status = decodeMovable(*timeDate, &value)) return status;
  if (value.kind == Kind::DateOnly)
    return moveDate(value, days + elapsedHundredths / kHundredthsPerDay, months, years, timeDate);
  if (value.kind == Kind::TimeOnly) return moveTimeOfDay(value, elapsedHundredths, timeDate);
  TIMEDATE elapsed;
  if (STATUS status = encodeMovedInstant(value.instant + elapsedHundredths, value.zone, &elapsed)) return status;
  if (days == 0 && months == 0 && years == 0) {
    *timeDate = elapsed;
    return NOERROR;
  }
  Decoded moved;
  if (!decodeTimeDate(elapsed, &moved)) return ERR_TD_OUT_OF_RANGE;
  Fields fields = moved.local;
  if (!shiftCalendar(&fields, days, months, years)) return ERR_TD_OUT_OF_RANGE;
  // The wall clock stays in the value's zone, by its rules.
  int64_t instant = 0;
  Zone zone;
  resolveInstant(fields, {ZoneRule::Kind::InZone, moved.zone, moved.daylight ? 1 : 0}, &instant, &zone);
  return encodeMovedInstant(instant, zone, timeDate);
}

}  // namespace

}  // namespace notesrt::td

using namespace notesrt::td;

NOTESAPI void OSCurrentTIMEDATE(TIMEDATE *retTimeDate) {
  if (retTimeDate == nullptr) return;
  struct timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t hundredths = static_cast<int64_t>(now.tv_sec) * 100 + now.tv_nsec / 10000000;
  Zone zone;
  try {
    zone = localZoneAt(now.tv_sec).zone;
  } catch (...) {
    zone = Zone{};
  }
  *retTimeDate = encodeInstant(hundredths, zone);
}

NOTESAPI int TimeDateCompare(const TIMEDATE *t1, const TIMEDATE *t2) {
  if (t1 == nullptr || t2 == nullptr) return t1 == t2 ? 0 : (t1 == nullptr ? -1 : 1);
  try {
    Decoded a, b;
    if (decodeTimeDate(*t1, &a) && decodeTimeDate(*t2, &b)) {
      const CommonPart part = commonPart(a, b);
      return sign(part.first - part.second);
    }
  } catch (...) {
    // Out of memory reading the zone: fall back to the words.
  }
  if (t1->Innards[1] != t2->Innards[1]) return t1->Innards[1] < t2->Innards[1] ? -1 : 1;
  return t1->Innards[0] == t2->Innards[0] ? 0 : (t1->Innards[0] < t2->Innards[0] ? -1 : 1);
}

NOTESAPI int32_t TimeDateDifference(const TIMEDATE *t1, const TIMEDATE *t2) {
  if (t1 == nullptr || t2 == nullptr) return 0;
  try {
    Decoded a, b;
    if (!decodeTimeDate(*t1, &a) || !decodeTimeDate(*t2, &b)) return 0;
    const CommonPart part = commonPart(a, b);
    const int64_t difference = part.first - part.second;
    return clampToInt32(part.unit == CommonPart::Unit::Days ? difference * kSecondsPerDay : difference / 100);
  } catch (...) {
    return 0;
  }
}

NOTESAPI STATUS TimeDateIncrement(TIMEDATE *timeDate, int32_t interval) {
  if (timeDate == nullptr) return ERR_BAD_PARAMETER;
  try {
    return increment(timeDate, interval);
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS TimeDateAdjust(TIMEDATE *timeDate, int seconds, int minutes, int hours, int days, int months,
                               int years) {
  if (timeDate == nullptr) return ERR_BAD_PARAMETER;
  try {
    const int64_t elapsed = (static_cast<int64_t>(seconds) + minutes * 60LL + hours * 3600LL) * 100;
    return adjust(timeDate, elapsed, days, months, years);
  } catch (...) {
    return ERR_MEMORY;
  }
}
