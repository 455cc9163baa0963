// Conversions between the stored item forms (text lists: count, lengths,
// bytes; ranges: single count, pair count, singles, pairs) and the values of
// the formula language. Malformed stored values read as the empty text:
// a search never fails on one damaged item.
#include "notes/search/item_values.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "notes/api/note.h"

namespace notesrt::search {

namespace {

using formula::TimeEntry;
using formula::Value;

// Low byte first: the bytes 0x2C 0x01 give 0x2C + 0x100 = 300. Each byte passes through unsigned
// char, since a negative char would spread its sign bit over the high byte. There is no bounds
// check, so callers must know that at + 1 lies inside data.
uint16_t wordAt(std::string_view data, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8));
}

// The counterpart of wordAt. Bits above the low 16 are lost, which is why the writers below hold
// their counts to 0xFFFF.
void putWord(std::string &out, std::size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Copied rather than cast, as item data may start at an address not aligned for a double. The
// caller has checked that the eight bytes are there.
double doubleAt(std::string_view data, std::size_t at) {
  double d;
  std::memcpy(&d, data.data() + at, sizeof d);
  return d;
}

TIMEDATE timeAt(std::string_view data, std::size_t at) {
  TIMEDATE t;
  std::memcpy(&t, data.data() + at, sizeof t);
  return t;
}

// The length table stands ahead of all the text. For "ab" and "c" the count is 2, the lengths lie
// at offsets 2 and 4, and the text starts at 2 + 2 * 2 = 6, so the pieces are bytes 6-7 and byte
// 8.
Value textList(std::string_view data) {
  if (data.size() < 2) return Value();
  const std::size_t count = wordAt(data, 0);
  std::size_t at = 2 + 2 * count;
  // Proves the whole length table present, so the wordAt calls in the loop cannot run past the
  // end.
  if (data.size() < at) return Value();
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = wordAt(data, 2 + 2 * i);
    // One length reaching past the data discards the texts already gathered, too. Bytes left over
    // after the last text are tolerated, unlike in rangeShape, which wants the exact size.
    if (at + length > data.size()) return Value();
    texts.emplace_back(data.substr(at, length));
    at += length;
  }
  return Value::textList(std::move(texts));
}

// Singles and pairs of width-byte values: the counts, the singles, the pairs.
bool rangeShape(std::string_view data, std::size_t width, std::size_t *singles, std::size_t *pairs) {
  if (data.size() < 4) return false;
  *singles = wordAt(data, 0);
  *pairs = wordAt(data, 2);
  // With 8-byte values, one single and one pair must make 4 + 8 + 16 = 28 bytes. The counts are at
  // most 65535 each, so the sum cannot overflow, and a match covers the reads of both range
  // readers.
  return data.size() == 4 + *singles * width + *pairs * 2 * width;
}

Value numberRange(std::string_view data) {
  std::size_t singles = 0, pairs = 0;
  if (!rangeShape(data, 8, &singles, &pairs)) return Value();
  std::vector<double> numbers;
  // The pairs follow the singles without a gap, so one run covers both: one single and one pair
  // are read at offsets 4, 12 and 20.
  for (std::size_t i = 0; i < singles + 2 * pairs; ++i) numbers.push_back(doubleAt(data, 4 + 8 * i));
  return Value::numberList(std::move(numbers));
}

Value timeRange(std::string_view data) {
  std::size_t singles = 0, pairs = 0;
  if (!rangeShape(data, 8, &singles, &pairs)) return Value();
  std::vector<TimeEntry> times;
  for (std::size_t i = 0; i < singles; ++i) {
    const TIMEDATE t = timeAt(data, 4 + 8 * i);
    // A single carries its time in both bounds; isRange is what tells it from a pair with equal
    // ends.
    times.push_back(TimeEntry{t, t, false});
  }
  for (std::size_t i = 0; i < pairs; ++i) {
    // Pairs start behind the singles and take 16 bytes each: after one single the first is at 12,
    // the second at 28.
    const std::size_t at = 4 + 8 * singles + 16 * i;
    times.push_back(TimeEntry{timeAt(data, at), timeAt(data, at + 8), true});
  }
  return Value::timeList(std::move(times));
}

struct Reader {
  WORD type;
  Value (*read)(std::string_view data);
};

// A new stored type needs only a row here; types without one end in the empty value of
// valueOfItem. The readers check sizes themselves, so each can be called with data of any length.
constexpr Reader kReaders[] = {
    {TYPE_TEXT, [](std::string_view d) { return Value::text(std::string(d)); }},
    {TYPE_TEXT_LIST, textList},
    {TYPE_NUMBER, [](std::string_view d) { return d.size() == 8 ? Value::number(doubleAt(d, 0)) : Value(); }},
    {TYPE_NUMBER_RANGE, numberRange},
    {TYPE_TIME, [](std::string_view d) { return d.size() == 8 ? Value::time(timeAt(d, 0)) : Value(); }},
    {TYPE_TIME_RANGE, timeRange},
};

