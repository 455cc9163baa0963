// TIMEDATEs to text: the date by TDFMT and the date order, the time by TTFMT
// and the clock, the zone by TZFMT, put together by TSFMT. A value is shown on
// the wall clock of its own zone. Reading text back is text_input.cpp's work.
#include <cctype>
#include <cstdio>

#include "notes/api/status.h"
#include "notes/time/calendar.h"
#include "notes/time/local_time.h"
#include "notes/time/time_text.h"

namespace notesrt::td {

namespace {

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}
std::string fourDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", value);
  return text;
}

// The parts a date format shows, in the order of each date order.
enum class Part { Day, Month, Year };
struct DateLayout {
  Part parts[3];
  int count;
};
// Rows: TDFMT_FULL, TDFMT_PARTIAL (month and day), TDFMT_DPARTIAL (year and month);
// columns: MDY, DMY, YMD.
constexpr DateLayout kDateLayouts[3][3] = {
    {{{Part::Month, Part::Day, Part::Year}, 3}, {{Part::Day, Part::Month, Part::Year}, 3}, {{Part::Year, Part::Month, Part::Day}, 3}},
    {{{Part::Month, Part::Day}, 2}, {{Part::Day, Part::Month}, 2}, {{Part::Month, Part::Day}, 2}},
    {{{Part::Month, Part::Year}, 2}, {{Part::Month, Part::Year}, 2}, {{Part::Year, Part::Month}, 2}},
};

std::string dateText(const Fields &date, const Presentation &intl, BYTE dateFormat, const Today &today) {
  int row = 0;
  if (dateFormat == kDatePartial || (dateFormat == kDateCPartial && date.year == today.year)) row = 1;
  else if (dateFormat == kDateDPartial) row = 2;
  const DateLayout &layout = kDateLayouts[row][static_cast<int>(intl.order)];
  std::string text;
  for (int i = 0; i < layout.count; ++i) {
    if (i > 0) text += intl.dateSeparator;
    switch (layout.parts[i]) {
      case Part::Day: text += twoDigits(date.day); break;
      case Part::Month: text += twoDigits(date.month); break;
      case Part::Year: text += fourDigits(date.year); break;
    }
  }
  return text;
}

// "Yesterday", "Today" or "Tomorrow" for those days, else "".
std::string dayWord(const Fields &date, const Presentation &intl, const Today &today) {
  const int64_t offset = daysFromCivil(date.year, date.month, date.day) - daysFromCivil(today.year, today.month, today.day);
  if (offset == -1) return intl.yesterday;
  if (offset == 0) return intl.today;
  if (offset == 1) return intl.tomorrow;
  return "";
}

std::string timeText(const Fields &time, const Presentation &intl, BYTE timeFormat) {
  const int hour = intl.clock24 ? time.hour : (time.hour % 12 == 0 ? 12 : time.hour % 12);
  std::string text = twoDigits(hour) + intl.timeSeparator + twoDigits(time.minute);
  if (timeFormat == kTimeFull) text += intl.timeSeparator + twoDigits(time.second);
  if (!intl.clock24) text += " " + (time.hour < 12 ? intl.am : intl.pm);
  return text;
}

