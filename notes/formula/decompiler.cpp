// Postfix code to text on a stack of pieces, each with the precedence level
// of its outermost operator, so that parentheses appear exactly where the
// parser needs them. A logical '!' is always treated as the loose level 6, so
// it never captures an operator written after it.
#include "notes/formula/decompiler.h"

#include <charconv>
#include <new>
#include <vector>

#include "notes/api/status.h"
#include "notes/formula/functions.h"
#include "notes/formula/operators.h"

namespace notesrt::formula {

namespace {

struct Piece {
  std::string text;
  int level = kLevelPrimary;
};

std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    // Quote and backslash are the two characters escaped, so a"b comes out as "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Shortest text that reads back as the same double.
Piece numberPiece(double n) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  Piece piece{std::string(buffer, result.ptr), kLevelPrimary};
  // A negative constant prints with a sign, and the parser applies a leading sign to a whole list.
  // Ranking it as unary rather than primary lets the operator cases parenthesise it like any
  // signed operand.
  if (!piece.text.empty() && piece.text.front() == '-') piece.level = kLevelUnary;
  return piece;
}

std::string wrapped(const Piece &piece, bool needsParentheses) {
  return needsParentheses ? "(" + piece.text + ")" : piece.text;
}

Piece pop(std::vector<Piece> &stack) {
  Piece piece = std::move(stack.back());
  stack.pop_back();
  return piece;
}

}  // namespace

std::string decompileDecoded(const DecodedFormula &formula, bool selection) {
  bool hasSelect = false;
  // The code size serves as "no expression statement", an index the loop below never reaches.
  std::size_t lastExpression = formula.code.size();
  for (std::size_t i = 0; i < formula.code.size(); ++i) {
    if (formula.code[i].op == Op::StatementSelect) hasSelect = true;
    if (formula.code[i].op == Op::StatementExpression) lastExpression = i;
  }
  // The last expression need not be the last statement: "a = 1; FIELD b := 2" becomes "SELECT a =
  // 1; FIELD b := 2".
  const bool selectLast = selection && !hasSelect;

  std::vector<Piece> stack;
  std::string text;
  auto statement = [&text](const std::string &s) {
    if (!text.empty()) text += "; ";
    text += s;
  };
  for (std::size_t i = 0; i < formula.code.size(); ++i) {
    const Instruction &ins = formula.code[i];
    switch (ins.op) {
      case Op::Text: stack.push_back({quoted(ins.text), kLevelPrimary}); break;
      case Op::Number: stack.push_back(numberPiece(ins.number)); break;
      case Op::Time: stack.push_back({"[" + ins.text + "]", kLevelPrimary}); break;
      case Op::Keyword: stack.push_back({std::string("[") + keywordById(ins.id)->name + "]", kLevelPrimary}); break;
      // These three print alike. Compiling the text tells them apart again by the earlier :=
      // statements and by the function's field-name flag.
      case Op::Field:
      case Op::Variable:
      case Op::FieldName: stack.push_back({ins.text, kLevelPrimary}); break;
      case Op::Negate: {
        Piece operand = pop(stack);
        // -(1 : 2) rather than -1 : 2, which reads the same but looks like (-1) : 2.
        stack.push_back({"-" + wrapped(operand, operand.level > kLevelPrimary), kLevelUnary});
        break;
      }
      case Op::Not: {
        Piece operand = pop(stack);
        // A comparison stays bare, since the parser reads "!a = b" as !(a = b); a looser logical
        // operand needs its parentheses.
        stack.push_back({"!" + wrapped(operand, operand.level > kLevelNot), kLevelNot});
        break;
      }
      case Op::Call: {
        const FunctionRow &row = *functionById(ins.id);
        std::string call = row.name;
        // Without arguments the bare name is written, so "@Now()" comes back as "@Now".
        if (ins.argumentCount > 0) {
          const std::size_t first = stack.size() - ins.argumentCount;
          call += "(";
          for (std::size_t k = first; k < stack.size(); ++k) {
            if (k > first) call += "; ";
            // No parentheses around an argument, whatever its level, because ';' and ')' already
            // delimit it.
            call += stack[k].text;
          }
          call += ")";
          stack.resize(first);
        }
        stack.push_back({std::move(call), kLevelPrimary});
        break;
      }
      case Op::StatementExpression: {
        Piece value = pop(stack);
        statement(selectLast && i == lastExpression ? "SELECT " + value.text : value.text);
        break;
      }
      case Op::StatementSelect: statement("SELECT " + pop(stack).text); break;
      case Op::StatementAssign: statement(ins.text + " := " + pop(stack).text); break;
      case Op::StatementField: statement("FIELD " + ins.text + " := " + pop(stack).text); break;
      case Op::StatementRem: statement("REM " + quoted(ins.text)); break;
      default: {
        const BinaryOperator &op = *binaryOperator(ins.op);
        // The right operand was pushed last, so it is popped first. On equal levels only the right
        // side is wrapped, as chains group to the left: (a - b) - c prints as a - b - c, while a -
        // (b - c) keeps its parentheses.
        Piece right = pop(stack);
        Piece left = pop(stack);
        stack.push_back({wrapped(left, left.level > op.level) + " " + std::string(op.spelling) + " " +
                             wrapped(right, right.level >= op.level),
                         op.level});
        break;
      }
    }
  }
  return text;
}

STATUS decompileFormula(const void *bytes, std::size_t length, bool selection, std::string &text) noexcept {
  try {
    text.clear();
    DecodedFormula formula;
    const STATUS status = decodeFormula(bytes, length, formula);
    if (status != NOERROR) return status;
    text = decompileDecoded(formula, selection);
    return NOERROR;
  } catch (...) {
    // Leaves text empty on this path as on a decoding error, so no partial formula reaches the
    // caller.
    text.clear();
    return ERR_MEMORY;
  }
}

}  // namespace notesrt::formula
