// A wide note edited item by item against a plain list of what it should
// hold: deletes by name and by block anywhere in the note, appends (names
// already there in another letter case, and new ones), finds of the next
// item of the same or another name, saves in between, then what a reopened
// note holds. Every answer of the item calls must match the list's.
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/notes/items/items_fixture.h"

namespace {

using namespace itemtest;

bool sameName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One item as the note should hold it, with the item block it was given.
struct Expected {
  std::string name;
  std::string value;
  BLOCKID block;
};

class ItemEditingTest : public ItemFixture {
 protected:
  // Appends from a memory block, which gives the new item's block.
  void appendItem(const std::string &name, const std::string &value) {
    DHANDLE memory = NULLHANDLE;
    ASSERT_EQ(OSMemAlloc(0, static_cast<DWORD>(value.size() + 2), &memory), NOERROR);
    std::string typed;
    putWord(typed, TYPE_TEXT);
    typed += value;
    std::memcpy(OSLock(memory), typed.data(), typed.size());
    OSUnlock(memory);
    BLOCKID block{};
    ASSERT_EQ(NSFItemAppendByBLOCKID(note_, ITEM_SUMMARY, name.data(), static_cast<WORD>(name.size()),
                                     BLOCKID{memory, 0, 0}, static_cast<DWORD>(typed.size()), &block),
              NOERROR);
    OSMemFree(memory);
    expected_.push_back({name, value, block});
  }

  // The value of the item a block names, without its type word.
  std::string valueOf(BLOCKID item) {
    BLOCKID value{};
    DWORD length = 0;
    EXPECT_EQ(NSFItemQuery(note_, item, nullptr, 0, nullptr, nullptr, nullptr, &value, &length), NOERROR);
    return lockedValue(value, length).substr(2);
  }

  // The position in expected_ of the first item named name after position
  // `after` (-1: from the start); -1 when there is none.
  int expectedNext(int after, const std::string &name) const {
    for (size_t i = static_cast<size_t>(after + 1); i < expected_.size(); ++i)
      if (sameName(expected_[i].name, name)) return static_cast<int>(i);
    return -1;
  }

  // Every item of the note, walked with name length 0, against expected_.
  void checkWholeNote() {
    std::vector<std::string> values;
    BLOCKID item{};
    STATUS status = NSFItemInfo(note_, nullptr, 0, &item, nullptr, nullptr, nullptr);
    while (status == NOERROR) {
      values.push_back(valueOf(item));
      status = NSFItemInfoNext(note_, item, nullptr, 0, &item, nullptr, nullptr, nullptr);
    }
    ASSERT_EQ(status, ERR_ITEM_NOT_FOUND);
    std::vector<std::string> wanted;
    for (const Expected &e : expected_) wanted.push_back(e.value);
    ASSERT_EQ(values, wanted);
  }

  NOTEHANDLE note_ = NULLHANDLE;
  std::vector<Expected> expected_;
};

TEST_F(ItemEditingTest, EditsAnywhereInAWideNoteKeepOrderNamesAndBlocks) {
  note_ = create();
  // 1,500 items of 500 names, each name three times in different letter case.
  const char *spellings[] = {"Field", "FIELD", "field"};
  for (int round = 0; round < 3; ++round)
    for (int n = 0; n < 500; ++n) appendItem(spellings[round] + std::to_string(n), std::to_string(round * 500 + n));
  ASSERT_EQ(NSFNoteUpdate(note_, UPDATE_DUPLICATES), NOERROR);

  std::mt19937 random(20261225);
  int fresh = 0;
  for (int step = 1; step <= 3000 && !HasFatalFailure(); ++step) {
    const int choice = static_cast<int>(random() % 6);
    const int at = expected_.empty() ? -1 : static_cast<int>(random() % expected_.size());
    if (choice == 0 && at >= 0) {
      // Delete by name: the first item of that name goes, wherever it is.
      const std::string name = expected_[at].name;
      ASSERT_EQ(NSFItemDelete(note_, name.data(), static_cast<WORD>(name.size())), NOERROR);
      expected_.erase(expected_.begin() + expectedNext(-1, name));
    } else if (choice == 1 && at >= 0) {
      ASSERT_EQ(NSFItemDeleteByBLOCKID(note_, expected_[at].block), NOERROR);
      const BLOCKID gone = expected_[at].block;
      expected_.erase(expected_.begin() + at);
      ASSERT_EQ(NSFItemQuery(note_, gone, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
                ERR_BAD_BLOCKID);
    } else if (choice == 2 && at >= 0) {
      // The next item of the same name, or of another name, after this one.
      const std::string name = (random() % 2 == 0) ? expected_[at].name : expected_[random() % expected_.size()].name;
      BLOCKID next{};
      const STATUS status =
          NSFItemInfoNext(note_, expected_[at].block, name.data(), static_cast<WORD>(name.size()), &next, nullptr,
                          nullptr, nullptr);
      const int wanted = expectedNext(at, name);
      if (wanted < 0) {
        ASSERT_EQ(status, ERR_ITEM_NOT_FOUND) << name;
      } else {
        ASSERT_EQ(status, NOERROR) << name;
        ASSERT_EQ(next.block, expected_[wanted].block.block) << name;
      }
    } else if (choice == 3) {
      // An item of a name the note has (in another case) or of a new one.
      std::string name = "New" + std::to_string(fresh++);
      if (random() % 2 == 0 && at >= 0) {
        name = expected_[at].name;
        for (char &c : name) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
      }
      appendItem(name, "appended " + std::to_string(step));
    } else if (choice == 4 && at >= 0) {
      // NSFItemInfo finds the first of a name; the block still reads its value.
      BLOCKID first{};
      const std::string &name = expected_[at].name;
      ASSERT_EQ(NSFItemInfo(note_, name.data(), static_cast<WORD>(name.size()), &first, nullptr, nullptr, nullptr),
                NOERROR);
      ASSERT_EQ(first.block, expected_[expectedNext(-1, name)].block.block);
      ASSERT_EQ(valueOf(expected_[at].block), expected_[at].value);
    } else if (choice == 5 && step % 10 == 0) {
      ASSERT_EQ(NSFNoteUpdate(note_, UPDATE_DUPLICATES), NOERROR);  // blocks outlive a save
    }
    if (step % 500 == 0) checkWholeNote();
  }
  checkWholeNote();
  const NOTEID id = saveAndClose(note_);
  const auto back = storetest::readNote(db_, id);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), expected_.size());
  for (size_t i = 0; i < expected_.size(); ++i) {
    EXPECT_EQ((*back)[i].name, expected_[i].name) << i;
    EXPECT_EQ((*back)[i].value, expected_[i].value) << i;
  }
}

TEST_F(ItemEditingTest, ASaveThatFailsLeavesTheItemsAsTheyWere) {
  note_ = create();
  appendItem("Subject", "one");
  appendItem("Subject", "two");
  // Two text items of one name are refused without UPDATE_DUPLICATES.
  ASSERT_EQ(NSFNoteUpdate(note_, 0), ERR_DUPLICATE_ITEMS);
  checkWholeNote();
  EXPECT_EQ(valueOf(expected_[1].block), "two");
  ASSERT_EQ(NSFItemDeleteByBLOCKID(note_, expected_[0].block), NOERROR);
  expected_.erase(expected_.begin());
  const NOTEID id = saveAndClose(note_, 0);
  const auto back = storetest::readNote(db_, id);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0].value, "two");
}

}  // namespace
