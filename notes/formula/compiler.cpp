// Recursive-descent parser of the formula language that emits postfix code
// as it goes. Precedence levels come from the operator table; a minus before
// a number constant is folded into the constant; names assigned with := by an
// earlier statement are temporary variables, every other name is a field.
#include "notes/formula/compiler.h"

#include <cstring>
#include <optional>
#include <string>

#include "notes/api/status.h"
#include "notes/formula/compiled_form.h"
#include "notes/formula/functions.h"
#include "notes/formula/lexer.h"
#include "notes/formula/operators.h"
#include "notes/formula/time_support.h"

namespace notesrt::formula {

namespace {

// Turns a token list into the bytes of a compiled formula in one pass, with no syntax tree.
// compileFormula runs the lexer and hands its tokens to Parser::formula, which reads statements up
// to the End token. Expressions descend from expression() through a chain of methods, loosest
// operators first, to primary(), and operands are written before the operator that uses them. The
// methods share the token position, the writer and two counters, for nesting and for
// evaluation-stack depth. A parsing method returns false once fail() has recorded an error, and
// its callers pass that straight up, so the first error is the one reported.
class Parser {
 public:
  Parser(const std::vector<Token> &tokens, CompileOutcome &outcome) : tokens_(tokens), outcome_(outcome) {}

  bool formula() {
    std::size_t statements = 0;
    while (peek().kind != TokenKind::End) {
      // Extra semicolons form no statement: ";;a;" compiles like "a", while a text of nothing but
      // semicolons ends in ERR_FORMULA_EMPTY.
      if (peek().kind == TokenKind::Semicolon) {
        ++pos_;
        continue;
      }
      if (!statement()) return false;
      ++statements;
      writer_.endStatement();
      // A statement must be followed by a separator or the end. "1 := 2" parses 1 as an expression
      // and stops at ":=", which gets the assignment error; "a b" stops at b, where an operator
      // was expected.
      if (peek().kind == TokenKind::Semicolon || peek().kind == TokenKind::End) continue;
      if (peek().kind == TokenKind::Assign) return fail(ERR_FORMULA_BAD_ASSIGNMENT, peek());
      return fail(ERR_FORMULA_MISSING_OPERATOR, peek());
    }
    if (statements == 0) return fail(ERR_FORMULA_EMPTY, 0, 0);
    if (!writer_.finish(outcome_.bytes)) return fail(ERR_FORMULA_TOO_LARGE, 0, 0);
    return true;
  }

 private:
  // Counts nesting for as long as it lives.
  class Nesting {
   public:
    explicit Nesting(std::size_t &depth) : depth_(depth) { ++depth_; }
    // Runs on early error returns too, so depth_ matches the nesting that is really open.
    ~Nesting() { --depth_; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

   private:
    std::size_t &depth_;
  };

  // Looking past the end gives the last token again, so callers need no bounds check. The token
  // list must not be empty.
  const Token &peek(std::size_t ahead = 0) const {
    const std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }

  bool fail(STATUS code, std::size_t offset, std::size_t length) {
    outcome_.error = code;
    outcome_.errorOffset = offset;
    outcome_.errorLength = length;
    return false;
  }
  bool fail(STATUS code, const Token &token) { return fail(code, token.offset, token.length); }

  bool isKeyword(const Token &t, const char *word) const {
    return t.kind == TokenKind::Identifier && equalNoCase(t.text, word);
  }

  bool isVariable(std::string_view name) const {
    for (const std::string &v : variables_)
      if (equalNoCase(v, name)) return true;
    return false;
  }

  // A value is left on the evaluation stack.
  bool pushed(const Token &at) {
    if (++stack_ > kMaxStackDepth) return fail(ERR_FORMULA_TOO_DEEP, at);
    return true;
  }

  bool nameFits(const Token &t) { return t.text.size() <= 255 || fail(ERR_FORMULA_TOO_LARGE, t); }

  // The keyword forms are tested before the name := form, so REM, SELECT and FIELD cannot become
  // variables. Every form but REM gets one value from expression() and consumes it with its
  // closing instruction, which brings stack_ back to 0 between statements.
  bool statement() {
    const Token &first = peek();
    if (isKeyword(first, "REM")) {
      ++pos_;
      if (peek().kind != TokenKind::Text) return fail(ERR_FORMULA_REM_TEXT, peek());
      writer_.text(Op::StatementRem, peek().text);
      ++pos_;
      return true;
    }
    if (isKeyword(first, "SELECT")) {
      ++pos_;
      if (!expression()) return false;
      return endStatement(Op::StatementSelect);
    }
    if (isKeyword(first, "FIELD")) {
      ++pos_;
      const Token &name = peek();
      if (name.kind != TokenKind::Identifier || isStatementKeyword(name.text)) return fail(ERR_FORMULA_BAD_ASSIGNMENT, name);
      if (!nameFits(name)) return false;
      ++pos_;
      if (peek().kind != TokenKind::Assign) return fail(ERR_FORMULA_BAD_ASSIGNMENT, peek());
      ++pos_;
      if (!expression()) return false;
      writer_.name(Op::StatementField, name.text);
      --stack_;
      return true;
    }
    if (first.kind == TokenKind::Identifier && peek(1).kind == TokenKind::Assign) {
      if (!nameFits(first)) return false;
      pos_ += 2;
      if (!expression()) return false;
      writer_.name(Op::StatementAssign, first.text);
      --stack_;
      // Registered only after the right side is compiled: in a first "x := x + 1" the x on the
      // right is still a field, and later statements read the variable. Assigning again adds a
      // duplicate entry, which isVariable tolerates.
      variables_.push_back(first.text);
      return true;
    }
    if (!expression()) return false;
    return endStatement(Op::StatementExpression);
  }

