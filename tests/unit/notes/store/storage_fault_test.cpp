// What the storage engine does when the storage fails under it (storage_faults.h):
// for every write of a change that fails (an I/O error, a full disk) and for a
// database that stays busy, the call answers a Notes status with its own text,
// and the database is as it was before the call, sound, and usable on the same
// handle once the fault is gone; a change that answers NOERROR is whole.
// Each change is run with the fault from its first write on, then its second...
#include <climits>
#include <functional>
#include <map>

#include "notes/api/item.h"
#include "notes/store/database_file.h"
#include "notes/store/sqlite_raii.h"
#include "tests/unit/notes/store/storage_faults.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

constexpr const char *kName = "faults.nsf";

// Everything a caller can read of a database: its information and every note.
struct Contents {
  std::string info;
  std::map<NOTEID, std::vector<Item>> notes;
  bool operator==(const Contents &) const = default;
};

Contents contentsOf(DBHANDLE db) {
  Contents contents;
  char info[NSF_INFO_SIZE] = {};
  NSFDbInfoGet(db, info);
  contents.info = info;
  TIMEDATE until{};
  for (NOTEID id : changedSince(db, wildcard(), NOTE_CLASS_ALL, &until)) {
    const auto items = readNote(db, id & ~RRV_DELETED);
    contents.notes[id] = items.value_or(std::vector<Item>{Item{"<deleted>", TYPE_TEXT, 0, ""}});
  }
  return contents;
}

std::string textOf(STATUS status) {
  char text[256] = {};
  OSLoadString(0, status, text, sizeof text);
  return text;
}

class StorageFaultTest : public DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    faults_ = std::make_unique<StorageFaults>();
    db_ = createAndOpen(kName);
    for (int i = 0; i < 5; ++i) first_ = saveNote(db_, {{"Subject", TYPE_TEXT, ITEM_SUMMARY, "note " + std::to_string(i)},
                                                       {"Body", TYPE_TEXT, 0, std::string(3000 + i * 2000, 'b')}});
    ASSERT_NE(first_, 0u);
  }
  void TearDown() override {
    if (db_ != NULLHANDLE) NSFDbClose(db_);
    faults_.reset();
    notesrt::store::setBusyTimeoutMilliseconds(5000);
    DataDirectoryTest::TearDown();
  }

  // Runs change with fault armed from its first write on, then from its
  // second, and so on until a run meets no fault. Every failed run must
  // answer expected and leave the database as it was; a run that answers
  // NOERROR must have made the whole change (what *after* then holds).
  // Returns the number of runs that failed.
  int everyWriteFails(Fault fault, STATUS expected, const std::function<STATUS(DBHANDLE)> &change) {
    int failed = 0;
    for (int from = 1; from < 400; ++from) {
      const Contents before = contentsOf(db_);
      faults_->arm(fault, kName, from);
      const STATUS status = change(db_);
      const bool fired = faults_->fired();
      faults_->disarm();
      if (status == NOERROR) {
        // Without a fault: the change has fewer writes than from, and every
        // one has been tried. With one: it came after the change was safe.
        EXPECT_NE(contentsOf(db_), before) << "from write " << from << ": NOERROR, but nothing changed";
        return failed;
      }
      ++failed;
      EXPECT_TRUE(fired) << "from write " << from << ": status " << status << " without a fault";
      EXPECT_EQ(ERR(status), expected) << "from write " << from;
      EXPECT_FALSE(textOf(status).empty());
      EXPECT_EQ(textOf(status), textOf(expected));
      // As it was: on this handle, on a new one, and by the integrity check.
      EXPECT_EQ(contentsOf(db_), before) << "from write " << from;
      DBHANDLE again = NULLHANDLE;
      EXPECT_EQ(NSFDbOpen(kName, &again), NOERROR);
      if (again != NULLHANDLE) {
        EXPECT_EQ(contentsOf(again), before) << "from write " << from;
        NSFDbClose(again);
      }
      const std::vector<std::string> problems = notesrt::store::DatabaseFile::checkFile(path(kName));
      EXPECT_TRUE(problems.empty()) << "from write " << from << ": " << problems.front();
      if (::testing::Test::HasFailure()) return failed;
    }
    ADD_FAILURE() << "the change never ran without meeting the fault";
    return failed;
  }

  std::unique_ptr<StorageFaults> faults_;
  DBHANDLE db_ = NULLHANDLE;
  NOTEID first_ = 0;
};

