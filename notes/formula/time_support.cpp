// Formula time-dates over the runtime's timedate API (conversions to and from
// text, Greenwich to local fields and back). Only dates without a time and
// times without a date are computed here, since they carry no zone.
#include "notes/formula/time_support.h"

#include "notes/api/status.h"

namespace notesrt::formula {

namespace {

// Moves between text, TIMEDATE values and local calendar fields. textToTime tries a single time,
// then a range, and accepts either only if onlyBlanksFrom finds nothing but blanks after what was
// read. localFields and makeLocalTime go in opposite directions through the runtime's TIME
// structure, but localFields answers for a lone date or a lone time by itself. Failure is a false
// result, or an empty string from timeToText.
bool onlyBlanksFrom(const std::string &buffer, const char *p) {
  for (const char *end = buffer.data() + buffer.size(); p < end; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

}  // namespace

bool textToTime(std::string_view text, TimeEntry &out) {
  // The conversions take the length as a WORD, so a longer text would be cut by the casts below.
  if (text.empty() || text.size() > 0xFFFF) return false;
  std::string buffer(text);
  char *p = buffer.data();
  TIMEDATE t;
  if (ConvertTextToTIMEDATE(nullptr, nullptr, &p, static_cast<WORD>(buffer.size()), &t) == NOERROR &&
      onlyBlanksFrom(buffer, p)) {
    out = TimeEntry{t, t, false};
    return true;
  }
  // The first attempt may have moved p, so the range is read from the start again.
  p = buffer.data();
  TIMEDATE_PAIR pair;
  if (ConvertTextToTIMEDATEPAIR(nullptr, nullptr, &p, static_cast<WORD>(buffer.size()), &pair) == NOERROR &&
      onlyBlanksFrom(buffer, p)) {
    out = TimeEntry{pair.Lower, pair.Upper, true};
    return true;
  }
  return false;
}

std::string timeToText(const TimeEntry &entry, const TFMT *format) {
  char buffer[MAXALPHATIMEDATEPAIR + 1];
  WORD length = 0;
  STATUS status;
  if (entry.isRange) {
    const TIMEDATE_PAIR pair{entry.lower, entry.upper};
    status = ConvertTIMEDATEPAIRToText(nullptr, format, &pair, buffer, MAXALPHATIMEDATEPAIR, &length);
  } else {
    status = ConvertTIMEDATEToText(nullptr, format, &entry.lower, buffer, MAXALPHATIMEDATE, &length);
  }
  if (status != NOERROR) return std::string();
  // The text is taken by the returned length, not up to a terminator.
  return std::string(buffer, length);
}

bool validDate(long year, long month, long day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  long y, m, d;
  // The round trip finds days the month lacks: 2023-02-30 comes back as 2023-03-02 and is refused.
  // The range checks above keep the month within what julianDay can compute.
  civilFromJulianDay(julianDay(year, month, day), y, m, d);
  return y == year && m == month && d == day;
}

bool localFields(const TIMEDATE &t, LocalFields &out) {
  out = LocalFields();
  // With both halves wild there is neither a date nor a time, and all fields stay -1.
  if (t.Innards[0] == ALLDAY && t.Innards[1] == ANYDAY) return false;
  if (isDateOnly(t)) {
    const long jdn = julianDayOf(t);
    civilFromJulianDay(jdn, out.year, out.month, out.day);
    // Day 2451545 (2000-01-01, a Saturday) gives 2451546 % 7 + 1 = 7, with Sunday as 1.
    out.weekday = (jdn + 1) % 7 + 1;
    return true;
  }
  if (isTimeOnly(t)) {
    // Innards[0] counts hundredths of a second: 4529600 is 45296 seconds, which the lines below
    // split into 12:34:56.
    const long seconds = static_cast<long>(t.Innards[0] / 100);
    out.hour = seconds / 3600;
    out.minute = seconds / 60 % 60;
    out.second = seconds % 60;
    return out.hour < 24;
  }
  TIME local{};
  local.GM = t;
  if (TimeGMToLocal(&local) != 0) return false;
  out.year = local.year;
  out.month = local.month;
  out.day = local.day;
  out.weekday = local.weekday;
  out.hour = local.hour;
  out.minute = local.minute;
  out.second = local.second;
  return true;
}

bool makeLocalTime(long year, long month, long day, long hour, long minute, long second, TIMEDATE &out) {
  // Checked before the casts to int16_t, which the accepted ranges fit. On failure out is left as
  // it was.
  if (!validDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return false;
  // Fields without a zone are read in the process's zone (its daylight rules
  // included) by the runtime's own conversion.
  TIME local{};
  local.year = static_cast<int16_t>(year);
  local.month = static_cast<int16_t>(month);
  local.day = static_cast<int16_t>(day);
  local.hour = static_cast<int16_t>(hour);
  local.minute = static_cast<int16_t>(minute);
  local.second = static_cast<int16_t>(second);
  local.hundredth = 0;
  local.zone = TIME_ZONE_UNSET;
  local.dst = TIME_FIELD_UNSET;
  local.GM.Innards[0] = local.GM.Innards[1] = 0xFFFFFFFFu;
  if (TimeLocalToGM(&local) != 0) return false;
  out = local.GM;
  return true;
}

}  // namespace notesrt::formula
