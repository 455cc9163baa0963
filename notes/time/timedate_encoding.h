// The TIMEDATE words: the zone byte, complete instants, dates without a time
// (ALLDAY), times without a date (ANYDAY) and the partly built values that
// lie between the wildcard and a complete instant. Pure bit arithmetic: which
// zone a local time is in, and the local zone's rules, are left to zones.h.
#pragma once

#include <cstdint>

#include "notes/api/timedate.h"

namespace notesrt::td {

constexpr DWORD kAllOnes = 0xFFFFFFFFu;
constexpr int kUnset = -1;

// A zone as the top byte of word 1 holds it: the standard offset (seconds east
// of GMT, a multiple of 15 minutes, at most 15:45 either way) and whether the
// zone observes daylight saving time. Whether an instant falls in daylight
// time is the zone's rules' matter (zones.h).
struct Zone {
  int standardSeconds = 0;
  bool observesDaylight = false;
  bool operator==(const Zone &) const = default;
};
constexpr BYTE kNoZoneByte = 0xFF;  // in a partial date word: no zone given
constexpr int kMaxZoneSeconds = 15 * 3600 + 45 * 60;

bool isRepresentableZone(int standardSeconds);
// REQUIRES: isRepresentableZone(zone.standardSeconds).
BYTE zoneToByte(Zone zone);
// false for kNoZoneByte (which names no zone).
bool zoneFromByte(BYTE byte, Zone *zone);

// Local (wall-clock) fields; kUnset where not given.
struct Fields {
  int year = kUnset, month = kUnset, day = kUnset;
  int hour = kUnset, minute = kUnset, second = kUnset, hundredth = kUnset;
  bool dateComplete() const { return year != kUnset && month != kUnset && day != kUnset; }
  // A time needs hour, minute and second; an unset hundredth counts as 0.
  bool timeComplete() const { return hour != kUnset && minute != kUnset && second != kUnset; }
  bool operator==(const Fields &) const = default;
};
void setTimeOfDay(int64_t hundredthsSinceMidnight, Fields *fields);
void setDate(int year, int month, int day, Fields *fields);
// Hundredths since midnight. REQUIRES: fields.timeComplete().
int64_t timeOfDayOf(const Fields &fields);
// Each field unset or in its range; a day no later than its month allows
// (February 29 while the year is unset); a complete date in years 1-9999.
bool fieldsInRange(const Fields &fields);

enum class Kind {
  Full,      // a complete date and time: an instant
  DateOnly,  // a complete date, no complete time (word 0 ALLDAY or partial)
  TimeOnly,  // a complete time, no complete date (word 1 ANYDAY or partial)
  Partial,   // neither complete: the wildcard and values built part way
};

struct Decoded {
  Kind kind = Kind::Partial;
  bool wildcard = false;  // both words all ones
  int64_t instant = 0;    // Full: hundredths since 1970-01-01 00:00:00 GMT
  bool hasZone = false;   // always for Full and DateOnly
  Zone zone;
  Fields local;           // the wall-clock fields in the value's own zone
  // Full, filled by local_time.h's decodeTimeDate: the zone's offset and
  // whether daylight saving time was in effect at the instant.
  int offsetSeconds = 0;
  bool daylight = false;
};

// The words alone: false when they are not a TIMEDATE (a malformed word).
// For Full, local stays unset (the wall clock needs the zone's rules: see
// decodeTimeDate in local_time.h).
bool decodeWords(const TIMEDATE &value, Decoded *decoded);

// A complete instant made in zone. REQUIRES: the zone representable.
TIMEDATE encodeInstant(int64_t instantHundredths, Zone zone);
// A value that is not Full, from local fields (fieldsInRange, and not both
// parts complete): a complete time as hundredths since local midnight, a
// complete date as its Julian day with zone's byte (zone required then);
// other parts in the partial forms. zone may be null for an incomplete date.
TIMEDATE encodeLocalParts(const Fields &fields, const Zone *zone);

}  // namespace notesrt::td
