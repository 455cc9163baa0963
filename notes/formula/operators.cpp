// Semantics of the operators over lists. Pairwise operators extend the
// shorter list with its last element; comparisons are true when any pair
// (pairwise, or every pair for the permuted forms) satisfies them; an @Error
// operand is the result. Text compares without regard to case.
#include "notes/formula/operators.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace notesrt::formula {

namespace {

// 24 hours of 3600 seconds, each of 100 hundredths.
constexpr long kHundredthsPerDay = 8640000;

// The message follows the kind of the operand passed in; a kind that is neither text nor time
// counts as number.
Value typeError(const Value &left) {
  return Value::error(left.kind() == ValueKind::Text ? kTextExpected
                      : left.kind() == ValueKind::Time ? kTimeExpected
                                                       : kNumberExpected);
}

// One infinite or NaN element turns the whole result into an error: 1e308 * 10 overflows and gives
// kNumberOutOfRange, not a list holding infinity.
Value checkNumbers(std::vector<double> out) {
  for (double n : out)
    if (!std::isfinite(n)) return Value::error(kNumberOutOfRange);
  return Value::numberList(std::move(out));
}

// The longer list sets the number of pairs, and at repeats the last element of the shorter. For
// 1:2:3 + 10:20 the pairs are 1 and 10, 2 and 20, 3 and 20, giving 11:22:23.
std::size_t pairCount(const Value &a, const Value &b) { return std::max(a.size(), b.size()); }
// Needs a list with at least one element, because size() - 1 wraps around at zero.
std::size_t at(const Value &v, std::size_t i) { return std::min(i, v.size() - 1); }

// Both operands must already be known to be numbers. The work is charged before the result list is
// allocated.
template <class F>
Value numbersPairwise(const Value &a, const Value &b, WorkMeter &meter, F f) {
  const std::size_t n = pairCount(a, b);
  meter.charge(n);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = f(a.numbers()[at(a, i)], b.numbers()[at(b, i)]);
  return checkNumbers(std::move(out));
}

// Hundredths since the Julian epoch of a time with a date; time-only values
// count from 0. Zone bits are ignored: the words are Greenwich time.
long double absoluteHundredths(const TIMEDATE &t) {
  const long double day = isTimeOnly(t) ? 0 : julianDayOf(t);
  // A date without a time counts as the first hundredth of its day.
  const long double hundredths = isDateOnly(t) ? 0 : t.Innards[0];
  return day * kHundredthsPerDay + hundredths;
}

// Seconds from b to a, negative when a is earlier; two dates one day apart give 8640000 / 100 =
// 86400. A range has no single point to measure from, and a time without a date has a different
// zero from one with a date, so such pairs are refused.
Value timeDifference(const TimeEntry &a, const TimeEntry &b) {
  if (a.isRange || b.isRange || isTimeOnly(a.lower) != isTimeOnly(b.lower)) return Value::error(kTimeExpected);
  return Value::number(static_cast<double>((absoluteHundredths(a.lower) - absoluteHundredths(b.lower)) / 100));
}

// The kinds choose the meaning: two texts are joined, two numbers summed, and a time with a
// number, in either order, is moved by that many seconds. Nothing is converted, so text plus a
// number is an error.
Value add(const Value &a, const Value &b, WorkMeter &meter) {
  const std::size_t n = pairCount(a, b);
  if (a.kind() == ValueKind::Text && b.kind() == ValueKind::Text) {
    meter.charge(n + a.textBytes() + b.textBytes());
    std::vector<std::string> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = a.texts()[at(a, i)] + b.texts()[at(b, i)];
    return Value::textList(std::move(out));
  }
  if (a.kind() == ValueKind::Number && b.kind() == ValueKind::Number)
    return numbersPairwise(a, b, meter, [](double x, double y) { return x + y; });
  const bool timeFirst = a.kind() == ValueKind::Time && b.kind() == ValueKind::Number;
  const bool timeSecond = a.kind() == ValueKind::Number && b.kind() == ValueKind::Time;
  if (!timeFirst && !timeSecond) return typeError(a);
  const Value &times = timeFirst ? a : b;
  const Value &seconds = timeFirst ? b : a;
  meter.charge(n);
  std::vector<TimeEntry> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Works on a copy of the entry, which addSeconds then moves in place; the operand stays as it
    // was.
    out[i] = times.times()[at(times, i)];
    if (!addSeconds(out[i], seconds.numbers()[at(seconds, i)])) return Value::error(kNumberOutOfRange);
  }
  return Value::timeList(std::move(out));
}

