// Shared ground of the item tests: a fresh data directory with one open
// database, and helpers that build item values in their documented layouts
// (docs/formats/items.md) and read items back through item and value blocks.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "notes/api/item.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace itemtest {

using storetest::Item;

inline void putWord(std::string &out, WORD value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
inline void putDword(std::string &out, DWORD value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}
inline WORD wordAt(std::string_view bytes, size_t offset) {
  return static_cast<WORD>(static_cast<unsigned char>(bytes[offset]) |
                           (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}
inline void putTime(std::string &out, TIMEDATE t) {
  putDword(out, t.Innards[0]);
  putDword(out, t.Innards[1]);
}
inline std::string bytesOfDouble(double value) {
  std::string out(8, '\0');
  std::memcpy(out.data(), &value, 8);
  return out;
}
// A text list value (no prefix): count, lengths, entries.
inline std::string textList(const std::vector<std::string> &entries) {
  std::string out;
  putWord(out, static_cast<WORD>(entries.size()));
  for (const std::string &entry : entries) putWord(out, static_cast<WORD>(entry.size()));
  for (const std::string &entry : entries) out += entry;
  return out;
}
// A range value: singles count, pairs count, the singles, the pairs.
inline std::string range(const std::vector<std::string> &singles, const std::vector<std::string> &pairs) {
  std::string out;
  putWord(out, static_cast<WORD>(singles.size()));
  putWord(out, static_cast<WORD>(pairs.size()));
  for (const std::string &s : singles) out += s;
  for (const std::string &p : pairs) out += p;
  return out;
}

class ItemFixture : public storetest::DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("items.nsf");
  }
  void TearDown() override {
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }

  NOTEHANDLE create() {
    NOTEHANDLE note = 0;
    EXPECT_EQ(NSFNoteCreate(db_, &note), NOERROR);
    return note;
  }
  NOTEHANDLE open(NOTEID id) {
    NOTEHANDLE note = 0;
    EXPECT_EQ(NSFNoteOpen(db_, id, 0, &note), NOERROR);
    return note;
  }
  static STATUS append(NOTEHANDLE note, const std::string &name, WORD type, const std::string &value,
                       WORD flags = 0) {
    return NSFItemAppend(note, flags, name.data(), static_cast<WORD>(name.size()), type, value.data(),
                         static_cast<DWORD>(value.size()));
  }
  static NOTEID idOf(NOTEHANDLE note) {
    NOTEID id = 0;
    NSFNoteGetInfo(note, _NOTE_ID, &id);
    return id;
  }
  // Saves (with flags) and closes; returns the NOTEID, 0 on failure.
  static NOTEID saveAndClose(NOTEHANDLE note, WORD flags = UPDATE_DUPLICATES) {
    const STATUS status = NSFNoteUpdate(note, flags);
    EXPECT_EQ(status, NOERROR);
    const NOTEID id = status == NOERROR ? idOf(note) : 0;
    NSFNoteClose(note);
    return id;
  }

  // The bytes a value block locks to (type word included).
  static std::string lockedValue(BLOCKID value, DWORD length) {
    const char *bytes = static_cast<const char *>(OSLockBlock(value));
    if (bytes == nullptr) return "<null>";
    std::string out(bytes, length);
    EXPECT_TRUE(OSUnlockBlock(value));
    return out;
  }

  // Every item named name, in order: (type, value without the type word).
  static std::vector<std::pair<WORD, std::string>> itemsNamed(NOTEHANDLE note, const std::string &name) {
    std::vector<std::pair<WORD, std::string>> found;
    BLOCKID item{}, value{};
    WORD type = 0;
    DWORD length = 0;
    STATUS status = NSFItemInfo(note, name.data(), static_cast<WORD>(name.size()), &item, &type, &value, &length);
    while (status == NOERROR) {
      const std::string bytes = lockedValue(value, length);
      EXPECT_EQ(wordAt(bytes, 0), type);
      found.emplace_back(type, bytes.substr(2));
      status = NSFItemInfoNext(note, item, name.data(), static_cast<WORD>(name.size()), &item, &type, &value, &length);
    }
    EXPECT_EQ(status, ERR_ITEM_NOT_FOUND);
    return found;
  }

  DBHANDLE db_ = 0;
};

}  // namespace itemtest
