// A recursive-descent parser of the full-text query language. Precedence,
// loosest first: OR | ACCRUE , ; then AND & (and words simply written side
// by side); then SENTENCE and PARAGRAPH; then NOT !; then the primaries.
// Keywords are matched without regard to case; bytes below 0x20 separate
// words like blanks, so no marker of the index can come from a query.
#include "notes/fulltext/query_parser.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <new>

namespace notesrt::fulltext {

namespace {

// Operators written as words (AND, NOT, CONTAINS and the rest) have no kind of their own: they
// arrive as Word and the parser tells them apart by spelling. A keyword in double quotes arrives
// as Phrase and so is searched as plain text.
enum class TokenKind { End, Word, Phrase, Open, Close, FieldRef, Amp, Bar, Bang, Comma, Compare };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // the word, the phrase's text, the field name, the comparison
  size_t position = 0;
};

// The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 letters, compare as large
// values and stay inside words.
bool isBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }
// These end a word even with no blank around them, so a&b is three tokens. The characters * ? - .
// / are not among them, which keeps a wildcard or a date in one word. Each one listed needs its
// own case in Lexer::next().
bool isSpecial(char c) {
  switch (c) {
    case '(': case ')': case '[': case ']': case '"': case '&': case '|': case '!': case ',': case '=': case '<':
    case '>':
      return true;
    default:
      return false;
  }
}

