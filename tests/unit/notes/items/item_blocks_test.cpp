// Items found, deleted and appended through item and value blocks: several
// items of one name in order (names compared without regard to case), the
// first-only delete by name, delete by block, blocks that went stale or belong
// to another note, appending from a memory block or another note's value, and
// bad handles and arguments as statuses.
#include <algorithm>

#include "tests/unit/notes/items/items_fixture.h"

namespace {

using namespace itemtest;

// Drives the item calls with BLOCKIDs, pairs of a handle and a block number that name an item or
// its value in an open note, or a place in allocated memory. A walk starts with NSFItemInfo and
// goes on by handing each item block to NSFItemInfoNext. A block works only with the note handle
// it came from, and only while that note is open and the item is there; otherwise the item calls
// return a status and OSLockBlock returns null. Most tests start from the five items of
// noteWithThreeBodies.
class ItemBlocksTest : public ItemFixture {
 protected:
  // A saved note with three Body items between others, reopened.
  NOTEHANDLE noteWithThreeBodies(NOTEID *id = nullptr) {
    NOTEHANDLE note = create();
    EXPECT_EQ(append(note, "Subject", TYPE_TEXT, "s"), NOERROR);
    EXPECT_EQ(append(note, "Body", TYPE_COMPOSITE, "one"), NOERROR);
    EXPECT_EQ(append(note, "Other", TYPE_TEXT, "o"), NOERROR);
    // The name is spelled in three ways, so a search for Body has to ignore case, while the walk
    // over the whole note must give back each spelling as stored.
    EXPECT_EQ(append(note, "BODY", TYPE_COMPOSITE, "two"), NOERROR);
    EXPECT_EQ(append(note, "body", TYPE_COMPOSITE, "three"), NOERROR);
    // Closing and reopening makes the tests work on items loaded from the database and not on
    // those just appended.
    const NOTEID saved = saveAndClose(note);
    if (id) *id = saved;
    return open(saved);
  }
};

TEST_F(ItemBlocksTest, InfoAndNextWalkTheItemsOfOneNameInOrder) {
  NOTEHANDLE note = noteWithThreeBodies();
  const auto bodies = itemsNamed(note, "Body");
  ASSERT_EQ(bodies.size(), 3u);
  // The second member is the value without its leading type word; the type is in the first.
  EXPECT_EQ(bodies[0].second, "one");
  EXPECT_EQ(bodies[1].second, "two");
  EXPECT_EQ(bodies[2].second, "three");
  for (const auto &body : bodies) EXPECT_EQ(body.first, TYPE_COMPOSITE);
  EXPECT_TRUE(itemsNamed(note, "Absent").empty());
  NSFNoteClose(note);
}

TEST_F(ItemBlocksTest, NameLengthZeroWalksEveryItem) {
  NOTEHANDLE note = noteWithThreeBodies();
  std::vector<std::string> names;
  BLOCKID item{};
  STATUS status = NSFItemInfo(note, nullptr, 0, &item, nullptr, nullptr, nullptr);
  while (status == NOERROR) {
    char name[MAXITEMNAME + 1];
    ASSERT_EQ(NSFItemQuery(note, item, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr), NOERROR);
    names.emplace_back(name);
    // item is both the start of the step and its result. With length 0 the name is not compared,
    // so the walk ends only after the last item, with ERR_ITEM_NOT_FOUND.
    status = NSFItemInfoNext(note, item, nullptr, 0, &item, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(status, ERR_ITEM_NOT_FOUND);
  EXPECT_EQ(names, (std::vector<std::string>{"Subject", "Body", "Other", "BODY", "body"}));
  NSFNoteClose(note);
}

TEST_F(ItemBlocksTest, DeleteByNameTakesTheFirstItemOnly) {
  NOTEID id = 0;
  NOTEHANDLE note = noteWithThreeBodies(&id);
  ASSERT_EQ(NSFItemDelete(note, "bOdY", 4), NOERROR);
  auto bodies = itemsNamed(note, "Body");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0].second, "two");
  // Counts what is left after the first delete, so 1 + 2 accounts for the three bodies.
  int deleted = 0;
  while (NSFItemDelete(note, "Body", 4) == NOERROR) ++deleted;
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(NSFItemDelete(note, "Body", 4), ERR_ITEM_NOT_FOUND);
  ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
  NSFNoteClose(note);
  // Reads the note through db_ after the save and the close, so the deletes are shown to have
  // reached the database.
  const auto back = storetest::readNote(db_, id);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].name, "Subject");
  EXPECT_EQ((*back)[1].name, "Other");
}

