// What a note save keeps however little work it does: the zone its times are
// stamped in, the UNID rule, a NOTEID never taken over, and the items of an
// edited note whole and in order.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "notes/api/item.h"
#include "notes/store/database_file.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

// TZ belongs to the whole process, so each test puts back what it found, or later tests would run
// in another zone.
class NoteSaveTest : public DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    const char *tz = getenv("TZ");
    // Copied into a string because a later setenv may invalidate the pointer from getenv. An empty
    // optional means TZ was not set, which differs from set but empty.
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    db_ = createAndOpen("save.nsf");
  }
  void TearDown() override {
    // The handle is 0 while a test has closed the database itself, and is then not closed a second
    // time.
    if (db_) NSFDbClose(db_);
    if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
    else unsetenv("TZ");
    // The C library takes up the restored TZ only when it reads the variable again.
    tzset();
    DataDirectoryTest::TearDown();
  }
  TIMEDATE modifiedOf(NOTEID id) {
    TIMEDATE modified{};
    EXPECT_EQ(NSFDbGetNoteInfo(db_, id, nullptr, &modified, nullptr), NOERROR);
    return modified;
  }

  DBHANDLE db_ = 0;
  std::optional<std::string> savedTz_;
};

// The zone byte of a TIMEDATE (the top byte of its second word).
DWORD zoneByteOf(const TIMEDATE &t) { return t.Innards[1] >> 24; }

TEST_F(NoteSaveTest, SavesFollowAChangeOfZoneAtOnce) {
  // Saves close together, within one second of the clock, in two zones.
  setenv("TZ", "UTC0", 1);
  tzset();
  const NOTEID inUtc = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "in UTC"}});
  // Five hours behind UTC, or four from the second Sunday in March to the first Sunday in
  // November, so the offset differs from UTC on any day the test runs.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  const NOTEID inNewYork = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "in New York"}});
  // Going back to UTC shows that the zone is followed in both directions, not just picked up on
  // the first change.
  setenv("TZ", "UTC0", 1);
  tzset();
  const NOTEID inUtcAgain = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "in UTC again"}});
  ASSERT_NE(inUtc, 0u);
  ASSERT_NE(inNewYork, 0u);
  ASSERT_NE(inUtcAgain, 0u);
  EXPECT_NE(zoneByteOf(modifiedOf(inUtc)), zoneByteOf(modifiedOf(inNewYork)));
  EXPECT_EQ(zoneByteOf(modifiedOf(inUtc)), zoneByteOf(modifiedOf(inUtcAgain)));
}

TEST_F(NoteSaveTest, AUnidAnotherNoteHoldsIsRefusedAndChangesNothing) {
  const NOTEID first = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "first"}});
  const NOTEID second = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "second"}});
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ORIGINATORID firstOid{}, secondOid{};
  ASSERT_EQ(NSFDbGetNoteInfo(db_, first, &firstOid, nullptr, nullptr), NOERROR);
  ASSERT_EQ(NSFDbGetNoteInfo(db_, second, &secondOid, nullptr, nullptr), NOERROR);
  // A new note and a saved one, each given the first note's UNID.
  for (NOTEID id : {NOTEID{0}, second}) {
    NOTEHANDLE note = 0;
    ASSERT_EQ(id == 0 ? NSFNoteCreate(db_, &note) : NSFNoteOpen(db_, id, 0, &note), NOERROR);
    // If the refused save did get through, this item would show up when the notes are read below.
    ASSERT_EQ(NSFItemAppend(note, 0, "Extra", 5, TYPE_TEXT, "x", 1), NOERROR);
    ORIGINATORID taken = firstOid;
    // Only the UNID is meant to collide: with a sequence number of its own the OID differs from
    // the first note's, so comparing whole OIDs would miss the duplicate.
    taken.Sequence = 7;
    ASSERT_EQ(NSFNoteSetInfo(note, _NOTE_OID, &taken), NOERROR);
    EXPECT_EQ(NSFNoteUpdate(note, 0), ERR_DUPLICATE_UNID) << id;
    NSFNoteClose(note);
  }
  TIMEDATE until{};
  // Two ids and no third: the refused new note left neither a note nor a deletion stub.
  EXPECT_EQ(changedSince(db_, wildcard(), NOTE_CLASS_ALL, &until), (std::vector<NOTEID>{first, second}));
  EXPECT_EQ(readNote(db_, first), (std::vector<Item>{{"Subject", TYPE_TEXT, 0, "first"}}));
  EXPECT_EQ(readNote(db_, second), (std::vector<Item>{{"Subject", TYPE_TEXT, 0, "second"}}));
  ORIGINATORID oid{};
  ASSERT_EQ(NSFDbGetNoteInfo(db_, first, &oid, nullptr, nullptr), NOERROR);
  EXPECT_EQ(std::memcmp(&oid, &firstOid, sizeof oid), 0);
  ASSERT_EQ(NSFDbGetNoteInfo(db_, second, &oid, nullptr, nullptr), NOERROR);
  EXPECT_EQ(std::memcmp(&oid, &secondOid, sizeof oid), 0);
}

// An edit of a saved note: items removed by name, then items appended.
struct Edit {
  const char *what;
  std::vector<std::string> removed;
  std::vector<Item> appended;
  WORD noteClass = NOTE_CLASS_DOCUMENT;
};

