// The compiled form of a formula: a header and a postfix instruction stream,
// little-endian, position-free (no source offsets), so that equal formulas
// compile to equal bytes. The writer is used by the compiler; the decoder
// checks any bytes completely before the evaluator or decompiler sees them.
// What the instructions mean is in operators.cpp, functions*.cpp, evaluator.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/notes_types.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

// Header, 8 bytes: 'N' 'F', version, flags (0), total length of the compiled
// form in bytes (WORD, header included), number of statements (WORD).
inline constexpr std::uint8_t kMagic0 = 'N';
inline constexpr std::uint8_t kMagic1 = 'F';
inline constexpr std::uint8_t kFormVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxCompiledSize = 65535;
// Largest number of values pending on the evaluation stack at once.
inline constexpr std::size_t kMaxStackDepth = 1024;

// Instructions: one opcode byte, then its operands.
enum class Op : std::uint8_t {
  Text = 0x01,       // WORD length, bytes: push a text
  Number = 0x02,     // 8 bytes IEEE double: push a number
  Time = 0x03,       // WORD length, bytes: push the time constant [text] (text as written, trimmed)
  Keyword = 0x04,    // BYTE keyword id: push a [keyword]
  Field = 0x05,      // BYTE length, name: push the field's value
  Variable = 0x06,   // BYTE length, name: push the temporary variable's value
  FieldName = 0x07,  // BYTE length, name: push the name itself (argument of @IsAvailable)
  Negate = 0x10,
  Not = 0x11,
  List = 0x20,
  Add, Subtract, Multiply, Divide,
  Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
  PermEqual, PermNotEqual, PermLess, PermGreater, PermLessEqual, PermGreaterEqual,
  And, Or,
  Call = 0x40,              // BYTE function id, BYTE argument count
  StatementExpression = 0x50,  // pops the statement's value
  StatementSelect,          // SELECT: pops the value
  StatementAssign,          // BYTE length, name: pops into a temporary variable
  StatementField,           // BYTE length, name: FIELD name := (pops)
  StatementRem,             // WORD length, bytes: REM "text" (pops nothing)
};

inline constexpr bool isUnary(Op op) { return op == Op::Negate || op == Op::Not; }
inline constexpr bool isBinary(Op op) { return op >= Op::List && op <= Op::Or; }

// One decoded instruction. text: the operand of Text, Time, the name
// operands and REM; id: function or keyword id; slot: the variable's slot;
// time: the value of a Time constant, read from its text when decoded.
struct Instruction {
  Op op = Op::Text;
  std::uint8_t id = 0;
  std::uint8_t argumentCount = 0;
  std::uint16_t slot = 0;
  double number = 0;
  std::string text;
  TimeEntry time;
};

struct DecodedFormula {
  std::vector<Instruction> code;
  std::size_t variableSlots = 0;  // distinct temporary names (without regard to case)
  std::size_t stackDepth = 0;     // values pending on the stack at once, at most
};

// Builds the byte form; the compiler emits in postfix order.
class FormWriter {
 public:
  FormWriter();
  void text(Op op, std::string_view bytes);  // Text, Time, StatementRem (WORD length)
  void name(Op op, std::string_view name);   // Field, Variable, FieldName, StatementAssign, StatementField
  void number(double n);
  void keyword(std::uint8_t id);
  void call(std::uint8_t functionId, std::uint8_t argumentCount);
  void op(Op op);                            // operators and the other statement ends
  void endStatement() { ++statements_; }
  std::size_t size() const { return bytes_.size(); }
  // Drops what was written after the first size bytes (size > header).
  void truncate(std::size_t size) { bytes_.resize(size); }
  // The finished bytes; false when they exceed kMaxCompiledSize or a text
  // operand was longer than 65535 bytes.
  bool finish(std::vector<std::uint8_t> &out);

 private:
  void word(std::size_t w);
  std::vector<std::uint8_t> bytes_;
  std::size_t statements_ = 0;
  bool overflow_ = false;
};

// Checks bytes of the given length (at least the length the header states;
// bytes beyond it, such as the padding of a record, are ignored) and decodes
// them: NOERROR, ERR_FORMULA_BAD_FORM for anything malformed (magic, version,
// lengths, opcodes, operands, time constants that do not read as a time in
// the runtime's current text format, unknown function or keyword ids, argument
// counts a function does not take, names the language could not spell, stack
// underflow or a depth beyond kMaxStackDepth, a statement leaving other than
// one value), ERR_MEMORY. Never reads outside the given bytes; noexcept.
STATUS decodeFormula(const void *bytes, std::size_t length, DecodedFormula &out) noexcept;

// The total length the header of bytes states, or 0 when length does not
// hold a header with the right magic. For callers that hold only a pointer.
std::size_t statedFormulaLength(const void *bytes, std::size_t length) noexcept;

}  // namespace notesrt::formula