TEST_F(ItemBlocksTest, DeleteByBlockTakesThatItemAndItsBlocksGoStale) {
  NOTEHANDLE note = noteWithThreeBodies();
  BLOCKID first{}, second{}, secondValue{};
  ASSERT_EQ(NSFItemInfo(note, "Body", 4, &first, nullptr, nullptr, nullptr), NOERROR);
  // The item block and the value block are both taken before the delete, since the item can no
  // longer be found afterwards.
  ASSERT_EQ(NSFItemInfoNext(note, first, "Body", 4, &second, nullptr, &secondValue, nullptr), NOERROR);
  ASSERT_EQ(NSFItemDeleteByBLOCKID(note, second), NOERROR);
  const auto bodies = itemsNamed(note, "Body");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0].second, "one");
  EXPECT_EQ(bodies[1].second, "three");
  // The deleted item's blocks are refused; the first item's block still works
  // after the item behind it went.
  EXPECT_EQ(NSFItemDeleteByBLOCKID(note, second), ERR_BAD_BLOCKID);
  EXPECT_EQ(NSFItemInfoNext(note, second, "Body", 4, nullptr, nullptr, nullptr, nullptr), ERR_BAD_BLOCKID);
  EXPECT_EQ(OSLockBlock(secondValue), nullptr);
  BLOCKID next{};
  DWORD length = 0;
  BLOCKID value{};
  // With the second body gone, the step from the first one passes over Other and lands on the
  // third.
  ASSERT_EQ(NSFItemInfoNext(note, first, "Body", 4, &next, nullptr, &value, &length), NOERROR);
  // substr(2) drops the type word at the start of the value.
  EXPECT_EQ(lockedValue(value, length).substr(2), "three");
  NSFNoteClose(note);
}

TEST_F(ItemBlocksTest, BlocksOfAnotherOrAClosedNoteAreRefused) {
  NOTEID id = 0;
  NOTEHANDLE note = noteWithThreeBodies(&id);
  // Both handles show the same saved note, so the contents cannot tell their blocks apart; only
  // the handle can.
  NOTEHANDLE other = open(id);
  BLOCKID item{}, value{};
  ASSERT_EQ(NSFItemInfo(note, "Body", 4, &item, nullptr, &value, nullptr), NOERROR);
  BLOCKID valueAsItem = value, itemAsValue = item, withSpare = item;
  withSpare.spare = 1;
  struct Case {
    const char *what;
    NOTEHANDLE note;
    BLOCKID block;
  };
  // Each row spoils one thing: the note handle, the kind of block, the spare field or the block
  // number.
  for (const Case &c : {Case{"other note's handle", other, item}, Case{"value block as item", note, valueAsItem},
                        Case{"spare set", note, withSpare}, Case{"never given", note, BLOCKID{note, 0, 0x7FFFFFF0}}}) {
    EXPECT_EQ(NSFItemDeleteByBLOCKID(c.note, c.block), ERR_BAD_BLOCKID) << c.what;
    EXPECT_EQ(NSFItemInfoNext(c.note, c.block, nullptr, 0, nullptr, nullptr, nullptr, nullptr), ERR_BAD_BLOCKID)
        << c.what;
    EXPECT_EQ(NSFItemQuery(c.note, c.block, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERR_BAD_BLOCKID)
        << c.what;
  }
  EXPECT_EQ(OSLockBlock(itemAsValue), nullptr);  // item blocks do not lock
  NSFNoteClose(note);
  // The closed note's blocks do not reach the other note, even once its
  // handle is given again.
  NOTEHANDLE reopened = open(id);
  EXPECT_EQ(OSLockBlock(value), nullptr);
  EXPECT_FALSE(OSUnlockBlock(value));
  // Asks only for a failure and names no status, because reopened may or may not have been given
  // the closed note's handle number.
  EXPECT_NE(NSFItemDeleteByBLOCKID(reopened, item), NOERROR);
  NSFNoteClose(reopened);
  NSFNoteClose(other);
}

TEST_F(ItemBlocksTest, AppendByBlockFromMemoryAndFromAnotherNote) {
  DHANDLE memory = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 64, &memory), NOERROR);
  char *bytes = static_cast<char *>(OSLock(memory));
  std::string value;
  // Builds 8 bytes: a type word, another word and a double word. They are stored 10 bytes into the
  // memory, and the block number 10 in the append below is that byte offset.
  putWord(value, TYPE_OBJECT);
  putWord(value, 0x0003);
  putDword(value, 0x12345678);
  std::memcpy(bytes + 10, value.data(), value.size());
  OSUnlock(memory);

  NOTEHANDLE note = create();
  BLOCKID appended{};
  ASSERT_EQ(NSFItemAppendByBLOCKID(note, ITEM_SUMMARY, "Raw", 3, BLOCKID{memory, 0, 10}, 8, &appended), NOERROR);
  WORD type = 0, flags = 0;
  ASSERT_EQ(NSFItemQuery(note, appended, nullptr, 0, nullptr, &flags, &type, nullptr, nullptr), NOERROR);
  // The type is not an argument of the append; it comes from the first word of the value.
  EXPECT_EQ(type, TYPE_OBJECT);
  EXPECT_EQ(flags, ITEM_SUMMARY);
  struct Bad {
    const char *what;
    BLOCKID block;
    DWORD length;
    STATUS expected;
  };
  // The memory has 64 bytes: offset 60 with length 8 would end at 68, and offset 64 is the first
  // one outside. A value needs at least the 2 bytes of its type word. The database handle is live
  // but of the wrong kind, so it gets a status of its own.
  for (const Bad &c : {Bad{"beyond the block", BLOCKID{memory, 0, 60}, 8, ERR_BAD_PARAMETER},
                       Bad{"offset outside", BLOCKID{memory, 0, 64}, 2, ERR_BAD_PARAMETER},
                       Bad{"shorter than a type word", BLOCKID{memory, 0, 0}, 1, ERR_BAD_PARAMETER},
                       Bad{"null block", BLOCKID{NULLHANDLE, 0, 0}, 8, ERR_BAD_PARAMETER},
                       Bad{"a database handle", BLOCKID{db_, 0, 0}, 8, ERR_BAD_HANDLE}})
    EXPECT_EQ(NSFItemAppendByBLOCKID(note, 0, "Bad", 3, c.block, c.length, nullptr), c.expected) << c.what;
  // The memory goes before the note is saved, which works because the append copied the bytes.
  ASSERT_EQ(OSMemFree(memory), NOERROR);

  // A value block of one note copies the item into another.
  const NOTEID id = saveAndClose(note);
  NOTEHANDLE source = open(id);
  NOTEHANDLE target = create();
  BLOCKID sourceValue{};
  DWORD length = 0;
  ASSERT_EQ(NSFItemInfo(source, "Raw", 3, nullptr, nullptr, &sourceValue, &length), NOERROR);
  // A value block has to be taken whole: 7 of its 8 bytes are refused, though a memory block
  // allows part of its range.
  EXPECT_EQ(NSFItemAppendByBLOCKID(target, 0, "Copy", 4, sourceValue, length - 1, nullptr), ERR_BAD_PARAMETER);
  ASSERT_EQ(NSFItemAppendByBLOCKID(target, 0, "Copy", 4, sourceValue, length, nullptr), NOERROR);
  const auto copies = itemsNamed(target, "Copy");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].second, value.substr(2));
  NSFNoteClose(target);
  NSFNoteClose(source);
}

