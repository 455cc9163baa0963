// The shared algorithms over the name tables: lookup, the flag-list parser,
// the bit-set and exact renderers (two passes, one allocation of the exact
// size), the replication word and the font identifier. Which table an
// operation uses, and what it makes of a failure, is the operation's business.
#include "package/core/flag_names.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "package/core/error_context.h"

namespace talvorin {

namespace {

bool defaultReserve(std::string *text, size_t length) {
  try {
    text->reserve(length);
  } catch (const std::bad_alloc &) {
    return false;
  } catch (const std::length_error &) {
    return false;
  }
  return true;
}

FlagTextReserve currentReserve = defaultReserve;

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

void addIfPresent(const char *text) {
  if (text != nullptr) addErrorText(text);
}

// Which entries a render lists, by their value and the value rendered.
using Selector = bool (*)(int32_t entryValue, int32_t value);

// A multi-bit name (DOC_CLASS_ALL) is listed only when all its bits are set:
// listing it for any one bit would make the text parse back to a different
// value, and DocRead's class text is what DocWrite reads.
bool hasAllBits(int32_t entryValue, int32_t value) {
  return entryValue != 0 && (entryValue & value) == entryValue;
}
bool hasAllBitsOrEquals(int32_t entryValue, int32_t value) {
  return hasAllBits(entryValue, value) || entryValue == value;
}
bool equals(int32_t entryValue, int32_t value) { return entryValue == value; }

// By RenderMode; the replication word has a renderer of its own.
constexpr Selector kSelectors[] = {
    nullptr,             // NotRendered
    hasAllBitsOrEquals,  // BitSet
    equals,              // Exact
    nullptr,             // Replication
};
static_assert(std::size(kSelectors) == static_cast<size_t>(RenderMode::Replication) + 1);

// Writes the selected names, in table order and joined by single blanks, into
// *out. The first pass sizes the text, so the one allocation is exact. Returns
// false, *out unchanged, when that allocation fails.
bool renderSelected(std::span<const FlagName> entries, Selector select, int32_t value,
                    std::string *out) {
  size_t length = 0;
  size_t count = 0;
  for (const FlagName &entry : entries) {
    if (!select(entry.value, value)) continue;
    length += std::strlen(entry.name);
    ++count;
  }
  if (count > 1) length += count - 1;
  std::string text;
  if (!currentReserve(&text, length)) return false;
  for (const FlagName &entry : entries) {
    if (!select(entry.value, value)) continue;
    if (!text.empty()) text += ' ';
    text += entry.name;
  }
  *out = std::move(text);
  return true;
}

// The replication word: the low 14 bits are flags, the top two the priority.
constexpr uint16_t kReplFlagBits = 0x3FFF;
// The priority value by the top two bits: 00 and 10 medium, 01 high, 11 low.
constexpr int32_t kPriorityByTopBits[] = {0, 0x4000, 0, 0xC000};

const FlagName *priorityEntry(uint16_t word) {
  const int32_t priority = kPriorityByTopBits[word >> 14];
  for (const FlagName &entry : kReplFlags.entries)
    if ((entry.value & kReplFlagBits) == 0 && entry.value == priority) return &entry;
  return nullptr;
}

// Font identifiers are short names; anything longer cannot be one.
constexpr size_t kFontIdBufferSize = 32;

}  // namespace

const FlagName *findFlagName(const FlagTable &table, const char *upperName) {
  size_t low = 0;
  size_t high = table.entries.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = std::strcmp(upperName, table.entries[middle].name);
    if (order == 0) return &table.entries[middle];
    if (order < 0) high = middle;
    else low = middle + 1;
  }
  return nullptr;
}

int parseFlagList(const FlagTable &table, const char *text, int32_t *value) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  std::string copy;
  if (!currentReserve(&copy, length)) {
    addErrorText(kFlagMemoryErrorText);
    addIfPresent(table.parseMessage);
    *value = 0;
    return 1;
  }
  copy.assign(text, length);
  for (char &c : copy) c = upperAscii(c);

  // Each token is cut out of the copy in place (its end overwritten by a NUL).
  char *chars = copy.data();
  int32_t result = 0;
  bool failed = false;
  size_t position = 0;
  while (true) {
    while (position < length && isSeparator(chars[position])) ++position;
    if (position == length) break;
    size_t end = position;
    while (end < length && !isSeparator(chars[end])) ++end;
    chars[end] = '\0';
    const char *token = chars + position;
    if (const FlagName *entry = findFlagName(table, token)) {
      result |= entry->value;
    } else {
      addErrorText(token);
      failed = true;
    }
    if (end == length) break;
    position = end + 1;
  }

  if (failed) {
    addIfPresent(table.parseMessage);
    *value = 0;
    return 1;
  }
  *value = result;
  return 0;
}

int renderFlags(const FlagTable &table, int32_t value, std::string *text) {
  if (table.mode == RenderMode::Replication)
    return renderReplicationFlags(static_cast<uint16_t>(value), text);
  const Selector select = kSelectors[static_cast<size_t>(table.mode)];
  if (select == nullptr) return kRenderNotAvailable;
  if (renderSelected(table.entries, select, value, text)) return kRenderOk;
  addErrorText(kFlagMemoryErrorText);
  if (table.richTextLabel != nullptr) {
    char decimal[12];
    std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(value));
    addErrorText(decimal);
  }
  addIfPresent(table.renderMessage);
  return kRenderNoMemory;
}

int renderReplicationFlags(uint16_t word, std::string *text) {
  std::string names;
  if (!renderSelected(kReplFlags.entries, hasAllBits, word & kReplFlagBits, &names)) {
    addErrorText(kFlagMemoryErrorText);
    addIfPresent(kReplFlags.renderMessage);
    return kRenderNoMemory;
  }
  if (const FlagName *priority = priorityEntry(word)) {
    const size_t length = names.size() + (names.empty() ? 0 : 1) + std::strlen(priority->name);
    if (!currentReserve(&names, length)) {
      addErrorText(kFlagMemoryErrorText);
      return kRenderNoMemory;
    }
    if (!names.empty()) names += ' ';
    names += priority->name;
  }
  *text = std::move(names);
  return kRenderOk;
}

int parseFontId(const char *text, int32_t *value) {
  const char *given = text == nullptr ? "" : text;
  const char *begin = given;
  while (*begin == ' ') ++begin;
  const char *end = begin + std::strlen(begin);
  while (end > begin && end[-1] == ' ') --end;

  const FlagName *entry = nullptr;
  const size_t length = static_cast<size_t>(end - begin);
  if (length < kFontIdBufferSize) {
    char name[kFontIdBufferSize];
    for (size_t i = 0; i < length; ++i) name[i] = upperAscii(begin[i]);
    name[length] = '\0';
    entry = findFlagName(kFontIds, name);
  }
  if (entry != nullptr) {
    *value = entry->value;
    return 0;
  }
  addErrorText(given);
  addErrorText(kFontIds.parseMessage);
  *value = 0;
  return 1;
}

ParseConversion flagParser(const FlagTable &table) {
  return [&table](const char *text, int32_t *value) { return parseFlagList(table, text, value); };
}

ParseConversion fontIdParser() { return parseFontId; }

RenderConversion flagRenderer(const FlagTable &table) {
  return [&table](int32_t value, std::string *text) { return renderFlags(table, value, text); };
}

FlagTextReserve setFlagTextReserve(FlagTextReserve reserve) {
  const FlagTextReserve previous = currentReserve;
  currentReserve = reserve == nullptr ? defaultReserve : reserve;
  return previous;
}

}  // namespace talvorin
