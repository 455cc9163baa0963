// Lexer of the formula language: source text to tokens, each with its byte
// offset and length in the source, so that compile errors can point at the
// offending token. It knows characters and spellings only; which token may
// follow which is the parser's business (compiler.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/notes_types.h"

namespace notesrt::formula {

enum class TokenKind : unsigned char {
  End,
  Number,      // value in number
  Text,        // "..." or {...}; value in text (escapes resolved)
  Bracket,     // [...]; contents in text (trimmed): a time constant or a keyword
  Identifier,  // field, variable or keyword SELECT / FIELD / REM
  AtName,      // @Name; text holds the name with its @
  Semicolon, OpenParen, CloseParen, Colon, Assign,
  Plus, Minus, Star, Slash,
  Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
  PermEqual, PermNotEqual, PermLess, PermGreater, PermLessEqual, PermGreaterEqual,
  And, Or, Not,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string text;
  double number = 0;
};

// Tokens of source, ending with one End token (offset = source size, length 0).
// On a lexical error returns the error's compile code (ERR_FORMULA_UNTERMINATED,
// ERR_FORMULA_BAD_CHARACTER, ERR_FORMULA_BAD_NUMBER) with the offending token's
// offset and length in errorOffset/errorLength; tokens then holds what came
// before it. May throw std::bad_alloc.
STATUS tokenize(std::string_view source, std::vector<Token> &tokens, std::size_t &errorOffset,
                std::size_t &errorLength);

// Identifier spelling: a letter, '_' or '$', then letters, digits, '_' or '$'.
// The decoder of compiled forms uses this to refuse names the decompiler could
// not write back.
bool isIdentifier(std::string_view name);

// The characters that separate tokens (and are trimmed from [...] contents).
bool isBlankCharacter(char c);

// SELECT, FIELD and REM, in any letter case: reserved, never field names.
bool isStatementKeyword(std::string_view name);

}  // namespace notesrt::formula
