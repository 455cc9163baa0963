// The operators of the formula language as one table: opcode, token, canonical
// spelling, precedence level and implementation. The parser finds operators
// of a level here, the decompiler their spelling and level, the evaluator
// their implementation. Levels, tightest first: list ':' (1), unary '-' '+'
// '!' (2), '*' '/' (3), '+' '-' (4), comparisons (5), logical '!' (6), '&' '|' (7).
#pragma once

#include <cstddef>
#include <string_view>

#include "notes/formula/compiled_form.h"
#include "notes/formula/lexer.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

inline constexpr int kLevelPrimary = 0;
inline constexpr int kLevelList = 1;
inline constexpr int kLevelUnary = 2;
inline constexpr int kLevelMultiply = 3;
inline constexpr int kLevelAdd = 4;
inline constexpr int kLevelCompare = 5;
inline constexpr int kLevelNot = 6;
inline constexpr int kLevelLogical = 7;

// The evaluator's accounting, given to operators so that large lists count
// as work (and the evaluation ends when its budget is gone).
class WorkMeter {
 public:
  virtual ~WorkMeter() = default;
  virtual void charge(std::size_t units) = 0;
};

using BinaryImpl = Value (*)(const Value &left, const Value &right, WorkMeter &meter);
using UnaryImpl = Value (*)(const Value &operand, WorkMeter &meter);
// A comparison of left with one constant of kind (Text: text; Number:
// number), given as it stands: the result and the work of impl with that
// constant made a value, without making it one.
using ConstantImpl = Value (*)(const Value &left, ValueKind kind, std::string_view text, double number,
                               WorkMeter &meter);

struct BinaryOperator {
  Op op;
  TokenKind token;
  std::string_view spelling;  // canonical, as the decompiler writes it
  int level;
  BinaryImpl impl;
  ConstantImpl againstConstant = nullptr;  // the plain comparisons only
};

// The binary operator of an opcode or of a token at a level; nullptr if none.
const BinaryOperator *binaryOperator(Op op);
const BinaryOperator *binaryOperatorForToken(TokenKind token, int level);

// Unary minus and logical not.
Value negateValue(const Value &operand, WorkMeter &meter);
Value notValue(const Value &operand, WorkMeter &meter);

// Element order shared by comparisons, @Sort, @Max and @Min on times:
// negative, 0, positive; both values must be of the same kind.
int compareTimes(const TimeEntry &a, const TimeEntry &b);

// Adds seconds to a time entry (both ends of a range); false when the
// runtime cannot move it.
bool addSeconds(TimeEntry &entry, double seconds);

}  // namespace notesrt::formula
