// List @functions: @Elements, @Member, @IsMember, @IsNotMember, @Subset,
// @Unique and @Sort. Membership compares exactly (texts case-sensitively)
// and uses hashed or ordered sets, so long lists cost n log n, not n squared.
#include <algorithm>
#include <cmath>
#include <compare>
#include <tuple>
#include <set>
#include <unordered_set>

#include "notes/formula/function_impls.h"
#include "notes/formula/operators.h"

namespace notesrt::formula {

namespace {

// A total order of time entries for sorting: Greenwich day, then time of
// day (a date alone counts as its first moment, a time alone as day 0), the
// lower end first. Comparators that are not total orders can break sorting.
std::tuple<long, long, long, long> sortKey(const TimeEntry &t) {
  const auto day = [](const TIMEDATE &d) { return isTimeOnly(d) ? 0L : julianDayOf(d); };
  const auto time = [](const TIMEDATE &d) { return isDateOnly(d) ? -1L : static_cast<long>(d.Innards[0]); };
  return {day(t.lower), time(t.lower), day(t.upper), time(t.upper)};
}

struct TimeLess {
  bool operator()(const TimeEntry &a, const TimeEntry &b) const {
    const auto key = [](const TimeEntry &t) {
      return std::make_tuple(t.isRange, t.lower.Innards[0], t.lower.Innards[1], t.upper.Innards[0], t.upper.Innards[1]);
    };
    return key(a) < key(b);
  }
};

// Exact membership in one list of any kind.
class MemberSet {
 public:
  explicit MemberSet(const Value &list) : kind_(list.kind()) {
    if (kind_ == ValueKind::Number) numbers_.insert(list.numbers().begin(), list.numbers().end());
    else if (kind_ == ValueKind::Time) times_.insert(list.times().begin(), list.times().end());
    else texts_.insert(list.texts().begin(), list.texts().end());
  }
  bool contains(const Value &v, std::size_t i) const {
    if (kind_ == ValueKind::Number) return numbers_.count(v.numbers()[i]) != 0;
    if (kind_ == ValueKind::Time) return times_.count(v.times()[i]) != 0;
    return texts_.count(v.texts()[i]) != 0;
  }

