// @functions of logic, types and numbers: @If, @Select, @True/@False/@All,
// @Error and @IsError, the type tests, @IsAvailable, and arithmetic over
// number lists.
// Text, list, time and note functions are in the other functions_*.cpp.
#include <algorithm>
#include <cmath>

#include "notes/formula/evaluate.h"
#include "notes/formula/function_impls.h"

namespace notesrt::formula {

namespace {

template <class F>
Value mapNumbers(FunctionCall &call, const Value &v, F f) {
  if (auto e = expectKind(v, ValueKind::Number)) return *e;
  call.charge(v.size());
  std::vector<double> out = v.numbers();
  for (double &n : out) {
    n = f(n);
    if (!std::isfinite(n)) return Value::error(kNumberOutOfRange);
  }
  return Value::numberList(std::move(out));
}

template <bool wantMax>
Value extreme(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  for (const Value &v : a)
    if (auto e = expectKind(v, ValueKind::Number)) return *e;
  auto better = [](double x, double y) { return wantMax ? std::max(x, y) : std::min(x, y); };
  if (a.size() == 1) {
    call.charge(a[0].size());
    double best = a[0].numbers()[0];
    for (double n : a[0].numbers()) best = better(best, n);
    return Value::number(best);
  }
  const std::size_t n = std::max(a[0].size(), a[1].size());
  call.charge(n);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = better(a[0].numbers()[std::min(i, a[0].size() - 1)], a[1].numbers()[std::min(i, a[1].size() - 1)]);
  return Value::numberList(std::move(out));
}

}  // namespace

Value fnTrue(FunctionCall &) { return Value::boolean(true); }
Value fnAll(FunctionCall &) { return Value::boolean(true); }
Value fnFalse(FunctionCall &) { return Value::boolean(false); }
Value fnError(FunctionCall &) { return Value::error("ERROR"); }

Value fnIf(FunctionCall &call) {
  std::vector<Value> &a = call.arguments;
  for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
    if (a[i].isError()) return std::move(a[i]);
    if (auto e = expectKind(a[i], ValueKind::Number)) return *e;
    if (a[i].isTrue()) return std::move(a[i + 1]);
  }
  return std::move(a.back());
}

// @Select(n; value1; ...; valueN): value n; beyond the last, the last one.
// Only the choice counts: an @Error among the values not chosen is no error.
Value fnSelect(FunctionCall &call) {
  std::vector<Value> &a = call.arguments;
  if (a[0].isError()) return std::move(a[0]);
  if (auto e = expectKind(a[0], ValueKind::Number)) return *e;
  const double n = std::trunc(firstNumber(a[0]));
  if (!(n >= 1)) return Value::error(kInvalidArgument);
  const std::size_t last = a.size() - 1;
  return std::move(a[n >= static_cast<double>(last) ? last : static_cast<std::size_t>(n)]);
}

Value fnIsError(FunctionCall &call) { return Value::boolean(call.arguments[0].isError()); }
Value fnIsText(FunctionCall &call) { return Value::boolean(call.arguments[0].kind() == ValueKind::Text); }
Value fnIsNumber(FunctionCall &call) { return Value::boolean(call.arguments[0].kind() == ValueKind::Number); }
Value fnIsTime(FunctionCall &call) { return Value::boolean(call.arguments[0].kind() == ValueKind::Time); }

// The argument is the field's name (compiled code may hand over any value).
Value fnIsAvailable(FunctionCall &call) {
  if (auto e = expectKind(call.arguments[0], ValueKind::Text)) return *e;
  return Value::boolean(call.fieldAvailable(call.arguments[0].texts()[0]));
}

Value fnIsUnavailable(FunctionCall &call) {
  if (auto e = expectKind(call.arguments[0], ValueKind::Text)) return *e;
  return Value::boolean(!call.fieldAvailable(call.arguments[0].texts()[0]));
}

Value fnAbs(FunctionCall &call) {
  return mapNumbers(call, call.arguments[0], [](double n) { return std::fabs(n); });
}

Value fnInteger(FunctionCall &call) {
  return mapNumbers(call, call.arguments[0], [](double n) { return std::trunc(n); });
}

// Halves round away from zero; the factor (default 1) is the unit rounded to.
Value fnRound(FunctionCall &call) {
  double factor = 1;
  if (call.arguments.size() == 2) {
    if (auto e = expectKind(call.arguments[1], ValueKind::Number)) return *e;
    factor = firstNumber(call.arguments[1]);
    if (factor == 0) return Value::error(kInvalidArgument);
  }
  return mapNumbers(call, call.arguments[0], [factor](double n) { return std::round(n / factor) * factor; });
}

Value fnMax(FunctionCall &call) { return extreme<true>(call); }
Value fnMin(FunctionCall &call) { return extreme<false>(call); }

Value fnSum(FunctionCall &call) {
  double total = 0;
  for (const Value &v : call.arguments) {
    if (auto e = expectKind(v, ValueKind::Number)) return *e;
    call.charge(v.size());
    for (double n : v.numbers()) total += n;
  }
  if (!std::isfinite(total)) return Value::error(kNumberOutOfRange);
  return Value::number(total);
}

}  // namespace notesrt::formula