  bool endStatement(Op op) {
    writer_.op(op);
    --stack_;
    return true;
  }

  // Left-associative binary operators of one level over operands of the next.
  template <bool (Parser::*operand)()>
  bool binaryLevel(int level) {
    if (!(this->*operand)()) return false;
    // Writing each operator as soon as its right operand is done groups a chain to the left: "a -
    // b - c" becomes a b - c -. Two values turn into one, hence the single decrement.
    while (const BinaryOperator *op = binaryOperatorForToken(peek().kind, level)) {
      ++pos_;
      if (!(this->*operand)()) return false;
      writer_.op(op->op);
      --stack_;
    }
    return true;
  }

  // Counts one level for itself, so a plain statement runs at depth 1 and each pair of
  // parentheses, which comes back here through primary(), adds one. Checking before the descent
  // bounds the recursion on the C++ stack.
  bool expression() {
    Nesting nesting(depth_);
    if (depth_ > kMaxNesting) return fail(ERR_FORMULA_TOO_DEEP, peek());
    return binaryLevel<&Parser::notExpression>(kLevelLogical);
  }

  // The operand takes in a whole comparison but no logical operator: "!a = b" means !(a = b),
  // while "!a & b" means (!a) & b. The '!' in "a + !b" is handled by signed_() and covers b alone.
  bool notExpression() {
    if (peek().kind != TokenKind::Not) return comparison();
    Nesting nesting(depth_);
    if (depth_ > kMaxNesting) return fail(ERR_FORMULA_TOO_DEEP, peek());
    ++pos_;
    if (!notExpression()) return false;
    writer_.op(Op::Not);
    return true;
  }

  bool comparison() { return binaryLevel<&Parser::additive>(kLevelCompare); }
  bool additive() { return binaryLevel<&Parser::multiplicative>(kLevelAdd); }
  bool multiplicative() { return binaryLevel<&Parser::unary>(kLevelMultiply); }

  // A sign or '!' before an operand (recursive), else a list. listOnly: the
  // operand is a single list element (after ':'), so it takes no list.
  bool signed_(bool listOnly) {
    const TokenKind kind = peek().kind;
    if (kind != TokenKind::Minus && kind != TokenKind::Plus && kind != TokenKind::Not)
      return listOnly ? primary() : list();
    // A sign counts as the parenthesis it gets in the canonical text too:
    // "--a" is written "-(-a)", and what compiles here must compile again
    // from that text. A sign already before "(" has its parenthesis.
    Nesting nesting(depth_);
    // "-a" thus takes two levels, the same as "-(a)", whose second level comes from expression().
    std::optional<Nesting> parenthesis;
    if (peek(1).kind != TokenKind::OpenParen) parenthesis.emplace(depth_);
    if (depth_ > kMaxNesting) return fail(ERR_FORMULA_TOO_DEEP, peek());
    ++pos_;
    const std::size_t start = writer_.size();
    if (!signed_(listOnly)) return false;
    // A plus writes nothing and leaves the literal record alone, so "-+5" still folds to -5.
    if (kind == TokenKind::Plus) return true;
    if (kind == TokenKind::Not) {
      writer_.op(Op::Not);
      return true;
    }
    // Both ends must match. In "-(5 + a)" the start matches but more code follows, and in "-(a +
    // 5)" the constant starts later, so both get a Negate. Parentheses write no code, so "-(5)"
    // folds.
    if (start == literalStart_ && writer_.size() == literalEnd_) {
      // The operand is a lone number constant: it becomes a negative constant.
      writer_.truncate(start);
      writer_.number(-literalValue_);
      // The record follows the rewritten constant so that another minus can fold too: "-(-5)"
      // first writes -5, then replaces it with 5.
      literalStart_ = start;
      literalEnd_ = writer_.size();
      literalValue_ = -literalValue_;
      return true;
    }
    writer_.op(Op::Negate);
    return true;
  }

  bool unary() { return signed_(false); }

  // A leading sign is taken by signed_() before this runs, so "-1 : 2" negates the whole list. In
  // "1 : -2 : 3" the sign covers the 2 alone, because signed_(true) ends in primary() and leaves
  // the next ':' to this loop.
  bool list() {
    if (!primary()) return false;
    while (peek().kind == TokenKind::Colon) {
      ++pos_;
      if (!signed_(true)) return false;
      writer_.op(Op::List);
      --stack_;
    }
    return true;
  }

