// The @function and [keyword] tables of the formula language: data, one row
// per name (canonical spelling, stable id stored in compiled forms, the
// argument counts it takes, its implementation). The compiler, the decoder,
// the decompiler and the evaluator all read these tables; the implementations
// are in functions_*.cpp and see the evaluation through FunctionCall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "notes/formula/value.h"

namespace notesrt::formula {

class EvalContext;

// What an implementation may ask of the running evaluation.
class FunctionCall {
 public:
  virtual ~FunctionCall() = default;
  virtual EvalContext &context() = 0;
  // Whether the field exists in the note (or was assigned by FIELD before).
  virtual bool fieldAvailable(std::string_view name) = 0;
  // Counts work against the evaluation's budget; throws the evaluator's
  // limit exception when it is used up.
  // charge(SIZE_MAX) always ends the evaluation.
  virtual void charge(std::size_t units) = 0;
  // End the evaluation when a value being built passes the limits of value.h.
  void checkTextSize(std::size_t bytes) {
    if (bytes > kMaxValueTextBytes) charge(SIZE_MAX);
  }
  void checkListSize(std::size_t elements) {
    if (elements > kMaxListElements) charge(SIZE_MAX);
  }
  std::vector<Value> arguments;
};

using FunctionImpl = Value (*)(FunctionCall &call);

// Argument counts as a mask: bit k set = k arguments are taken (k < 31);
// bit 31 = 31 and more.
using ArityMask = std::uint32_t;
constexpr ArityMask arity(std::initializer_list<int> counts) {
  ArityMask mask = 0;
  for (int k : counts) mask |= ArityMask{1} << (k < 31 ? k : 31);
  return mask;
}
constexpr ArityMask arityAtLeast(int k) { return ~((ArityMask{1} << k) - 1); }
constexpr ArityMask arityOdd(int from) {  // from, from + 2, ... (and 31+)
  ArityMask mask = ArityMask{1} << 31;
  for (int k = from; k < 31; k += 2) mask |= ArityMask{1} << k;
  return mask;
}
constexpr bool arityAllows(ArityMask mask, std::size_t count) {
  return (mask >> (count < 31 ? count : 31)) & 1u;
}

enum FunctionFlags : unsigned {
  kPlainArguments = 0,
  kTakesErrors = 1,     // sees @Error arguments itself (else the first one is the result)
  kFieldNameArgument = 2,  // its one argument is a field name, not evaluated
};

struct FunctionRow {
  const char *name;  // canonical spelling with the @
  std::uint8_t id;   // stored in compiled forms: never reused or renumbered
  ArityMask arities;
  unsigned flags;
  FunctionImpl impl;
};

struct KeywordRow {
  const char *name;  // canonical spelling without brackets
  std::uint8_t id;
};

// Case-insensitive lookup by spelling (with the @ for functions); nullptr
// when there is none.
const FunctionRow *findFunction(std::string_view name);
const KeywordRow *findKeyword(std::string_view name);
// Lookup by stored id; nullptr for an id no row has.
const FunctionRow *functionById(std::uint8_t id);
const KeywordRow *keywordById(std::uint8_t id);
// All rows, sorted by name (for the documentation test).
std::size_t functionCount();
const FunctionRow &functionAt(std::size_t index);

// Keyword ids the implementations test for.
enum KeywordId : std::uint8_t {
  kKeywordAbbreviate = 1,
  kKeywordAscending,
  kKeywordC,
  kKeywordCanonicalize,
  kKeywordCN,
  kKeywordDescending,
  kKeywordO,
  kKeywordOU1,
  kKeywordOU2,
  kKeywordOU3,
  kKeywordOU4,
};

// A [keyword] reaches implementations as this text value: "[" name "]" in
// canonical spelling. Returns the keyword's id, or 0 when v is no keyword.
std::uint8_t keywordOf(const Value &v);
Value keywordValue(const KeywordRow &row);

}  // namespace notesrt::formula