std::string upper(std::string_view text) {
  std::string out(text);
  // toupper is defined only for unsigned char values and EOF, so a negative char must be cast
  // first.
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
// Control bytes inside phrases and names become blanks.
std::string cleaned(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// Thrown by the lexer and the parser alike and caught in parseQuery, which copies both fields into
// the result.
struct SyntaxError {
  size_t position;
  std::string text;
};

class Lexer {
 public:
  explicit Lexer(std::string_view query) : query_(query) {}

  Token next() {
    while (at_ < query_.size() && isBlank(static_cast<unsigned char>(query_[at_]))) ++at_;
    Token token;
    // Taken after the blanks are skipped, so it points at the token itself. At the end of the
    // input it is one past the last byte: 3 for a query of one letter and one blank.
    token.position = at_ + 1;
    if (at_ >= query_.size()) return token;
    const char c = query_[at_];
    switch (c) {
      case '(': ++at_; token.kind = TokenKind::Open; return token;
      case ')': ++at_; token.kind = TokenKind::Close; return token;
      case '&': ++at_; token.kind = TokenKind::Amp; return token;
      case '|': ++at_; token.kind = TokenKind::Bar; return token;
      case '!': ++at_; token.kind = TokenKind::Bang; return token;
      case ',': ++at_; token.kind = TokenKind::Comma; return token;
      case ']': throw SyntaxError{token.position, "']' without its '['"};
      case '=': case '<': case '>': {
        token.kind = TokenKind::Compare;
        token.text = std::string(1, c);
        ++at_;
        // Only < and > take a following =, so "<=" is one token while "=<" is two.
        if (c != '=' && at_ < query_.size() && query_[at_] == '=') {
          token.text += '=';
          ++at_;
        }
        return token;
      }
      case '"': {
        // There is no escape: the next double quote ends the phrase, whatever stands before it.
        const size_t end = query_.find('"', at_ + 1);
        if (end == std::string_view::npos) throw SyntaxError{token.position, "the phrase has no closing '\"'"};
        token.kind = TokenKind::Phrase;
        token.text = cleaned(query_.substr(at_ + 1, end - at_ - 1));
        at_ = end + 1;
        return token;
      }
      case '[': {
        // An empty name passes here as an empty text; contains() and comparison() reject it, with
        // the position of the bracket.
        const size_t end = query_.find(']', at_ + 1);
        if (end == std::string_view::npos) throw SyntaxError{token.position, "the field name has no closing ']'"};
        token.kind = TokenKind::FieldRef;
        token.text = cleaned(query_.substr(at_ + 1, end - at_ - 1));
        at_ = end + 1;
        return token;
      }
      default: break;
    }
    // Blanks are skipped and each special character has returned or thrown by now, so the loop
    // takes at least one byte and next() cannot stand still.
    const size_t start = at_;
    while (at_ < query_.size() && !isBlank(static_cast<unsigned char>(query_[at_])) && !isSpecial(query_[at_])) ++at_;
    token.kind = TokenKind::Word;
    token.text.assign(query_.substr(start, at_ - start));
    return token;
  }

 private:
  std::string_view query_;
  size_t at_ = 0;
};

// Accepts year-month-day when the first part has four digits, or month/day/year when the last one
// has, with any mix of the three separators: 02/03/2024 is 3 February. *day is written only on
// success.
bool parseDate(std::string_view text, int64_t *day) {
  int parts[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : text) {
    if (c == '-' || c == '/' || c == '.') {
      if (++part > 2) return false;
      continue;
    }
    // The limit of four digits a part also keeps the sum below from overflowing an int.
    if (!std::isdigit(static_cast<unsigned char>(c)) || digits[part] >= 4) return false;
    parts[part] = parts[part] * 10 + (c - '0');
    ++digits[part];
  }
  // Catches missing parts: "2024--05" has both separators but no digit in the middle.
  if (part != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return false;
  int year, month, dayOfMonth;
  if (digits[0] == 4) year = parts[0], month = parts[1], dayOfMonth = parts[2];
  else if (digits[2] == 4) month = parts[0], dayOfMonth = parts[1], year = parts[2];
  else return false;
  // February has 29 here; the leap year test below turns the 29th down in other years.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && dayOfMonth == 29 && !leap) return false;
  *day = julianDayOf(year, month, dayOfMonth);
  return true;
}

// Holds one token of lookahead in current_. Each grammar method starts with current_ on its first
// token and leaves it on the first token it did not use, which is what lets the callers test for
// the next operator.
class Parser {
 public:
  // The first token is read here, so even the constructor can throw SyntaxError.
  explicit Parser(std::string_view query) : lexer_(query) { advance(); }

  std::unique_ptr<QueryNode> parseAll() {
    if (current_.kind == TokenKind::End) throw SyntaxError{1, "the query is empty"};
    auto root = orExpr();
    // orExpr() stops at the first token that continues nothing. For "a )" that is the bracket,
    // reported at position 3.
    if (current_.kind != TokenKind::End) throw SyntaxError{current_.position, describe(current_) + " not expected here"};
    return root;
  }

 private:
  void advance() { current_ = lexer_.next(); }

  bool isKeyword(const char *keyword) const {
    return current_.kind == TokenKind::Word && upper(current_.text) == keyword;
  }

  static std::string describe(const Token &token) {
    switch (token.kind) {
      case TokenKind::End: return "the end of the query";
      case TokenKind::Close: return "')'";
      case TokenKind::Amp: return "'&'";
      case TokenKind::Bar: return "'|'";
      case TokenKind::Comma: return "','";
      case TokenKind::Compare: return "'" + token.text + "'";
      case TokenKind::Word: return "'" + token.text + "'";
      default: return "this";
    }
  }

  // Counts open calls of orExpr() and unary(), to bound the recursion of the parser. A pair of
  // brackets passes through both and costs two levels, a NOT costs one. When the constructor
  // throws, its destructor does not run and the count stays raised, which does not matter because
  // the error ends the parse.
  struct Depth {
    explicit Depth(Parser &parser, size_t position) : parser_(parser) {
      if (++parser_.depth_ > kMaxQueryDepth) throw SyntaxError{position, "the query is nested too deeply"};
    }
    ~Depth() { --parser_.depth_; }
    Parser &parser_;
  };

  static std::unique_ptr<QueryNode> node(NodeKind kind, size_t position) {
    auto made = std::make_unique<QueryNode>();
    made->kind = kind;
    made->position = position;
    return made;
  }

  // Extends left when it already has the same kind, so "a b c" becomes one And with three children
  // and not a nested pair. Only the left side is merged: a bracketed group on the right stays a
  // child of its own.
  static std::unique_ptr<QueryNode> join(NodeKind kind, std::unique_ptr<QueryNode> left,
                                         std::unique_ptr<QueryNode> right) {
    if (left->kind == kind) {
      left->children.push_back(std::move(right));
      return left;
    }
    auto joined = node(kind, left->position);
    joined->children.push_back(std::move(left));
    joined->children.push_back(std::move(right));
    return joined;
  }

  std::unique_ptr<QueryNode> orExpr() {
    Depth depth(*this, current_.position);
    auto left = andExpr();
    // OR and ACCRUE share one level and group from the left: "a OR b, c" is an Accrue of the Or
    // and c.
    for (;;) {
      NodeKind kind;
      if (current_.kind == TokenKind::Bar || isKeyword("OR")) kind = NodeKind::Or;
      else if (current_.kind == TokenKind::Comma || isKeyword("ACCRUE")) kind = NodeKind::Accrue;
      else return left;
      advance();
      left = join(kind, std::move(left), andExpr());
    }
  }

  // Tells whether two operands stand side by side with no operator. NOT, FIELD, TERMWEIGHT and
  // EXACTCASE count as starts, so "a NOT b" is an And of a and a Not. The words listed can only
  // follow an operand and must not be taken for one.
  bool startsOperand() const {
    switch (current_.kind) {
      case TokenKind::Word:
        return !(isKeyword("AND") || isKeyword("OR") || isKeyword("ACCRUE") || isKeyword("SENTENCE") ||
                 isKeyword("PARAGRAPH") || isKeyword("CONTAINS"));
      case TokenKind::Phrase: case TokenKind::Open: case TokenKind::FieldRef: case TokenKind::Bang: return true;
      default: return false;
    }
  }

  std::unique_ptr<QueryNode> andExpr() {
    auto left = proximity();
    for (;;) {
      // After a written AND an operand has to follow, and primary() throws when none does. Without
      // one, the loop goes on only if an operand starts here.
      if (current_.kind == TokenKind::Amp || isKeyword("AND")) advance();
      else if (!startsOperand()) return left;
      left = join(NodeKind::And, std::move(left), proximity());
    }
  }

  // Operands are single unary() results, so this binds tighter than writing words side by side: "a
  // b SENTENCE c d" is an And of a, the Sentence of b and c, and d.
  std::unique_ptr<QueryNode> proximity() {
    auto left = unary();
    for (;;) {
      NodeKind kind;
      if (isKeyword("SENTENCE")) kind = NodeKind::Sentence;
      else if (isKeyword("PARAGRAPH")) kind = NodeKind::Paragraph;
      else return left;
      advance();
      left = join(kind, std::move(left), unary());
    }
  }

  std::unique_ptr<QueryNode> unary() {
    Depth depth(*this, current_.position);
    if (current_.kind == TokenKind::Bang || isKeyword("NOT")) {
      auto negated = node(NodeKind::Not, current_.position);
      advance();
      // Calls itself, so a row of NOTs nests, one Depth each.
      negated->children.push_back(unary());
      return negated;
    }
    return primary();
  }

  // Sets what a modifier gives on every term below (an inner modifier wins).
  template <class Fn>
  static void forEachTerm(QueryNode &at, const Fn &fn) {
    // Visits terms only. Compare nodes carry a field too, but no modifier changes them.
    if (at.kind == NodeKind::Term) fn(at);
    for (auto &child : at.children) forEachTerm(*child, fn);
  }

  std::unique_ptr<QueryNode> contains(const std::string &field, size_t position) {
    if (!isKeyword("CONTAINS")) throw SyntaxError{current_.position, "CONTAINS expected after the field name"};
    advance();
    if (field.empty()) throw SyntaxError{position, "the field name is empty"};
    auto operand = unary();
    const std::string name = lower(field);
    // The operand is already parsed, so an inner CONTAINS has set its terms before this runs and
    // the test for an empty field keeps its name.
    forEachTerm(*operand, [&](QueryNode &term) {
      if (term.field.empty()) term.field = name;
    });
    return operand;
  }

  std::unique_ptr<QueryNode> primary() {
    // A copy, because advance() overwrites current_ and the token is still needed for its text and
    // position.
    const Token token = current_;
    switch (token.kind) {
      case TokenKind::Open: {
        advance();
        auto inner = orExpr();
        if (current_.kind != TokenKind::Close) throw SyntaxError{current_.position, "')' expected"};
        advance();
        return inner;
      }
      case TokenKind::Phrase: {
        advance();
        return term(token, true);
      }
      case TokenKind::FieldRef: {
        advance();
        if (current_.kind == TokenKind::Compare) return comparison(token);
        return contains(token.text, token.position);
      }
      case TokenKind::Word: break;
      case TokenKind::End: throw SyntaxError{token.position, "a word or phrase expected at the end of the query"};
      default: throw SyntaxError{token.position, describe(token) + " not expected here"};
    }
    // Keywords are tested before the word is used up, so an unquoted one is never a search term.
    const std::string keyword = upper(token.text);
    if (keyword == "FIELD") {
      advance();
      if (current_.kind != TokenKind::Word) throw SyntaxError{current_.position, "a field name expected after FIELD"};
      const Token name = current_;
      advance();
      return contains(name.text, name.position);
    }
    if (keyword == "TERMWEIGHT") {
      advance();
      char *end = nullptr;
      // The whole word must be a number: "5x" leaves end on the x and is refused. A value too
      // large for long comes back as its maximum and fails the upper limit.
      const long weight = current_.kind == TokenKind::Word ? std::strtol(current_.text.c_str(), &end, 10) : -1;
      if (current_.kind != TokenKind::Word || end == current_.text.c_str() || *end != '\0' || weight < 0 ||
          weight > 100)
        throw SyntaxError{current_.position, "a weight from 0 to 100 expected after TERMWEIGHT"};
      advance();
      auto operand = unary();
      // A weight set further in stays: in TERMWEIGHT 50 (a TERMWEIGHT 10 b), a gets 50 and b gets
      // 10.
      forEachTerm(*operand, [&](QueryNode &term) {
        if (term.weight < 0) term.weight = static_cast<int>(weight);
      });
      return operand;
    }
    if (keyword == "EXACTCASE") {
      advance();
      auto operand = unary();
      forEachTerm(*operand, [](QueryNode &term) { term.exact = true; });
      return operand;
    }
    if (keyword == "AND" || keyword == "OR" || keyword == "ACCRUE" || keyword == "SENTENCE" ||
        keyword == "PARAGRAPH" || keyword == "CONTAINS")
      throw SyntaxError{token.position, "a word or phrase expected before " + keyword};
    advance();
    return term(token, false);
  }

  std::unique_ptr<QueryNode> term(const Token &token, bool phrase) {
    // Counts over the whole query, not per group; a phrase counts as one.
    if (++terms_ > kMaxQueryTerms) throw SyntaxError{token.position, "the query has too many words"};
    auto made = node(NodeKind::Term, token.position);
    made->text = token.text;
    made->phrase = phrase;
    return made;
  }

  std::unique_ptr<QueryNode> comparison(const Token &field) {
    if (field.text.empty()) throw SyntaxError{field.position, "the field name is empty"};
    auto made = node(NodeKind::Compare, field.position);
    made->field = lower(field.text);
    // Refers into current_, so op has to be read before the advance() below replaces the token.
    const std::string &op = current_.text;
    made->op = op == "=" ? CompareOp::Equal
               : op == "<" ? CompareOp::Less
               : op == ">" ? CompareOp::Greater
               : op == "<=" ? CompareOp::LessOrEqual
                            : CompareOp::GreaterOrEqual;
    advance();
    if (current_.kind != TokenKind::Word) throw SyntaxError{current_.position, "a number or date expected"};
    const std::string &value = current_.text;
    char *end = nullptr;
    // Number first, then date: for 2024-01-05 strtod stops at the first dash, which leaves text
    // over and sends the value to parseDate(). The isfinite test refuses words such as inf and
    // nan, which strtod accepts.
    const double number = std::strtod(value.c_str(), &end);
    if (end != value.c_str() && *end == '\0' && std::isfinite(number)) {
      made->number = number;
    } else if (parseDate(value, &made->day)) {
      made->isDate = true;
    } else {
      throw SyntaxError{current_.position, "a number or date (YYYY-MM-DD) expected"};
    }
    advance();
    return made;
  }

  Lexer lexer_;
  Token current_;
  int depth_ = 0;
  size_t terms_ = 0;
};

}  // namespace

// Counts years from March, so that the leap day falls at the end of a year. For 1 January 2000, a
// is 1, y is 6799 and m is 10, and the sum comes to 2451545.
int64_t julianDayOf(int year, int month, int day) {
  const int a = (14 - month) / 12;
  const int64_t y = static_cast<int64_t>(year) + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

ParseResult parseQuery(std::string_view query) {
  ParseResult result;
  // Tested before any parsing, so no token is built for an overlong query. The text below repeats
  // the number in kMaxQueryBytes and has to change with it.
  if (query.size() > kMaxQueryBytes) {
    result.errorPosition = kMaxQueryBytes + 1;
    result.errorText = "the query is longer than 16384 bytes";
    return result;
  }
  try {
    // Inside the try because the constructor already reads a token. Only SyntaxError is caught;
    // std::bad_alloc passes through to the caller.
    Parser parser(query);
    result.root = parser.parseAll();
  } catch (const SyntaxError &error) {
    result.root.reset();
    result.errorPosition = error.position;
    result.errorText = error.text;
  }
  return result;
}

}  // namespace notesrt::fulltext
