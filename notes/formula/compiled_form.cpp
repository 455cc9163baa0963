// Writing and checking the compiled form. The decoder trusts nothing: every
// length is checked against the bytes present, every id against the tables,
// and the stack effect of the whole stream is simulated, so the evaluator
// and the decompiler can run the decoded code without further checks.
#include "notes/formula/compiled_form.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "notes/api/status.h"
#include "notes/formula/functions.h"
#include "notes/formula/lexer.h"
#include "notes/formula/time_support.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

// The header's place is reserved with zeros because its totals are known only in finish. size()
// therefore counts the header from the start.
FormWriter::FormWriter() : bytes_(kHeaderSize, 0) {}

// Low byte first: 300 (0x012C) is written as 2C 01. A value above 65535 is written cut off, but
// overflow_ stays set and finish then refuses the whole form.
void FormWriter::word(std::size_t w) {
  if (w > 0xFFFF) overflow_ = true;
  bytes_.push_back(static_cast<std::uint8_t>(w & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
}

void FormWriter::text(Op op, std::string_view bytes) {
  bytes_.push_back(static_cast<std::uint8_t>(op));
  word(bytes.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// The length has one byte here, so a name over 255 bytes sets overflow_ in the same way as an
// oversized word.
void FormWriter::name(Op op, std::string_view name) {
  bytes_.push_back(static_cast<std::uint8_t>(op));
  if (name.size() > 255) overflow_ = true;
  bytes_.push_back(static_cast<std::uint8_t>(name.size()));
  bytes_.insert(bytes_.end(), name.begin(), name.end());
}

// Shifting the bit pattern out byte by byte gives the same order on any host: 1.0 becomes six zero
// bytes, then F0 3F.
void FormWriter::number(double n) {
  bytes_.push_back(static_cast<std::uint8_t>(Op::Number));
  std::uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void FormWriter::keyword(std::uint8_t id) {
  bytes_.push_back(static_cast<std::uint8_t>(Op::Keyword));
  bytes_.push_back(id);
}

// Neither the id nor the count is checked here; decodeInstruction tests both against the function
// table.
void FormWriter::call(std::uint8_t functionId, std::uint8_t argumentCount) {
  bytes_.push_back(static_cast<std::uint8_t>(Op::Call));
  bytes_.push_back(functionId);
  bytes_.push_back(argumentCount);
}

void FormWriter::op(Op op) { bytes_.push_back(static_cast<std::uint8_t>(op)); }

// Fills in the reserved header and copies the bytes out; on false, out is left untouched. The size
// limit is what lets the total length fit its two bytes.
bool FormWriter::finish(std::vector<std::uint8_t> &out) {
  if (overflow_ || bytes_.size() > kMaxCompiledSize || statements_ > 0xFFFF) return false;
  bytes_[0] = kMagic0;
  bytes_[1] = kMagic1;
  bytes_[2] = kFormVersion;
  bytes_[3] = 0;
  bytes_[4] = static_cast<std::uint8_t>(bytes_.size() & 0xFF);
  bytes_[5] = static_cast<std::uint8_t>(bytes_.size() >> 8);
  bytes_[6] = static_cast<std::uint8_t>(statements_ & 0xFF);
  bytes_[7] = static_cast<std::uint8_t>(statements_ >> 8);
  out = bytes_;
  return true;
}

namespace {

// Cursor over the instruction stream that refuses any read past the end. pos_ never exceeds size_,
// so the subtraction size_ - pos_ cannot wrap; testing pos_ + n against size_ instead could
// overflow.
class Reader {
 public:
  Reader(const std::uint8_t *p, std::size_t size) : p_(p), size_(size) {}
  bool atEnd() const { return pos_ >= size_; }
  bool byte(std::uint8_t &b) {
    if (pos_ >= size_) return false;
    b = p_[pos_++];
    return true;
  }
  bool word(std::size_t &w) {
    if (size_ - pos_ < 2) return false;
    w = p_[pos_] | (p_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool bytes(std::size_t n, std::string &out) {
    if (size_ - pos_ < n) return false;
    out.assign(reinterpret_cast<const char *>(p_ + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const std::uint8_t *p_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Slot of a temporary name, sharing slots between spellings that differ in case.
std::uint16_t slotOf(std::vector<std::string> &names, const std::string &name) {
  // The index fits 16 bits: the stream is at most 65527 bytes and each name costs at least an
  // opcode and a length byte. The first spelling met is the one kept.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (equalNoCase(names[i], name)) return static_cast<std::uint16_t>(i);
  names.push_back(name);
  return static_cast<std::uint16_t>(names.size() - 1);
}

// Reads one opcode and its operands, and returns false on the first thing that does not fit. The
// variables list is shared by all calls for one formula, so reads and assignments of a temporary
// get the same slot.
bool decodeInstruction(Reader &in, Instruction &ins, std::vector<std::string> &variables) {
  std::uint8_t opByte;
  if (!in.byte(opByte)) return false;
  ins.op = static_cast<Op>(opByte);
  std::size_t length;
  std::uint8_t b;
  switch (ins.op) {
    case Op::Text:
    case Op::StatementRem:
      return in.word(length) && in.bytes(length, ins.text);
    case Op::Time:
      // The decompiler writes it back between brackets: no ']' inside, and
      // no text that would read back as a keyword.
      // no text that would read back as a keyword or lose blanks at its ends.
      return in.word(length) && length > 0 && in.bytes(length, ins.text) &&
             ins.text.find(']') == std::string::npos && findKeyword(ins.text) == nullptr &&
             !isBlankCharacter(ins.text.front()) && !isBlankCharacter(ins.text.back()) &&
             textToTime(ins.text, ins.time);
    case Op::Number: {
      std::string raw;
      if (!in.bytes(8, raw)) return false;
      std::uint64_t bits = 0;
      // Mirror of FormWriter::number: the last byte is the most significant, so it goes in first.
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(raw[i]);
      std::memcpy(&ins.number, &bits, sizeof bits);
      // Infinities and NaN fit the eight bytes but are refused as constants.
      return std::isfinite(ins.number);
    }
    case Op::Keyword:
      return in.byte(ins.id) && keywordById(ins.id) != nullptr;
    case Op::Field:
    case Op::Variable:
    case Op::FieldName:
    case Op::StatementAssign:
    case Op::StatementField:
      if (!in.byte(b) || !in.bytes(b, ins.text)) return false;
      if (!isIdentifier(ins.text) || isStatementKeyword(ins.text)) return false;
      // Only temporaries get a slot; the field instructions keep just the name.
      if (ins.op == Op::Variable || ins.op == Op::StatementAssign) ins.slot = slotOf(variables, ins.text);
      return true;
    case Op::Call: {
      if (!in.byte(ins.id) || !in.byte(ins.argumentCount)) return false;
      const FunctionRow *row = functionById(ins.id);
      return row != nullptr && arityAllows(row->arities, ins.argumentCount);
    }
    // These opcodes have no operands. Any other byte value ends here too and is refused.
    default:
      return isUnary(ins.op) || isBinary(ins.op) || ins.op == Op::StatementExpression ||
             ins.op == Op::StatementSelect;
  }
}

// Values the instruction takes from the stack and leaves on it.
void stackEffect(const Instruction &ins, std::size_t &pops, std::size_t &pushes) {
  // The order of the tests matters: StatementRem also satisfies the >= StatementExpression test,
  // so it must be caught before it, or a REM would seem to need a value. What falls through to the
  // end is an operand, which pushes one value.
  pops = 0;
  pushes = 0;
  if (isUnary(ins.op)) pops = pushes = 1;
  else if (isBinary(ins.op)) pops = 2, pushes = 1;
  else if (ins.op == Op::Call) pops = ins.argumentCount, pushes = 1;
  else if (ins.op == Op::StatementRem) pops = 0;
  else if (ins.op >= Op::StatementExpression) pops = 1;
  else pushes = 1;
}

}  // namespace

// Reads the header only. The result may be smaller than the header or larger than length, so
// decodeFormula checks it against both.
std::size_t statedFormulaLength(const void *bytes, std::size_t length) noexcept {
  if (bytes == nullptr || length < kHeaderSize) return 0;
  const auto *p = static_cast<const std::uint8_t *>(bytes);
  if (p[0] != kMagic0 || p[1] != kMagic1) return 0;
  return p[4] | (p[5] << 8);
}

// Decodes and simulates the stack in one pass. For a + b as one statement the depth goes 1, 2, 1,
// 0, so stackDepth becomes 2. The contents of out count only with NOERROR, as an early return can
// leave a partial decode there.
STATUS decodeFormula(const void *bytes, std::size_t length, DecodedFormula &out) noexcept {
  try {
    out = DecodedFormula();
    const std::size_t stated = statedFormulaLength(bytes, length);
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    // The test of stated comes first because it is 0 for null or short input, which keeps p[2] and
    // p[3] from being read then.
    if (stated < kHeaderSize || stated > length || p[2] != kFormVersion || p[3] != 0) return ERR_FORMULA_BAD_FORM;
    const std::size_t statements = p[6] | (p[7] << 8);
    if (statements == 0) return ERR_FORMULA_BAD_FORM;
    Reader in(p + kHeaderSize, stated - kHeaderSize);
    std::vector<std::string> variables;
    std::size_t depth = 0, statementsSeen = 0;
    while (!in.atEnd()) {
      Instruction ins;
      if (!decodeInstruction(in, ins, variables)) return ERR_FORMULA_BAD_FORM;
      std::size_t pops, pushes;
      stackEffect(ins, pops, pushes);
      // Must precede the subtraction, which is unsigned and would wrap on underflow.
      if (pops > depth) return ERR_FORMULA_BAD_FORM;
      depth = depth - pops + pushes;
      if (depth > kMaxStackDepth) return ERR_FORMULA_BAD_FORM;
      out.stackDepth = std::max(out.stackDepth, depth);
      if (ins.op >= Op::StatementExpression) {
        // A statement end must leave the stack empty, so no value can carry over into the next
        // statement. This holds for a REM as well, which cannot stand in the middle of an
        // expression.
        if (depth != 0) return ERR_FORMULA_BAD_FORM;
        ++statementsSeen;
      }
      out.code.push_back(std::move(ins));
    }
    // A nonzero depth here means the stream stops inside an expression with no statement end. The
    // count must also agree with the one in the header.
    if (depth != 0 || statementsSeen != statements) return ERR_FORMULA_BAD_FORM;
    out.variableSlots = variables.size();
    return NOERROR;
  } catch (const std::bad_alloc &) {
    // Resetting frees the partial decode before the error is returned.
    out = DecodedFormula();
    return ERR_MEMORY;
  } catch (...) {
    out = DecodedFormula();
    return ERR_FORMULA_BAD_FORM;
  }
}

}  // namespace notesrt::formula