// Unlike add, the order matters: time minus number gives times, time minus time gives seconds, and
// number minus time is an error.
Value subtract(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() == ValueKind::Number && b.kind() == ValueKind::Number)
    return numbersPairwise(a, b, meter, [](double x, double y) { return x - y; });
  if (a.kind() != ValueKind::Time || (b.kind() != ValueKind::Number && b.kind() != ValueKind::Time))
    return typeError(a.kind() == ValueKind::Time ? b : a);
  const std::size_t n = pairCount(a, b);
  meter.charge(n);
  if (b.kind() == ValueKind::Number) {
    std::vector<TimeEntry> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = a.times()[at(a, i)];
      // Subtracting is adding the negated seconds, so the range checks and the wrap at midnight
      // are the same as for add.
      if (!addSeconds(out[i], -b.numbers()[at(b, i)])) return Value::error(kNumberOutOfRange);
    }
    return Value::timeList(std::move(out));
  }
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    Value d = timeDifference(a.times()[at(a, i)], b.times()[at(b, i)]);
    // The first pair that cannot be subtracted makes its error the result of the whole list.
    if (d.isError()) return d;
    out[i] = d.numbers()[0];
  }
  return Value::numberList(std::move(out));
}

Value multiply(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() != ValueKind::Number || b.kind() != ValueKind::Number) return Value::error(kNumberExpected);
  return numbersPairwise(a, b, meter, [](double x, double y) { return x * y; });
}

Value divide(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() != ValueKind::Number || b.kind() != ValueKind::Number) return Value::error(kNumberExpected);
  const std::size_t n = pairCount(a, b);
  // Looks for zero divisors before any division; otherwise x / 0 would become infinity and be
  // reported as out of range instead. The pair count is never below the size of b, so each divisor
  // is tested.
  for (std::size_t i = 0; i < n; ++i)
    if (b.numbers()[at(b, i)] == 0) return Value::error(kDivisionByZero);
  return numbersPairwise(a, b, meter, [](double x, double y) { return x / y; });
}

// Joins a and then b, keeping order and duplicates. Both sides must be of one kind: 1:"a" is an
// error.
Value listConcat(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() != b.kind()) return Value::error(kSameTypeExpected);
  meter.charge(a.size() + b.size());
  switch (a.kind()) {
    case ValueKind::Number: {
      std::vector<double> out = a.numbers();
      out.insert(out.end(), b.numbers().begin(), b.numbers().end());
      return Value::numberList(std::move(out));
    }
    case ValueKind::Time: {
      std::vector<TimeEntry> out = a.times();
      out.insert(out.end(), b.times().begin(), b.times().end());
      return Value::timeList(std::move(out));
    }
    // Text is the remaining case, which holds because error operands are kept away from the
    // implementations.
    default: {
      std::vector<std::string> out = a.texts();
      out.insert(out.end(), b.texts().begin(), b.texts().end());
      return Value::textList(std::move(out));
    }
  }
}

int compareNumbers(double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); }

// Order of element i of a and element j of b (same kinds).
int compareAt(const Value &a, std::size_t i, const Value &b, std::size_t j) {
  // The kind of a selects the list read from both operands, so callers compare the kinds first.
  switch (a.kind()) {
    case ValueKind::Number: return compareNumbers(a.numbers()[i], b.numbers()[j]);
    case ValueKind::Time: return compareTimes(a.times()[i], b.times()[j]);
    default: return compareTextNoCase(a.texts()[i], b.texts()[j]);
  }
}

using OrderTest = bool (*)(int order);

// The test is a template argument, so each operator gets a plain function that fits in the table.
// For 1:2 and 2:3 the pairwise "=" sees 1 with 2 and 2 with 3 and is false, while the permuted
// form also tries 2 with 2 and is true. As one pair is enough, "=" and "!=" can both be true: 1:2
// against 1:3 satisfies each.
template <OrderTest test, bool permuted>
Value compare(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() != b.kind()) return Value::error(kSameTypeExpected);
  if (permuted) {
    // Charges for all combinations up front, even though the loops may stop at the first match.
    meter.charge(a.size() * b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = 0; j < b.size(); ++j)
        if (test(compareAt(a, i, b, j))) return Value::boolean(true);
    return Value::boolean(false);
  }
  const std::size_t n = pairCount(a, b);
  meter.charge(n);
  for (std::size_t i = 0; i < n; ++i)
    if (test(compareAt(a, at(a, i), b, at(b, i)))) return Value::boolean(true);
  return Value::boolean(false);
}

// compare<test, false> of a with one text or number constant, which pairs
// every element of a with it.
template <OrderTest test>
Value compareWithConstant(const Value &a, ValueKind kind, std::string_view text, double number, WorkMeter &meter) {
  // kind must be Text or Number; it decides which of text and number is read, and the other is
  // ignored.
  if (a.kind() != kind) return Value::error(kSameTypeExpected);
  meter.charge(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int order =
        kind == ValueKind::Text ? compareTextNoCase(a.texts()[i], text) : compareNumbers(a.numbers()[i], number);
    if (test(order)) return Value::boolean(true);
  }
  return Value::boolean(false);
}

