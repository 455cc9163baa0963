// Notes text lists built and read with the list calls: entries inserted at
// every position, with and without the type-word prefix, the room of the
// memory block and the 65535-byte limit, malformed lists refused, and a list
// stored as a TYPE_TEXT_LIST item and read back from its value block.
#include "tests/unit/notes/items/items_fixture.h"

namespace {

using namespace itemtest;

// Drives the list calls on raw memory blocks. ListAllocate hands out a handle and a starting size,
// and ListAddEntry takes that size by pointer and advances it, so the size variable has to travel
// with its handle from call to call. Results are checked by copying the bytes out with contents
// and decoding them with entriesOf, or by comparing them with textList, which builds the layout on
// its own. Refusals are checked by status, and in places by the size or the bytes staying as they
// were.
class ItemTextListTest : public ItemFixture {
 protected:
  // The entries of the list at bytes, read with ListGetText.
  static std::vector<std::string> entriesOf(std::string_view bytes, BOOL prefix) {
    std::vector<std::string> entries;
    // No length is passed here, so bytes must hold at least a whole count word, after the type
    // word when prefix is set.
    const WORD count = ListGetNumEntries(bytes.data(), prefix);
    for (WORD i = 0; i < count; ++i) {
      const char *text = nullptr;
      WORD length = 0;
      EXPECT_EQ(ListGetText(bytes.data(), static_cast<DWORD>(bytes.size()), prefix, i, &text, &length), NOERROR);
      entries.emplace_back(text, length);
    }
    return entries;
  }
  // Copies under the lock, so the string stays valid after later edits or after the list is freed.
  // size counts the type word when the list has one.
  static std::string contents(DHANDLE list, WORD size) {
    const char *bytes = static_cast<const char *>(OSLock(list));
    std::string out(bytes, size);
    OSUnlock(list);
    return out;
  }
};

TEST_F(ItemTextListTest, EntriesGoWhereTheyAreInserted) {
  for (BOOL prefix : {0, 1}) {
    DHANDLE list = NULLHANDLE;
    WORD size = 0;
    ASSERT_EQ(ListAllocate(1000, prefix, &list, &size), NOERROR);
    EXPECT_EQ(size, prefix ? 4 : 2);
    struct Step {
      WORD at;
      const char *text;
    };
    // The list grows as b; a b; a b d; a b c d; then the empty entry goes last and a2 moves in at
    // 1. This covers the front, the middle and the end, where the position equals the current
    // count.
    for (const Step &s : {Step{0, "b"}, Step{0, "a"}, Step{2, "d"}, Step{2, "c"}, Step{4, ""}, Step{1, "a2"}})
      ASSERT_EQ(ListAddEntry(list, prefix, &size, s.at, s.text, static_cast<WORD>(std::strlen(s.text))), NOERROR);
    const std::string bytes = contents(list, size);
    EXPECT_EQ(entriesOf(bytes, prefix), (std::vector<std::string>{"a", "a2", "b", "c", "d", ""}));
    // The layout is the documented one: count, lengths, then the texts.
    const std::string expected = textList({"a", "a2", "b", "c", "d", ""});
    EXPECT_EQ(bytes.substr(prefix ? 2 : 0), expected);
    if (prefix) {
      EXPECT_EQ(wordAt(bytes, 0), TYPE_TEXT_LIST);
    }
    // With six entries, 6 would still append; 7 would leave a gap.
    EXPECT_EQ(ListAddEntry(list, prefix, &size, 7, "x", 1), ERR_LIST_ENTRY);
    EXPECT_EQ(contents(list, size), bytes);  // unchanged
    OSMemFree(list);
  }
}

TEST_F(ItemTextListTest, RoomOfTheBlockAndTheListLimit) {
  DHANDLE list = NULLHANDLE;
  WORD size = 0;
  // Room for the count word, one length word and ten text bytes. Eleven bytes would need 15 of the
  // 14, and once the block is full even an empty entry fails, because its length word takes two
  // more.
  ASSERT_EQ(ListAllocate(2 + 2 + 10, 0, &list, &size), NOERROR);
  EXPECT_EQ(ListAddEntry(list, 0, &size, 0, "0123456789X", 11), ERR_LIST_FULL);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(ListAddEntry(list, 0, &size, 0, "0123456789", 10), NOERROR);  // exactly fills the block
  EXPECT_EQ(size, 14);
  EXPECT_EQ(ListAddEntry(list, 0, &size, 1, "", 0), ERR_LIST_FULL);
  OSMemFree(list);

  ASSERT_EQ(ListAllocate(0xFFFF, 0, &list, &size), NOERROR);
  // 65531 text bytes plus the count and length words come to exactly 65535, the largest size a
  // WORD can carry.
  const std::string big(0xFFFF - 2 - 2, 'x');
  EXPECT_EQ(ListAddEntry(list, 0, &size, 0, big.data(), static_cast<WORD>(big.size())), NOERROR);
  EXPECT_EQ(size, 0xFFFF);
  EXPECT_EQ(ListAddEntry(list, 0, &size, 1, "", 0), ERR_LIST_FULL);
  OSMemFree(list);

  struct Alloc {
    DWORD capacity;
    BOOL prefix;
    STATUS expected;
  };
  // The smallest capacity is an empty list: 2 bytes for the count, or 4 with the type word.
  for (const Alloc &c : {Alloc{1, 0, ERR_BAD_SIZE}, Alloc{3, 1, ERR_BAD_SIZE}, Alloc{0x10000, 0, ERR_BAD_SIZE},
                         Alloc{2, 0, NOERROR}, Alloc{4, 1, NOERROR}}) {
    DHANDLE made = NULLHANDLE;
    EXPECT_EQ(ListAllocate(c.capacity, c.prefix, &made, nullptr), c.expected) << c.capacity;
    if (made) OSMemFree(made);
  }
}

TEST_F(ItemTextListTest, MalformedListsAreRefused) {
  struct Case {
    const char *what;
    std::string bytes;
    BOOL prefix;
  };
  // A well-formed list behind the wrong type word, so only the prefix check can refuse it.
  std::string wrongPrefix;
  putWord(wrongPrefix, TYPE_TEXT);
  wrongPrefix += textList({"a"});
  // The third case promises two lengths but holds one; the fourth promises five text bytes but
  // holds three. Its literal is split before abc because a hex escape would swallow those letters
  // as digits.
  const Case cases[] = {
      {"empty", "", 0},
      {"one byte", "\x01", 0},
      {"lengths missing", std::string("\x02\x00\x01\x00", 4), 0},
      {"texts short", std::string("\x01\x00\x05\x00" "abc", 7), 0},
      {"prefix that is not a text list", wrongPrefix, 1},
  };
  for (const Case &c : cases) {
    const char *text = nullptr;
    WORD length = 0;
    EXPECT_EQ(ListGetText(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), c.prefix, 0, &text, &length),
              ERR_BAD_LIST)
        << c.what;
  }
  // The list is sound here, so index 2 of two entries gives ERR_LIST_ENTRY and not ERR_BAD_LIST.
  const std::string good = textList({"a", "b"});
  const char *text = nullptr;
  EXPECT_EQ(ListGetText(good.data(), static_cast<DWORD>(good.size()), 0, 2, &text, nullptr), ERR_LIST_ENTRY);
  EXPECT_EQ(ListGetText(nullptr, 0, 0, 0, &text, nullptr), ERR_BAD_PARAMETER);
  EXPECT_EQ(ListGetNumEntries(nullptr, 0), 0);