TEST_F(ItemBlocksTest, MemoryPoolsLockAtTheirOffset) {
  DHANDLE memory = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 32, &memory), NOERROR);
  char *base = static_cast<char *>(OSLock(memory));
  ASSERT_NE(base, nullptr);
  // For memory the block number is a byte offset. This lock counts on top of the OSLock above, so
  // the memory stays locked after the OSUnlockBlock that follows.
  EXPECT_EQ(OSLockBlock(BLOCKID{memory, 0, 5}), base + 5);
  EXPECT_TRUE(OSUnlockBlock(BLOCKID{memory, 0, 5}));
  // Had this failed call counted as a lock, the single OSUnlock below would not release the memory
  // and the next OSUnlockBlock would succeed.
  EXPECT_EQ(OSLockBlock(BLOCKID{memory, 0, 32}), nullptr);  // outside: no lock taken
  OSUnlock(memory);
  EXPECT_FALSE(OSUnlockBlock(BLOCKID{memory, 0, 0}));  // not locked any more
  ASSERT_EQ(OSMemFree(memory), NOERROR);
  EXPECT_EQ(OSLockBlock(BLOCKID{memory, 0, 0}), nullptr);
  EXPECT_EQ(OSLockBlock(BLOCKID{NULLHANDLE, 0, 0}), nullptr);
}

