// What the update flags mean when a note is saved or deleted: the sequence
// kept by UPDATE_NOREVISION, conflicts between two handles and UPDATE_FORCE,
// several items of one name and UPDATE_DUPLICATES, new item names and
// UPDATE_NAME_KEY_WARNING. A refused save leaves the database as it was.
#include "tests/unit/notes/items/items_fixture.h"

namespace {

using namespace itemtest;

// The tests work through note handles and then read the result back from the database, so that
// they check what was stored and not just what the handle holds. saved() builds a note from a list
// of items and gives its id, and oidOf() reads the stored sequence.
class NoteUpdateFlagsTest : public ItemFixture {
 protected:
  // Meant for a live note: for a deleted one NSFDbGetNoteInfo returns ERR_NOTE_DELETED and the
  // expectation fails, which is why the delete check below calls it directly.
  ORIGINATORID oidOf(NOTEID id) {
    ORIGINATORID oid{};
    EXPECT_EQ(NSFDbGetNoteInfo(db_, id, &oid, nullptr, nullptr), NOERROR);
    return oid;
  }
  // Both words must agree; two times that differ in just one of them are different times.
  static bool sameTime(const TIMEDATE &a, const TIMEDATE &b) {
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
  }
  NOTEID saved(std::vector<Item> items) {
    NOTEHANDLE note = create();
    for (const Item &item : items) EXPECT_EQ(append(note, item.name, item.type, item.value), NOERROR);
    return saveAndClose(note);
  }
};

TEST_F(NoteUpdateFlagsTest, NoRevisionKeepsTheSequenceOnSaveAndDelete) {
  const NOTEID id = saved({{"A", TYPE_TEXT, 0, "a"}});
  NOTEHANDLE note = open(id);
  // This is the second ordinary save after the one in saved(), so the sequence stands at 2. A
  // later save that kept it can then be told from one that raised it to 3 or started again at 1.
  ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
  const ORIGINATORID before = oidOf(id);
  ASSERT_EQ(before.Sequence, 2u);
  TIMEDATE modifiedBefore{}, modifiedAfter{};
  NSFNoteGetInfo(note, _NOTE_MODIFIED, &modifiedBefore);
  ASSERT_EQ(append(note, "B", TYPE_TEXT, "b"), NOERROR);
  ASSERT_EQ(NSFNoteUpdate(note, UPDATE_NOREVISION), NOERROR);
  NSFNoteGetInfo(note, _NOTE_MODIFIED, &modifiedAfter);
  const ORIGINATORID after = oidOf(id);
  EXPECT_EQ(after.Sequence, before.Sequence);
  EXPECT_TRUE(sameTime(after.SequenceTime, before.SequenceTime));
  EXPECT_FALSE(sameTime(modifiedAfter, modifiedBefore));  // the change itself is still recorded
  NSFNoteClose(note);
  ASSERT_EQ(NSFNoteDelete(db_, id, UPDATE_NOREVISION), NOERROR);
  ORIGINATORID stub{};
  // The lookup of a deleted note reports ERR_NOTE_DELETED and still fills in the ORIGINATORID, so
  // the sequence the deletion left, still 2, can be read from it.
  EXPECT_EQ(NSFDbGetNoteInfo(db_, id, &stub, nullptr, nullptr), ERR_NOTE_DELETED);
  EXPECT_EQ(stub.Sequence, before.Sequence);
}

TEST_F(NoteUpdateFlagsTest, ConflictingSaveNeedsForce) {
  const NOTEID id = saved({{"V", TYPE_TEXT, 0, "0"}});
  // Both handles must be opened before either is saved. Opened after the first save, the second
  // would already hold the new state and there would be no conflict.
  NOTEHANDLE first = open(id), second = open(id);
  ASSERT_EQ(NSFItemDelete(first, "V", 1), NOERROR);
  ASSERT_EQ(append(first, "V", TYPE_TEXT, "first"), NOERROR);
  ASSERT_EQ(NSFNoteUpdate(first, 0), NOERROR);
  ASSERT_EQ(NSFItemDelete(second, "V", 1), NOERROR);
  ASSERT_EQ(append(second, "V", TYPE_TEXT, "second"), NOERROR);
  // UPDATE_DUPLICATES does not lift the conflict check, and the read that follows shows that the
  // refused save changed nothing.
  EXPECT_EQ(NSFNoteUpdate(second, UPDATE_DUPLICATES), ERR_CONFLICT);
  EXPECT_EQ(storetest::readNote(db_, id)->at(0).value, "first");
  EXPECT_EQ(NSFNoteUpdate(second, UPDATE_FORCE), NOERROR);
  EXPECT_EQ(storetest::readNote(db_, id)->at(0).value, "second");
  // Now the first handle is the stale one.
  EXPECT_EQ(NSFNoteUpdate(first, 0), ERR_CONFLICT);
  NSFNoteClose(first);
  NSFNoteClose(second);
}

TEST_F(NoteUpdateFlagsTest, SeveralItemsOfOneNameNeedDuplicatesUnlessKeptInPiecesByDesign) {
  const std::string objectValue(6, '\0');  // an object descriptor naming no object
  struct Case {
    const char *what;
    std::vector<Item> items;
    bool savesWithoutFlag;
  };
  // Repeated names pass without the flag here when the items are all rich text, all user data or
  // all $FILE objects. One text item beside a rich text segment is enough for a refusal. Names are
  // matched without regard to case, so Subject and SUBJECT count as one name twice.
  const Case cases[] = {
      {"one item per name", {{"A", TYPE_TEXT, 0, "1"}, {"B", TYPE_TEXT, 0, "2"}}, true},
      {"two text items", {{"A", TYPE_TEXT, 0, "1"}, {"A", TYPE_TEXT, 0, "2"}}, false},
      {"names differing in case", {{"Subject", TYPE_TEXT, 0, "1"}, {"SUBJECT", TYPE_TEXT, 0, "2"}}, false},
      {"text and text list", {{"A", TYPE_TEXT, 0, "1"}, {"A", TYPE_TEXT_LIST, 0, textList({"x"})}}, false},
      {"rich text segments", {{"Body", TYPE_COMPOSITE, 0, "1"}, {"body", TYPE_COMPOSITE, 0, "2"}}, true},
      {"$FILE items", {{"$FILE", TYPE_OBJECT, 0, objectValue}, {"$FILE", TYPE_OBJECT, 0, objectValue}}, true},
      {"user data values", {{"U", TYPE_USERDATA, 0, "\x01x"}, {"U", TYPE_USERDATA, 0, "\x01y"}}, true},
      {"rich text and text", {{"Body", TYPE_COMPOSITE, 0, "1"}, {"Body", TYPE_TEXT, 0, "2"}}, false},
  };
  for (const Case &c : cases) {
    NOTEHANDLE note = create();
    for (const Item &item : c.items) ASSERT_EQ(append(note, item.name, item.type, item.value), NOERROR) << c.what;
    EXPECT_EQ(NSFNoteUpdate(note, 0), c.savesWithoutFlag ? NOERROR : ERR_DUPLICATE_ITEMS) << c.what;
    EXPECT_EQ(idOf(note) != 0, c.savesWithoutFlag) << c.what;  // refused: no NOTEID, nothing written
    // The refused handle is used again, so a refusal must leave the note's items in memory as they
    // were. For the rows that were saved at once this is simply a second save.
    EXPECT_EQ(NSFNoteUpdate(note, UPDATE_DUPLICATES), NOERROR) << c.what;
    const auto back = storetest::readNote(db_, idOf(note));
    ASSERT_TRUE(back) << c.what;
    // The vectors are compared element by element, so the items must also come back in the order
    // they were appended.
    EXPECT_EQ(*back, c.items) << c.what;
    NSFNoteClose(note);
  }
}

TEST_F(NoteUpdateFlagsTest, NameKeyWarningRefusesNamesNewToTheDatabase) {
  const NOTEID first = saved({{"Subject", TYPE_TEXT, 0, "s"}, {"Body", TYPE_COMPOSITE, 0, "b"}});
  ASSERT_NE(first, 0u);
  struct Case {
    const char *what;
    std::vector<Item> items;
    STATUS expected;
  };
  const Case cases[] = {
      {"known names", {{"Subject", TYPE_TEXT, 0, "x"}}, NOERROR},
      {"known name in another case", {{"BODY", TYPE_COMPOSITE, 0, "x"}}, NOERROR},
      {"no items", {}, NOERROR},
      {"one new name", {{"Subject", TYPE_TEXT, 0, "x"}, {"Fresh", TYPE_TEXT, 0, "y"}}, ERR_NEW_ITEM_NAMES},
  };
  // The order of the rows matters: the earlier ones save notes, but with known names, so Fresh is
  // still new when the last row tries it.
  for (const Case &c : cases) {
    NOTEHANDLE note = create();
    for (const Item &item : c.items) ASSERT_EQ(append(note, item.name, item.type, item.value), NOERROR);
    EXPECT_EQ(NSFNoteUpdate(note, UPDATE_NAME_KEY_WARNING), c.expected) << c.what;
    if (c.expected != NOERROR) {
      EXPECT_EQ(idOf(note), 0u) << c.what;
    }
    NSFNoteClose(note);
  }
  // Once a note holds the name (saved without the flag), it is known.
  ASSERT_NE(saved({{"Fresh", TYPE_TEXT, 0, "y"}}), 0u);
  // The name was stored as Fresh and is asked for as fresh, so a known name is found in any case
  // after it was learned, too.
  NOTEHANDLE note = create();
  ASSERT_EQ(append(note, "fresh", TYPE_TEXT, "z"), NOERROR);
  EXPECT_EQ(NSFNoteUpdate(note, UPDATE_NAME_KEY_WARNING), NOERROR);
  NSFNoteClose(note);
  // An existing note's own names are known to it.
  NOTEHANDLE again = open(first);
  EXPECT_EQ(NSFNoteUpdate(again, UPDATE_NAME_KEY_WARNING), NOERROR);
  NSFNoteClose(again);
}

}  // namespace
