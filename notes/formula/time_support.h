// Time-dates as the formula language sees them, on top of the runtime's
// timedate API: text to time and back, the local calendar fields of a time,
// and making a time from local fields. Dates without a time (Innards[0] =
// ALLDAY) are handled here by calendar arithmetic, without a zone.
#pragma once

#include <string>
#include <string_view>

#include "notes/api/timedate.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

// Text as a time or a range ("lower - upper"), all of it read; false when it
// is neither.
bool textToTime(std::string_view text, TimeEntry &out);

// Text of a time entry; format may be null (the runtime's default).
std::string timeToText(const TimeEntry &entry, const TFMT *format);

// Local calendar fields of t: year, month, day, weekday (1 = Sunday), hour,
// minute, second; a field the value lacks (the time of a date, the date of a
// time) is -1. False when the runtime cannot convert it.
struct LocalFields {
  long year = -1, month = -1, day = -1, weekday = -1, hour = -1, minute = -1, second = -1;
};
bool localFields(const TIMEDATE &t, LocalFields &out);

// The time of local fields (with a time of day), through the runtime's
// zone rules; false when they name no instant.
bool makeLocalTime(long year, long month, long day, long hour, long minute, long second, TIMEDATE &out);

// Whether year, month and day form a date of the calendar (years 1 to 9999).
bool validDate(long year, long month, long day);

}  // namespace notesrt::formula
