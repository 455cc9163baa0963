// TimeGMToLocal and TimeLocalToGM: TIMEDATE words to the broken-down TIME and
// back, wildcards and partly built values included, so that a value can be
// built one field at a time from the wildcard. The words themselves are
// timedate_encoding.cpp's; the zones' rules are zones.cpp's.
#include "notes/time/local_time.h"

#include <time.h>

#include "notes/api/timedate.h"
#include "notes/time/calendar.h"

namespace notesrt::td {

namespace {

int64_t wallHundredthsOf(const Fields &fields) {
  return daysFromCivil(fields.year, fields.month, fields.day) * kHundredthsPerDay + timeOfDayOf(fields);
}

int currentYear() {
  const time_t now = time(nullptr);
  struct tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

void setUnset(TIME *time) {
  time->year = time->month = time->day = time->weekday = TIME_FIELD_UNSET;
  time->hour = time->minute = time->second = time->hundredth = TIME_FIELD_UNSET;
  time->dst = TIME_FIELD_UNSET;
  time->zone = TIME_ZONE_UNSET;
}

// The rule for a TIME's complete fields. Without a zone: the local zone.
// With the standard zone its GM value already has: that value's zone and
// rules again, so converting and converting back changes nothing. With
// another zone (or GM had none): the zone as named, without daylight saving,
// unless it is the local zone's standard offset there.
ZoneRule ruleFor(const TIME &time, bool zoneGiven, int standardSeconds, int dstHint) {
  if (!zoneGiven) return {ZoneRule::Kind::Local, {}, dstHint};
  Decoded previous;
  if (decodeWords(time.GM, &previous) && (previous.kind == Kind::Full || previous.kind == Kind::DateOnly) &&
      previous.zone.standardSeconds == standardSeconds)
    return {ZoneRule::Kind::InZone, previous.zone, dstHint};
  return {ZoneRule::Kind::LocalIfStandard, {standardSeconds, false}, dstHint};
}

// The zone a value built part way keeps when a TIME names one: GM's when it
// has that standard offset, the local zone's when it is the local one, else
// the offset without daylight saving.
Zone partialZoneFor(const TIME &time, int standardSeconds) {
  Decoded previous;
  if (decodeWords(time.GM, &previous) && previous.hasZone && previous.zone.standardSeconds == standardSeconds)
    return previous.zone;
  const Zone local = localZoneOfYear(currentYear());
  return local.standardSeconds == standardSeconds ? local : Zone{standardSeconds, false};
}

// The zone byte a date without a time keeps.
Zone zoneOfDate(const Fields &fields, const ZoneRule &rule) {
  if (rule.kind == ZoneRule::Kind::InZone) return rule.zone;
  const Zone local = localZoneOfYear(fields.year);
  if (rule.kind == ZoneRule::Kind::Local || local.standardSeconds == rule.zone.standardSeconds) return local;
  return {rule.zone.standardSeconds, false};
}

}  // namespace

bool decodeTimeDate(const TIMEDATE &value, Decoded *decoded) {
  if (!decodeWords(value, decoded)) return false;
  if (decoded->kind != Kind::Full) return true;
  const ZoneInstant zone = zoneAt(decoded->zone, floorDiv(decoded->instant, 100));
  decoded->offsetSeconds = zone.offsetSeconds;
  decoded->daylight = zone.daylight;
  const int64_t wall = decoded->instant + zone.offsetSeconds * 100LL;
  const CivilDate date = civilFromDays(floorDiv(wall, kHundredthsPerDay));
  if (date.year < kMinYear || date.year > kMaxYear) return false;
  setDate(date.year, date.month, date.day, &decoded->local);
  setTimeOfDay(floorMod(wall, kHundredthsPerDay), &decoded->local);
  return true;
}

void resolveInstant(const Fields &fields, const ZoneRule &rule, int64_t *instant, Zone *zone) {
  const int64_t wall = wallHundredthsOf(fields);
  const int64_t wallSeconds = floorDiv(wall, 100);
  const int64_t hundredths = floorMod(wall, 100);
  if (rule.kind == ZoneRule::Kind::InZone) {
    *instant = resolveZoneWall(rule.zone, wallSeconds, rule.dstHint).chosenSeconds * 100 + hundredths;
    *zone = rule.zone;
    return;
  }
  const WallResolution local = resolveLocalWall(wallSeconds, rule.dstHint);
  if (rule.kind == ZoneRule::Kind::Local || local.chosen.zone.standardSeconds == rule.zone.standardSeconds) {
    *instant = local.chosenSeconds * 100 + hundredths;
    *zone = local.chosen.zone;
    return;
  }
  *zone = {rule.zone.standardSeconds, false};
  *instant = wall - rule.zone.standardSeconds * 100LL;
}

TIMEDATE encodeFields(const Fields &fields, const ZoneRule &rule, const Zone *partialZone) {
  if (fields.dateComplete() && fields.timeComplete()) {
    int64_t instant = 0;
    Zone zone;
    resolveInstant(fields, rule, &instant, &zone);
    return encodeInstant(instant, zone);
  }
  if (fields.dateComplete()) {
    const Zone zone = zoneOfDate(fields, rule);
    return encodeLocalParts(fields, &zone);
  }
  return encodeLocalParts(fields, partialZone);
}

}  // namespace notesrt::td

using namespace notesrt::td;

NOTESAPI BOOL TimeGMToLocal(TIME *time) {
  if (time == nullptr) return 1;
  try {
    Decoded value;
    if (!decodeTimeDate(time->GM, &value)) {
      setUnset(time);
      return 1;
    }
    const Fields &f = value.local;
    int dst = TIME_FIELD_UNSET;
    if (value.kind == Kind::Full) {
      dst = value.daylight ? 1 : 0;
    } else if (value.kind == Kind::DateOnly) {
      const int64_t noon = daysFromCivil(f.year, f.month, f.day) * kSecondsPerDay + 43200;
      dst = zoneAt(value.zone, noon - value.zone.standardSeconds).daylight ? 1 : 0;
    }
    time->year = static_cast<int16_t>(f.year);
    time->month = static_cast<int16_t>(f.month);
    time->day = static_cast<int16_t>(f.day);
    time->weekday = static_cast<int16_t>(f.dateComplete() ? weekdayOfJulianDay(julianDayOf(f.year, f.month, f.day))
                                                          : TIME_FIELD_UNSET);
    time->hour = static_cast<int16_t>(f.hour);
    time->minute = static_cast<int16_t>(f.minute);
    time->second = static_cast<int16_t>(f.second);
    time->hundredth = static_cast<int16_t>(f.timeComplete() && f.hundredth == kUnset ? 0 : f.hundredth);
    time->zone = static_cast<int16_t>(value.hasZone ? timeFieldFromZone(value.zone.standardSeconds) : TIME_ZONE_UNSET);
    time->dst = static_cast<int16_t>(dst);
    return 0;
  } catch (...) {
    setUnset(time);
    return 1;
  }
}

NOTESAPI BOOL TimeLocalToGM(TIME *time) {
  if (time == nullptr) return 1;
  try {
    Fields fields;
    fields.year = time->year;
    fields.month = time->month;
    fields.day = time->day;
    fields.hour = time->hour;
    fields.minute = time->minute;
    fields.second = time->second;
    fields.hundredth = time->hundredth;
    if (!fieldsInRange(fields)) return 1;
    const bool zoneGiven = time->zone != TIME_ZONE_UNSET;
    int standardSeconds = 0;
    if (zoneGiven && !zoneFromTimeField(time->zone, &standardSeconds)) return 1;
    const int dstHint = time->dst < 0 ? -1 : (time->dst > 0 ? 1 : 0);
    const Zone partialZone = zoneGiven ? partialZoneFor(*time, standardSeconds) : Zone{};
    TIME result = *time;
    result.GM = encodeFields(fields, ruleFor(*time, zoneGiven, standardSeconds, dstHint), zoneGiven ? &partialZone : nullptr);
    if (TimeGMToLocal(&result) != 0) return 1;
    *time = result;
    return 0;
  } catch (...) {
    return 1;
  }
}