 private:
  ValueKind kind_;
  std::unordered_set<std::string> texts_;
  std::set<double> numbers_;
  std::set<TimeEntry, TimeLess> times_;
};

// How many elements of value are members of list; an @Error value when the
// kinds differ.
std::optional<Value> countMembers(FunctionCall &call, std::size_t &members) {
  const Value &value = call.arguments[0], &list = call.arguments[1];
  if (value.kind() != list.kind()) return Value::error(kSameTypeExpected);
  call.charge(value.size() + list.size() + value.textBytes() + list.textBytes());
  const MemberSet set(list);
  members = 0;
  for (std::size_t i = 0; i < value.size(); ++i) members += set.contains(value, i) ? 1 : 0;
  return std::nullopt;
}

}  // namespace

Value fnElements(FunctionCall &call) {
  const Value &v = call.arguments[0];
  return Value::number(v.isEmptyText() ? 0 : static_cast<double>(v.size()));
}

// 1-based position of the (first element of the) value in the list, or 0.
Value fnMember(FunctionCall &call) {
  const Value &value = call.arguments[0], &list = call.arguments[1];
  if (value.kind() != list.kind()) return Value::error(kSameTypeExpected);
  call.charge(list.size() + list.textBytes());
  for (std::size_t i = 0; i < list.size(); ++i) {
    bool equal;
    if (value.kind() == ValueKind::Number) equal = value.numbers()[0] == list.numbers()[i];
    else if (value.kind() == ValueKind::Time) equal = compareTimes(value.times()[0], list.times()[i]) == 0;
    else equal = value.texts()[0] == list.texts()[i];
    if (equal) return Value::number(static_cast<double>(i + 1));
  }
  return Value::number(0);
}

Value fnIsMember(FunctionCall &call) {
  std::size_t members = 0;
  if (auto e = countMembers(call, members)) return *e;
  return Value::boolean(members == call.arguments[0].size());
}

Value fnIsNotMember(FunctionCall &call) {
  std::size_t members = 0;
  if (auto e = countMembers(call, members)) return *e;
  return Value::boolean(members == 0);
}

// The first n elements, or the last -n; n = 0 is an error.
Value fnSubset(FunctionCall &call) {
  const Value &list = call.arguments[0];
  if (auto e = expectKind(call.arguments[1], ValueKind::Number)) return *e;
  const double n = std::trunc(firstNumber(call.arguments[1]));
  if (n == 0) return Value::error(kInvalidArgument);
  const std::size_t size = list.size();
  const std::size_t count = std::fabs(n) >= static_cast<double>(size) ? size : static_cast<std::size_t>(std::fabs(n));
  const std::size_t first = n > 0 ? 0 : size - count;
  call.charge(count);
  switch (list.kind()) {
    case ValueKind::Number:
      return Value::numberList({list.numbers().begin() + first, list.numbers().begin() + first + count});
    case ValueKind::Time:
      return Value::timeList({list.times().begin() + first, list.times().begin() + first + count});
    default: return Value::textList({list.texts().begin() + first, list.texts().begin() + first + count});
  }
}

// Duplicates go, the first of each stays in place.
Value fnUnique(FunctionCall &call) {
  const Value &list = call.arguments[0];
  call.charge(list.size() + list.textBytes());
  switch (list.kind()) {
    case ValueKind::Number: {
      std::set<double> seen;
      std::vector<double> out;
      for (double n : list.numbers())
        if (seen.insert(n).second) out.push_back(n);
      return Value::numberList(std::move(out));
    }
    case ValueKind::Time: {
      std::set<TimeEntry, TimeLess> seen;
      std::vector<TimeEntry> out;
      for (const TimeEntry &t : list.times())
        if (seen.insert(t).second) out.push_back(t);
      return Value::timeList(std::move(out));
    }
    default: {
      std::unordered_set<std::string> seen;
      std::vector<std::string> out;
      for (const std::string &s : list.texts())
        if (seen.insert(s).second) out.push_back(s);
      return Value::textList(std::move(out));
    }
  }
}

// Ascending (texts by their bytes, case-sensitively) unless the second
// argument holds [Descending]; equal elements keep their order.
Value fnSort(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  bool descending = false;
  if (a.size() == 2) {
    if (auto e = expectKind(a[1], ValueKind::Text)) return *e;
    for (const std::string &option : a[1].texts()) {
      const std::uint8_t id = keywordOf(Value::text(option));
      if (id == kKeywordDescending) descending = true;
      else if (id == kKeywordAscending) descending = false;
      else return Value::error(kInvalidArgument);
    }
  }
  const Value &list = a[0];
  call.charge(list.size() * 20 + list.textBytes());
  auto order = [descending](auto less) {
    return [descending, less](const auto &x, const auto &y) { return descending ? less(y, x) : less(x, y); };
  };
  switch (list.kind()) {
    case ValueKind::Number: {
      std::vector<double> out = list.numbers();
      std::stable_sort(out.begin(), out.end(), order([](double x, double y) { return std::strong_order(x, y) < 0; }));
      return Value::numberList(std::move(out));
    }
    case ValueKind::Time: {
      std::vector<TimeEntry> out = list.times();
      std::stable_sort(out.begin(), out.end(),
                       order([](const TimeEntry &x, const TimeEntry &y) { return sortKey(x) < sortKey(y); }));
      return Value::timeList(std::move(out));
    }
    default: {
      std::vector<std::string> out = list.texts();
      std::stable_sort(out.begin(), out.end(),
                       order([](const std::string &x, const std::string &y) { return x < y; }));
      return Value::textList(std::move(out));
    }
  }
}

}  // namespace notesrt::formula
