// Ground of the view and formula-search tests: a fresh data directory with
// NotesInit (storetest's fixture), view notes made from their design items,
// documents of text, number and time items, key buffers, and collections
// read back entry by entry through NIFReadEntries.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "notes/api/formula.h"
#include "notes/api/item.h"
#include "notes/api/memory.h"
#include "notes/api/view.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace viewtest {

using storetest::Item;

inline std::string word(unsigned value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

inline std::string textList(const std::vector<std::string> &texts) {
  std::string out = word(static_cast<unsigned>(texts.size()));
  for (const std::string &t : texts) out += word(static_cast<unsigned>(t.size()));
  for (const std::string &t : texts) out += t;
  return out;
}

inline std::string numberBytes(double d) { return std::string(reinterpret_cast<const char *>(&d), 8); }
inline std::string timeBytes(const TIMEDATE &t) { return std::string(reinterpret_cast<const char *>(&t), 8); }

// A TIMEDATE of a day (Julian day number) and hundredths, GMT.
inline TIMEDATE at(DWORD julianDay, DWORD hundredths = 0) { return TIMEDATE{{hundredths, julianDay}}; }

inline Item text(const std::string &name, const std::string &value) { return Item{name, TYPE_TEXT, ITEM_SUMMARY, value}; }
inline Item texts(const std::string &name, const std::vector<std::string> &values) {
  return Item{name, TYPE_TEXT_LIST, ITEM_SUMMARY, textList(values)};
}
inline Item number(const std::string &name, double value) {
  return Item{name, TYPE_NUMBER, ITEM_SUMMARY, numberBytes(value)};
}
inline Item time(const std::string &name, const TIMEDATE &value) {
  return Item{name, TYPE_TIME, ITEM_SUMMARY, timeBytes(value)};
}

struct Column {
  std::string formula;
  std::string options;
};

// Saves a view note; returns its NOTEID.
inline NOTEID saveView(DBHANDLE db, const std::string &title, const std::string &selection,
                       const std::vector<Column> &columns) {
  std::vector<std::string> formulas, options;
  for (const Column &c : columns) {
    formulas.push_back(c.formula);
    options.push_back(c.options);
  }
  return storetest::saveNote(db,
                             {text("$TITLE", title), text("$FORMULA", selection), texts("$ColumnFormulas", formulas),
                              texts("$ColumnOptions", options)},
                             NOTE_CLASS_VIEW);
}

// Replaces the items named in items of a saved note (every item of each
// name goes) with those items, and saves it: the note keeps its NOTEID.
inline STATUS change(DBHANDLE db, NOTEID id, const std::vector<Item> &items) {
  NOTEHANDLE note = 0;
  if (STATUS s = NSFNoteOpen(db, id, 0, &note)) return s;
  STATUS s = NOERROR;
  for (const Item &item : items) {
    while (NSFItemDelete(note, item.name.data(), static_cast<WORD>(item.name.size())) == NOERROR) {
    }
    if (s == NOERROR)
      s = NSFItemAppend(note, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                        item.value.data(), static_cast<DWORD>(item.value.size()));
  }
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s;
}

// One entry as a test sees it.
struct Entry {
  NOTEID id = 0;
  WORD level = 0;
  DWORD position = 0;
  DWORD children = 0;
  std::vector<std::string> columns;  // text columns as text, numbers as %g, other types as "<type>"
  bool category() const { return (id & NOTEID_CATEGORY) != 0; }
};

inline std::vector<std::string> columnTexts(const unsigned char *table, size_t *used) {
  const WORD length = static_cast<WORD>(table[0] | (table[1] << 8));
  const WORD items = static_cast<WORD>(table[2] | (table[3] << 8));
  std::vector<std::string> out;
  size_t at = 4 + 2u * items;
  for (WORD i = 0; i < items; ++i) {
    const WORD valueLength = static_cast<WORD>(table[4 + 2 * i] | (table[5 + 2 * i] << 8));
    const WORD type = static_cast<WORD>(table[at] | (table[at + 1] << 8));
    const char *data = reinterpret_cast<const char *>(table + at + 2);
    const size_t size = valueLength - 2u;
    if (type == TYPE_TEXT) {
      out.emplace_back(data, size);
    } else if (type == TYPE_TEXT_LIST) {
      const WORD count = static_cast<WORD>(static_cast<unsigned char>(data[0]) | (static_cast<unsigned char>(data[1]) << 8));
      std::string joined;
      size_t offset = 2 + 2u * count;
      for (WORD k = 0; k < count; ++k) {
        const WORD n = static_cast<WORD>(static_cast<unsigned char>(data[2 + 2 * k]) |
                                         (static_cast<unsigned char>(data[3 + 2 * k]) << 8));
        joined += (k ? ";" : "") + std::string(data + offset, n);
        offset += n;
      }
      out.push_back(joined);
    } else if (type == TYPE_NUMBER) {
      double d;
      std::memcpy(&d, data, 8);
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", d);
      out.emplace_back(buffer);
    } else {
      out.push_back("<" + std::to_string(type) + ">");
    }
    at += valueLength;
  }
  *used = length;
  return out;
}

constexpr DWORD kAllMask = READ_MASK_NOTEID | READ_MASK_INDEXPOSITION | READ_MASK_INDENTLEVELS |
                           READ_MASK_INDEXCHILDREN | READ_MASK_SUMMARYVALUES;

// Decodes a buffer of kAllMask entries.
inline std::vector<Entry> decode(DHANDLE buffer, DWORD count) {
  std::vector<Entry> entries;
  if (buffer == NULLHANDLE) return entries;
  const auto *p = static_cast<const unsigned char *>(OSLock(buffer));
  for (DWORD i = 0; i < count; ++i) {
    Entry e;
    std::memcpy(&e.id, p, 4);
    COLLECTIONPOSITION position;
    std::memcpy(&position, p + 4, sizeof position);
    e.position = position.Entry;
    std::memcpy(&e.level, p + 12, 2);
    std::memcpy(&e.children, p + 14, 4);
    size_t used = 0;
    e.columns = columnTexts(p + 18, &used);
    p += 18 + used;
    entries.push_back(e);
  }
  OSUnlock(buffer);
  OSMemFree(buffer);
  return entries;
}

// Every entry navigator reaches from the start (one step of it reaches the
// first), read in passes as long as the runtime signals more; each pass
// begins one step after the last entry of the one before.
inline std::vector<Entry> readAll(HCOLLECTION collection, WORD navigator = NAVIGATE_NEXT, int *passes = nullptr) {
  std::vector<Entry> all;
  COLLECTIONPOSITION position{};
  const WORD skip = navigator;
  const DWORD skipCount = 1;
  for (int pass = 1;; ++pass) {
    DHANDLE buffer = NULLHANDLE;
    DWORD returned = 0;
    WORD signals = 0;
    EXPECT_EQ(NIFReadEntries(collection, &position, skip, skipCount, navigator, 0xFFFFFFFF, kAllMask, &buffer,
                             nullptr, nullptr, &returned, &signals),
              NOERROR);
    for (const Entry &e : decode(buffer, returned)) all.push_back(e);
    if (passes) *passes = pass;
    if (!(signals & SIGNAL_MORE_TO_DO)) break;
  }
  return all;
}

inline std::vector<NOTEID> idsOf(const std::vector<Entry> &entries) {
  std::vector<NOTEID> ids;
  for (const Entry &e : entries) ids.push_back(e.id);
  return ids;
}

// A key buffer of the given typed values (type word + data each).
struct KeyPart {
  WORD type;
  std::string data;
};
inline std::string keyBuffer(const std::vector<KeyPart> &parts) {
  std::string descriptors, values;
  for (const KeyPart &p : parts) {
    descriptors += word(0) + word(static_cast<unsigned>(2 + p.data.size()));
    values += word(p.type) + p.data;
  }
  return word(static_cast<unsigned>(4 + descriptors.size() + values.size())) +
         word(static_cast<unsigned>(parts.size())) + descriptors + values;
}
inline KeyPart textKey(const std::string &t) { return KeyPart{TYPE_TEXT, t}; }
inline KeyPart numberKey(double d) { return KeyPart{TYPE_NUMBER, numberBytes(d)}; }

// A compiled formula in a memory handle (the caller frees it), or 0.
inline DHANDLE compile(const std::string &text) {
  DHANDLE formula = NULLHANDLE;
  if (NSFFormulaCompile(text.data(), static_cast<WORD>(text.size()), &formula, nullptr, nullptr, nullptr, nullptr) !=
      NOERROR)
    return NULLHANDLE;
  return formula;
}

}  // namespace viewtest