STATUS saveNewNote(DBHANDLE db) {
  NOTEHANDLE note = NULLHANDLE;
  if (STATUS s = NSFNoteCreate(db, &note)) return s;
  STATUS s = NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, "new", 3);
  const std::string body(20000, 'n');
  if (s == NOERROR) s = NSFItemAppend(note, 0, "Body", 4, TYPE_TEXT, body.data(), static_cast<DWORD>(body.size()));
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s;
}

STATUS updateNote(DBHANDLE db, NOTEID id) {
  NOTEHANDLE note = NULLHANDLE;
  if (STATUS s = NSFNoteOpen(db, id, 0, &note)) return s;
  const std::string body(12000, 'u');
  static int added = 0;
  const std::string name = "Added" + std::to_string(++added);
  STATUS s = NSFItemAppend(note, 0, name.data(), static_cast<WORD>(name.size()), TYPE_TEXT, body.data(),
                           static_cast<DWORD>(body.size()));
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s;
}

// An edit that leaves the first item of the note as it was and rewrites the
// others: the second given a new value at the end, and the third and a fourth
// after it every other time, so that item rows are kept, rewritten, added and
// removed.
STATUS editNote(DBHANDLE db, NOTEID id) {
  NOTEHANDLE note = NULLHANDLE;
  if (STATUS s = NSFNoteOpen(db, id, 0, &note)) return s;
  static int edits = 0;
  const std::string body(5000 + 100 * ++edits, 'e');
  STATUS s = NSFItemDelete(note, "Body", 4);
  if (s == NOERROR && NSFItemDelete(note, "Third", 5) == ERR_ITEM_NOT_FOUND) s = NOERROR;
  if (s == NOERROR && NSFItemDelete(note, "Fourth", 6) == ERR_ITEM_NOT_FOUND) s = NOERROR;  // from an earlier edit
  if (s == NOERROR) s = NSFItemAppend(note, 0, "Body", 4, TYPE_TEXT, body.data(), static_cast<DWORD>(body.size()));
  if (s == NOERROR && edits % 2 == 1) s = NSFItemAppend(note, 0, "Third", 5, TYPE_TEXT, "3", 1);
  if (s == NOERROR && edits % 2 == 1) s = NSFItemAppend(note, 0, "Fourth", 6, TYPE_TEXT, "4", 1);
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s;
}

STATUS retitle(DBHANDLE db) {
  char info[NSF_INFO_SIZE] = {};
  if (STATUS s = NSFDbInfoGet(db, info)) return s;
  NSFDbInfoModify(info, INFOPARSE_TITLE, info[0] == 'A' ? "B title" : "A title");
  return NSFDbInfoSet(db, info);
}

// Each change writes several pages: at least as many runs fail as it has writes.
TEST_F(StorageFaultTest, AFailingWriteLeavesTheDatabaseAsItWas) {
  EXPECT_GE(everyWriteFails(Fault::WriteFails, ERR_DB_IO, saveNewNote), 2);
  EXPECT_GE(everyWriteFails(Fault::WriteFails, ERR_DB_IO, [this](DBHANDLE db) { return updateNote(db, first_); }), 2);
  EXPECT_GE(everyWriteFails(Fault::WriteFails, ERR_DB_IO, [this](DBHANDLE db) { return NSFNoteDelete(db, first_ + 4, 0); }),
            1);
  EXPECT_GE(everyWriteFails(Fault::WriteFails, ERR_DB_IO, retitle), 1);
}

TEST_F(StorageFaultTest, AFailingWriteLeavesAnEditedNoteAsItWas) {
  const NOTEID id = saveNote(db_, {{"Subject", TYPE_TEXT, ITEM_SUMMARY, "kept"},
                                   {"Body", TYPE_TEXT, 0, std::string(7000, 'b')},
                                   {"Third", TYPE_TEXT, 0, "third"}});
  ASSERT_NE(id, 0u);
  EXPECT_GE(everyWriteFails(Fault::WriteFails, ERR_DB_IO, [id](DBHANDLE db) { return editNote(db, id); }), 2);
  EXPECT_GE(everyWriteFails(Fault::DiskFull, ERR_DISK_FULL, [id](DBHANDLE db) { return editNote(db, id); }), 2);
}

