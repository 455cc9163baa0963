// Storage benchmark: 10,000 notes of 10 items each, saved one per transaction
// and read back, through the runtime's API (NSFNoteCreate, NSFItemAppend,
// NSFNoteUpdate, NSFNoteOpen, NSFItemScan) and through plain SQLite inserts and
// selects of the same rows with the same journal settings, in the same run;
// and again with plain SQLite on a file of the runtime's layout (its
// auto-vacuum, its index of notes by class, a header row updated by every
// save), each of the three alone and all together, which shows what the
// layout costs and what the runtime's code does; and all three with the class
// index kept for design notes only (a partial index, WHERE note_class <> 1),
// a layout the file does not have, to show what such a format change would
// gain.
// Prints the times and the ratios; it checks nothing (the tests do).
// Usage: storage_bench [api|layout [NOTES]]: with api only the runtime's half,
// with layout only plain SQLite on the file's layout, one round of NOTES notes
// (default 10,000), for profiling a save. The files go in $TMPDIR (default /tmp).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "notes/api/note.h"
#include "notes/api/runtime.h"

namespace {

int kNotes = 10000;
constexpr int kItems = 10;
constexpr int kRounds = 3;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string valueOf(int note, int item) {
  return "value " + std::to_string(note) + "/" + std::to_string(item) + std::string(20 + item * 6, 'v');
}

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "storage_bench: %s failed\n", what);
    std::exit(1);
  }
}

struct Times {
  double write = 0, read = 0;
  size_t bytes = 0;
};

Times throughApi(const std::string &name) {
  Times t;
  check(NSFDbCreate(name.c_str(), DBCLASS_NOTEFILE, 1) == NOERROR, "NSFDbCreate");
  DBHANDLE db = 0;
  check(NSFDbOpen(name.c_str(), &db) == NOERROR, "NSFDbOpen");
  std::vector<std::string> names;
  for (int j = 0; j < kItems; ++j) names.push_back("Field" + std::to_string(j));
  std::vector<NOTEID> ids;
  auto start = Clock::now();
  for (int i = 0; i < kNotes; ++i) {
    NOTEHANDLE note = 0;
    check(NSFNoteCreate(db, &note) == NOERROR, "NSFNoteCreate");
    for (int j = 0; j < kItems; ++j) {
      const std::string value = valueOf(i, j);
      NSFItemAppend(note, ITEM_SUMMARY, names[j].data(), static_cast<WORD>(names[j].size()), TYPE_TEXT,
                    value.data(), static_cast<DWORD>(value.size()));
    }
    check(NSFNoteUpdate(note, 0) == NOERROR, "NSFNoteUpdate");
    NOTEID id = 0;
    NSFNoteGetInfo(note, _NOTE_ID, &id);
    ids.push_back(id);
    NSFNoteClose(note);
  }
  t.write = secondsSince(start);
  start = Clock::now();
  for (NOTEID id : ids) {
    NOTEHANDLE note = 0;
    check(NSFNoteOpen(db, id, 0, &note) == NOERROR, "NSFNoteOpen");
    NSFItemScan(
        note,
        [](WORD, WORD, const char *, WORD, const void *, DWORD valueLength, void *context) -> STATUS {
          *static_cast<size_t *>(context) += valueLength - 2;
          return NOERROR;
        },
        &t.bytes);
    NSFNoteClose(note);
  }
  t.read = secondsSince(start);
  NSFDbClose(db);
  return t;
}

// What the runtime's file keeps besides the note and item rows.
struct Layout {
  const char *name;
  bool autoVacuum;  // incremental auto-vacuum (its pointer-map pages)
  bool header;      // the header row that every save updates (change key, next NOTEID)
  bool classIndex;  // the index of notes by class
  bool designOnly = false;  // that index of design notes only (WHERE note_class <> 1): not the file's
};
constexpr Layout kPlain{"plain SQLite", false, false, false};
constexpr Layout kLayouts[] = {
    {"  + auto-vacuum alone", true, false, false},
    {"  + header row alone", false, true, false},
    {"  + class index alone", false, false, true},
    {"  all, design notes' index", true, true, true, true},
    {"plain SQLite, file's layout", true, true, true},
};