// The longest prefix of text of at most limit bytes that ends on a character.
std::string_view cutText(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped; while it is a UTF-8 continuation byte (10xxxxxx), the cut
  // is inside a character and moves back. For the bytes 61 C3 A9 and limit 2, text[2] is A9, so
  // end becomes 1 and only "a" stays. The index is valid because text is longer than limit here.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string textsForm(const std::vector<std::string> &texts, WORD *type, std::size_t maxBytes) {
  if (texts.size() == 1) {
    *type = TYPE_TEXT;
    return std::string(cutText(texts[0], maxBytes));
  }
  std::size_t count = 0, bytes = 2;
  // A text costs its bytes plus two for its length. The loop stops at the first one that does not
  // fit, so the result is a prefix of the list and no later, shorter text slips in. With maxBytes
  // 64 and two texts of 30 bytes, the first brings bytes to 34, the second would make 66, and a
  // list of one is written.
  while (count < texts.size() && count < 0xFFFF && bytes + 2 + texts[count].size() <= maxBytes) {
    bytes += 2 + texts[count].size();
    ++count;
  }
  // A first text above maxBytes - 4 bytes does not fit even as a list of one. As plain text it
  // needs no count or length, so its beginning is kept and the other texts are dropped.
  if (count == 0) {
    *type = TYPE_TEXT;
    return std::string(cutText(texts[0], maxBytes));
  }
  *type = TYPE_TEXT_LIST;
  std::string out;
  out.reserve(bytes);
  putWord(out, count);
  for (std::size_t i = 0; i < count; ++i) putWord(out, texts[i].size());
  for (std::size_t i = 0; i < count; ++i) out += texts[i];
  return out;
}

std::string numbersForm(const std::vector<double> &numbers, WORD *type, std::size_t maxBytes) {
  if (numbers.size() == 1) {
    *type = TYPE_NUMBER;
    return std::string(reinterpret_cast<const char *>(&numbers[0]), 8);
  }
  // The four bytes taken off hold the two counts: maxBytes 64 leaves room for 60 / 8 = 7 numbers.
  // The subtraction is unsigned and would wrap for a limit below 4, which the header's minimum of
  // 64 rules out.
  const std::size_t count = std::min<std::size_t>({numbers.size(), (maxBytes - 4) / 8, 0xFFFF});
  *type = TYPE_NUMBER_RANGE;
  std::string out;
  putWord(out, count);
  // No pairs are written: numberRange has flattened them, so a stored pair comes back as two
  // singles.
  putWord(out, 0);
  out.append(reinterpret_cast<const char *>(numbers.data()), 8 * count);
  return out;
}

std::string timesForm(const std::vector<TimeEntry> &times, WORD *type, std::size_t maxBytes) {
  // A lone range does not qualify, as TYPE_TIME has no place for an upper bound; it becomes a
  // range item with no singles and one pair.
  if (times.size() == 1 && !times[0].isRange) {
    *type = TYPE_TIME;
    return std::string(reinterpret_cast<const char *>(&times[0].lower), 8);
  }
  // The stored form puts singles before pairs, so entries are sorted into two runs and their mixed
  // order is lost: single, pair, single is written as two singles and then the pair.
  std::vector<TIMEDATE> singles;
  std::vector<TIMEDATE_PAIR> pairs;
  std::size_t bytes = 4;
  for (const TimeEntry &t : times) {
    const std::size_t more = t.isRange ? 16 : 8;
    // Stops at the first entry that does not fit, even if a smaller one follows. Limiting the sum
    // of both counts keeps each within its word.
    if (bytes + more > maxBytes || singles.size() + pairs.size() >= 0xFFFF) break;
    bytes += more;
    if (t.isRange) pairs.push_back(TIMEDATE_PAIR{t.lower, t.upper});
    else singles.push_back(t.lower);
  }
  *type = TYPE_TIME_RANGE;
  std::string out;
  putWord(out, singles.size());
  putWord(out, pairs.size());
  out.append(reinterpret_cast<const char *>(singles.data()), 8 * singles.size());
  out.append(reinterpret_cast<const char *>(pairs.data()), 16 * pairs.size());
  return out;
}

}  // namespace

Value valueOfItem(WORD type, std::string_view data) {
  for (const Reader &reader : kReaders)
    if (reader.type == type) return reader.read(data);
  return Value();
}

std::string itemOfValue(const Value &value, WORD *type, std::size_t maxBytes) {
  switch (value.kind()) {
    case formula::ValueKind::Number: return numbersForm(value.numbers(), type, maxBytes);
    case formula::ValueKind::Time: return timesForm(value.times(), type, maxBytes);
    case formula::ValueKind::Error:
      *type = TYPE_ERROR;
      return std::string(cutText(value.errorMessage(), maxBytes));
    case formula::ValueKind::Text: break;
  }
  // Reached by the break of the Text case.
  return textsForm(value.texts(), type, maxBytes);
}

}  // namespace notesrt::search
