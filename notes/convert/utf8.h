// Characters of UTF-8 text as the conversions count them: a valid sequence
// is one character; a byte that begins none (or a sequence cut short,
// overlong or beyond U+10FFFF, or a surrogate) is a character of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace notesrt::convert {

// Bytes of the character that begins at text[at] (at < text.size()): 1 to 4.
inline size_t utf8CharLength(std::string_view text, size_t at) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (at + length > text.size()) return 1;
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  if (b1 < low || b1 > high) return 1;
  for (size_t i = 2; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  return length;
}

// The largest cut <= limit (limit <= text.size()) that does not fall inside
// a valid multi-byte character.
inline size_t utf8CutAtOrBefore(std::string_view text, size_t limit) {
  if (limit >= text.size()) return text.size();
  for (size_t back = 1; back <= 3 && back <= limit; ++back) {
    const size_t start = limit - back;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
      // The character that begins there: does it reach beyond the cut?
      return start + utf8CharLength(text, start) > limit ? start : limit;
    }
  }
  return limit;
}

}  // namespace notesrt::convert
