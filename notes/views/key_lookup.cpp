// Finding keys: the sort bytes of the leading key values narrow the index to
// one stretch of consecutive keys (as far as the column's order and the find
// options agree on what is equal), and each document entry of that stretch
// is compared with every key value under the options. So the options always
// mean what they say, whatever the columns' own sensitivity.
#include "notes/views/key_lookup.h"

#include <cstring>
#include <map>

#include "notes/api/status.h"
#include "notes/api/view.h"
#include "notes/search/item_values.h"
#include "notes/store/time_keys.h"

namespace notesrt::views {

namespace {

uint16_t wordAt(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

double doubleAt(const unsigned char *p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return d;
}

TIMEDATE timeAt(const unsigned char *p) {
  TIMEDATE t;
  std::memcpy(&t, p, sizeof t);
  return t;
}

// The first value of a range of width-byte values (singles first, then the
// lower end of the first pair); false when the range holds none.
bool firstOfRange(const unsigned char *data, size_t length, size_t width, const unsigned char **first) {
  if (length < 4) store::fail(ERR_BAD_KEY);
  const size_t singles = wordAt(data), pairs = wordAt(data + 2);
  if (length != 4 + singles * width + pairs * 2 * width) store::fail(ERR_BAD_KEY);
  if (singles + pairs == 0) return false;
  *first = data + 4;
  return true;
}

KeyValue keyValueOf(WORD type, const unsigned char *data, size_t length) {
  KeyValue key;
  Element element;
  const unsigned char *first = nullptr;
  switch (type) {
    case TYPE_TEXT:
      element.text.assign(reinterpret_cast<const char *>(data), length);
      break;
    case TYPE_TEXT_LIST: {
      const formula::Value list =
          search::valueOfItem(type, std::string_view(reinterpret_cast<const char *>(data), length));
      if (length < 2 || wordAt(data) == 0) return key;
      if (list.texts().size() != wordAt(data)) store::fail(ERR_BAD_KEY);
      element.text = list.texts().front();
      break;
    }
    case TYPE_NUMBER:
      if (length != 8) store::fail(ERR_BAD_KEY);
      element.kind = ElementKind::Number;
      element.number = doubleAt(data);
      break;
    case TYPE_NUMBER_RANGE:
      if (!firstOfRange(data, length, 8, &first)) return key;
      element.kind = ElementKind::Number;
      element.number = doubleAt(first);
      break;
    case TYPE_TIME:
      if (length != 8) store::fail(ERR_BAD_KEY);
      element.kind = ElementKind::Time;
      element.time = timeAt(data);
      break;
    case TYPE_TIME_RANGE:
      if (!firstOfRange(data, length, 8, &first)) return key;
      element.kind = ElementKind::Time;
      element.time = timeAt(first);
      break;
    default: return key;
  }
  key.element = std::move(element);
  return key;
}

std::string foldedUnder(std::string_view text, WORD flags) {
  return foldText(text, (flags & FIND_CASE_INSENSITIVE) != 0, (flags & FIND_ACCENT_INSENSITIVE) != 0);
}

// foldedKey: the key's text as foldedUnder gives it, folded once per lookup.
bool textMatches(const std::string &foldedKey, std::string_view value, WORD flags) {
  const std::string v = foldedUnder(value, flags);
  if (flags & FIND_PARTIAL) return v.compare(0, foldedKey.size(), foldedKey) == 0;
  return v == foldedKey;
}

bool elementMatches(const Element &key, const std::string &foldedKey, const Element &value, WORD flags) {
  if (key.kind != value.kind) return false;
  switch (key.kind) {
    case ElementKind::Number: return key.number == value.number;
    case ElementKind::Time: return store::keyOf(key.time) == store::keyOf(value.time);
    case ElementKind::Text: return textMatches(foldedKey, value.text, flags);
  }
  return false;
}

// The sort bytes every match begins with.
std::string matchPrefix(const ViewDesign &design, const std::vector<KeyValue> &keys, WORD flags) {
  std::string prefix;
  for (size_t j = 0; j < keys.size(); ++j) {
    const Element &key = *keys[j].element;
    const ColumnOrder &order = design.columns[design.sortedColumns[j]].order;
    if (key.kind != ElementKind::Text) {
      appendElementKey(prefix, key, order);
      continue;
    }
    if (flags & FIND_PARTIAL) {
      prefix += partialTextKey(key.text, order);
      break;
    }
    // The column's second text form may be taken only when every match
    // under the options shares it.
    const bool caseAgrees = !order.caseSensitive || !(flags & FIND_CASE_INSENSITIVE);
    const bool accentsAgree = !order.accentSensitive || !(flags & FIND_ACCENT_INSENSITIVE);
    if (caseAgrees && accentsAgree) {
      appendElementKey(prefix, key, order);
      continue;
    }
    ColumnOrder folded = order;
    folded.caseSensitive = folded.accentSensitive = false;
    appendElementKey(prefix, key, folded);
    break;
  }
  return prefix;
}

}  // namespace

std::vector<KeyValue> parseKeyBuffer(const void *buffer) {
  if (buffer == nullptr) store::fail(ERR_BAD_KEY);
  const auto *bytes = static_cast<const unsigned char *>(buffer);
  const size_t total = wordAt(bytes), items = wordAt(bytes + 2);
  if (items == 0 || total < 4 + 4 * items) store::fail(ERR_BAD_KEY);
  std::vector<KeyValue> keys;
  size_t at = 4 + 4 * items;
  for (size_t i = 0; i < items; ++i) {
    const size_t nameLength = wordAt(bytes + 4 + 4 * i), valueLength = wordAt(bytes + 6 + 4 * i);
    if (valueLength < 2 || at + nameLength + valueLength > total) store::fail(ERR_BAD_KEY);
    at += nameLength;
    keys.push_back(keyValueOf(wordAt(bytes + at), bytes + at + 2, valueLength - 2));
    at += valueLength;
  }
  return keys;
}

KeyMatches findByKey(store::Connection &connection, const ViewDesign &design, const std::vector<KeyValue> &keys,
                     WORD findFlags, size_t keepUpTo) {
  if (keys.empty() || keys.size() > design.sortedColumns.size()) store::fail(ERR_BAD_KEY);
  KeyMatches matches;
  for (const KeyValue &key : keys)
    if (!key.element) return matches;
  // A key on a categorized column is matched with the category an entry
  // stands under (which shows the value of the first document indexed
  // there), not with the entry's own value: the value tables of the
  // categories met, by their keys.
  std::map<std::string, std::string> categoryColumns;
  const auto categoryValue = [&](const EntryRow &row, size_t categorized, size_t column) -> ColumnValue {
    const std::string key = categoryKeyOf(row, categorized);
    auto found = categoryColumns.find(key);
    if (found == categoryColumns.end()) {
      std::optional<EntryRow> category = key.empty() ? std::nullopt : entryByKey(connection, design.noteId, key);
      if (!category) store::fail(ERR_DAMAGED_DB);
      found = categoryColumns.emplace(key, std::move(category->columns)).first;
    }
    const std::vector<ColumnValue> values = columnValues(found->second);
    if (values.size() != design.columns.size()) store::fail(ERR_DAMAGED_DB);
    return values[column];
  };
  std::vector<std::string> foldedKeys;
  foldedKeys.reserve(keys.size());
  for (const KeyValue &key : keys)
    foldedKeys.push_back(key.element->kind == ElementKind::Text ? foldedUnder(key.element->text, findFlags)
                                                                 : std::string());
  PrefixScan scan(connection, design.noteId, matchPrefix(design, keys, findFlags));
  bool keeping = keepUpTo > 0;
  // Keeps a row of the scan from the first match on (moved: it is read no more).
  const auto keep = [&](EntryRow &row) {
    if (!keeping || matches.count == 0) return;
    if (matches.following.size() < keepUpTo) {
      matches.following.push_back(std::move(row));
    } else {
      keeping = false;
      matches.following.clear();
    }
  };
  while (std::optional<EntryRow> row = scan.next()) {
    const std::vector<ColumnValue> columns = columnValues(row->columns);
    if (columns.size() != design.columns.size()) store::fail(ERR_DAMAGED_DB);
    bool all = true;
    size_t categorized = 0;  // categorized columns passed so far
    for (size_t j = 0; j < keys.size() && all; ++j) {
      const size_t c = design.sortedColumns[j];
      const ColumnValue column = design.columns[c].categorized ? categoryValue(*row, categorized++, c) : columns[c];
      const Element value = elementOf(search::valueOfItem(column.type, column.data), 0);
      all = elementMatches(*keys[j].element, foldedKeys[j], value, findFlags);
    }
    if (all && matches.count++ == 0) matches.first = *row;
    keep(*row);
  }
  return matches;
}

}  // namespace notesrt::views
