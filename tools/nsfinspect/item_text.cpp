// Renderers of nsfinspect: tables of names for types, flags and classes, and
// the value forms of text, text lists, numbers, times, ranges and objects.
#include "tools/nsfinspect/item_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace nsfinspect {

namespace {

// Turns raw item values and constants into printable text. valueText picks a renderer by type; the
// renderers of fixed or counted layouts check the size first and fall back to a hex dump, so a
// malformed value is still shown. The byte readers below them check no bounds and rely on that.
// The name tables are searched by equality for types, and bit by bit for flags and classes.
struct Name {
  WORD value;
  const char *name;
};

constexpr Name kTypes[] = {
    {TYPE_COMPOSITE, "RICHTEXT"}, {TYPE_OBJECT, "OBJECT"},        {TYPE_NOTEREF_LIST, "NOTEREF_LIST"},
    {TYPE_NOTELINK_LIST, "NOTELINK_LIST"}, {TYPE_USERDATA, "USERDATA"}, {TYPE_ERROR, "ERROR"},
    {TYPE_UNAVAILABLE, "UNAVAILABLE"}, {TYPE_NUMBER, "NUMBER"},   {TYPE_NUMBER_RANGE, "NUMBER_RANGE"},
    {TYPE_TIME, "TIME"},          {TYPE_TIME_RANGE, "TIME_RANGE"}, {TYPE_TEXT, "TEXT"},
    {TYPE_TEXT_LIST, "TEXT_LIST"}, {TYPE_USERID, "USERID"},
};

constexpr Name kItemFlags[] = {
    {ITEM_SIGN, "SIGN"},   {ITEM_SEAL, "SEAL"},   {ITEM_SUMMARY, "SUMMARY"},     {ITEM_READWRITERS, "READWRITERS"},
    {ITEM_NAMES, "NAMES"}, {ITEM_PROTECTED, "PROTECTED"}, {ITEM_READERS, "READERS"},
};

constexpr Name kNoteClasses[] = {
    {NOTE_CLASS_DOCUMENT, "DOCUMENT"}, {NOTE_CLASS_INFO, "INFO"},     {NOTE_CLASS_FORM, "FORM"},
    {NOTE_CLASS_VIEW, "VIEW"},         {NOTE_CLASS_ICON, "ICON"},     {NOTE_CLASS_DESIGN, "DESIGN"},
    {NOTE_CLASS_ACL, "ACL"},           {NOTE_CLASS_HELP_INDEX, "HELP_INDEX"}, {NOTE_CLASS_HELP, "HELP"},
    {NOTE_CLASS_FILTER, "FILTER"},     {NOTE_CLASS_FIELD, "FIELD"},   {NOTE_CLASS_REPLFORMULA, "REPLFORMULA"},
    {NOTE_CLASS_PRIVATE, "PRIVATE"},   {NOTE_CLASS_DEFAULT, "DEFAULT"},
};

// Lists the names of the set bits in table order. Bits without a table entry are dropped, so a
// value made up only of such bits also yields the none text.
template <size_t N>
std::string namesOf(WORD value, const Name (&table)[N], const char *none) {
  std::string out;
  for (const Name &n : table)
    if (value & n.value) out += (out.empty() ? "" : " ") + std::string(n.name);
  return out.empty() ? none : out;
}

// Reads little-endian: bytes 34 12 give 0x1234. The uint8_t casts stop a signed char from
// spreading its sign into the high byte. The caller must ensure that at + 2 is within the value.
uint16_t word(std::string_view v, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(v[at]) | (static_cast<uint8_t>(v[at + 1]) << 8));
}
uint32_t dword(std::string_view v, size_t at) {
  return static_cast<uint32_t>(word(v, at)) | (static_cast<uint32_t>(word(v, at + 2)) << 16);
}
TIMEDATE timeAt(std::string_view v, size_t at) {
  TIMEDATE t;
  t.Innards[0] = dword(v, at);
  t.Innards[1] = dword(v, at + 4);
  return t;
}
// Copied because the bytes may not be aligned for a double; unlike word, this takes the host's
// byte order.
double numberAt(std::string_view v, size_t at) {
  double d;
  std::memcpy(&d, v.data() + at, sizeof d);
  return d;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Gives the full size but at most 48 bytes, with " ..." marking a cut.
std::string hex(std::string_view value) {
  constexpr size_t kShown = 48;
  std::string out = std::to_string(value.size()) + " bytes:";
  for (size_t i = 0; i < value.size() && i < kShown; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", static_cast<unsigned char>(value[i]));
    out += byte;
  }
  return value.size() > kShown ? out + " ..." : out;
}

// Fifteen digits keep 0.1 as 0.1; seventeen would print 0.10000000000000001.
std::string number(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", d);
  return text;
}

// Text list: entry count, the entries' lengths, then the entries.
std::string textList(std::string_view v) {
  if (v.size() < 2) return hex(v);
  const size_t count = word(v, 0);
  // The texts start after the count and the length table. Bytes 02 00 01 00 02 00 followed by abc
  // give at = 6, lengths 1 and 2, and the result ["a", "bc"].
  size_t at = 2 + 2 * count;
  if (v.size() < at) return hex(v);
  std::string out = "[";
  for (size_t i = 0; i < count; ++i) {
    const size_t length = word(v, 2 + 2 * i);
    if (at + length > v.size()) return hex(v);
    out += (i ? ", " : "") + quoted(v.substr(at, length));
    at += length;
  }
  // Bytes left over after the last entry mean the layout was misread, so the dump is shown
  // instead.
  return at == v.size() ? out + "]" : hex(v);
}

// Range: count of singles, count of pairs, the singles, then the pairs.
template <class One>
std::string range(std::string_view v, size_t width, One one) {
  if (v.size() < 4) return hex(v);
  const size_t singles = word(v, 0), pairs = word(v, 2);
  // The size must match exactly: one single and one pair of width 8 need 4 + 8 + 16 = 28 bytes.
  // The loops below can then read without further checks.
  if (v.size() != 4 + singles * width + pairs * 2 * width) return hex(v);
  std::string out = "[";
  size_t at = 4;
  for (size_t i = 0; i < singles; ++i, at += width) out += (i ? ", " : "") + one(v, at);
  for (size_t i = 0; i < pairs; ++i, at += 2 * width)
    out += (singles + i ? ", " : "") + one(v, at) + " - " + one(v, at + width);
  return out + "]";
}

std::string timeAtText(std::string_view v, size_t at) { return timeText(timeAt(v, at)); }
std::string numberAtText(std::string_view v, size_t at) { return number(numberAt(v, at)); }

struct Renderer {
  WORD type;
  std::string (*render)(std::string_view);
};

// Types missing here are dumped as hex by valueText.
constexpr Renderer kRenderers[] = {
    {TYPE_TEXT, [](std::string_view v) { return quoted(v); }},
    {TYPE_TEXT_LIST, textList},
    {TYPE_NUMBER, [](std::string_view v) { return v.size() == 8 ? number(numberAt(v, 0)) : hex(v); }},
    {TYPE_NUMBER_RANGE, [](std::string_view v) { return range(v, 8, numberAtText); }},
    {TYPE_TIME, [](std::string_view v) { return v.size() == 8 ? timeText(timeAt(v, 0)) : hex(v); }},
    {TYPE_TIME_RANGE, [](std::string_view v) { return range(v, 8, timeAtText); }},
    {TYPE_OBJECT,
     [](std::string_view v) {
       if (v.size() < 6) return hex(v);
       char text[64];
       std::snprintf(text, sizeof text, "object ID %u, object type %u", dword(v, 2), word(v, 0));
       return std::string(text);
     }},
};

}  // namespace