// These tests turn the sign of an order into an answer. They look only at the sign, so an order
// need not be exactly -1 or 1.
constexpr bool isEqual(int o) { return o == 0; }
constexpr bool isNotEqual(int o) { return o != 0; }
constexpr bool isLess(int o) { return o < 0; }
constexpr bool isGreater(int o) { return o > 0; }
constexpr bool isLessEqual(int o) { return o <= 0; }
constexpr bool isGreaterEqual(int o) { return o >= 0; }

// The result is a list of 1 and 0, one for each pair, not a single answer: 5:0 & 1 gives 1:0. Both
// operands are already evaluated, so nothing is skipped when a is 0.
Value logicalAnd(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() != ValueKind::Number || b.kind() != ValueKind::Number) return Value::error(kNumberExpected);
  return numbersPairwise(a, b, meter, [](double x, double y) { return (x != 0 && y != 0) ? 1.0 : 0.0; });
}

// Pairs like logicalAnd: 0:0:5 | 0 gives 0:0:1.
Value logicalOr(const Value &a, const Value &b, WorkMeter &meter) {
  if (a.kind() != ValueKind::Number || b.kind() != ValueKind::Number) return Value::error(kNumberExpected);
  return numbersPairwise(a, b, meter, [](double x, double y) { return (x != 0 || y != 0) ? 1.0 : 0.0; });
}

// Every binary operator; an @Error operand never reaches an implementation.
constexpr BinaryOperator kBinaryOperators[] = {
    {Op::List, TokenKind::Colon, ":", kLevelList, listConcat},
    {Op::Add, TokenKind::Plus, "+", kLevelAdd, add},
    {Op::Subtract, TokenKind::Minus, "-", kLevelAdd, subtract},
    {Op::Multiply, TokenKind::Star, "*", kLevelMultiply, multiply},
    {Op::Divide, TokenKind::Slash, "/", kLevelMultiply, divide},
    {Op::Equal, TokenKind::Equal, "=", kLevelCompare, compare<isEqual, false>, compareWithConstant<isEqual>},
    {Op::NotEqual, TokenKind::NotEqual, "!=", kLevelCompare, compare<isNotEqual, false>, compareWithConstant<isNotEqual>},
    {Op::Less, TokenKind::Less, "<", kLevelCompare, compare<isLess, false>, compareWithConstant<isLess>},
    {Op::Greater, TokenKind::Greater, ">", kLevelCompare, compare<isGreater, false>, compareWithConstant<isGreater>},
    {Op::LessEqual, TokenKind::LessEqual, "<=", kLevelCompare, compare<isLessEqual, false>, compareWithConstant<isLessEqual>},
    {Op::GreaterEqual, TokenKind::GreaterEqual, ">=", kLevelCompare, compare<isGreaterEqual, false>, compareWithConstant<isGreaterEqual>},
    {Op::PermEqual, TokenKind::PermEqual, "*=", kLevelCompare, compare<isEqual, true>},
    {Op::PermNotEqual, TokenKind::PermNotEqual, "*!=", kLevelCompare, compare<isNotEqual, true>},
    {Op::PermLess, TokenKind::PermLess, "*<", kLevelCompare, compare<isLess, true>},
    {Op::PermGreater, TokenKind::PermGreater, "*>", kLevelCompare, compare<isGreater, true>},
    {Op::PermLessEqual, TokenKind::PermLessEqual, "*<=", kLevelCompare, compare<isLessEqual, true>},
    {Op::PermGreaterEqual, TokenKind::PermGreaterEqual, "*>=", kLevelCompare, compare<isGreaterEqual, true>},
    {Op::And, TokenKind::And, "&", kLevelLogical, logicalAnd},
    {Op::Or, TokenKind::Or, "|", kLevelLogical, logicalOr},
};

}  // namespace

// The pointer is to a row of the constant table, so nobody frees it; an op without a row gives
// null.
const BinaryOperator *binaryOperator(Op op) {
  for (const BinaryOperator &row : kBinaryOperators)
    if (row.op == op) return &row;
  return nullptr;
}

// The level must match as well as the token: a Star asked for at kLevelAdd gives null, at
// kLevelMultiply it gives the multiply row.
const BinaryOperator *binaryOperatorForToken(TokenKind token, int level) {
  for (const BinaryOperator &row : kBinaryOperators)
    if (row.token == token && row.level == level) return &row;
  return nullptr;
}