// The same rows the runtime writes (a note row, its item rows), in the same
// kind of tables, one transaction per note, with what `layout` adds.
Times plainSqlite(const std::string &file, const Layout &layout) {
  Times t;
  for (const char *suffix : {"", "-wal", "-shm"}) unlink((file + suffix).c_str());
  sqlite3 *db = nullptr;
  check(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "sqlite3_open");
  if (layout.autoVacuum) sqlite3_exec(db, "PRAGMA auto_vacuum = INCREMENTAL", nullptr, nullptr, nullptr);
  if (layout.header)
    sqlite3_exec(db,
                 "CREATE TABLE header (id INTEGER PRIMARY KEY, last_change INTEGER, next_noteid INTEGER); "
                 "INSERT INTO header VALUES (1, 0, 4)",
                 nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
               "CREATE TABLE notes (noteid INTEGER PRIMARY KEY, unid BLOB NOT NULL UNIQUE, sequence INTEGER, "
               "sequence_time BLOB, note_class INTEGER, privileges INTEGER, modified BLOB, changed INTEGER, "
               "deleted INTEGER, item_count INTEGER);"
               "CREATE INDEX notes_by_change ON notes (changed);"
               "CREATE TABLE items (noteid INTEGER NOT NULL, position INTEGER NOT NULL, name BLOB NOT NULL, "
               "type INTEGER NOT NULL, flags INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY (noteid, position)) "
               "WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  if (layout.classIndex)
    sqlite3_exec(db,
                 layout.designOnly ? "CREATE INDEX notes_by_class ON notes (note_class, deleted) WHERE note_class <> 1"
                                   : "CREATE INDEX notes_by_class ON notes (note_class, deleted)",
                 nullptr, nullptr, nullptr);
  sqlite3_stmt *insertNote = nullptr, *insertItem = nullptr, *selectNote = nullptr, *selectItems = nullptr,
               *header = nullptr;
  sqlite3_prepare_v2(db, "UPDATE header SET last_change = ?1, next_noteid = ?2 WHERE id = 1", -1, &header, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO notes VALUES (?1, ?2, 1, ?3, 1, 0, ?3, ?1, 0, ?4)", -1, &insertNote, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?1, ?2, ?3, 1280, 4, ?4)", -1, &insertItem, nullptr);
  sqlite3_prepare_v2(db, "SELECT * FROM notes WHERE noteid = ?1", -1, &selectNote, nullptr);
  sqlite3_prepare_v2(db, "SELECT name, flags, type, value FROM items WHERE noteid = ?1 ORDER BY position", -1,
                     &selectItems, nullptr);
  std::vector<std::string> names;
  for (int j = 0; j < kItems; ++j) names.push_back("Field" + std::to_string(j));
  const char stamp[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto start = Clock::now();
  for (int i = 0; i < kNotes; ++i) {
    const sqlite3_int64 id = 4 * (i + 1);
    char unid[16] = {};
    std::snprintf(unid, sizeof unid, "%015d", i);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(insertNote, 1, id);
    sqlite3_bind_blob(insertNote, 2, unid, 16, SQLITE_STATIC);
    sqlite3_bind_blob(insertNote, 3, stamp, 8, SQLITE_STATIC);
    sqlite3_bind_int(insertNote, 4, kItems);
    check(sqlite3_step(insertNote) == SQLITE_DONE, "insert note");
    sqlite3_reset(insertNote);
    for (int j = 0; j < kItems; ++j) {
      const std::string value = valueOf(i, j);
      sqlite3_bind_int64(insertItem, 1, id);
      sqlite3_bind_int(insertItem, 2, j);
      sqlite3_bind_blob(insertItem, 3, names[j].data(), static_cast<int>(names[j].size()), SQLITE_STATIC);
      sqlite3_bind_blob(insertItem, 4, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      check(sqlite3_step(insertItem) == SQLITE_DONE, "insert item");
      sqlite3_reset(insertItem);
    }
    if (layout.header) {
      sqlite3_bind_int64(header, 1, i + 1);
      sqlite3_bind_int64(header, 2, id + 4);
      check(sqlite3_step(header) == SQLITE_DONE, "update header");
      sqlite3_reset(header);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
  }
  t.write = secondsSince(start);
  start = Clock::now();
  for (int i = 0; i < kNotes; ++i) {
    const sqlite3_int64 id = 4 * (i + 1);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(selectNote, 1, id);
    check(sqlite3_step(selectNote) == SQLITE_ROW, "select note");
    sqlite3_reset(selectNote);
    sqlite3_bind_int64(selectItems, 1, id);
    while (sqlite3_step(selectItems) == SQLITE_ROW) {
      std::string name(static_cast<const char *>(sqlite3_column_blob(selectItems, 0)),
                       sqlite3_column_bytes(selectItems, 0));
      std::string value(static_cast<const char *>(sqlite3_column_blob(selectItems, 3)),
                        sqlite3_column_bytes(selectItems, 3));
      t.bytes += value.size();
    }
    sqlite3_reset(selectItems);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  t.read = secondsSince(start);
  for (sqlite3_stmt *s : {insertNote, insertItem, selectNote, selectItems, header}) sqlite3_finalize(s);
  sqlite3_close(db);
  return t;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (!only.empty() && only != "api" && only != "layout") {
    std::fprintf(stderr, "usage: storage_bench [api|layout [NOTES]]\n");
    return 2;
  }
  if (argc > 2) kNotes = std::max(1, std::atoi(argv[2]));
  // TMPDIR (default /tmp) holds the files: a memory file system there leaves
  // the code's share alone, without the disk's.
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/storage-bench.XXXXXX";
  const char *made = mkdtemp(pattern.data());
  check(made != nullptr, "mkdtemp");
  const std::string directory = made;
  unsetenv("NOTES_INI");
  setenv("NOTES_DATA", directory.c_str(), 1);
  check(NotesInit() == NOERROR, "NotesInit");
  if (!only.empty()) {
    const Times a = only == "api" ? throughApi("bench.nsf") : plainSqlite(directory + "/layout.db", kLayouts[std::size(kLayouts) - 1]);
    std::printf("storage bench, %s only: %d notes x %d items: write %.3f s, read %.3f s\n",
                only == "api" ? "runtime API" : "plain SQLite on the file's layout", kNotes, kItems, a.write, a.read);
    NotesTerm();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
  }
  constexpr size_t kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];
  Times api{1e9, 1e9}, plain{1e9, 1e9};
  Times layouts[kLayoutCount];
  for (Times &t : layouts) t = Times{1e9, 1e9};
  auto keepBest = [](Times &best, const Times &t) {
    best.write = std::min(best.write, t.write);
    best.read = std::min(best.read, t.read);
  };
  for (int round = 0; round < kRounds; ++round) {
    const Times a = throughApi("bench.nsf");
    const Times p = plainSqlite(directory + "/plain.db", kPlain);
    check(a.bytes == p.bytes, "same data read back");
    keepBest(api, a);
    keepBest(plain, p);
    for (size_t k = 0; k < kLayoutCount; ++k) {
      const Times l = plainSqlite(directory + "/layout.db", kLayouts[k]);
      check(l.bytes == p.bytes, "same data read back");
      keepBest(layouts[k], l);
    }
  }
  const Times &layout = layouts[kLayoutCount - 1];
  std::printf("storage bench: %d notes x %d items, one transaction per note, best of %d rounds, in %s\n", kNotes,
              kItems, kRounds, directory.c_str());
  std::printf("%-28s %10s %10s %10s %10s\n", "", "write s", "read s", "total s", "writes / plain");
  std::printf("%-28s %10.3f %10.3f %10.3f %10.2f\n", "runtime API", api.write, api.read, api.write + api.read,
              api.write / plain.write);
  std::printf("%-28s %10.3f %10.3f %10.3f %10.2f\n", "plain SQLite", plain.write, plain.read,
              plain.write + plain.read, 1.0);
  for (size_t k = 0; k < kLayoutCount; ++k)
    std::printf("%-28s %10.3f %10.3f %10.3f %10.2f\n", kLayouts[k].name, layouts[k].write, layouts[k].read,
                layouts[k].write + layouts[k].read, layouts[k].write / plain.write);
  std::printf("%-28s %10.2f %10.2f %10.2f   (goal: at most 1.10)\n", "ratio to plain SQLite", api.write / plain.write,
              api.read / plain.read, (api.write + api.read) / (plain.write + plain.read));
  std::printf("%-28s %10.2f %10.2f %10.2f\n", "ratio to the file's layout", api.write / layout.write,
              api.read / layout.read, (api.write + api.read) / (layout.write + layout.read));
  NotesTerm();
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return 0;
}