TEST_F(ItemBlocksTest, BadHandlesAndNamesAreStatuses) {
  NOTEHANDLE closed = create();
  NSFNoteClose(closed);
  DHANDLE memory = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 16, &memory), NOERROR);
  const BLOCKID any{closed, 0, 1};
  // Zero, a closed note, handles of two other kinds and a number not in use; the note handle is
  // judged before the block, name or path.
  for (NOTEHANDLE bad : {NOTEHANDLE(0), closed, NOTEHANDLE(db_), NOTEHANDLE(memory), NOTEHANDLE(0xFFFF)}) {
    EXPECT_EQ(NSFItemInfo(bad, "A", 1, nullptr, nullptr, nullptr, nullptr), ERR_BAD_NOTEHANDLE) << bad;
    EXPECT_EQ(NSFItemInfoNext(bad, any, "A", 1, nullptr, nullptr, nullptr, nullptr), ERR_BAD_NOTEHANDLE) << bad;
    EXPECT_EQ(NSFItemQuery(bad, any, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), ERR_BAD_NOTEHANDLE);
    EXPECT_EQ(NSFItemDelete(bad, "A", 1), ERR_BAD_NOTEHANDLE) << bad;
    EXPECT_EQ(NSFItemDeleteByBLOCKID(bad, any), ERR_BAD_NOTEHANDLE) << bad;
    // Length 2 is the shortest valid value, a type word alone, so the note handle is the only
    // thing wrong here.
    EXPECT_EQ(NSFItemAppendByBLOCKID(bad, 0, "A", 1, BLOCKID{memory, 0, 0}, 2, nullptr), ERR_BAD_NOTEHANDLE);
    EXPECT_EQ(NSFNoteAttachFile(bad, nullptr, 0, "/etc/hostname", nullptr, COMPRESS_NONE, nullptr),
              ERR_BAD_NOTEHANDLE);
    EXPECT_EQ(NSFNoteExtractFile(bad, any, "/tmp/never", nullptr), ERR_BAD_NOTEHANDLE) << bad;
    EXPECT_EQ(NSFNoteDetachFile(bad, any), ERR_BAD_NOTEHANDLE) << bad;
  }
  NOTEHANDLE note = create();
  ASSERT_EQ(append(note, "Name", TYPE_TEXT, "v"), NOERROR);
  const std::string longName(MAXITEMNAME + 1, 'n');
  struct NameCase {
    const char *name;
    WORD length;
  };
  // A null name is accepted only with length 0, where it means any item; with length 3 it is an
  // error.
  for (const NameCase &c : {NameCase{nullptr, 3}, NameCase{longName.c_str(), MAXITEMNAME + 1}}) {
    EXPECT_EQ(NSFItemInfo(note, c.name, c.length, nullptr, nullptr, nullptr, nullptr), ERR_BAD_ITEM_NAME);
    EXPECT_EQ(NSFItemDelete(note, c.name, c.length), ERR_BAD_ITEM_NAME);
  }
  // Deleting has no such any-item form, so an empty name cannot remove the first item by accident.
  EXPECT_EQ(NSFItemDelete(note, "", 0), ERR_BAD_ITEM_NAME);
  BLOCKID item{};
  ASSERT_EQ(NSFItemInfo(note, "Name", 4, &item, nullptr, nullptr, nullptr), NOERROR);
  // Name needs 5 bytes with its terminator, so 4 are refused and the name is not cut short.
  char small[4];
  EXPECT_EQ(NSFItemQuery(note, item, small, sizeof small, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERR_BAD_PARAMETER);
  NSFNoteClose(note);
  OSMemFree(memory);
  // Before NotesInit every call is refused.
  ASSERT_EQ(NSFDbClose(db_), NOERROR);
  // The handle was just closed, so it is cleared to keep it from being used again.
  db_ = 0;
  ASSERT_EQ(NotesTerm(), NOERROR);
  // note is closed as well, yet the status is not ERR_BAD_NOTEHANDLE: the check for NotesInit
  // comes first.
  EXPECT_EQ(NSFItemInfo(note, "Name", 4, nullptr, nullptr, nullptr, nullptr), ERR_NOT_INITIALIZED);
  EXPECT_EQ(NSFNoteDetachFile(note, item), ERR_NOT_INITIALIZED);
}

TEST_F(ItemBlocksTest, EveryItemStatusHasItsOwnText) {
  const STATUS statuses[] = {ERR_BAD_BLOCKID,          ERR_DUPLICATE_ITEMS,         ERR_NEW_ITEM_NAMES,
                             ERR_NOT_FILE_ATTACHMENT,  ERR_ATTACHMENT_DAMAGED,      ERR_ATTACHMENT_TOO_LARGE,
                             ERR_COMPRESSION_UNAVAILABLE, ERR_BAD_LIST,             ERR_LIST_ENTRY,
                             ERR_LIST_FULL,            ERR_FILE_IO};
  std::vector<std::string> texts;
  for (STATUS status : statuses) {
    char text[256];
    OSLoadString(0, status, text, sizeof text);
    // rfind with position 0 looks only at the start of the text, so npos means that the status did
    // not get the general text for unknown ones.
    EXPECT_EQ(std::string(text).rfind("Unknown Notes status", 0), std::string::npos) << status;
    EXPECT_EQ(ERR(status) & PKG_MASK, PKG_NSF) << status;
    texts.emplace_back(text);
  }
  std::sort(texts.begin(), texts.end());
  // After sorting, equal texts stand side by side, so finding no equal neighbours proves that the
  // texts differ.
  EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
}

}  // namespace