std::string valueText(WORD type, std::string_view value) {
  for (const Renderer &r : kRenderers)
    if (r.type == type) return r.render(value);
  return hex(value);
}

std::string typeName(WORD type) {
  for (const Name &n : kTypes)
    if (n.value == type) return n.name;
  char text[20];
  std::snprintf(text, sizeof text, "TYPE 0x%04X", type);
  return text;
}

std::string itemFlagsText(WORD flags) { return namesOf(flags, kItemFlags, "-"); }
std::string noteClassText(WORD noteClass) { return namesOf(noteClass, kNoteClasses, "NONE"); }

std::string timeText(const TIMEDATE &t) {
  const uint32_t day = t.Innards[1] & 0xFFFFFF, ticks = t.Innards[0];
  // Ticks are hundredths of a second, and a day has 24 * 60 * 60 * 100 = 8640000 of them. Values
  // outside that, or without a day, are printed as an ID.
  if (ticks >= 8640000 || day == 0) return idText(t);
  // Julian day number to the Gregorian calendar.
  long a = static_cast<long>(day) + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  // m counts months from March, so January and February carry into the next year. Day 2451545
  // gives b = 67, d = 99, e = 306 and m = 10, which is 2000-01-01.
  const long dayOfMonth = e - (153 * m + 2) / 5 + 1, month = m + 3 - 12 * (m / 10), year = 100 * b + d - 4800 + m / 10;
  char text[48];
  // 4530123 ticks print as 12:35:01.23.
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02u:%02u:%02u.%02u GMT", year, month, dayOfMonth,
                ticks / 360000, ticks / 6000 % 60, ticks / 100 % 60, ticks % 100);
  return text;
}

// Prints Innards[1] first. timeText falls back on this, so it accepts any contents.
std::string idText(const TIMEDATE &t) {
  char text[20];
  std::snprintf(text, sizeof text, "%08X:%08X", t.Innards[1], t.Innards[0]);
  return text;
}

}  // namespace nsfinspect
