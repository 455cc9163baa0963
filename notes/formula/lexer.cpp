// The formula lexer: blanks, numbers, text constants ("..." with backslash
// escapes, {...} without), bracketed constants, names, @names and the
// operator spellings (longest spelling first, from one table).
// Meaning is left to the parser.
#include "notes/formula/lexer.h"

#include <charconv>
#include <iterator>

#include "notes/api/status.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

namespace {

// One row of the operator table: a source run equal to text becomes a token of kind. Two spellings
// may share a kind, as "!=" and "<>" do.
struct Spelling {
  std::string_view text;
  TokenKind kind;
};

// Longer spellings come before their prefixes.
constexpr Spelling kSpellings[] = {
    {"*!=", TokenKind::PermNotEqual}, {"*<>", TokenKind::PermNotEqual}, {"*<=", TokenKind::PermLessEqual},
    {"*>=", TokenKind::PermGreaterEqual}, {"*=", TokenKind::PermEqual},   {"*<", TokenKind::PermLess},
    {"*>", TokenKind::PermGreater},     {":=", TokenKind::Assign},        {"!=", TokenKind::NotEqual},
    {"<>", TokenKind::NotEqual},        {"<=", TokenKind::LessEqual},     {">=", TokenKind::GreaterEqual},
    {"=", TokenKind::Equal},            {"<", TokenKind::Less},           {">", TokenKind::Greater},
    {":", TokenKind::Colon},            {";", TokenKind::Semicolon},      {"(", TokenKind::OpenParen},
    {")", TokenKind::CloseParen},       {"+", TokenKind::Plus},           {"-", TokenKind::Minus},
    {"*", TokenKind::Star},             {"/", TokenKind::Slash},          {"&", TokenKind::And},
    {"|", TokenKind::Or},               {"!", TokenKind::Not},
};

// Plain ASCII range tests, so the result depends neither on a locale nor on whether char is
// signed.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// A byte above 127 is no name character, so an accented letter outside a text or bracketed
// constant ends as a bad character.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

// The result is a view into the same buffer and must not outlive it. Text of blanks alone comes
// back empty.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One pass over one source. pos_ is the next unread byte: each reader starts on its token's first
// byte and leaves pos_ just past the last one. The source and the token vector are only referred
// to, so both must outlive the lexer.
class Lexer {
 public:
  Lexer(std::string_view source, std::vector<Token> &tokens) : source_(source), tokens_(tokens) {}

  // The error offset and length are written on failure only; after NOERROR they hold whatever the
  // caller put there.
  STATUS run(std::size_t &errorOffset, std::size_t &errorLength) {
    while (true) {
      while (pos_ < source_.size() && isBlank(source_[pos_])) ++pos_;
      if (pos_ >= source_.size()) break;
      const STATUS status = next();
      if (status != NOERROR) {
        errorOffset = errorOffset_;
        errorLength = errorLength_;
        return status;
      }
    }
    // A default Token already has kind End and length 0, so only the offset is set. An empty or
    // all-blank source gives just this token.
    Token end;
    end.offset = source_.size();
    tokens_.push_back(std::move(end));
    return NOERROR;
  }

 private:
  // Keeps the error's place in members so that the readers can return a bare status; run copies it
  // out.
  STATUS fail(STATUS code, std::size_t offset, std::size_t length) {
    errorOffset_ = offset;
    errorLength_ = length;
    return code;
  }

  // The length is taken from pos_, so call this only once the whole token is consumed. The
  // reference returned is good until the next token is added.
  Token &add(TokenKind kind, std::size_t start) {
    Token token;
    token.kind = kind;
    token.offset = start;
    token.length = pos_ - start;
    tokens_.push_back(std::move(token));
    return tokens_.back();
  }

  STATUS next() {
    const std::size_t start = pos_;
    const char c = source_[pos_];
    // A point starts a number only when a digit follows: ".5" is a number, a lone "." ends as a
    // bad character.
    if (isDigit(c) || (c == '.' && pos_ + 1 < source_.size() && isDigit(source_[pos_ + 1]))) return number();
    if (c == '"') return quoted();
    if (c == '{') return braced();
    if (c == '[') return bracketed();
    if (isNameStart(c)) {
      while (pos_ < source_.size() && isNamePart(source_[pos_])) ++pos_;
      add(TokenKind::Identifier, start).text = std::string(source_.substr(start, pos_ - start));
      return NOERROR;
    }
    if (c == '@') {
      ++pos_;
      while (pos_ < source_.size() && isNamePart(source_[pos_])) ++pos_;
      if (pos_ == start + 1) return fail(ERR_FORMULA_BAD_CHARACTER, start, 1);
      add(TokenKind::AtName, start).text = std::string(source_.substr(start, pos_ - start));
      return NOERROR;
    }
    // The first match wins, so the order of the rows matters: with "*<" ahead of "*<=", the latter
    // would split into two tokens. Near the end of the source substr returns a shorter piece,
    // which then fails to match.
    for (const Spelling &s : kSpellings) {
      if (source_.substr(pos_, s.text.size()) == s.text) {
        pos_ += s.text.size();
        add(s.kind, start);
        return NOERROR;
      }
    }
    return fail(ERR_FORMULA_BAD_CHARACTER, start, characterOffset(source_.substr(start), 1));
  }

