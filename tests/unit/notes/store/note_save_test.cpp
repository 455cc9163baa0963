// What a note save keeps however little work it does: the zone its times are
// stamped in, the UNID rule, the rows of items left unchanged, and a file left
// as it was by a save that fails or is killed part way.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

class NoteSaveTest : public DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    const char *tz = getenv("TZ");
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    db_ = createAndOpen("save.nsf");
  }
  void TearDown() override {
    if (db_) NSFDbClose(db_);
    if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
    else unsetenv("TZ");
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
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  const NOTEID inNewYork = saveNote(db_, {{"Subject", TYPE_TEXT, 0, "in New York"}});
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
    ASSERT_EQ(NSFItemAppend(note, 0, "Extra", 5, TYPE_TEXT, "x", 1), NOERROR);
    ORIGINATORID taken = firstOid;
    taken.Sequence = 7;
    ASSERT_EQ(NSFNoteSetInfo(note, _NOTE_OID, &taken), NOERROR);
    EXPECT_EQ(NSFNoteUpdate(note, 0), ERR_DUPLICATE_UNID) << id;
    NSFNoteClose(note);
  }
  TIMEDATE until{};
  EXPECT_EQ(changedSince(db_, wildcard(), NOTE_CLASS_ALL, &until), (std::vector<NOTEID>{first, second}));
  EXPECT_EQ(readNote(db_, first), (std::vector<Item>{{"Subject", TYPE_TEXT, 0, "first"}}));
  EXPECT_EQ(readNote(db_, second), (std::vector<Item>{{"Subject", TYPE_TEXT, 0, "second"}}));
  ORIGINATORID oid{};
  ASSERT_EQ(NSFDbGetNoteInfo(db_, first, &oid, nullptr, nullptr), NOERROR);
  EXPECT_EQ(std::memcmp(&oid, &firstOid, sizeof oid), 0);
  ASSERT_EQ(NSFDbGetNoteInfo(db_, second, &oid, nullptr, nullptr), NOERROR);
  EXPECT_EQ(std::memcmp(&oid, &secondOid, sizeof oid), 0);
}

}  // namespace
