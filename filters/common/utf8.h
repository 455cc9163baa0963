// UTF-8 as the filters meet it in untrusted files: invalid sequences are
// replaced, never trusted, and text is cut only between characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvorin::filters {

// text with every invalid or truncated sequence, overlong form, surrogate and
// code point above U+10FFFF replaced by U+FFFD; NUL and the C0 controls other
// than tab and line feed are dropped.
std::string validUtf8(std::string_view text);

// The largest length <= limit at which text may be cut without splitting a
// character (text is valid UTF-8).
size_t utf8CutLength(std::string_view text, size_t limit);

// Appends code point cp (<= U+10FFFF, not a surrogate; else U+FFFD) as UTF-8.
void appendUtf8(std::string &out, uint32_t cp);

// Decodes the character at text[i] (valid UTF-8), advancing i; returns its code point.
uint32_t nextCodePoint(std::string_view text, size_t &i);

}  // namespace talvorin::filters
