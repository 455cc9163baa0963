// The formula value model: construction with the one-element rule, truth,
// equality, number formatting, case-insensitive text order, characters of
// UTF-8 text and the calendar arithmetic of dates without a time.
// Operators and @functions build on these; they are in their own files.
#include "notes/formula/value.h"

#include <cmath>
#include <cstdio>

namespace notesrt::formula {

// Builds and compares formula values and holds the text and calendar helpers that go with them. A
// Value fills just the vector that its kind_ names; the single-element factories go through the
// list ones where they can, and an empty list falls back to the default Value, the single empty
// text. That default keeps texts_ empty, so code that needs the elements must go through texts()
// and size(), which supply the one empty element. The text helpers walk UTF-8 by sequenceLength,
// and the date helpers convert through Julian day numbers.
const std::vector<std::string> &Value::singleEmptyText() {
  // Static because texts() hands out a reference to it, which has to outlive the call.
  static const std::vector<std::string> kSingleEmptyText{std::string()};
  return kSingleEmptyText;
}

Value Value::text(std::string s) {
  Value v;
  v.texts_.push_back(std::move(s));
  return v;
}

Value Value::textList(std::vector<std::string> list) {
  Value v;
  if (!list.empty()) v.texts_ = std::move(list);
  return v;
}

Value Value::number(double n) { return numberList({n}); }

Value Value::numberList(std::vector<double> list) {
  Value v;
  // An empty list changes the kind: the result is Text, not a Number without elements. timeList
  // does the same.
  if (list.empty()) return v;
  v.kind_ = ValueKind::Number;
  v.numbers_ = std::move(list);
  return v;
}

Value Value::time(const TIMEDATE &t) { return timeList({TimeEntry{t, t, false}}); }

Value Value::timeRange(const TIMEDATE &lower, const TIMEDATE &upper) {
  return timeList({TimeEntry{lower, upper, true}});
}

Value Value::timeList(std::vector<TimeEntry> list) {
  Value v;
  if (list.empty()) return v;
  v.kind_ = ValueKind::Time;
  v.times_ = std::move(list);
  return v;
}

Value Value::error(std::string message) {
  // Built through text(), so texts_ has its one element and errorMessage() may call front().
  Value v = text(std::move(message));
  v.kind_ = ValueKind::Error;
  return v;
}

std::size_t Value::size() const {
  switch (kind_) {
    case ValueKind::Number: return numbers_.size();
    case ValueKind::Time: return times_.size();
    // Covers Text and Error; no stored element stands for the single empty text.
    default: return texts_.empty() ? 1 : texts_.size();
  }
}

bool Value::isTrue() const {
  if (kind_ != ValueKind::Number) return false;
  for (double n : numbers_)
    if (n != 0) return true;
  return false;
}

std::size_t Value::textBytes() const {
  std::size_t total = 0;
  for (const std::string &s : texts_) total += s.size();
  return total;
}

bool Value::operator==(const Value &other) const {
  if (kind_ != other.kind_) return false;
  if (kind_ == ValueKind::Number) return numbers_ == other.numbers_;
  if (kind_ == ValueKind::Time) {
    if (times_.size() != other.times_.size()) return false;
    for (std::size_t i = 0; i < times_.size(); ++i) {
      // A point and a range with the same two ends are different values.
      const TimeEntry &a = times_[i], &b = other.times_[i];
      if (a.isRange != b.isRange || a.lower.Innards[0] != b.lower.Innards[0] ||
          a.lower.Innards[1] != b.lower.Innards[1] || a.upper.Innards[0] != b.upper.Innards[0] ||
          a.upper.Innards[1] != b.upper.Innards[1])
        return false;
    }
    return true;
  }
  // Compares through texts(), so a default Value equals text(""), although only one of them stores
  // an element. Errors are equal when their messages are.
  return texts() == other.texts();
}

std::string formatNumber(double n) {
  // Also catches negative zero, which would print with its sign.
  if (n == 0) return "0";
  char buffer[40];
  const double magnitude = std::fabs(n);
  if (magnitude >= 1e-5 && magnitude < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.15g", n);
  } else {
    // One digit before the point and 14 after it make the 15 significant digits.
    std::snprintf(buffer, sizeof buffer, "%.14E", n);
    // Drop the trailing zeros of the mantissa: 1.00000000000000E+20 -> 1E+20.
    std::string s(buffer);
    const std::size_t e = s.find('E');
    std::string mantissa = s.substr(0, e), exponent = s.substr(e);
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    // When all decimals were zeros the point is left at the end: "1." becomes "1".
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    return mantissa + exponent;
  }
  return buffer;
}

namespace {
// Folding goes to upper case, which matters for the order: 'a' compares as 65 and so comes before
// '_' (95).
unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

int compareTextNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = foldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = foldAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareTextNoCase(a, b) == 0;
}

namespace {
// Length of the UTF-8 sequence that starts at s[i]; 1 for a stray byte.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  // The same rules as nextCodePoint in pattern.cpp; they have to stay alike for offsets and
  // matches to agree on what one character is.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + length > s.size()) return 1;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return length;
}
}  // namespace

std::size_t characterCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += sequenceLength(s, i)) ++count;
  return count;
}

std::size_t characterOffset(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  // An index past the end stops at s.size(). In "aéb" index 2 gives offset 3, as é takes two
  // bytes.
  for (; i < s.size() && index > 0; --index) i += sequenceLength(s, i);
  return i;
}

// A value with both halves wild is neither date-only nor time-only.
bool isDateOnly(const TIMEDATE &t) { return t.Innards[0] == ALLDAY && t.Innards[1] != ANYDAY; }
bool isTimeOnly(const TIMEDATE &t) { return t.Innards[1] == ANYDAY && t.Innards[0] != ALLDAY; }

// Proleptic Gregorian calendar (the civil-days algorithm), shifted to Julian
// day numbers: 2000-01-01 is day 2451545.
long julianDay(long year, long month, long day) {
  // Years are counted from March, so that a leap day is the last day of its year; January and
  // February belong to the year before.
  year -= month <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down.
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  // Day of the year from March 1 as 0. For 2000-01-01 the month index is 10: (153 * 10 + 2) / 5 +
  // 1 - 1 = 306.
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 2440588;
}

void civilFromJulianDay(long jdn, long &year, long &month, long &day) {
  const long z = jdn - 2440588 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. For day 2451545, doe is 146037: (146037 - 100
  // + 3 - 0) / 365 = 399.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // Month index 0 is March, so 10 and 11 are January and February, for which the next line adds
  // the year back.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2);
}

TIMEDATE dateOnly(long jdn) {
  TIMEDATE t;
  t.Innards[0] = ALLDAY;
  // The day takes the low 24 bits; julianDayOf applies the same mask.
  t.Innards[1] = static_cast<DWORD>(jdn) & 0x00FFFFFFu;
  return t;
}

long julianDayOf(const TIMEDATE &t) { return static_cast<long>(t.Innards[1] & 0x00FFFFFFu); }

}  // namespace notesrt::formula