bool sameNameIgnoringCase(const std::string &a, const char *b) {
  if (a.size() != std::char_traits<char>::length(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool isAlphabetic(const std::string &text) {
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

// The zone of an instant as text input reads it back: the local zone's own
// abbreviation for a value in the local zone (unless both instants of a
// repeated hour share it), a table name that does not clash with the local
// abbreviations at that wall time, else the offset ("+05:30"; "GMT" for 0).
std::string zoneText(const Decoded &value, const ZoneInstant &own, const WallResolution &local, bool inLocalZone) {
  if (inLocalZone) {
    const bool shared = local.count == 2 && local.candidates[0].abbreviation == local.candidates[1].abbreviation;
    int numeric = 0;
    if (!shared && (isAlphabetic(own.abbreviation) ||
                    (parseNumericZone(own.abbreviation, &numeric) && numeric == own.offsetSeconds)))
      return own.abbreviation;
  } else if (const char *name = outputNameOfZone(value.zone, own.daylight)) {
    bool clashes = false;
    for (int i = 0; i < local.count; ++i) clashes = clashes || sameNameIgnoringCase(local.candidates[i].abbreviation, name);
    if (!clashes) return name;
  }
  return numericZoneText(own.offsetSeconds);
}

}  // namespace

TFMT defaultTextFormat() { return TFMT{kDateFull, kTimeFull, kZoneSometimes, kStructureDateTime}; }

bool isValidTextFormat(const TFMT &format) {
  return format.Date <= kDateDPartial && format.Time <= kTimePartial && format.Zone <= kZoneAlways &&
         format.Structure <= kStructureCDateTime;
}

Today todayOf(const TIMEDATE &now) {
  Decoded decoded;
  Today today{2000, 1, 1};
  if (!decodeTimeDate(now, &decoded) || decoded.kind != Kind::Full) return today;
  const int64_t seconds = floorDiv(decoded.instant, 100);
  const CivilDate date = civilFromDays(floorDiv(seconds + localZoneAt(seconds).offsetSeconds, kSecondsPerDay));
  return Today{date.year, date.month, date.day};
}

STATUS formatTimeDate(const TIMEDATE &value, const Presentation &intl, const TFMT &format, const Today &today,
                      std::string *text) {
  if (!isValidTextFormat(format)) return ERR_TD_BAD_FORMAT;
  Decoded decoded;
  if (!decodeTimeDate(value, &decoded)) return ERR_TD_INVALID;
  const bool hasDate = decoded.kind == Kind::Full || decoded.kind == Kind::DateOnly;
  const bool hasTime = decoded.kind == Kind::Full || decoded.kind == Kind::TimeOnly;
  if (!hasDate && !hasTime) return ERR_TD_WILDCARD;
  // A value shows what it has when the structure asks for the part it lacks.
  bool showDate = format.Structure != kStructureTime;
  bool showTime = format.Structure != kStructureDate;
  if (!hasDate) showDate = false, showTime = true;
  if (!hasTime) showTime = false, showDate = true;

  std::string result;
  // Whether the text names the very day.
  bool dayNamed = false;
  if (showDate) {
    const std::string word = format.Structure == kStructureCDateTime ? dayWord(decoded.local, intl, today) : "";
    result = word.empty() ? dateText(decoded.local, intl, format.Date, today) : word;
    dayNamed = !word.empty() || format.Date == kDateFull || format.Date == kDateCPartial ||
               (format.Date == kDatePartial && decoded.local.year == today.year);
  }
  if (showTime) {
    if (!result.empty()) result += " ";
    result += timeText(decoded.local, intl, format.Time);
  }
  if (showTime && decoded.kind == Kind::Full && format.Zone != kZoneNever) {
    const int64_t seconds = floorDiv(decoded.instant, 100);
    const ZoneInstant own = zoneAt(decoded.zone, seconds);
    const WallResolution local = resolveLocalWall(seconds + own.offsetSeconds, own.daylight ? 1 : 0);
    const bool inLocalZone = isLocalZoneAt(decoded.zone, seconds);
    // SOMETIMES: the zone a reader cannot supply: another zone's, or the
    // local one where the local wall time names two instants.
    if (format.Zone == kZoneAlways || !inLocalZone || local.count == 2) {
      // A date that does not name the day gets the offset: a zone name would
      // be read on another day, perhaps in the other season. A time alone
      // keeps no zone when read, but its name must be one any day knows.
      std::string zone = zoneText(decoded, own, local, inLocalZone);
      if (showDate ? !dayNamed : !isZoneTextKnown(zone, today.year)) zone = numericZoneText(own.offsetSeconds);
      result += " " + zone;
    }
  }
  *text = std::move(result);
  return NOERROR;
}

STATUS formatPair(const TIMEDATE_PAIR &pair, const Presentation &intl, const TFMT &format, const Today &today,
                  std::string *text) {
  std::string lower, upper;
  if (STATUS status = formatTimeDate(pair.Lower, intl, format, today, &lower)) return status;
  if (STATUS status = formatTimeDate(pair.Upper, intl, format, today, &upper)) return status;
  *text = lower + std::string(kPairSeparator) + upper;
  return NOERROR;
}

}  // namespace notesrt::td