  // digits [. digits] [e [+-] digits]; a name character right after it makes
  // the whole run a bad number ("12abc"), as does an exponent without digits.
  STATUS number() {
    const std::size_t start = pos_;
    while (pos_ < source_.size() && isDigit(source_[pos_])) ++pos_;
    // Digits may be absent on one side of the point: for ".5" the loop above reads nothing, for
    // "5." the one below.
    if (pos_ < source_.size() && source_[pos_] == '.') {
      ++pos_;
      while (pos_ < source_.size() && isDigit(source_[pos_])) ++pos_;
    }
    bool bad = false;
    if (pos_ < source_.size() && (source_[pos_] == 'e' || source_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < source_.size() && (source_[pos_] == '+' || source_[pos_] == '-')) ++pos_;
      // "1e" and "1e+" are marked bad here, but scanning goes on so that the error covers the
      // whole run.
      if (pos_ >= source_.size() || !isDigit(source_[pos_])) bad = true;
      while (pos_ < source_.size() && isDigit(source_[pos_])) ++pos_;
    }
    // Fixed before trailing characters are swallowed, which serve only to widen the reported
    // error: "1.2.3" stops here after "1.2" and is reported with length 5.
    const std::size_t numberEnd = pos_;
    while (pos_ < source_.size() && (isNamePart(source_[pos_]) || source_[pos_] == '.')) {
      ++pos_;
      bad = true;
    }
    if (bad) return fail(ERR_FORMULA_BAD_NUMBER, start, pos_ - start);
    double value = 0;
    const char *first = source_.data() + start;
    // The conversion must use up the run exactly. A value too large for a double, such as 1e999,
    // also fails here and is reported as a bad number.
    const auto [end, ec] = std::from_chars(first, source_.data() + numberEnd, value);
    if (ec != std::errc() || end != source_.data() + numberEnd) return fail(ERR_FORMULA_BAD_NUMBER, start, pos_ - start);
    add(TokenKind::Number, start).number = value;
    return NOERROR;
  }

  STATUS quoted() {
    const std::size_t start = pos_++;
    std::string text;
    while (pos_ < source_.size() && source_[pos_] != '"') {
      // Drops the backslash and takes the next byte as it is, so \" gives a quote and \n the
      // letter n. A backslash as the last byte of the source is copied, and the text is then
      // unterminated.
      if (source_[pos_] == '\\' && pos_ + 1 < source_.size()) ++pos_;
      text += source_[pos_++];
    }
    if (pos_ >= source_.size()) return fail(ERR_FORMULA_UNTERMINATED, start, source_.size() - start);
    ++pos_;
    add(TokenKind::Text, start).text = std::move(text);
    return NOERROR;
  }

  // The first closing brace ends the text, so the text cannot contain one. The token's length
  // counts the braces: {ab} has text ab and length 4.
  STATUS braced() {
    const std::size_t start = pos_++;
    const std::size_t close = source_.find('}', pos_);
    if (close == std::string_view::npos) return fail(ERR_FORMULA_UNTERMINATED, start, source_.size() - start);
    std::string text(source_.substr(pos_, close - pos_));
    pos_ = close + 1;
    add(TokenKind::Text, start).text = std::move(text);
    return NOERROR;
  }

  // Empty or blank brackets give a token with empty text, not an error.
  STATUS bracketed() {
    const std::size_t start = pos_++;
    const std::size_t close = source_.find(']', pos_);
    if (close == std::string_view::npos) return fail(ERR_FORMULA_UNTERMINATED, start, source_.size() - start);
    std::string text(trimBlanks(source_.substr(pos_, close - pos_)));
    pos_ = close + 1;
    add(TokenKind::Bracket, start).text = std::move(text);
    return NOERROR;
  }

  std::string_view source_;
  std::vector<Token> &tokens_;
  std::size_t pos_ = 0;
  std::size_t errorOffset_ = 0;
  std::size_t errorLength_ = 0;
};

}  // namespace

// Clears first, so tokens of an earlier call never remain, even when this one fails.
STATUS tokenize(std::string_view source, std::vector<Token> &tokens, std::size_t &errorOffset,
                std::size_t &errorLength) {
  tokens.clear();
  return Lexer(source, tokens).run(errorOffset, errorLength);
}

// Uses the character tests of the lexer itself, so an accepted name reads back as one Identifier
// token. Reserved words pass too; isStatementKeyword tells them apart.
bool isIdentifier(std::string_view name) {
  if (name.empty() || !isNameStart(name.front())) return false;
  for (char c : name)
    if (!isNamePart(c)) return false;
  return true;
}

bool isBlankCharacter(char c) { return isBlank(c); }

bool isStatementKeyword(std::string_view name) {
  return equalNoCase(name, "SELECT") || equalNoCase(name, "FIELD") || equalNoCase(name, "REM");
}

}  // namespace notesrt::formula