  // A size that does not match what the block holds.
  DHANDLE list = NULLHANDLE;
  WORD size = 0;
  ASSERT_EQ(ListAllocate(100, 0, &list, &size), NOERROR);
  ASSERT_EQ(ListAddEntry(list, 0, &size, 0, "abc", 3), NOERROR);
  // The true size is 2 + 2 + 3 = 7. Passing 8 disagrees with the lengths in the list, and 200 also
  // exceeds the 100-byte block.
  WORD wrong = static_cast<WORD>(size + 1);
  EXPECT_EQ(ListAddEntry(list, 0, &wrong, 0, "x", 1), ERR_BAD_LIST);
  wrong = 200;
  EXPECT_EQ(ListAddEntry(list, 0, &wrong, 0, "x", 1), ERR_BAD_LIST);
  EXPECT_EQ(ListAddEntry(list, 1, &size, 0, "x", 1), ERR_BAD_LIST);  // no prefix there
  EXPECT_EQ(ListAddEntry(list, 0, nullptr, 0, "x", 1), ERR_BAD_PARAMETER);
  OSMemFree(list);
  EXPECT_EQ(ListAddEntry(list, 0, &size, 0, "x", 1), ERR_BAD_HANDLE);
}

TEST_F(ItemTextListTest, AnEntryCopiedFromTheListItselfIsKept) {
  DHANDLE list = NULLHANDLE;
  WORD size = 0;
  ASSERT_EQ(ListAllocate(200, 0, &list, &size), NOERROR);
  ASSERT_EQ(ListAddEntry(list, 0, &size, 0, "first", 5), NOERROR);
  // Inserting at 0 adds a length word in front, which shifts this text from offset 4 to 6 while it
  // is also the source of the new entry. The lock is held across the call to keep the pointer
  // usable.
  const char *inside = static_cast<const char *>(OSLock(list)) + 4;  // the text "first"
  ASSERT_EQ(ListAddEntry(list, 0, &size, 0, inside, 5), NOERROR);
  OSUnlock(list);
  EXPECT_EQ(entriesOf(contents(list, size), 0), (std::vector<std::string>{"first", "first"}));
  OSMemFree(list);
}

TEST_F(ItemTextListTest, ListStoredAsAnItemReadsBackFromItsValueBlock) {
  DHANDLE list = NULLHANDLE;
  WORD size = 0;
  ASSERT_EQ(ListAllocate(4096, 1, &list, &size), NOERROR);
  // 300 needs both bytes of its length word.
  const std::vector<std::string> entries = {"CN=Ann/O=Acme", "", "[Admin]", std::string(300, 'z')};
  for (WORD i = 0; i < entries.size(); ++i)
    ASSERT_EQ(ListAddEntry(list, 1, &size, i, entries[i].data(), static_cast<WORD>(entries[i].size())), NOERROR);
  NOTEHANDLE note = create();
  ASSERT_EQ(NSFItemAppendByBLOCKID(note, ITEM_SUMMARY, "Readers", 7, BLOCKID{list, 0, 0}, size, nullptr), NOERROR);
  // Freed before the save, so the item has to hold its own copy of the list by now.
  OSMemFree(list);
  const NOTEID id = saveAndClose(note);
  note = open(id);
  BLOCKID value{};
  DWORD length = 0;
  WORD type = 0;
  ASSERT_EQ(NSFItemInfo(note, "Readers", 7, nullptr, &type, &value, &length), NOERROR);
  EXPECT_EQ(type, TYPE_TEXT_LIST);
  EXPECT_EQ(entriesOf(lockedValue(value, length), 1), entries);
  NSFNoteClose(note);
}

}  // namespace