TEST_F(NoteSaveTest, EditsOfASavedNoteKeepItsItemsWholeAndInOrder) {
  // The items differ in size, type and flags, so that a mixed-up order or a lost flag shows. The
  // number is just eight raw bytes, compared as bytes.
  const std::vector<Item> start = {{"A", TYPE_TEXT, ITEM_SUMMARY, "a"},
                                   {"B", TYPE_TEXT, 0, std::string(3000, 'b')},
                                   {"C", TYPE_NUMBER, ITEM_SUMMARY, std::string(8, '\1')},
                                   {"D", TYPE_TEXT, 0, "d"}};
  const Edit edits[] = {
      {"nothing changed", {}, {}},
      {"one appended", {}, {{"E", TYPE_TEXT, 0, "e"}}},
      {"the last removed", {"D"}, {}},
      {"one in the middle removed", {"B"}, {}},
      {"one given a new value", {"C"}, {{"C", TYPE_NUMBER, ITEM_SUMMARY, std::string(8, '\2')}}},
      {"one given new flags", {"A"}, {{"A", TYPE_TEXT, 0, "a"}}},
      {"every one removed", {"A", "B", "C", "D"}, {}},
      {"all removed and others appended", {"A", "B", "C", "D"}, {{"X", TYPE_TEXT, 0, "x"}, {"Y", TYPE_TEXT, 0, ""}}},
      {"the class changed", {}, {}, NOTE_CLASS_FORM},
  };
  // Each edit gets a freshly saved note, so no case builds on the result of another.
  for (const Edit &edit : edits) {
    const NOTEID id = saveNote(db_, start);
    ASSERT_NE(id, 0u) << edit.what;
    std::vector<Item> expected;
    // Items that stay keep their order and appended ones follow. Giving C a new value is a removal
    // and an append, so the expected order becomes A, B, D, C.
    for (const Item &item : start)
      if (std::find(edit.removed.begin(), edit.removed.end(), item.name) == edit.removed.end()) expected.push_back(item);
    expected.insert(expected.end(), edit.appended.begin(), edit.appended.end());
    NOTEHANDLE note = 0;
    ASSERT_EQ(NSFNoteOpen(db_, id, 0, &note), NOERROR) << edit.what;
    // Removals come before appends because a name can be in both lists: a removal of C after the
    // append could take the new C.
    for (const std::string &name : edit.removed)
      ASSERT_EQ(NSFItemDelete(note, name.data(), static_cast<WORD>(name.size())), NOERROR) << edit.what;
    for (const Item &item : edit.appended)
      ASSERT_EQ(NSFItemAppend(note, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                              item.value.data(), static_cast<DWORD>(item.value.size())),
                NOERROR)
          << edit.what;
    WORD noteClass = edit.noteClass;
    NSFNoteSetInfo(note, _NOTE_CLASS, &noteClass);
    ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR) << edit.what;
    NSFNoteClose(note);
    EXPECT_EQ(readNote(db_, id), expected) << edit.what;
    WORD readClass = 0;
    EXPECT_EQ(NSFDbGetNoteInfo(db_, id, nullptr, nullptr, &readClass), NOERROR);
    EXPECT_EQ(readClass, edit.noteClass) << edit.what;
    // Saved again unchanged on a new handle, and read back on another.
    ASSERT_EQ(NSFNoteOpen(db_, id, 0, &note), NOERROR) << edit.what;
    ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR) << edit.what;
    NSFNoteClose(note);
    // A second handle, opened while db_ is still open, shows that the items are in the database
    // and not just in the state of the handle that saved them.
    DBHANDLE other = 0;
    ASSERT_EQ(NSFDbOpen("save.nsf", &other), NOERROR);
    EXPECT_EQ(readNote(other, id), expected) << edit.what;
    NSFDbClose(other);
  }
  // An empty list of problems means the file is sound after all the edits.
  EXPECT_TRUE(notesrt::store::DatabaseFile::checkFile(path("save.nsf")).empty());
}

TEST_F(NoteSaveTest, ANewNoteNeverReplacesANoteHoldingItsNoteId) {
  // A file whose next NOTEID is one a note already holds (a damaged header):
  // a note of no items, which a replacing write would have taken over.
  const NOTEID empty = saveNote(db_, {});
  ASSERT_NE(empty, 0u);
  ORIGINATORID oid{};
  ASSERT_EQ(NSFDbGetNoteInfo(db_, empty, &oid, nullptr, nullptr), NOERROR);
  // Closed first so that the header is changed with no handle of this test open on it. Setting db_
  // to 0 keeps TearDown from closing it again if an assertion below ends the test.
  NSFDbClose(db_);
  db_ = 0;
  sqlite3 *raw = nullptr;
  ASSERT_EQ(sqlite3_open(path("save.nsf").c_str(), &raw), SQLITE_OK);
  const std::string sql = "UPDATE dbheader SET next_noteid = " + std::to_string(empty);
  // A failure here must not return early, or the raw connection would stay open.
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  ASSERT_EQ(NSFDbOpen("save.nsf", &db_), NOERROR);
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
  ASSERT_EQ(NSFItemAppend(note, 0, "Subject", 7, TYPE_TEXT, "new", 3), NOERROR);
  // Any error will do; what matters is that the save does not succeed.
  EXPECT_NE(NSFNoteUpdate(note, 0), NOERROR);
  NSFNoteClose(note);
  ORIGINATORID after{};
  ASSERT_EQ(NSFDbGetNoteInfo(db_, empty, &after, nullptr, nullptr), NOERROR);
  // An unchanged OID is the real proof, since a note without items has no other content that a
  // takeover would visibly destroy.
  EXPECT_EQ(std::memcmp(&after, &oid, sizeof oid), 0);
  // A missing note would read as an empty optional, which is not equal to an empty list, so this
  // also shows that the note still exists.
  EXPECT_EQ(readNote(db_, empty), std::vector<Item>{});
}

}  // namespace
