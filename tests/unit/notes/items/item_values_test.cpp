// Every item type, in the value layout docs/formats/items.md gives it, kept
// byte for byte through a save and a reopen: found by name through item and
// value blocks (the value block beginning with the type word), with its flags,
// and in the note's item order.
#include <cmath>

#include "tests/unit/notes/items/items_fixture.h"

namespace {

using namespace itemtest;

// Runs one table of sample values, built by everyType, through append, save and reopen, then
// compares type, flags, length and bytes with the table. The table holds values without their type
// word, while a locked value block starts with it, so the comparisons skip two bytes or add two to
// the length. Two shorter tests follow: one reads an item before any save, the other writes
// through a locked block and expects the save to pick the change up.
struct ValueCase {
  const char *name;
  WORD type;
  WORD flags;
  std::string value;
};

TIMEDATE timeOf(DWORD ticks, DWORD day) {
  TIMEDATE t;
  t.Innards[0] = ticks;
  // The day must fit in the low 24 bits for the OR to leave it intact; the largest used here,
  // 2460000, is 0x258960.
  t.Innards[1] = day | 0x02000000u;  // a zone byte, to show it is kept
  return t;
}

// objectId must name an object in the same database, since the RawObject value refers to it.
std::vector<ValueCase> everyType(DWORD objectId) {
  std::string time, timePair, unids, links, userData, objectValue, composite;
  putTime(time, timeOf(4500000, 2460000));
  putTime(timePair, timeOf(1, 2459000));
  putTime(timePair, timeOf(8639999, 2459001));
  // Two 8-byte times make one 16-byte UNID, so unids ends up 48 bytes long. The differing numbers
  // make a swapped or repeated UNID show.
  for (int i = 0; i < 3; ++i) {
    putTime(unids, timeOf(100 + i, 2450000 + i));
    putTime(unids, timeOf(200 + i, 2451000 + i));
  }
  std::string refList;
  putWord(refList, 3);
  refList += unids;
  std::string linkList;
  putWord(linkList, 1);
  putTime(linkList, timeOf(7, 2440000));  // replica ID
  linkList += unids.substr(0, 32);        // view UNID and note UNID
  // The leading 7 is the length of FmtName. It is a separate character because F would otherwise
  // be read as part of the hex escape, and the explicit 11 keeps the zero byte at the start of the
  // payload.
  userData = std::string(1, '\x07') + "FmtName" + std::string("\x00\x01\xFF payload", 11);
  putWord(objectValue, 0x0003);  // a kind other than a file
  putDword(objectValue, objectId);
  // Rich text: a paragraph record (byte form), a text record of odd length
  // with its pad byte, and a long-form record.
  composite = std::string("\x81\x02", 2);
  putWord(composite, 0xFF85);
  // The length counts the two header words and five body bytes, 9 in all. The sixth byte appended
  // is the pad, which the length leaves out.
  putWord(composite, 9);
  composite += std::string("\x00\x00\x00\x00X\x00", 6);
  putWord(composite, 0x0095);
  // Here the length is a DWORD: 2 for the signature, 4 for itself and 4 for the body make 10.
  putDword(composite, 10);
  composite += std::string(4, '\x11');
  // Names must stay unique, because the test looks items up by name and would get the first of
  // two. Values with embedded zeros need an explicit length, and the empty ones leave nothing but
  // the type word in the block.
  return {
      {"Subject", TYPE_TEXT, ITEM_SUMMARY, "Hello, \xE4world"},
      {"EmptyText", TYPE_TEXT, ITEM_SUMMARY, ""},
      {"Binaryish", TYPE_TEXT, 0, std::string("a\0b\0", 4)},
      {"Categories", TYPE_TEXT_LIST, ITEM_SUMMARY, textList({"one", "", "three three"})},
      {"Readers", TYPE_TEXT_LIST, ITEM_READERS | ITEM_NAMES | ITEM_SUMMARY, textList({"CN=Ann/O=Acme"})},
      {"Amount", TYPE_NUMBER, ITEM_SUMMARY, bytesOfDouble(-1234.5)},
      {"Huge", TYPE_NUMBER, 0, bytesOfDouble(1e308)},
      {"Range", TYPE_NUMBER_RANGE, 0,
       range({bytesOfDouble(1), bytesOfDouble(2.5)}, {bytesOfDouble(3) + bytesOfDouble(4)})},
      {"When", TYPE_TIME, ITEM_SUMMARY, time},
      {"Times", TYPE_TIME_RANGE, 0, range({time, time}, {timePair})},
      {"Body", TYPE_COMPOSITE, 0, composite},
      {"RawObject", TYPE_OBJECT, ITEM_SIGN, objectValue},
      {"$Ref", TYPE_NOTEREF_LIST, ITEM_SUMMARY, refList},
      {"Links", TYPE_NOTELINK_LIST, 0, linkList},
      {"Custom", TYPE_USERDATA, ITEM_SEAL, userData},
      {"$Signer", TYPE_USERID, ITEM_PROTECTED, std::string("\x01\x02\x03\x00\x04", 5)},
      {"Broken", TYPE_ERROR, 0, ""},
      {"Missing", TYPE_UNAVAILABLE, 0, ""},
  };
}

class ItemValuesTest : public ItemFixture {};

TEST_F(ItemValuesTest, EveryTypeRoundTripsThroughSaveAndReopen) {
  DWORD objectId = 0;
  ASSERT_EQ(NSFDbAllocObject(db_, 16, NOTE_CLASS_DOCUMENT, 0, &objectId), NOERROR);
  const std::vector<ValueCase> cases = everyType(objectId);
  NOTEHANDLE note = create();
  for (const ValueCase &c : cases) ASSERT_EQ(append(note, c.name, c.type, c.value, c.flags), NOERROR) << c.name;
  const NOTEID id = saveAndClose(note);
  ASSERT_NE(id, 0u);

  note = open(id);
  for (const ValueCase &c : cases) {
    BLOCKID item{}, value{};
    WORD type = 0;
    DWORD length = 0;
    ASSERT_EQ(NSFItemInfo(note, c.name, static_cast<WORD>(std::strlen(c.name)), &item, &type, &value, &length),
              NOERROR)
        << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(length, c.value.size() + 2) << c.name;
    const std::string locked = lockedValue(value, length);
    EXPECT_EQ(wordAt(locked, 0), c.type) << c.name;
    EXPECT_EQ(locked.substr(2), c.value) << c.name;
    // One byte more than the longest name, for the terminator that EXPECT_STREQ relies on.
    char name[MAXITEMNAME + 1];
    WORD nameLength = 0, flags = 0;
    EXPECT_EQ(NSFItemQuery(note, item, name, sizeof name, &nameLength, &flags, nullptr, nullptr, nullptr), NOERROR);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(flags, c.flags) << c.name;
  }
  // The scan sees the same items in the order they were appended.
  std::vector<Item> scanned;
  ASSERT_EQ(storetest::collectItems(note, &scanned), NOERROR);
  // Fatal on a mismatch, since the loop indexes scanned by the positions of cases.
  ASSERT_EQ(scanned.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(scanned[i].name, cases[i].name);
    EXPECT_EQ(scanned[i].value, cases[i].value) << cases[i].name;
  }
  NSFNoteClose(note);
}

TEST_F(ItemValuesTest, ItemsOfAnUnsavedNoteAreReachableByBlock) {
  NOTEHANDLE note = create();
  ASSERT_EQ(append(note, "Draft", TYPE_TEXT, "not saved"), NOERROR);
  BLOCKID value{};
  DWORD length = 0;
  ASSERT_EQ(NSFItemInfo(note, "draft", 5, nullptr, nullptr, &value, &length), NOERROR);
  EXPECT_EQ(lockedValue(value, length).substr(2), "not saved");
  NSFNoteClose(note);
}

TEST_F(ItemValuesTest, ValueChangedInPlaceThroughItsBlockIsSaved) {
  NOTEHANDLE note = create();
  ASSERT_EQ(append(note, "Counter", TYPE_NUMBER, bytesOfDouble(1)), NOERROR);
  BLOCKID value{};
  ASSERT_EQ(NSFItemInfo(note, "Counter", 7, nullptr, nullptr, &value, nullptr), NOERROR);
  char *bytes = static_cast<char *>(OSLockBlock(value));
  ASSERT_NE(bytes, nullptr);
  const double two = 2;
  // The number starts after the type word. It is copied bytewise because that offset need not be
  // aligned for a double, and it keeps its 8 bytes, so the item's length still holds.
  std::memcpy(bytes + 2, &two, 8);
  OSUnlockBlock(value);
  const NOTEID id = saveAndClose(note);
  note = open(id);
  const auto items = itemsNamed(note, "Counter");
  // Exactly one item shows that the save kept the edited value in place of the old one, not beside
  // it.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].second, bytesOfDouble(2));
  NSFNoteClose(note);
}

}  // namespace
