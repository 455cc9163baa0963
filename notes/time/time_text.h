// The text forms of TIMEDATEs and pairs, with the clock passed in (so that
// "Today" and the current year are testable). The C calls of timedate.h wrap
// these with the current time and settings (text_api.cpp); the forms are
// described in docs/formats/timedate.md.
#pragma once

#include <string>
#include <string_view>

#include "notes/api/timedate.h"
#include "notes/time/intl_settings.h"

namespace notesrt::td {

// TFMT values.
enum : BYTE { kDateFull = 0, kDateCPartial = 1, kDatePartial = 2, kDateDPartial = 3 };
enum : BYTE { kTimeFull = 0, kTimePartial = 1 };
enum : BYTE { kZoneNever = 0, kZoneSometimes = 1, kZoneAlways = 2 };
enum : BYTE { kStructureDate = 0, kStructureTime = 1, kStructureDateTime = 2, kStructureCDateTime = 3 };

// Full date, full time, zone when not local, date and time.
TFMT defaultTextFormat();
bool isValidTextFormat(const TFMT &format);

// The date "now" falls on in the process's local zone.
struct Today {
  int year = 0, month = 0, day = 0;
};
Today todayOf(const TIMEDATE &now);

// value as text; ERR_TD_INVALID, ERR_TD_WILDCARD, ERR_TD_BAD_FORMAT.
STATUS formatTimeDate(const TIMEDATE &value, const Presentation &intl, const TFMT &format, const Today &today,
                      std::string *text);
STATUS formatPair(const TIMEDATE_PAIR &pair, const Presentation &intl, const TFMT &format, const Today &today,
                  std::string *text);
// The TIMEDATE a whole text names; an ERR_TD_ status when it names none.
STATUS parseTimeDate(std::string_view text, const Presentation &intl, const Today &today, TIMEDATE *value);
STATUS parsePair(std::string_view text, const Presentation &intl, const Today &today, TIMEDATE_PAIR *pair);

// " - ", between the two texts of a pair.
constexpr std::string_view kPairSeparator = " - ";

}  // namespace notesrt::td
