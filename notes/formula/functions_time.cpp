// Time-date @functions: the clock (@Now, @Today, @Yesterday, @Tomorrow, from
// the context), @Date and @Time, the calendar fields (@Year ... @Weekday),
// @Adjust and @TextToTime. Dates without a time are computed here by calendar
// arithmetic; everything with a time of day goes through the runtime's API.
#include <cmath>

#include "notes/api/status.h"
#include "notes/formula/evaluate.h"
#include "notes/formula/function_impls.h"
#include "notes/formula/time_support.h"

namespace notesrt::formula {

namespace {

Value todayPlus(FunctionCall &call, long days) {
  LocalFields local;
  if (!localFields(call.context().now(), local) || local.year < 0) return Value::error(kTimeExpected);
  return Value::time(dateOnly(julianDay(local.year, local.month, local.day) + days));
}

// One calendar field of every entry (the lower end of a range).
Value field(FunctionCall &call, long LocalFields::*member) {
  const Value &v = call.arguments[0];
  if (auto e = expectKind(v, ValueKind::Time)) return *e;
  call.charge(v.size());
  std::vector<double> out;
  for (const TimeEntry &t : v.times()) {
    LocalFields local;
    if (!localFields(t.lower, local)) return Value::error(kTimeExpected);
    out.push_back(static_cast<double>(local.*member));
  }
  return Value::numberList(std::move(out));
}

bool wholeNumber(const Value &v, long &out) {
  if (v.kind() != ValueKind::Number) return false;
  const double n = std::trunc(firstNumber(v));
  if (std::fabs(n) > 1e7) return false;
  out = static_cast<long>(n);
  return true;
}

// Moves the Julian day jdn by months on the calendar; an overflowing day rolls
// into the next month (January 31 plus one month is March 2 or 3).
bool rollMonths(long &jdn, long months) {
  long y, m, d;
  civilFromJulianDay(jdn, y, m, d);
  const long monthIndex = y * 12 + (m - 1) + months;
  const long newYear = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
  const long newMonth = monthIndex - newYear * 12 + 1;
  if (newYear < 1 || newYear > 9999) return false;
  jdn = julianDay(newYear, newMonth, 1) + (d - 1);
  return jdn >= 1 && jdn <= 0xFFFFFF;
}

// Moves a date without a time by calendar amounts, the smallest unit first:
// days, then months, then years, each on the date the one before made.
bool adjustDate(TIMEDATE &t, long years, long months, long days) {
  long jdn = julianDayOf(t) + days;
  if (jdn < 1 || jdn > 0xFFFFFF) return false;
  if (!rollMonths(jdn, months) || !rollMonths(jdn, years * 12)) return false;
  t = dateOnly(jdn);
  return true;
}

// The time of day of t (local, as @Hour reads it) as a time without a date.
bool timeOfDay(const TIMEDATE &t, TIMEDATE &out) {
  if (isTimeOnly(t)) {
    out = t;
    return true;
  }
  if (isDateOnly(t) || (t.Innards[0] == ALLDAY && t.Innards[1] == ANYDAY)) return false;
  TIME local{};
  local.GM = t;
  if (TimeGMToLocal(&local) != 0 || local.hour < 0 || local.minute < 0 || local.second < 0) return false;
  const long hundredth = local.hundredth < 0 ? 0 : local.hundredth;
  out.Innards[0] = static_cast<DWORD>(((local.hour * 60L + local.minute) * 60L + local.second) * 100L + hundredth);
  out.Innards[1] = ANYDAY;
  return true;
}

}  // namespace

Value fnNow(FunctionCall &call) { return Value::time(call.context().now()); }
Value fnToday(FunctionCall &call) { return todayPlus(call, 0); }
Value fnYesterday(FunctionCall &call) { return todayPlus(call, -1); }
Value fnTomorrow(FunctionCall &call) { return todayPlus(call, 1); }

// @Date(time): its date; @Date(y; m; d): that date; @Date(y; m; d; h; mi; s):
// that local time.
Value fnDate(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (a.size() == 1) {
    if (auto e = expectKind(a[0], ValueKind::Time)) return *e;
    call.charge(a[0].size());
    std::vector<TimeEntry> out;
    for (const TimeEntry &t : a[0].times()) {
      LocalFields local;
      if (!localFields(t.lower, local) || local.year < 0) return Value::error(kTimeExpected);
      const TIMEDATE date = dateOnly(julianDay(local.year, local.month, local.day));
      out.push_back(TimeEntry{date, date, false});
    }
    return Value::timeList(std::move(out));
  }
  long f[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!wholeNumber(a[i], f[i])) return Value::error(kNumberExpected);
  if (!validDate(f[0], f[1], f[2])) return Value::error(kInvalidArgument);
  if (a.size() == 3) return Value::time(dateOnly(julianDay(f[0], f[1], f[2])));
  TIMEDATE t;
  if (!makeLocalTime(f[0], f[1], f[2], f[3], f[4], f[5], t)) return Value::error(kInvalidArgument);
  return Value::time(t);
}

Value fnYear(FunctionCall &call) { return field(call, &LocalFields::year); }
Value fnMonth(FunctionCall &call) { return field(call, &LocalFields::month); }
Value fnDay(FunctionCall &call) { return field(call, &LocalFields::day); }
Value fnHour(FunctionCall &call) { return field(call, &LocalFields::hour); }
Value fnMinute(FunctionCall &call) { return field(call, &LocalFields::minute); }
Value fnSecond(FunctionCall &call) { return field(call, &LocalFields::second); }
Value fnWeekday(FunctionCall &call) { return field(call, &LocalFields::weekday); }

// @Time(time): its time of day; @Time(h; m; s): that time of day, without a
// date; @Time(y; m; d; h; mi; s): that local time.
Value fnTime(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (a.size() == 1) {
    if (auto e = expectKind(a[0], ValueKind::Time)) return *e;
    call.charge(a[0].size());
    std::vector<TimeEntry> out;
    for (const TimeEntry &t : a[0].times()) {
      TimeEntry entry{{}, {}, t.isRange};
      if (!timeOfDay(t.lower, entry.lower) || !timeOfDay(t.upper, entry.upper)) return Value::error(kInvalidArgument);
      out.push_back(entry);
    }
    return Value::timeList(std::move(out));
  }
  long f[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!wholeNumber(a[i], f[i])) return Value::error(kNumberExpected);
  if (a.size() == 6) {
    TIMEDATE t;
    if (!makeLocalTime(f[0], f[1], f[2], f[3], f[4], f[5], t)) return Value::error(kInvalidArgument);
    return Value::time(t);
  }
  if (f[0] < 0 || f[0] > 23 || f[1] < 0 || f[1] > 59 || f[2] < 0 || f[2] > 59) return Value::error(kInvalidArgument);
  TIMEDATE t;
  t.Innards[0] = static_cast<DWORD>(((f[0] * 60 + f[1]) * 60 + f[2]) * 100);
  t.Innards[1] = ANYDAY;
  return Value::time(t);
}

// @Adjust(time; years; months; days; hours; minutes; seconds): the amounts
// apply from the smallest unit up (seconds, minutes, hours, days, months,
// years), as the runtime's TimeDateAdjust applies them.
Value fnAdjust(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectKind(a[0], ValueKind::Time)) return *e;
  long by[6];
  for (std::size_t i = 0; i < 6; ++i)
    if (!wholeNumber(a[i + 1], by[i])) return Value::error(kNumberExpected);
  call.charge(a[0].size());
  std::vector<TimeEntry> out = a[0].times();
  for (TimeEntry &entry : out) {
    for (TIMEDATE *t : {&entry.lower, &entry.upper}) {
      bool moved;
      if (isDateOnly(*t) && by[3] == 0 && by[4] == 0 && by[5] == 0) {
        moved = adjustDate(*t, by[0], by[1], by[2]);
      } else {
        moved = TimeDateAdjust(t, static_cast<int>(by[5]), static_cast<int>(by[4]), static_cast<int>(by[3]),
                               static_cast<int>(by[2]), static_cast<int>(by[1]), static_cast<int>(by[0])) == NOERROR;
      }
      if (!moved) return Value::error(kInvalidArgument);
    }
  }
  return Value::timeList(std::move(out));
}

Value fnTextToTime(FunctionCall &call) {
  const Value &v = call.arguments[0];
  if (v.kind() == ValueKind::Time) return v;
  if (auto e = expectKind(v, ValueKind::Text)) return *e;
  call.charge(v.size() + v.textBytes());
  std::vector<TimeEntry> out;
  for (const std::string &s : v.texts()) {
    TimeEntry entry;
    if (!textToTime(s, entry)) return Value::error("Unable to interpret time or date");
    out.push_back(entry);
  }
  return Value::timeList(std::move(out));
}

}  // namespace notesrt::formula