  bool primary() {
    const Token &t = peek();
    switch (t.kind) {
      case TokenKind::Number:
        ++pos_;
        literalStart_ = writer_.size();
        writer_.number(t.number);
        literalEnd_ = writer_.size();
        literalValue_ = t.number;
        return pushed(t);
      case TokenKind::Text:
        ++pos_;
        writer_.text(Op::Text, t.text);
        return pushed(t);
      case TokenKind::Bracket: {
        ++pos_;
        if (const KeywordRow *keyword = findKeyword(t.text)) {
          writer_.keyword(keyword->id);
          return pushed(t);
        }
        TimeEntry entry;
        if (t.text.find(']') != std::string::npos || !textToTime(t.text, entry)) return fail(ERR_FORMULA_BAD_TIME, t);
        writer_.text(Op::Time, t.text);
        return pushed(t);
      }
      case TokenKind::Identifier:
        if (isStatementKeyword(t.text)) return fail(ERR_FORMULA_MISPLACED_KEYWORD, t);
        if (!nameFits(t)) return false;
        ++pos_;
        writer_.name(isVariable(t.text) ? Op::Variable : Op::Field, t.text);
        return pushed(t);
      case TokenKind::AtName: return functionCall();
      case TokenKind::OpenParen: {
        ++pos_;
        if (!expression()) return false;
        if (peek().kind != TokenKind::CloseParen) return fail(ERR_FORMULA_MISSING_PAREN, peek());
        ++pos_;
        return true;
      }
      default: return fail(ERR_FORMULA_MISSING_OPERAND, t);
    }
  }

  // A name with "()" and one without parentheses both give a count of 0 and the same code. Each
  // ';' must be followed by an argument, so "@F(a;)" fails.
  bool functionCall() {
    const Token &name = peek();
    const FunctionRow *row = findFunction(name.text);
    if (row == nullptr) return fail(ERR_FORMULA_UNKNOWN_FUNCTION, name);
    ++pos_;
    std::size_t count = 0;
    if (peek().kind == TokenKind::OpenParen) {
      // Together with the level expression() adds, an argument sits two levels deeper than its
      // call.
      Nesting nesting(depth_);
      if (depth_ > kMaxNesting) return fail(ERR_FORMULA_TOO_DEEP, peek());
      ++pos_;
      if (peek().kind != TokenKind::CloseParen) {
        while (true) {
          // Such a function gets the field's name instead of its value, so the argument must be a
          // lone identifier. Requiring ')' or ';' right after it rules out "a + b".
          if (row->flags & kFieldNameArgument) {
            const Token &arg = peek();
            if (arg.kind != TokenKind::Identifier || isStatementKeyword(arg.text) ||
                (peek(1).kind != TokenKind::CloseParen && peek(1).kind != TokenKind::Semicolon))
              return fail(ERR_FORMULA_FIELD_NAME_ARGUMENT, arg);
            if (!nameFits(arg)) return false;
            ++pos_;
            writer_.name(Op::FieldName, arg.text);
            if (!pushed(arg)) return false;
          } else if (!expression()) {
            return false;
          }
          ++count;
          if (peek().kind != TokenKind::Semicolon) break;
          ++pos_;
        }
      }
      if (peek().kind != TokenKind::CloseParen) return fail(ERR_FORMULA_MISSING_PAREN, peek());
      ++pos_;
    }
    // Must come before the cast below, where 256 arguments would wrap to 0.
    if (count > 255 || !arityAllows(row->arities, count)) return fail(ERR_FORMULA_ARGUMENT_COUNT, name);
    writer_.call(row->id, static_cast<std::uint8_t>(count));
    // Three arguments take stack_ down by 3 and the result adds 1; a call without arguments is a
    // net gain of 1, which can pass the limit.
    stack_ -= count;
    return pushed(name);
  }

  const std::vector<Token> &tokens_;
  CompileOutcome &outcome_;
  FormWriter writer_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  // Values the code written so far leaves on the evaluation stack: "a + b" reaches 2 and ends at
  // 1.
  std::size_t stack_ = 0;
  std::vector<std::string> variables_;
  // Where the last number constant was written, to fold a minus into it.
  std::size_t literalStart_ = ~std::size_t{0};
  std::size_t literalEnd_ = ~std::size_t{0};
  double literalValue_ = 0;
};

}  // namespace

CompileOutcome compileFormula(std::string_view source) {
  CompileOutcome outcome;
  std::vector<Token> tokens;
  std::size_t offset = 0, length = 0;
  const STATUS lexical = tokenize(source, tokens, offset, length);
  if (lexical != NOERROR) {
    outcome.error = lexical;
    outcome.errorOffset = offset;
    outcome.errorLength = length;
    return outcome;
  }
  Parser parser(tokens, outcome);
  // An outcome with an error carries no bytes, even when the failure comes from finish().
  if (!parser.formula()) outcome.bytes.clear();
  return outcome;
}

}  // namespace notesrt::formula
