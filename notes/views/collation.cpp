// Folding of Latin texts and the order-preserving byte forms of numbers,
// time-dates and texts that make view keys. Every form starts with its kind
// byte; a descending column inverts the bytes of its elements, which keeps
// them apart from each other because no form is a prefix of another.
#include "notes/views/collation.h"

#include <bit>
#include <cstring>

#include "notes/store/time_keys.h"

namespace notesrt::views {

namespace {

// The plain letters of U+00C0 to U+017F, case kept; nullptr: not a letter
// with a plain form (multiplication and division signs).
constexpr const char *kPlainLatin[] = {
    // U+00C0
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0
    "D", "N", "O", "O", "O", "O", "O", nullptr, "O", "U", "U", "U", "U", "Y", "TH", "ss",
    // U+00E0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0
    "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    // U+0110
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    // U+0120
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    // U+0130
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    // U+0140
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    // U+0150
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    // U+0160
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    // U+0170
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
constexpr uint32_t kPlainFirst = 0xC0;
constexpr uint32_t kPlainLast = 0x17F;
static_assert(std::size(kPlainLatin) == kPlainLast - kPlainFirst + 1);

// The lower-case code point of an upper-case Latin letter of the table range.
uint32_t lowerLatin(uint32_t cp) {
  if (cp == 0x130) return 'i';
  if (cp == 0x178) return 0xFF;
  if (cp < 0x100) return cp + 0x20;
  return cp + 1;
}

bool isUpperLatin(uint32_t cp) {
  const char *plain = kPlainLatin[cp - kPlainFirst];
  if (plain == nullptr || cp == 0xDF) return false;
  return plain[0] >= 'A' && plain[0] <= 'Z';
}

// Decodes one UTF-8 character at text[at]; 0 when the bytes there are no
// well-formed character of two or three bytes (a one-byte character is ASCII).
size_t decode(std::string_view text, size_t at, uint32_t *cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    *cp = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0 && at + 1 < text.size() && (byte(at + 1) & 0xC0) == 0x80) {
    *cp = ((lead & 0x1Fu) << 6) | (byte(at + 1) & 0x3Fu);
    return *cp >= 0x80 ? 2 : 0;
  }
  return 0;
}

void encode(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Text bytes with NUL escaped (0x00 0xFF) and the end marked (0x00 0x01), so
// that the form of a text never begins the form of a longer one.
void appendEscaped(std::string &key, std::string_view text) {
  for (char c : text) {
    key += c;
    if (c == '\0') key += '\xFF';
  }
}
void appendTerminated(std::string &key, std::string_view text) {
  appendEscaped(key, text);
  key += '\0';
  key += '\x01';
}

void appendBigEndian(std::string &key, uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) key += static_cast<char>((value >> shift) & 0xFF);
}

// Numbers: the IEEE bits with the sign flipped (positive) or all bits flipped
// (negative) order as the numbers do; -0 counts as 0.
uint64_t orderedBits(double number) {
  if (number == 0) number = 0;
  const uint64_t bits = std::bit_cast<uint64_t>(number);
  return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

void invert(std::string &key, size_t from) {
  for (size_t i = from; i < key.size(); ++i) key[i] = static_cast<char>(~static_cast<unsigned char>(key[i]));
}

}  // namespace

std::string foldText(std::string_view text, bool foldCase, bool foldAccents) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t cp = 0;
    const size_t length = decode(text, at, &cp);
    if (length == 0) {
      out += text[at++];
      continue;
    }
    at += length;
    if (cp < 0x80) {
      out += static_cast<char>(foldCase && cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
      continue;
    }
    if (cp < kPlainFirst || cp > kPlainLast || kPlainLatin[cp - kPlainFirst] == nullptr) {
      encode(out, cp);
      continue;
    }
    if (foldAccents) {
      for (const char *p = kPlainLatin[cp - kPlainFirst]; *p; ++p)
        out += static_cast<char>(foldCase && *p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    } else {
      encode(out, foldCase && isUpperLatin(cp) ? lowerLatin(cp) : cp);
    }
  }
  return out;
}

Element elementOf(const formula::Value &value, std::size_t index) {
  Element element;
  switch (value.kind()) {
    case formula::ValueKind::Number:
      element.kind = ElementKind::Number;
      element.number = value.numbers().at(index);
      break;
    case formula::ValueKind::Time:
      element.kind = ElementKind::Time;
      element.time = value.times().at(index).lower;
      break;
    case formula::ValueKind::Text: element.text = value.texts().at(index); break;
    case formula::ValueKind::Error: break;
  }
  return element;
}

void appendElementKey(std::string &key, const Element &element, const ColumnOrder &order) {
  const size_t start = key.size();
  key += static_cast<char>(element.kind);
  switch (element.kind) {
    case ElementKind::Number: appendBigEndian(key, orderedBits(element.number)); break;
    case ElementKind::Time:
      appendBigEndian(key, static_cast<uint64_t>(store::keyOf(element.time)) ^ 0x8000000000000000ull);
      break;
    case ElementKind::Text:
      appendTerminated(key, foldText(element.text, true, true));
      if (order.caseSensitive || order.accentSensitive)
        appendTerminated(key, foldText(element.text, !order.caseSensitive, !order.accentSensitive));
      break;
  }
  if (order.descending) invert(key, start);
}

std::string partialTextKey(std::string_view text, const ColumnOrder &order) {
  std::string key(1, static_cast<char>(ElementKind::Text));
  appendEscaped(key, foldText(text, true, true));
  if (order.descending) invert(key, 0);
  return key;
}

void appendDocumentEnd(std::string &key, uint32_t noteId) {
  key += kDocumentMark;
  for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((noteId >> shift) & 0xFF);
}

std::string prefixEnd(std::string_view prefix) {
  std::string end(prefix);
  while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
  if (!end.empty()) end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
  return end;
}

}  // namespace notesrt::views
