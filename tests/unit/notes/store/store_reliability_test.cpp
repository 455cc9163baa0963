// What must hold when things go wrong: files that are not databases, are
// truncated or damaged give statuses and stay byte-identical; a writer killed
// with SIGKILL in the middle of saving or editing notes leaves a consistent
// file with no half-saved note; four processes saving at once lose nothing; a database held
// by another process answers ERR_DB_BUSY after the wait, having changed nothing.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "notes/api/item.h"
#include "notes/store/database_file.h"
#include "notes/store/sqlite_raii.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

constexpr int kItemsPerNote = 20;

// The items a writer gives note number n: every one tells whose it is.
std::vector<Item> itemsFor(int writer, int n) {
  std::vector<Item> items;
  for (int j = 0; j < kItemsPerNote; ++j)
    items.push_back({"I" + std::to_string(j), TYPE_TEXT, ITEM_SUMMARY,
                     std::to_string(writer) + ":" + std::to_string(n) + ":" + std::to_string(j) + ":" +
                         std::string(static_cast<size_t>(j) * 40, 'x')});
  return items;
}

// Parses "writer:n:j:..." of item 0 of a note, checking every item against itemsFor.
bool noteIsWhole(const std::vector<Item> &items, int *writer, int *n) {
  if (items.empty() || std::sscanf(items[0].value.c_str(), "%d:%d:", writer, n) != 2) return false;
  return items == itemsFor(*writer, *n);
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() { closeOne(0); }
  void closeWrite() { closeOne(1); }
  bool put(char c) { return write(fds_[1], &c, 1) == 1; }
  bool get(char *c) { return read(fds_[0], c, 1) == 1; }

 private:
  void closeOne(int i) {
    if (fds_[i] >= 0) close(fds_[i]);
    fds_[i] = -1;
  }
  int fds_[2] = {-1, -1};
};

class StoreReliabilityTest : public DataDirectoryTest {
 protected:
  void TearDown() override {
    notesrt::store::setBusyTimeoutMilliseconds(5000);
    DataDirectoryTest::TearDown();
  }
  // Every live note of the database, checked whole; counts per writer.
  void expectConsistent(const std::string &name, std::map<int, std::set<int>> *saved) {
    std::vector<std::string> problems;
    try {
      notesrt::store::DatabaseFile file(path(name), 0);
      problems = file.check();
    } catch (const notesrt::store::StoreError &error) {
      problems.push_back("cannot open: " + std::to_string(error.status));
    }
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    DBHANDLE db = 0;
    ASSERT_EQ(NSFDbOpen(name.c_str(), &db), NOERROR);
    TIMEDATE until{};
    for (NOTEID id : changedSince(db, wildcard(), NOTE_CLASS_ALL, &until)) {
      const auto items = readNote(db, id);
      ASSERT_TRUE(items) << id;
      int writer = -1, n = -1;
      EXPECT_TRUE(noteIsWhole(*items, &writer, &n)) << "note " << id << " is not whole";
      EXPECT_TRUE((*saved)[writer].insert(n).second) << "note " << writer << ":" << n << " twice";
    }
    NSFDbClose(db);
  }
};

// ---- Files that are not databases, or damaged ----------------------------

std::string makeDatabaseBytes(DataDirectoryTest &test, const std::string &name, int notes) {
  DBHANDLE db = test.createAndOpen(name);
  for (int i = 0; i < notes; ++i) saveNote(db, itemsFor(0, i));
  NSFDbClose(db);  // the last connection moves the log into the file
  EXPECT_FALSE(DataDirectoryTest::exists(test.path(name) + "-wal"));
  return DataDirectoryTest::readFile(test.path(name));
}

std::string otherSqliteFile(const std::string &file) {
  sqlite3 *db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return DataDirectoryTest::readFile(file);
}

