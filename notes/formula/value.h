// Values of the formula language: a list of one or more texts, numbers or
// time-dates (a time entry may be a range), or an @Error value. Every value
// has at least one element; a missing field is the single empty text.
// Operators and @functions live elsewhere; this file only holds the model,
// its limits, and the conversions every part of the evaluator shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/timedate.h"

namespace notesrt::formula {

enum class ValueKind : unsigned char { Text, Number, Time, Error };

// One time entry: a point (upper == lower, isRange false) or a range.
struct TimeEntry {
  TIMEDATE lower{};
  TIMEDATE upper{};
  bool isRange = false;
};

// Limits every value obeys during an evaluation (exceeding one ends the
// evaluation with ERR_FORMULA_LIMIT): elements of one list, bytes of text in
// one value.
inline constexpr std::size_t kMaxListElements = 65535;
inline constexpr std::size_t kMaxValueTextBytes = 4u * 1024u * 1024u;

class Value {
 public:
  Value() = default;  // the single empty text (held without an allocation)

  static Value text(std::string s);
  static Value textList(std::vector<std::string> list);  // empty list -> ""
  static Value number(double n);
  static Value numberList(std::vector<double> list);  // empty list -> ""
  static Value time(const TIMEDATE &t);
  static Value timeRange(const TIMEDATE &lower, const TIMEDATE &upper);
  static Value timeList(std::vector<TimeEntry> list);  // empty list -> ""
  static Value error(std::string message);
  static Value boolean(bool b) { return number(b ? 1.0 : 0.0); }

  ValueKind kind() const { return kind_; }
  bool isError() const { return kind_ == ValueKind::Error; }
  std::size_t size() const;

  // The element lists; only the one of kind() is filled. Error: texts()[0]
  // holds the message.
  const std::vector<std::string> &texts() const {
    return kind_ == ValueKind::Text && texts_.empty() ? singleEmptyText() : texts_;
  }
  const std::vector<double> &numbers() const { return numbers_; }
  const std::vector<TimeEntry> &times() const { return times_; }
  const std::string &errorMessage() const { return texts_.front(); }

  // Truth as @If, SELECT, & and | see it: a number with a non-zero element.
  bool isTrue() const;
  // The single empty text (a missing field).
  bool isEmptyText() const {
    return kind_ == ValueKind::Text && (texts_.empty() || (texts_.size() == 1 && texts_[0].empty()));
  }
  // Bytes of text this value holds (for the size limit).
  std::size_t textBytes() const;

  bool operator==(const Value &other) const;

 private:
  static const std::vector<std::string> &singleEmptyText();

  ValueKind kind_ = ValueKind::Text;
  // Text: the elements, or none for the single empty text; Error: the
  // message; empty for numbers and times.
  std::vector<std::string> texts_;
  std::vector<double> numbers_;
  std::vector<TimeEntry> times_;
};

// Messages of the error values the language makes itself.
inline constexpr const char *kTextExpected = "Incorrect data type for operator or @Function: Text expected";
inline constexpr const char *kNumberExpected = "Incorrect data type for operator or @Function: Number expected";
inline constexpr const char *kTimeExpected = "Incorrect data type for operator or @Function: Time/Date expected";
inline constexpr const char *kSameTypeExpected = "Incorrect data type for operator or @Function: operands differ in type";
inline constexpr const char *kDivisionByZero = "Division by zero";
inline constexpr const char *kNumberOutOfRange = "Number is out of range";
inline constexpr const char *kInvalidArgument = "Invalid argument for @Function";

// A number as @Text shows it: up to 15 significant digits, no exponent for
// magnitudes from 1E-5 to 1E15, "1E+20" style beyond ("-0" shows as "0").
std::string formatNumber(double n);

// Case-insensitive comparison of texts (ASCII letters fold; other bytes
// compare as unsigned). Negative, 0 or positive.
int compareTextNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);

// Characters (UTF-8 code points; a stray byte counts as one) of a text, and
// the byte offset of character index i (clamped to the text's length).
std::size_t characterCount(std::string_view s);
std::size_t characterOffset(std::string_view s, std::size_t index);

// The date part of a time-date, the Julian day number of a calendar date and
// back, as the formula language uses them for dates without a time.
bool isDateOnly(const TIMEDATE &t);
bool isTimeOnly(const TIMEDATE &t);
long julianDay(long year, long month, long day);
void civilFromJulianDay(long jdn, long &year, long &month, long &day);
TIMEDATE dateOnly(long jdn);
long julianDayOf(const TIMEDATE &t);  // the day in Innards[1]

}  // namespace notesrt::formula