// Needs no checkNumbers, since negating a finite number keeps it finite.
Value negateValue(const Value &operand, WorkMeter &meter) {
  if (operand.kind() != ValueKind::Number) return Value::error(kNumberExpected);
  meter.charge(operand.size());
  std::vector<double> out = operand.numbers();
  for (double &n : out) n = -n;
  return Value::numberList(std::move(out));
}

// Works element by element: 0:5 becomes 1:0.
Value notValue(const Value &operand, WorkMeter &meter) {
  if (operand.kind() != ValueKind::Number) return Value::error(kNumberExpected);
  meter.charge(operand.size());
  std::vector<double> out = operand.numbers();
  for (double &n : out) n = n == 0 ? 1.0 : 0.0;
  return Value::numberList(std::move(out));
}

// Negative, zero or positive as a comes before, equals or follows b. Do not sort mixed lists by
// this: two different points inside one range both equal the range but not each other.
int compareTimes(const TimeEntry &a, const TimeEntry &b) {
  if (!a.isRange && !b.isRange) return TimeDateCompare(&a.lower, &b.lower);
  if (a.isRange && b.isRange) {
    // Two ranges are ordered by their start, and by their end only when the starts are equal.
    const int lower = TimeDateCompare(&a.lower, &b.lower);
    return lower != 0 ? lower : TimeDateCompare(&a.upper, &b.upper);
  }
  // A point equals a range it lies in.
  const TimeEntry &point = a.isRange ? b : a;
  // Exactly one of the two is a range here, so point and range are distinct entries.
  const TimeEntry &range = a.isRange ? a : b;
  int order = 0;
  // Both ends belong to the range, so a point on either of them leaves order at 0.
  if (TimeDateCompare(&point.lower, &range.lower) < 0) order = -1;
  else if (TimeDateCompare(&point.lower, &range.upper) > 0) order = 1;
  // order was worked out as point against range, so it is turned round when the range is a. With a
  // as 2 to 4 and b as 5, order is 1 and the result -1: the range comes first.
  return a.isRange ? -order : order;
}

namespace {
// Moves one end by its shape: a date alone by whole days, a time alone around the clock, a full
// time on the joint scale of hundredths. t is written only on success.
bool addSecondsTo(TIMEDATE &t, double seconds) {
  if (t.Innards[0] == ALLDAY && t.Innards[1] == ANYDAY) return false;  // the wildcard does not move
  // Cuts towards zero: 1.239 seconds are 123 hundredths, and -1.239 are -123.
  const long double hundredths = std::trunc(static_cast<long double>(seconds) * 100);
  if (isDateOnly(t)) {
    // Only complete days count. 90000 seconds move the date by one day and -3600 by none, where
    // rounding down would have moved it a day back.
    const long double day = julianDayOf(t) + std::trunc(hundredths / kHundredthsPerDay);
    // The day must fit the low 24 bits of the second word; the top 8 bits are carried over
    // unchanged below.
    if (day < 1 || day > 0xFFFFFF) return false;
    t.Innards[1] = (t.Innards[1] & 0xFF000000u) | static_cast<DWORD>(day);
    return true;
  }
  if (isTimeOnly(t)) {
    // Wraps at midnight: 23:00 plus two hours is 8280000 + 720000 = 9000000, which leaves 360000,
    // or 01:00.
    long double within = std::fmod(t.Innards[0] + hundredths, static_cast<long double>(kHundredthsPerDay));
    // fmod keeps the sign of its first argument. 01:00 minus two hours leaves -360000, and adding
    // a day gives 8280000, or 23:00.
    if (within < 0) within += kHundredthsPerDay;
    t.Innards[0] = static_cast<DWORD>(within);
    return true;
  }
  const long double total = absoluteHundredths(t) + hundredths;
  // Rounds down so that the rest within the day is never negative; going back past midnight lands
  // on the day before.
  const long double day = std::floor(total / kHundredthsPerDay);
  if (day < 1 || day > 0xFFFFFF) return false;
  t.Innards[0] = static_cast<DWORD>(total - day * kHundredthsPerDay);
  t.Innards[1] = (t.Innards[1] & 0xFF000000u) | static_cast<DWORD>(day);
  return true;
}
}  // namespace

bool addSeconds(TimeEntry &entry, double seconds) {
  // Infinity and NaN must stop here: a NaN would pass the day range tests, as both comparisons are
  // false for it, and reach the conversion to DWORD.
  if (!std::isfinite(seconds)) return false;
  if (!addSecondsTo(entry.lower, seconds)) return false;
  // If the upper end fails, the lower has already moved. After false the entry must be dropped, as
  // add and subtract do with their copies.
  if (entry.isRange) return addSecondsTo(entry.upper, seconds);
  // An entry that is no range keeps both ends equal.
  entry.upper = entry.lower;
  return true;
}

}  // namespace notesrt::formula