// A file of SQLite's WAL mode as a writer killed after its last commit leaves
// it: the file, and its log (returned in *log) holding changes not yet in it.
// setup runs first and is in the file; change is only in the log.
std::string withCrashedWritersLog(const std::string &file, const char *setup, const char *change, std::string *log) {
  sqlite3 *db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
  sqlite3_exec(db, change, nullptr, nullptr, nullptr);
  const std::string bytes = DataDirectoryTest::readFile(file);
  *log = DataDirectoryTest::readFile(file + "-wal");
  EXPECT_GT(log->size(), 0u);
  sqlite3_close(db);
  return bytes;
}

std::string newerFormat(const std::string &file, const std::string &bytes) {
  DataDirectoryTest::writeFile(file, bytes);
  sqlite3 *db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return DataDirectoryTest::readFile(file);
}

TEST_F(StoreReliabilityTest, ForeignTruncatedAndDamagedFilesGiveStatusesAndStayAsTheyWere) {
  const std::string good = makeDatabaseBytes(*this, "good.nsf", 200);
  ASSERT_GT(good.size(), 16 * 4096u);
  std::mt19937 random(7);
  std::string noise(65536, '\0');
  for (char &c : noise) c = static_cast<char>(random());
  std::string pagesGarbled = good;
  for (size_t i = 4096; i < pagesGarbled.size(); ++i) pagesGarbled[i] = static_cast<char>(random());
  std::string schemaGarbled = good;
  for (size_t i = 100; i < 4096; ++i) schemaGarbled[i] = static_cast<char>(random());
  std::string foreignLog, newerLog;
  const std::string foreignWal = withCrashedWritersLog(path("other-wal.db"), "CREATE TABLE t(x); INSERT INTO t VALUES (1)",
                                                       "INSERT INTO t VALUES (2)", &foreignLog);
  writeFile(path("newer-wal.tmp"), good);
  const std::string newerWal = withCrashedWritersLog(path("newer-wal.tmp"), "SELECT 1",
                                                     "UPDATE schema_version SET version = 99", &newerLog);
  struct Case {
    const char *what;
    std::string bytes;
    STATUS expected;
    std::string log = "";  // a crashed writer's log beside the file
  };
  const Case cases[] = {
      {"empty file", "", ERR_NOT_NSF},
      {"text", "Dear Anna,\nthis is a letter.\n", ERR_NOT_NSF},
      {"noise", noise, ERR_NOT_NSF},
      {"another program's SQLite file", otherSqliteFile(path("other.db")), ERR_NOT_NSF},
      {"cut in half", good.substr(0, good.size() / 2), ERR_DAMAGED_DB},
      {"one page short", good.substr(0, good.size() - 4096), ERR_DAMAGED_DB},
      {"cut inside the header", good.substr(0, 60), ERR_DAMAGED_DB},
      {"pages garbled", pagesGarbled, ERR_DAMAGED_DB},
      {"schema garbled", schemaGarbled, ERR_DAMAGED_DB},
      {"newer format", newerFormat(path("newer.tmp"), good), ERR_NEWER_FORMAT},
      {"another program's SQLite file with a crashed writer's log", foreignWal, ERR_NOT_NSF, foreignLog},
      {"newer format in a crashed writer's log", newerWal, ERR_NEWER_FORMAT, newerLog},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("case.nsf");
    writeFile(file, c.bytes);
    if (!c.log.empty()) writeFile(file + "-wal", c.log);
    DBHANDLE db = 0;
    EXPECT_EQ(NSFDbOpen("case.nsf", &db), c.expected);
    EXPECT_EQ(db, 0);
    EXPECT_EQ(NSFDbOpenExtended("case.nsf", DBOPEN_FORCE_FIXUP, 0, nullptr, &db, nullptr, nullptr), c.expected);
    EXPECT_EQ(NSFDbCompact("case.nsf", 0, nullptr), c.expected);
    EXPECT_NE(NSFDbCreate("case.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
    if (c.expected == ERR_NOT_NSF) {
      EXPECT_EQ(NSFDbCreate("case.nsf", DBCLASS_NOTEFILE, 1), ERR_NOT_NSF);
      EXPECT_EQ(NSFDbDelete("case.nsf"), ERR_NOT_NSF);
    }
    // Directory calls pass over it.
    DBHANDLE dir = 0;
    ASSERT_EQ(NSFDbOpen("", &dir), NOERROR);
    DBREPLICAINFO replica{};
    char found[100];
    EXPECT_EQ(NSFDbLocateByReplicaID(dir, &replica.ID, found, sizeof found), ERR_REPLICA_NOT_FOUND);
    int matches = 0;
    EXPECT_EQ(NSFSearch(
                  dir, 0, nullptr, SEARCH_FILETYPE | SEARCH_SUMMARY, FILE_DBANY, nullptr,
                  [](void *count, const SEARCH_MATCH *, const ITEM_TABLE *) -> STATUS {
                    ++*static_cast<int *>(count);
                    return NOERROR;
                  },
                  &matches, nullptr),
              NOERROR);
    EXPECT_EQ(matches, 2);  // good.nsf and case.nsf
    NSFDbClose(dir);
    EXPECT_TRUE(readFile(file) == c.bytes) << "the file was changed";
    if (c.log.empty()) {
      // Nothing made beside it is left behind either.
      EXPECT_FALSE(exists(file + "-wal"));
      EXPECT_FALSE(exists(file + "-shm"));
    } else {
      EXPECT_TRUE(readFile(file + "-wal") == c.log) << "the log was changed";
      unlink((file + "-wal").c_str());
      unlink((file + "-shm").c_str());
    }
  }
  EXPECT_EQ(readFile(path("good.nsf")), good);
}

TEST_F(StoreReliabilityTest, DamageFoundLaterStopsEveryChange) {
  const std::string good = makeDatabaseBytes(*this, "late.nsf", 300);
  // Garble the last pages only: the header row and schema still read.
  std::string damaged = good;
  std::mt19937 random(11);
  for (size_t i = damaged.size() - 3 * 4096; i < damaged.size(); ++i) damaged[i] = static_cast<char>(random());
  writeFile(path("late.nsf"), damaged);
  DBHANDLE db = 0;
  EXPECT_EQ(NSFDbOpenExtended("late.nsf", DBOPEN_FORCE_FIXUP, 0, nullptr, &db, nullptr, nullptr), ERR_DAMAGED_DB);
  ASSERT_EQ(NSFDbOpen("late.nsf", &db), NOERROR);
  int damagedReads = 0;
  for (NOTEID id = 4; id <= 4 * 300; id += 4) {
    STATUS status = NOERROR;
    readNote(db, id, &status);
    EXPECT_TRUE(status == NOERROR || status == ERR_DAMAGED_DB) << status;
    damagedReads += status == ERR_DAMAGED_DB;
  }
  EXPECT_GT(damagedReads, 0);
  EXPECT_EQ(saveNote(db, itemsFor(1, 1)), 0u);
  EXPECT_EQ(NSFNoteDelete(db, 4, 0), ERR_DAMAGED_DB);
  NSFDbClose(db);
  EXPECT_TRUE(readFile(path("late.nsf")) == damaged) << "the file was changed";
}

TEST_F(StoreReliabilityTest, CompactingADamagedFileGivesTheDamagedStatus) {
  // Values longer than a page, so that table pages end in the page number of
  // a value's first overflow page; each run garbles the end of one page.
  DBHANDLE db = createAndOpen("pages.nsf");
  for (int i = 0; i < 24; ++i) saveNote(db, {{"Body", TYPE_TEXT, 0, std::string(5000 + 97 * i, 'a' + i % 26)}});
  NSFDbClose(db);
  const std::string good = readFile(path("pages.nsf"));
  std::map<STATUS, int> statuses;
  for (size_t page = 1; page < good.size() / 4096; ++page) {
    std::string damaged = good;
    damaged.replace((page + 1) * 4096 - 4, 4, "\x7f\x7f\x7f\x7f");
    writeFile(path("pages.nsf"), damaged);
    const STATUS status = NSFDbCompact("pages.nsf", 0, nullptr);
    ++statuses[ERR(status)];
    EXPECT_TRUE(status == NOERROR || status == ERR_DAMAGED_DB) << "page " << page << ": " << status;
    if (status == ERR_DAMAGED_DB) {
      EXPECT_TRUE(readFile(path("pages.nsf")) == damaged) << "page " << page << ": the file was changed";
    }
  }
  EXPECT_GT(statuses[ERR_DAMAGED_DB], 0);
}

// ---- A writer killed in the middle of saving -----------------------------

TEST_F(StoreReliabilityTest, WriterKilledWhileSavingLeavesNoHalfSavedNote) {
  ASSERT_EQ(NSFDbCreate("crash.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  std::map<int, std::set<int>> saved;
  int acknowledged = 0;
  struct Round {
    int writer;
    int killAfter;  // saves acknowledged before the kill
  };
  for (Round round : {Round{1, 1}, Round{2, 37}, Round{3, 250}, Round{4, 3}}) {
    Pipe progress;
    const pid_t child = spawn([&] {
      progress.closeRead();
      DBHANDLE db = 0;
      if (NSFDbOpen("crash.nsf", &db) != NOERROR) return 2;
      for (int n = 0;; ++n) {
        if (saveNote(db, itemsFor(round.writer, n)) == 0) return 3;
        progress.put('.');  // after the commit: this note must survive
      }
    });
    progress.closeWrite();
    char c;
    int seen = 0;
    while (seen < round.killAfter && progress.get(&c)) ++seen;
    ASSERT_EQ(seen, round.killAfter) << "the writer stopped early";
    kill(child, SIGKILL);
    EXPECT_EQ(exitCodeOf(child), 128 + SIGKILL);
    acknowledged += seen;
  }
  expectConsistent("crash.nsf", &saved);
  for (int writer = 1; writer <= 4; ++writer) {
    // The notes of a writer are 0..k without a gap; all acknowledged ones are there.
    const std::set<int> &notes = saved[writer];
    EXPECT_FALSE(notes.empty()) << writer;
    if (notes.empty()) continue;
    EXPECT_EQ(*notes.rbegin() + 1, static_cast<int>(notes.size())) << writer;
  }
  int total = 0;
  for (auto &[writer, notes] : saved) total += static_cast<int>(notes.size());
  EXPECT_GE(total, acknowledged);
  // The database takes new notes after the crashes.
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("crash.nsf", &db), NOERROR);
  EXPECT_NE(saveNote(db, itemsFor(9, 0)), 0u);
  NSFDbClose(db);
}

// The items of version v of edited note k: one item that never changes, then
// 2 to 5 items whose values (and number) change from version to version, so
// that an edit keeps some item rows, rewrites some, adds or removes others.
std::vector<Item> versionOf(int k, int v) {
  std::vector<Item> items{{"Keep", TYPE_TEXT, ITEM_SUMMARY, "note " + std::to_string(k)}};
  for (int j = 1; j <= 2 + v % 4; ++j)
    items.push_back({"F" + std::to_string(j), TYPE_TEXT, 0,
                     std::to_string(k) + ":" + std::to_string(v) + ":" + std::to_string(j) + ":" +
                         std::string(static_cast<size_t>((v * 37 + j * 11) % 600), 'e')});
  return items;
}

// The version a note's items are whole in; -1 when they are none.
int versionIn(const std::vector<Item> &items, int k) {
  int note = -1, v = -1;
  if (items.size() < 2 || std::sscanf(items[1].value.c_str(), "%d:%d:", &note, &v) != 2 || note != k) return -1;
  return items == versionOf(k, v) ? v : -1;
}

TEST_F(StoreReliabilityTest, WriterKilledWhileEditingLeavesEveryNoteWholeInOneOfItsVersions) {
  constexpr int kNotes = 4;
  DBHANDLE db = createAndOpen("edits.nsf");
  std::vector<NOTEID> ids;
  for (int k = 0; k < kNotes; ++k) ids.push_back(saveNote(db, versionOf(k, 0)));
  NSFDbClose(db);
  int acknowledged = 0;
  for (int killAfter : {1, 29, 211, 6}) {
    Pipe progress;
    const pid_t child = spawn([&] {
      progress.closeRead();
      DBHANDLE mine = 0;
      if (NSFDbOpen("edits.nsf", &mine) != NOERROR) return 2;
      for (int round = 0;; ++round) {
        const int k = round % kNotes;
        NOTEHANDLE note = 0;
        if (NSFNoteOpen(mine, ids[k], 0, &note) != NOERROR) return 3;
        std::vector<Item> items;
        collectItems(note, &items);
        const int v = versionIn(items, k);
        if (v < 0) return 4;
        for (size_t j = 1; j < items.size(); ++j)
          if (NSFItemDelete(note, items[j].name.data(), static_cast<WORD>(items[j].name.size())) != NOERROR) return 5;
        const std::vector<Item> next = versionOf(k, v + 1);
        for (size_t j = 1; j < next.size(); ++j)
          if (NSFItemAppend(note, next[j].flags, next[j].name.data(), static_cast<WORD>(next[j].name.size()),
                            next[j].type, next[j].value.data(), static_cast<DWORD>(next[j].value.size())) != NOERROR)
            return 6;
        if (NSFNoteUpdate(note, 0) != NOERROR) return 7;
        NSFNoteClose(note);
        progress.put('.');  // after the commit: this version must survive
      }
    });
    progress.closeWrite();
    char c;
    int seen = 0;
    while (seen < killAfter && progress.get(&c)) ++seen;
    ASSERT_EQ(seen, killAfter) << "the writer stopped early";
    kill(child, SIGKILL);
    EXPECT_EQ(exitCodeOf(child), 128 + SIGKILL);
    acknowledged += seen;
    // Each note whole in one version; together at least every edit acknowledged.
    EXPECT_TRUE(notesrt::store::DatabaseFile::checkFile(path("edits.nsf")).empty());
    ASSERT_EQ(NSFDbOpen("edits.nsf", &db), NOERROR);
    int versions = 0;
    for (int k = 0; k < kNotes; ++k) {
      const auto items = readNote(db, ids[k]);
      ASSERT_TRUE(items) << k;
      const int v = versionIn(*items, k);
      EXPECT_GE(v, 0) << "note " << k << " is not whole after " << acknowledged << " edits";
      versions += v;
    }
    NSFDbClose(db);
    EXPECT_GE(versions, acknowledged);
  }
}

// ---- Several processes at once -------------------------------------------

TEST_F(StoreReliabilityTest, FourProcessesSavingAtOnceLoseNothing) {
  ASSERT_EQ(NSFDbCreate("shared.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  constexpr int kWriters = 4, kNotesEach = 150;
  Pipe go;
  std::vector<pid_t> children;
  for (int writer = 1; writer <= kWriters; ++writer)
    children.push_back(spawn([&, writer] {
      go.closeWrite();
      char c;
      go.get(&c);  // all start together when the parent closes its end
      DBHANDLE db = 0;
      if (NSFDbOpen("shared.nsf", &db) != NOERROR) return 2;
      for (int n = 0; n < kNotesEach; ++n) {
        if (saveNote(db, itemsFor(writer, n)) == 0) return 3;
        if (n % 10 == 0) {
          // Readers and writers side by side.
          TIMEDATE until{};
          changedSince(db, wildcard(), NOTE_CLASS_ALL, &until);
        }
      }
      NSFDbClose(db);
      return 0;
    }));
  go.closeRead();
  go.closeWrite();
  for (pid_t child : children) EXPECT_EQ(exitCodeOf(child), 0) << "a writer failed to save";
  std::map<int, std::set<int>> saved;
  expectConsistent("shared.nsf", &saved);
  for (int writer = 1; writer <= kWriters; ++writer) {
    EXPECT_EQ(saved[writer].size(), static_cast<size_t>(kNotesEach)) << writer;
  }
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("shared.nsf", &db), NOERROR);
  TIMEDATE until{};
  const std::vector<NOTEID> ids = changedSince(db, wildcard(), NOTE_CLASS_ALL, &until);
  EXPECT_EQ(ids.size(), static_cast<size_t>(kWriters * kNotesEach));
  EXPECT_EQ(ids.back(), static_cast<NOTEID>(4 * kWriters * kNotesEach));  // no NOTEID lost or doubled
  NSFDbClose(db);
}

TEST_F(StoreReliabilityTest, ChangesSeenInRoundsAreNeitherMissedNorRepeated) {
  ASSERT_EQ(NSFDbCreate("rounds.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  Pipe go;
  constexpr int kNotes = 300;
  const pid_t writer = spawn([&] {
    go.closeWrite();
    char c;
    go.get(&c);
    DBHANDLE db = 0;
    if (NSFDbOpen("rounds.nsf", &db) != NOERROR) return 2;
    for (int n = 0; n < kNotes; ++n)
      if (saveNote(db, itemsFor(5, n)) == 0) return 3;
    NSFDbClose(db);
    return 0;
  });
  go.closeRead();
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("rounds.nsf", &db), NOERROR);
  go.closeWrite();
  // Reads in rounds while the other process writes: each note exactly once.
  std::set<NOTEID> seen;
  TIMEDATE since = wildcard();
  bool writing = true;
  while (writing || seen.size() < static_cast<size_t>(kNotes)) {
    int status = 0;
    if (writing && waitpid(writer, &status, WNOHANG) == writer) {
      writing = false;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TIMEDATE until{};
    STATUS got = NOERROR;
    for (NOTEID id : changedSince(db, since, NOTE_CLASS_ALL, &until, &got))
      EXPECT_TRUE(seen.insert(id).second) << "note " << id << " came twice";
    EXPECT_TRUE(got == NOERROR || got == ERR_NO_MODIFIED_NOTES) << got;
    since = until;
    if (!writing && got == ERR_NO_MODIFIED_NOTES) break;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kNotes));
  NSFDbClose(db);
}

TEST_F(StoreReliabilityTest, HeldDatabaseAnswersBusyAndChangesNothing) {
  DBHANDLE db = createAndOpen("held.nsf");
  const NOTEID existing = saveNote(db, itemsFor(0, 0));
  NSFDbClose(db);
  Pipe locked, release;
  const pid_t holder = spawn([&] {
    locked.closeRead();
    release.closeWrite();
    sqlite3 *raw = nullptr;
    if (sqlite3_open(path("held.nsf").c_str(), &raw) != SQLITE_OK) return 2;
    if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 3;
    locked.put('L');
    char c;
    release.get(&c);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return 0;
  });
  locked.closeWrite();
  release.closeRead();
  char c;
  ASSERT_TRUE(locked.get(&c));
  notesrt::store::setBusyTimeoutMilliseconds(50);
  ASSERT_EQ(NSFDbOpen("held.nsf", &db), NOERROR);
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteCreate(db, &note), NOERROR);
  ASSERT_EQ(NSFItemAppend(note, 0, "A", 1, TYPE_TEXT, "a", 1), NOERROR);
  EXPECT_EQ(NSFNoteUpdate(note, 0), ERR_DB_BUSY);
  EXPECT_EQ(NSFNoteDelete(db, existing, 0), ERR_DB_BUSY);
  char info[NSF_INFO_SIZE] = "Title";
  EXPECT_EQ(NSFDbInfoSet(db, info), ERR_DB_BUSY);
  EXPECT_TRUE(readNote(db, existing));  // readers are not held up
  release.put('R');
  EXPECT_EQ(exitCodeOf(holder), 0);
  TIMEDATE until{};
  EXPECT_EQ(changedSince(db, wildcard(), NOTE_CLASS_ALL, &until), std::vector<NOTEID>{existing});
  EXPECT_EQ(NSFNoteUpdate(note, 0), NOERROR);  // the same note saves once the lock is gone
  NOTEID id = 0;
  NSFNoteGetInfo(note, _NOTE_ID, &id);
  EXPECT_EQ(id, existing + 4);
  NSFNoteClose(note);
  NSFDbClose(db);
}

}  // namespace
