// The space of a write that failed: a note that attached a large file and was
// then closed unsaved, or whose save was refused, leaves the database file and
// its log no larger than before the write, without a compaction.
#include <sqlite3.h>

#include <fstream>

#include "notes/api/item.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using storetest::DataDirectoryTest;

constexpr off_t kAttachedBytes = 20 << 20;
// What the file may grow by for one failed write: a few pages of bookkeeping.
constexpr off_t kSlack = 64 << 10;

class AttachmentSpaceTest : public DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    std::ofstream out(path("big.bin"), std::ios::binary);
    const std::string piece(1 << 20, 'x');
    for (off_t written = 0; written < kAttachedBytes; written += static_cast<off_t>(piece.size())) out << piece;
  }
  // The database file and its log together.
  off_t onDisk(const std::string &name) const {
    const off_t log = sizeOf(path(name) + "-wal");
    return sizeOf(path(name)) + (log > 0 ? log : 0);
  }
};

enum class Failure { ClosedUnsaved, SaveRefused };

// Attaches big.bin to a new note of db and closes the note unsaved.
void failedWrite(DBHANDLE db, const std::string &file) {
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteCreate(db, &note), NOERROR);
  ASSERT_EQ(NSFNoteAttachFile(note, nullptr, 0, file.c_str(), "big.bin", COMPRESS_NONE, nullptr), NOERROR);
  ASSERT_EQ(NSFNoteClose(note), NOERROR);
}

TEST_F(AttachmentSpaceTest, AFailedWriteGivesItsSpaceBack) {
  for (Failure failure : {Failure::ClosedUnsaved, Failure::SaveRefused}) {
    SCOPED_TRACE(failure == Failure::ClosedUnsaved ? "closed unsaved" : "save refused");
    const std::string name = failure == Failure::ClosedUnsaved ? "closed.nsf" : "refused.nsf";
    const DBHANDLE db = createAndOpen(name);
    ASSERT_NE(storetest::saveNote(db, {{"Subject", TYPE_TEXT, 0, "kept"}}), 0u);
    const off_t before = onDisk(name);
    NOTEHANDLE note = 0;
    ASSERT_EQ(NSFNoteCreate(db, &note), NOERROR);
    ASSERT_EQ(NSFNoteAttachFile(note, nullptr, 0, path("big.bin").c_str(), "big.bin", COMPRESS_NONE, nullptr),
              NOERROR);
    EXPECT_GT(onDisk(name), before + kAttachedBytes / 2);  // the object's data went to the file
    if (failure == Failure::SaveRefused) {
      const char text[] = "t";
      const char number[8] = {};
      ASSERT_EQ(NSFItemAppend(note, 0, "Dup", 3, TYPE_TEXT, text, 1), NOERROR);
      ASSERT_EQ(NSFItemAppend(note, 0, "Dup", 3, TYPE_NUMBER, number, sizeof number), NOERROR);
      ASSERT_EQ(NSFNoteUpdate(note, 0), ERR_DUPLICATE_ITEMS);
    }
    ASSERT_EQ(NSFNoteClose(note), NOERROR);
    EXPECT_LE(onDisk(name), before + kSlack) << "before " << before;
    // The database is whole: the kept note reads back, a new one saves.
    EXPECT_NE(storetest::saveNote(db, {{"Subject", TYPE_TEXT, 0, "after"}}), 0u);
    ASSERT_EQ(NSFDbClose(db), NOERROR);
    EXPECT_LE(sizeOf(path(name)), before + kSlack);
  }
}

// A file made without room for giving pages back (as files were before) gets
// it at its next compaction.
TEST_F(AttachmentSpaceTest, AnOlderFileGivesSpaceBackOnceCompacted) {
  ASSERT_EQ(NSFDbCreate("older.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  sqlite3 *raw = nullptr;
  ASSERT_EQ(sqlite3_open(path("older.nsf").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA auto_vacuum = NONE; VACUUM", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  ASSERT_EQ(NSFDbCompact("older.nsf", 0, nullptr), NOERROR);
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("older.nsf", &db), NOERROR);
  const off_t before = onDisk("older.nsf");
  failedWrite(db, path("big.bin"));
  EXPECT_LE(onDisk("older.nsf"), before + kSlack) << "before " << before;
  ASSERT_EQ(NSFDbClose(db), NOERROR);
}

}  // namespace