TEST_F(StorageFaultTest, AFullDiskLeavesTheDatabaseAsItWas) {
  EXPECT_GE(everyWriteFails(Fault::DiskFull, ERR_DISK_FULL, saveNewNote), 2);
  EXPECT_GE(everyWriteFails(Fault::DiskFull, ERR_DISK_FULL, [this](DBHANDLE db) { return updateNote(db, first_); }), 2);
  EXPECT_GE(everyWriteFails(Fault::DiskFull, ERR_DISK_FULL, retitle), 1);
}

// A commit syncs nothing in this journal mode; the checkpoint that a closing
// connection makes does, and must not lose the saved note when it fails.
TEST_F(StorageFaultTest, AFailingSyncLosesNothing) {
  everyWriteFails(Fault::SyncFails, ERR_DB_IO, saveNewNote);
  const Contents before = contentsOf(db_);
  faults_->arm(Fault::SyncFails, kName);
  NSFDbClose(db_);
  faults_->disarm();
  ASSERT_EQ(NSFDbOpen(kName, &db_), NOERROR);
  EXPECT_EQ(contentsOf(db_), before);
  EXPECT_TRUE(notesrt::store::DatabaseFile::checkFile(path(kName)).empty());
}

TEST_F(StorageFaultTest, ACompactionThatCannotWriteLeavesTheDatabaseAsItWas) {
  ASSERT_EQ(NSFNoteDelete(db_, first_, 0), NOERROR);  // something to give back
  const Contents before = contentsOf(db_);
  NSFDbClose(db_);
  db_ = NULLHANDLE;
  for (Fault fault : {Fault::WriteFails, Fault::DiskFull}) {
    for (int from = 1; from < 400; ++from) {
      faults_->arm(fault, kName, from);
      DWORD stats = 0;
      const STATUS status = NSFDbCompact(kName, 0, &stats);
      const bool fired = faults_->fired();
      faults_->disarm();
      DBHANDLE db = NULLHANDLE;
      ASSERT_EQ(NSFDbOpen(kName, &db), NOERROR) << "from write " << from;
      EXPECT_EQ(contentsOf(db), before) << "from write " << from;
      NSFDbClose(db);
      EXPECT_TRUE(notesrt::store::DatabaseFile::checkFile(path(kName)).empty()) << "from write " << from;
      if (status != NOERROR) {
        EXPECT_TRUE(ERR(status) == ERR_DB_IO || ERR(status) == ERR_DISK_FULL) << status;
        EXPECT_EQ(textOf(status), textOf(ERR(status)));
      }
      if (!fired || ::testing::Test::HasFailure()) break;
    }
  }
}

TEST_F(StorageFaultTest, ADatabaseThatStaysBusyAnswersBusyAndChangesNothing) {
  // A new handle, so that its connection waits only as long as this test allows.
  NSFDbClose(db_);
  notesrt::store::setBusyTimeoutMilliseconds(50);
  ASSERT_EQ(NSFDbOpen(kName, &db_), NOERROR);
  const Contents before = contentsOf(db_);
  faults_->arm(Fault::StaysBusy, kName);
  const STATUS saved = saveNewNote(db_);
  const STATUS updated = updateNote(db_, first_);
  const STATUS deleted = NSFNoteDelete(db_, first_, 0);
  const STATUS retitled = retitle(db_);
  // Reading needs no write lock and goes on.
  const Contents during = contentsOf(db_);
  EXPECT_TRUE(faults_->fired());
  faults_->disarm();
  for (STATUS status : {saved, updated, deleted, retitled}) {
    EXPECT_EQ(ERR(status), ERR_DB_BUSY);
    EXPECT_EQ(textOf(status), "Database is busy: another process kept it locked too long; try again");
  }
  EXPECT_EQ(during, before);
  EXPECT_EQ(contentsOf(db_), before);
  // Once the lock can be had the same handle writes again.
  EXPECT_EQ(saveNewNote(db_), NOERROR);
  EXPECT_EQ(contentsOf(db_).notes.size(), before.notes.size() + 1);
}

TEST_F(StorageFaultTest, TheSameHandleWritesAgainAfterTheFaultIsGone) {
  for (Fault fault : {Fault::WriteFails, Fault::DiskFull}) {
    faults_->arm(fault, kName);
    EXPECT_NE(saveNewNote(db_), NOERROR);
    faults_->disarm();
    const size_t count = contentsOf(db_).notes.size();
    EXPECT_EQ(saveNewNote(db_), NOERROR);
    EXPECT_EQ(updateNote(db_, first_), NOERROR);
    EXPECT_EQ(contentsOf(db_).notes.size(), count + 1);
  }
}

}  // namespace
