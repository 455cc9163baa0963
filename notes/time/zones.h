// Time zones: the process's local zone (TZ, else /etc/localtime) through the C
// library's zone database, the daylight-saving rules used for other zones,
// the zone names of the text forms, and the zone numbering of TIME.zone. The
// TIMEDATE bits are left to timedate_encoding.h.
// REQUIRES: nobody changes TZ while a call runs (tests set it between calls).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "notes/time/timedate_encoding.h"

namespace notesrt::td {

// A zone at one instant (seconds since 1970-01-01 GMT).
struct ZoneInstant {
  int offsetSeconds = 0;   // east of GMT then
  bool daylight = false;   // daylight saving time in effect then
  Zone zone;               // the zone byte
  std::string abbreviation;  // the database's for the local zone ("CEST",
                             // "EST", "+0530"); the name table's, else "", for others
};

// The local zone's byte for a year: the smaller of its January and July
// offsets (rounded to 15 minutes), observing daylight saving time when the two
// differ. The runtime's other layers make TIMEDATEs with this byte too.
Zone localZoneOfYear(int year);
// The local zone at an instant. Its offset is the database's, rounded to 15
// minutes (which changes only the local mean times of the 19th century).
ZoneInstant localZoneAt(int64_t unixSeconds);
// Any zone at an instant. The local zone's byte (for that year) reads the
// database; another zone has its standard offset, plus one hour inside its
// region's daylight-saving period when it observes daylight saving time: the
// present rules of the region (west of GMT from 3 hours on: North America;
// east to +9: Europe; +9:30 to +11: south-east Australia; from +12: New
// Zealand), used for every year.
ZoneInstant zoneAt(Zone zone, int64_t unixSeconds);
// Whether the zone at that instant is the local zone.
inline bool isLocalZoneAt(Zone zone, int64_t unixSeconds) { return localZoneAt(unixSeconds).zone == zone; }
// Whether the local zone's offset differs between January and July of year.
bool localZoneObservesDaylight(int year);

// A wall-clock time (seconds since 1970-01-01 read as if it were GMT) in a
// zone. count 1: one instant has that wall time; count 2: a repeated hour
// (clocks went back), both instants in order; count 0: a skipped hour (clocks
// went forward): chosen reads the wall time with the offset before the gap,
// i.e. moves it forward by the gap (02:30 -> 03:30). dstHint picks among two:
// 1 the daylight instant (the larger offset), 0 the standard one, -1 the
// earlier (which is the daylight one).
struct WallResolution {
  int count = 0;
  ZoneInstant candidates[2];
  int64_t candidateSeconds[2] = {0, 0};
  int64_t chosenSeconds = 0;
  ZoneInstant chosen;
};
WallResolution resolveLocalWall(int64_t wallSeconds, int dstHint);
WallResolution resolveZoneWall(Zone zone, int64_t wallSeconds, int dstHint);

// Zone abbreviations of the text forms ("GMT", "UTC", "EST", "EDT", "CEST",
// ...) without regard to case: the zone byte, and whether the name is the
// daylight-time one (EDT: New York's zone, daylight time).
bool zoneByName(std::string_view name, Zone *zone, bool *daylight);
// Whether a zone text can be read without a date: a table name, an offset,
// or a name the local zone has (its database names, and those of January and
// July of year).
bool isZoneTextKnown(std::string_view text, int year);
// The name output gives a zone in standard or daylight time, or null.
const char *outputNameOfZone(Zone zone, bool daylight);
// "+01", "-05", "+05:30" for an offset in seconds east of GMT; "GMT" for 0.
std::string numericZoneText(int offsetSeconds);
// "+hh", "+hhmm", "+hh:mm" and the same with "-" into seconds east; false
// for anything else or an offset that is no multiple of 15 minutes up to 15:45.
bool parseNumericZone(std::string_view text, int *offsetSeconds);

// TIME.zone and INTLFORMAT.TimeZone count hours WEST of GMT (New York 5,
// Berlin -1); a zone with minutes is written hhmm with the sign (India -530,
// Newfoundland 330). false for other values.
bool zoneFromTimeField(int value, int *standardSeconds);
int timeFieldFromZone(int standardSeconds);

}  // namespace notesrt::td
