// Keeping a full-text index up to date: documents added, changed and deleted
// after an index are found or not after the next FTIndex, with the counts of
// each run; attached text files; one process writing while another indexes;
// and searches through a server path, which give only what the ID may read.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "notes/api/acl.h"
#include "notes/api/item.h"
#include "notes/fulltext/tokenizer.h"
#include "notes/store/database_file.h"
#include "tests/unit/notes/acl/acl_fixture.h"
#include "tests/unit/notes/fulltext/fulltext_fixture.h"

namespace {

using fttest::FullTextTest;
using fttest::search;
using fttest::text;

// Strictly later: equal times give false.
bool later(const TIMEDATE &a, const TIMEDATE &b) { return TimeDateCompare(&a, &b) > 0; }

// Reads the file through a plain SQLite connection of its own, read-only. A sound file gives "ok"
// and a damaged one the first problem found; "cannot open" also stands for a check that could not
// be run.
std::string integrityOf(const std::string &file) {
  sqlite3 *db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      result = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  // Called after a failed open too, because SQLite may hand out a handle that still has to be
  // closed.
  sqlite3_close(db);
  return result;
}

TEST_F(FullTextTest, UpdatesTakeOnlyTheChangesAndCountThem) {
  FT_INDEX_STATS stats{};
  ASSERT_EQ(FTIndex(db_, 0, nullptr, &stats), NOERROR);
  EXPECT_EQ(stats.DocsAdded, 5u);
  EXPECT_EQ(stats.DocsUpdated + stats.DocsDeleted, 0u);
  EXPECT_GT(stats.BytesIndexed, 100u);
  TIMEDATE first{}, second{}, third{};
  ASSERT_EQ(FTGetLastIndexTime(db_, &first), NOERROR);

  // TIMEDATE counts hundredths of a second, so without a pause two quick runs could carry the same
  // time and the strict comparison would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(FTIndex(db_, 0, nullptr, &stats), NOERROR);
  // A run with nothing to do counts nothing, since the counts are of this run alone, but it still
  // moves the index time on.
  EXPECT_EQ(stats.DocsAdded + stats.DocsUpdated + stats.DocsDeleted + stats.BytesIndexed, 0u);
  ASSERT_EQ(FTGetLastIndexTime(db_, &second), NOERROR);
  EXPECT_TRUE(later(second, first));

  // One document added, one changed and one deleted, so each count of the next run must be exactly
  // 1.
  add({text("Subject", "zebra crossing")});
  ASSERT_EQ(viewtest::change(db_, ids_[1], {text("Body", "walking boots")}), NOERROR);
  ASSERT_EQ(NSFNoteDelete(db_, ids_[3], 0), NOERROR);
  // A deleted document is never a hit, even before the next index.
  EXPECT_EQ(found("banana"), std::set<int>{});
  // The opposite case from the deletion: a new document is not found until the next FTIndex.
  EXPECT_EQ(found("zebra"), std::set<int>{});
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(FTIndex(db_, FT_INDEX_AUTOOPTIONS, nullptr, &stats), NOERROR);
  EXPECT_EQ(stats.DocsAdded, 1u);
  EXPECT_EQ(stats.DocsUpdated, 1u);
  EXPECT_EQ(stats.DocsDeleted, 1u);
  ASSERT_EQ(FTGetLastIndexTime(db_, &third), NOERROR);
  EXPECT_TRUE(later(third, second));
  EXPECT_EQ(found("zebra"), std::set<int>{6});
  EXPECT_EQ(found("walking"), std::set<int>{2});
  // The changed document's old words are gone from the index, while its untouched Subject still
  // answers to "pears".
  EXPECT_EQ(found("running"), std::set<int>{});
  EXPECT_EQ(found("pears"), std::set<int>{2});
  EXPECT_EQ(found("banana OR bread"), std::set<int>{});

  // FT_INDEX_REINDEX makes it anew from every document.
  ASSERT_EQ(FTIndex(db_, FT_INDEX_REINDEX, nullptr, &stats), NOERROR);
  // The five first documents, plus the zebra, less the deleted one.
  EXPECT_EQ(stats.DocsAdded, 5u);
  EXPECT_EQ(found("zebra"), std::set<int>{6});
}

// An index in the tables of the first format (every word kept twice in one
// column) counts as none: a search says so, and the next FTIndex makes it
// anew from every document.
TEST_F(FullTextTest, AnIndexOfTheFirstFormatIsMadeAnew) {
  // Closed first, so the tables below are written with no Notes handle open on the file.
  NSFDbClose(db_);
  db_ = 0;
  {
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path("ft.nsf").c_str(), &raw), SQLITE_OK);
    // FTS5 looks the tokenizer up on the connection in use, so it has to be registered here before
    // CREATE VIRTUAL TABLE names it.
    ASSERT_EQ(notesrt::fulltext::registerTokenizer(raw, {}), SQLITE_OK);
    // The state row is marked complete and takes its key from the database's own last_change, so
    // the old index claims to be up to date as well as finished.
    const char *oldTables =
        "CREATE TABLE ft_schema (version INTEGER NOT NULL); INSERT INTO ft_schema VALUES (1);"
        "CREATE TABLE ft_state (id INTEGER PRIMARY KEY CHECK (id = 1), options INTEGER NOT NULL, "
        "until_key INTEGER NOT NULL, indexed_at BLOB NOT NULL, stop_words BLOB NOT NULL, complete INTEGER NOT NULL);"
        "INSERT INTO ft_state SELECT 1, 0, last_change, zeroblob(8), x'', 1 FROM dbheader;"
        "CREATE TABLE ft_values (noteid INTEGER NOT NULL, field TEXT NOT NULL, number REAL, day INTEGER);"
        "CREATE VIRTUAL TABLE ft_docs USING fts5(body, tokenize = 'talvorin');";
    ASSERT_EQ(sqlite3_exec(raw, oldTables, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_stmt *insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO ft_docs (rowid, body) VALUES (?1, ?2)", -1, &insert, nullptr),
              SQLITE_OK);
    // The item name stands between the two control characters, and the item's text follows.
    const std::string body = "\x1Esubject\x1FRed apples\n\n";
    // The rowid of an index row is the NOTEID of its document.
    sqlite3_bind_int64(insert, 1, ids_[0]);
    // SQLITE_STATIC makes no copy, so body has to live until the step below has run.
    sqlite3_bind_text(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(raw);
  }
  ASSERT_EQ(NSFDbOpen("ft.nsf", &db_), NOERROR);
  // The old table does hold "apples", so a hit here would mean that it had been read.
  EXPECT_EQ(search(db_, "apples").status, ERR_FT_NOT_INDEXED);
  FT_INDEX_STATS stats{};
  ASSERT_EQ(FTIndex(db_, FT_INDEX_AUTOOPTIONS, nullptr, &stats), NOERROR);
  EXPECT_EQ(stats.DocsAdded, 5u);
  EXPECT_EQ(found("fox"), std::set<int>{1});
  EXPECT_EQ(found("[Subject] CONTAINS apple*"), (std::set<int>{1, 3}));
  NSFDbClose(db_);
  // Set to 0 so that TearDown does not close the handle again.
  db_ = 0;
  EXPECT_EQ(integrityOf(path("ft.nsf")), "ok");
}

// Items beyond those with a column of their own share one, under their name:
// every query form finds their words there, and only in their item.
TEST_F(FullTextTest, ManyItemNamesShareTheLastColumn) {
  std::vector<storetest::Item> items;
  // Each item has one word of its own and one shared by all, so a hit shows whether the search
  // kept to the named item.
  for (int i = 0; i < 40; ++i) items.push_back(text("Field" + std::to_string(i), "word" + std::to_string(i) + " common"));
  // Late and Later, like Field3 and Field39, begin alike, so a match on only the start of an item
  // name would show as a wrong hit below.
  items.push_back(text("Late", "Violet heron Sky"));
  items.push_back(text("Later", "heron sky"));
  add(items);  // document 6
  add({text("Late", "crane"), text("Field3", "violet")});  // 7
  FT_INDEX_STATS stats{};
  // Both options are on because the table below has EXACTCASE and SENTENCE queries.
  ASSERT_EQ(FTIndex(db_, FT_INDEX_CASE_SENS | FT_INDEX_PSW, nullptr, &stats), NOERROR);
  // Documents 6 and 7 share words in different items. Violet is in Late of 6 but in Field3 of 7,
  // so "[Late] CONTAINS (crane OR violet)" finds 6 by violet and 7 by crane. "Sky" with a capital
  // is only in Late, so the exact search in Later fails. The last query needs both halves in one
  // document, but common is only in 6 and crane only in 7.
  const struct {
    const char *query;
    std::set<int> expected;
  } cases[] = {
      {"word3", {6}},
      {"word39", {6}},
      {"[Field39] CONTAINS word39", {6}},
      {"[Field39] CONTAINS word38", {}},
      {"[Field2] CONTAINS word2", {6}},
      {"[Field2] CONTAINS word3", {}},
      {"[Late] CONTAINS heron", {6}},
      {"[Late] CONTAINS \"heron sky\"", {6}},
      {"[Later] CONTAINS \"sky heron\"", {}},
      {"\"sky heron\"", {}},  // Late's last word and Later's first
      {"[Late] CONTAINS her*", {6}},
      {"[Late] CONTAINS h?ron", {6}},
      {"[Field3] CONTAINS w?rd3", {6}},
      {"[Field3] CONTAINS vio*", {7}},
      {"[Late] CONTAINS (crane OR violet)", {6, 7}},
      {"EXACTCASE [Late] CONTAINS Violet", {6}},
      {"EXACTCASE [Later] CONTAINS Sky", {}},
      {"EXACTCASE [Field3] CONTAINS Violet", {}},
      {"violet SENTENCE heron", {6}},
      {"[Nothing] CONTAINS heron", {}},
      {"common AND [Late] CONTAINS crane", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(found(c.query), c.expected) << c.query;
}

TEST_F(FullTextTest, CompactionKeepsTheIndex) {
  ASSERT_EQ(FTIndex(db_, FT_INDEX_PSW, nullptr, nullptr), NOERROR);
  // Deleted after the index was made, so the index still owes this change when the file is
  // compacted.
  ASSERT_EQ(NSFNoteDelete(db_, ids_[0], 0), NOERROR);
  NSFDbClose(db_);
  ASSERT_EQ(NSFDbCompact("ft.nsf", 0, nullptr), NOERROR);
  ASSERT_EQ(NSFDbOpen("ft.nsf", &db_), NOERROR);
  // No FTIndex has run since the deletion, yet document 1 is already left out.
  EXPECT_EQ(found("apple* OR banana"), (std::set<int>{3, 4, 5}));
  add({text("Subject", "after compaction")});
  FT_INDEX_STATS stats{};
  ASSERT_EQ(FTIndex(db_, FT_INDEX_AUTOOPTIONS, nullptr, &stats), NOERROR);
  // One added and one deleted, not a full count of documents: the index survived the compaction
  // and still knew which changes it had not taken in.
  EXPECT_EQ(stats.DocsAdded, 1u);
  EXPECT_EQ(stats.DocsDeleted, 1u);
  EXPECT_EQ(found("compaction"), std::set<int>{6});
  // FT_INDEX_AUTOOPTIONS kept the breaks of the first index; without them this query would be
  // refused.
  EXPECT_EQ(found("pie PARAGRAPH warm"), std::set<int>{3});
  NSFDbClose(db_);
  db_ = 0;
  EXPECT_EQ(integrityOf(path("ft.nsf")), "ok");
  // The list holds the problems found, so an empty one is the good result.
  EXPECT_EQ(notesrt::store::DatabaseFile::checkFile(path("ft.nsf")), std::vector<std::string>{});
}

TEST_F(FullTextTest, AttachedTextFilesAreTheDocumentsText) {
  std::ofstream(path("notes.txt")) << "minutes of the harbour committee\n";
  std::ofstream(path("photo.jpg")) << "harbour committee as bytes";
  // One document for each compression value, numbered 6 and 7. The text must be found whichever
  // way the file was stored.
  for (WORD compression : {WORD(0), WORD(2)}) {
    NOTEHANDLE note = NULLHANDLE;
    ASSERT_EQ(NSFNoteCreate(db_, &note), NOERROR);
    ASSERT_EQ(NSFItemAppend(note, 0, "Subject", 7, TYPE_TEXT, "minutes", 7), NOERROR);
    ASSERT_EQ(NSFNoteAttachFile(note, nullptr, 0, path("notes.txt").c_str(), "notes.txt", compression, nullptr),
              NOERROR);
    ASSERT_EQ(NSFNoteAttachFile(note, nullptr, 0, path("photo.jpg").c_str(), "photo.jpg", compression, nullptr),
              NOERROR);
    ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
    // The note is not saved through add(), so its ID is taken after the update and put in ids_ by
    // hand to give it a number.
    NOTEID id = 0;
    NSFNoteGetInfo(note, _NOTE_ID, &id);
    ids_.push_back(id);
    NSFNoteClose(note);
  }
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  EXPECT_EQ(found("harbour"), (std::set<int>{6, 7}));
  // The words of an attached file belong to the $FILE item.
  EXPECT_EQ(found("[$FILE] CONTAINS committee"), (std::set<int>{6, 7}));
  // "bytes" is only in photo.jpg. Its content is plain text here, but it is still not indexed.
  EXPECT_EQ(found("bytes"), std::set<int>{});
}

// One process saves and deletes documents while this one indexes; after a
// last index every saved document is found and the file is sound.
TEST_F(FullTextTest, IndexingBesideAWriterMissesNothing) {
  constexpr int kDocuments = 300;
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  // Empties the output buffers before the fork, so the child does not start with a copy of pending
  // output.
  fflush(nullptr);
  const pid_t writer = fork();
  // The child opens the database itself, since an SQLite connection must not be used across a
  // fork. It leaves through _exit so that no test teardown or exit handler runs in it, and the
  // codes 2, 3 and 4 tell which call failed.
  if (writer == 0) {
    DBHANDLE db = 0;
    if (NSFDbOpen("ft.nsf", &db) != NOERROR) _exit(2);
    for (int n = 0; n < kDocuments; ++n) {
      const std::string word = "unique" + std::to_string(n);
      const NOTEID id = storetest::saveNote(db, {text("Subject", word), text("Body", "written beside the indexer")});
      if (id == 0) _exit(3);
      // Deletes the documents with n = 9, 19, 29 and so on, 30 of the 300.
      if (n % 10 == 9 && NSFNoteDelete(db, id, 0) != NOERROR) _exit(4);
    }
    NSFDbClose(db);
    _exit(0);
  }
  int runs = 0, status = 0;
  for (;;) {
    const STATUS indexed = FTIndex(db_, 0, nullptr, nullptr);
    // A busy database is an accepted answer while the other process writes; the loop simply tries
    // again.
    ASSERT_TRUE(indexed == NOERROR || indexed == ERR_DB_BUSY) << indexed;
    ++runs;
    // WNOHANG returns at once while the writer still runs, so indexing goes on until it has ended.
    if (waitpid(writer, &status, WNOHANG) == writer) break;
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Takes in what was saved after the last run in the loop had read its changes. It must succeed
  // outright, as nobody else is writing now.
  ASSERT_EQ(FTIndex(db_, 0, nullptr, nullptr), NOERROR);
  EXPECT_GE(runs, 1);
  for (int n = 0; n < kDocuments; ++n) {
    const fttest::Results results = search(db_, "unique" + std::to_string(n));
    EXPECT_EQ(results.count, n % 10 == 9 ? 0u : 1u) << n;
  }
  // 300 saved less 30 deleted leaves 270.
  EXPECT_EQ(search(db_, "written").count, static_cast<DWORD>(kDocuments - kDocuments / 10));
  NSFDbClose(db_);
  db_ = 0;
  EXPECT_EQ(integrityOf(path("ft.nsf")), "ok");
}

class FullTextAccessTest : public acltest::AclDataDirectoryTest {
 protected:
  // Saves and indexes three documents through the local path, then stores an ACL that gives the
  // current ID the level asked for. One document has no Readers item, one names somebody else and
  // one names this ID.
  void makeDatabase(WORD level) {
    ASSERT_EQ(NSFDbCreate("ft.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
    acltest::Db local("ft.nsf");
    plain_ = storetest::saveNote(local.handle, {text("Subject", "apple plain")});
    const std::string bob = "CN=Bob/O=Acme", ann = acltest::kMe;
    hidden_ = storetest::saveNote(
        local.handle, {text("Subject", "apple hidden"), {"Readers", TYPE_TEXT, ITEM_READERS | ITEM_NAMES, bob}});
    shown_ = storetest::saveNote(
        local.handle, {text("Subject", "apple shown"), {"Readers", TYPE_TEXT, ITEM_READERS | ITEM_NAMES, ann}});
    // Indexed locally, so all three documents are in the index and any left out later are held
    // back by the search.
    ASSERT_EQ(FTIndex(local.handle, 0, nullptr, nullptr), NOERROR);
    acltest::AclOf acl(local.handle);
    ASSERT_EQ(ACLAddEntry(acl.handle, acltest::kAdmin, ACL_LEVEL_MANAGER, nullptr, 0), NOERROR);
    ASSERT_EQ(ACLUpdateEntry(acl.handle, acltest::kMe, ACL_UPDATE_LEVEL, nullptr, level, nullptr, 0), NOERROR);
    // The entries were changed in the ACL's memory handle, and the database has them only once it
    // is stored.
    ASSERT_EQ(NSFDbStoreACL(local.handle, acl.handle), NOERROR);
  }
  NOTEID plain_ = 0, hidden_ = 0, shown_ = 0;
};

TEST_F(FullTextAccessTest, ServerPathsGiveWhatTheIdMayRead) {
  makeDatabase(ACL_LEVEL_READER);
  {
    acltest::Db server("Srv1!!ft.nsf");
    ASSERT_EQ(server.status, NOERROR);
    const fttest::Results results = search(server.handle, "apple");
    ASSERT_EQ(results.status, NOERROR);
    // The hidden document has the word too, but its Readers item does not name this ID.
    EXPECT_EQ(std::set<NOTEID>(results.ids.begin(), results.ids.end()), (std::set<NOTEID>{plain_, shown_}));
    // Reader access is enough to search but not to delete the index.
    EXPECT_EQ(FTDeleteIndex(server.handle), ERR_NOT_AUTHORIZED_DESIGN);
    acltest::Db local("ft.nsf");
    EXPECT_EQ(search(local.handle, "apple").count, 3u);  // a local path is never checked
  }
  acltest::Db local("ft.nsf");
  acltest::AclOf acl(local.handle);
  // Lowers this ID from reader to depositor, who may add documents but not read them.
  ASSERT_EQ(ACLUpdateEntry(acl.handle, acltest::kMe, ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_DEPOSITOR, nullptr, 0),
            NOERROR);
  ASSERT_EQ(NSFDbStoreACL(local.handle, acl.handle), NOERROR);
  acltest::Db server("Srv1!!ft.nsf");
  ASSERT_EQ(server.status, NOERROR);
  const fttest::Results results = search(server.handle, "apple");
  // The database still opens and the search succeeds with no hits, so lack of read access is not
  // an error here, whereas FTIndex below is refused.
  EXPECT_EQ(results.status, NOERROR);
  EXPECT_EQ(results.count, 0u);
  EXPECT_EQ(FTIndex(server.handle, 0, nullptr, nullptr), ERR_NOT_AUTHORIZED_READ);
}

}  // namespace
