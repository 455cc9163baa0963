// UTF-8 checking and cutting for the filters.
#include "filters/common/utf8.h"

namespace talvorin::filters {

// Encodes, repairs, cuts and decodes UTF-8 held in plain strings. validUtf8 walks unchecked bytes,
// copies the well-formed sequences and calls appendUtf8 to put U+FFFD where one is broken.
// utf8CutLength and nextCodePoint validate nothing and count on text that is already well formed.
// No state is kept between calls; the caller's index carries the position.
void appendUtf8(std::string &out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c >= 0x20 || c == '\t' || c == '\n') out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t cp = 0, minimum = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, cp = c & 0x07, minimum = 0x10000;
    }
    // A stray continuation byte or a lead of 0xF8 and above leaves length at 0 and fails here. The
    // bounds test must come before the loop reads text[i + k].
    bool ok = length != 0 && i + length <= n;
    for (size_t k = 1; ok && k < length; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // minimum catches overlong forms: C0 AF decodes to 0x2F, below 0x80, so it is replaced instead
    // of passing as a slash.
    if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      // One U+FFFD covers the bad byte and the continuation bytes after it: E2 82 41 gives U+FFFD,
      // then "A".
      appendUtf8(out, 0xFFFD);
      ++i;  // resynchronise on the next byte
      while (i < n && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

size_t utf8CutLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[limit] exists because the text is longer than limit. For 61 C3 A9 and limit 2, text[2] is
  // a continuation byte, so the cut moves back to 1.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

uint32_t nextCodePoint(std::string_view text, size_t &i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  // Shortens a character cut off by the end of text, so the loop below stays in bounds; i itself
  // must be below text.size() on entry.
  if (i + length > text.size()) length = text.size() - i;
  uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += length;
  return cp;
}

}  // namespace talvorin::filters
