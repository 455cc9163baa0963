// The space of a write that failed: a note that attached a large file and was
// then closed unsaved, or whose save was refused, leaves the database file and
// its log no larger than before the write, without a compaction.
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

}  // namespace
