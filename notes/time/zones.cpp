// The local zone by localtime_r after tzset (so a changed TZ is seen at the
// next call), the regional daylight-saving rules for other zones, wall-time
// resolution around the changes, and the table of zone names. Which zone a
// TIMEDATE keeps is decided in local_time.cpp and the text conversions.
#include "notes/time/zones.h"

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "notes/time/calendar.h"

namespace notesrt::td {

namespace {

struct ZoneName {
  const char *name;
  int standardMinutes;  // east of GMT
  bool observesDaylight;
  bool daylight;   // the name of the zone's daylight time
  bool forOutput;  // the name output gives this zone at such a time
};

// Sorted by name (case-insensitive search); one output name per zone and time.
constexpr ZoneName kZoneNames[] = {
    {"ADT", -240, true, true, true},     {"AEDT", 600, true, true, true},    {"AEST", 600, true, false, true},
    {"AKDT", -540, true, true, true},    {"AKST", -540, true, false, true},  {"AST", -240, true, false, true},
    {"BST", 0, true, true, true},        {"CDT", -360, true, true, true},    {"CEST", 60, true, true, true},
    {"CET", 60, true, false, true},      {"CST", -360, true, false, true},   {"EDT", -300, true, true, true},
    {"EEST", 120, true, true, true},     {"EET", 120, true, false, true},    {"EST", -300, true, false, true},
    {"GMT", 0, false, false, true},      {"HST", -600, false, false, true},  {"JST", 540, false, false, true},
    {"MDT", -420, true, true, true},     {"MSK", 180, false, false, true},   {"MST", -420, true, false, true},
    {"NDT", -210, true, true, true},     {"NST", -210, true, false, true},   {"NZDT", 720, true, true, true},
    {"NZST", 720, true, false, true},    {"PDT", -480, true, true, true},    {"PST", -480, true, false, true},
    {"UT", 0, false, false, false},      {"UTC", 0, false, false, false},    {"WEST", 0, true, true, false},
    {"WET", 0, true, false, false},      {"Z", 0, false, false, false},
};

constexpr bool namesSorted() {
  for (size_t i = 1; i < std::size(kZoneNames); ++i) {
    const char *a = kZoneNames[i - 1].name;
    const char *b = kZoneNames[i].name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(namesSorted(), "kZoneNames must be sorted by name");

// A change of clocks: the n-th Sunday of a month (-1: the last) at a time of
// day, in the zone's standard time or in GMT.
struct Change {
  int month;
  int week;
  int minutes;
  bool gmt;
};
// A region's rule: daylight time from start to end (end before start in the
// year: the southern hemisphere).
struct DaylightRule {
  int lowestStandardMinutes;  // the region covers standard offsets from here
  Change start, end;
};
// By standard offset, ascending; a zone takes the last row at or below it.
constexpr DaylightRule kDaylightRules[] = {
    {-24 * 60, {3, 2, 120, false}, {11, 1, 60, false}},  // North America: 2nd Sunday of March - 1st of November
    {-179, {3, -1, 60, true}, {10, -1, 60, true}},       // Europe: last Sunday of March - last of October, 01:00 GMT
    {570, {10, 1, 120, false}, {4, 1, 120, false}},      // south-east Australia: 1st Sunday of October - 1st of April
    {720, {9, -1, 120, false}, {4, 1, 120, false}},      // New Zealand: last Sunday of September - 1st of April
};

int roundToQuarterHour(long seconds) { return static_cast<int>(floorDiv(seconds + 450, 900) * 900); }
int clampZone(int seconds) { return std::clamp(seconds, -kMaxZoneSeconds, kMaxZoneSeconds); }

struct RawLocal {
  int offsetSeconds;
  int year;
  std::string abbreviation;
};

RawLocal rawLocalAt(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return {0, 1970, "GMT"};
  // Offsets before standard time (local mean time, e.g. +00:53:28) are
  // rounded to 15 minutes, so every wall clock is a whole zone away from GMT.
  return {roundToQuarterHour(parts.tm_gmtoff), parts.tm_year + 1900,
          parts.tm_zone != nullptr ? parts.tm_zone : ""};
}

int64_t noonOf(int year, int month) { return daysFromCivil(year, month, 1) * kSecondsPerDay + 43200; }

int64_t sundayOf(int year, const Change &change) {
  const int64_t first = daysFromCivil(year, change.month, 1);
  if (change.week > 0) return first + floorMod(3 - first, 7) + 7 * (change.week - 1);
  const int64_t last = first + daysInMonth(year, change.month) - 1;
  return last - floorMod(last + 4, 7);
}

int64_t changeInstant(int year, const Change &change, int standardSeconds) {
  return sundayOf(year, change) * kSecondsPerDay + change.minutes * 60 - (change.gmt ? 0 : standardSeconds);
}

bool inDaylightPeriod(int standardSeconds, int64_t unixSeconds) {
  const DaylightRule *rule = &kDaylightRules[0];
  for (const DaylightRule &candidate : kDaylightRules)
    if (candidate.lowestStandardMinutes * 60 <= standardSeconds) rule = &candidate;
  const int year = civilFromDays(floorDiv(unixSeconds + standardSeconds, kSecondsPerDay)).year;
  const int64_t start = changeInstant(year, rule->start, standardSeconds);
  const int64_t end = changeInstant(year, rule->end, standardSeconds);
  return start < end ? unixSeconds >= start && unixSeconds < end : unixSeconds >= start || unixSeconds < end;
}

// The wall time's instants under a zone's offsets (see WallResolution).
WallResolution resolveWall(int64_t wallSeconds, int dstHint, const std::function<ZoneInstant(int64_t)> &zoneAtInstant) {
  // The offsets a day either side cover any single change near the wall time;
  // the offset at the wall time itself covers two changes close together.
  const int offsets[3] = {zoneAtInstant(wallSeconds - kSecondsPerDay).offsetSeconds,
                          zoneAtInstant(wallSeconds + kSecondsPerDay).offsetSeconds,
                          zoneAtInstant(wallSeconds).offsetSeconds};
  WallResolution result;
  for (int offset : offsets) {
    const int64_t instant = wallSeconds - offset;
    if (result.count == 2 || (result.count == 1 && result.candidateSeconds[0] == instant)) continue;
    ZoneInstant zone = zoneAtInstant(instant);
    if (zone.offsetSeconds != offset) continue;
    result.candidateSeconds[result.count] = instant;
    result.candidates[result.count] = std::move(zone);
    ++result.count;
  }
  if (result.count == 2 && result.candidateSeconds[0] > result.candidateSeconds[1]) {
    std::swap(result.candidateSeconds[0], result.candidateSeconds[1]);
    std::swap(result.candidates[0], result.candidates[1]);
  }
  if (result.count == 0) {
    result.chosenSeconds = wallSeconds - offsets[0];
    result.chosen = zoneAtInstant(result.chosenSeconds);
    return result;
  }
  // The earlier of two instants has the larger offset: the daylight one.
  const int pick = result.count == 2 && dstHint == 0 ? 1 : 0;
  result.chosenSeconds = result.candidateSeconds[pick];
  result.chosen = result.candidates[pick];
  return result;
}

}  // namespace

Zone localZoneOfYear(int year) {
  tzset();
  const int january = rawLocalAt(noonOf(year, 1)).offsetSeconds;
  const int july = rawLocalAt(noonOf(year, 7)).offsetSeconds;
  return Zone{clampZone(std::min(january, july)), january != july};
}

ZoneInstant localZoneAt(int64_t unixSeconds) {
  tzset();
  RawLocal raw = rawLocalAt(unixSeconds);
  ZoneInstant local;
  local.zone = localZoneOfYear(raw.year);
  local.offsetSeconds = raw.offsetSeconds;
  // Daylight time is the larger of the year's offsets (so a zone whose
  // database calls its winter time daylight time still reads as standard).
  local.daylight = raw.offsetSeconds > local.zone.standardSeconds + 450;
  local.abbreviation = std::move(raw.abbreviation);
  return local;
}

ZoneInstant zoneAt(Zone zone, int64_t unixSeconds) {
  ZoneInstant local = localZoneAt(unixSeconds);
  if (local.zone == zone) return local;
  ZoneInstant other;
  other.zone = zone;
  other.daylight = zone.observesDaylight && inDaylightPeriod(zone.standardSeconds, unixSeconds);
  other.offsetSeconds = zone.standardSeconds + (other.daylight ? 3600 : 0);
  if (const char *name = outputNameOfZone(zone, other.daylight)) other.abbreviation = name;
  return other;
}

bool localZoneObservesDaylight(int year) { return localZoneOfYear(year).observesDaylight; }

WallResolution resolveLocalWall(int64_t wallSeconds, int dstHint) {
  return resolveWall(wallSeconds, dstHint, [](int64_t t) { return localZoneAt(t); });
}

WallResolution resolveZoneWall(Zone zone, int64_t wallSeconds, int dstHint) {
  return resolveWall(wallSeconds, dstHint, [zone](int64_t t) { return zoneAt(zone, t); });
}

bool zoneByName(std::string_view name, Zone *zone, bool *daylight) {
  if (name.empty() || name.size() > 8) return false;
  const std::string key(name);
  const auto row = std::lower_bound(std::begin(kZoneNames), std::end(kZoneNames), key,
                                    [](const ZoneName &entry, const std::string &n) { return strcasecmp(entry.name, n.c_str()) < 0; });
  if (row == std::end(kZoneNames) || strcasecmp(row->name, key.c_str()) != 0) return false;
  *zone = {row->standardMinutes * 60, row->observesDaylight};
  *daylight = row->daylight;
  return true;
}

bool isZoneTextKnown(std::string_view text, int year) {
  Zone zone;
  bool daylight = false;
  int offset = 0;
  if (text.empty()) return false;
  if (text[0] == '+' || text[0] == '-') return parseNumericZone(text, &offset);
  if (zoneByName(text, &zone, &daylight)) return true;
  tzset();
  const std::string name(text);
  for (const char *known : {tzname[0], tzname[1]})
    if (known != nullptr && strcasecmp(known, name.c_str()) == 0) return true;
  for (int month : {1, 7})
    if (strcasecmp(rawLocalAt(noonOf(year, month)).abbreviation.c_str(), name.c_str()) == 0) return true;
  return false;
}

const char *outputNameOfZone(Zone zone, bool daylight) {
  for (const ZoneName &entry : kZoneNames)
    if (entry.forOutput && entry.standardMinutes * 60 == zone.standardSeconds &&
        entry.observesDaylight == zone.observesDaylight && entry.daylight == daylight)
      return entry.name;
  return nullptr;
}

std::string numericZoneText(int offsetSeconds) {
  if (offsetSeconds == 0) return "GMT";
  const int magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  char text[16];
  if (magnitude % 3600 == 0)
    std::snprintf(text, sizeof text, "%c%02d", offsetSeconds < 0 ? '-' : '+', magnitude / 3600);
  else
    std::snprintf(text, sizeof text, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
  return text;
}

bool parseNumericZone(std::string_view text, int *offsetSeconds) {
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return false;
  std::string digits;
  bool colon = false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
    else if (text[i] == ':' && !colon && i == 3) colon = true;
    else return false;
  }
  if (colon ? digits.size() != 4 : (digits.size() != 1 && digits.size() != 2 && digits.size() != 4)) return false;
  const int hours = std::stoi(digits.size() == 4 ? digits.substr(0, 2) : digits);
  const int minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
  if (minutes >= 60) return false;
  const int seconds = hours * 3600 + minutes * 60;
  if (!isRepresentableZone(seconds)) return false;
  *offsetSeconds = text[0] == '-' ? -seconds : seconds;
  return true;
}

bool zoneFromTimeField(int value, int *standardSeconds) {
  const int magnitude = value < 0 ? -value : value;
  int west = 0;
  if (magnitude <= 15) west = magnitude * 3600;
  else if (magnitude >= 100 && magnitude % 100 % 15 == 0 && magnitude % 100 < 60)
    west = magnitude / 100 * 3600 + magnitude % 100 * 60;
  else return false;
  if (!isRepresentableZone(west)) return false;
  *standardSeconds = value < 0 ? west : -west;
  return true;
}

int timeFieldFromZone(int standardSeconds) {
  const int west = -standardSeconds;
  if (west % 3600 == 0) return west / 3600;
  const int magnitude = west < 0 ? -west : west;
  const int hhmm = magnitude / 3600 * 100 + magnitude % 3600 / 60;
  return west < 0 ? -hhmm : hhmm;
}

}  // namespace notesrt::td
