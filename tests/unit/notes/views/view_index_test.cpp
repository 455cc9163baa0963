// The index kept in the file: it follows documents added, changed and
// deleted after its last use without being rebuilt, honours the open
// options, is rebuilt for a new design, is shared by handles and processes'
// connections, and goes with its view. Also reading: passes with the
// more-entries signal, navigators, positions whose entry has gone, and the
// handles and arguments that are refused.
#include <sqlite3.h>

#include "tests/unit/notes/views/view_fixture.h"

namespace {

using namespace viewtest;

// Each test starts with index.nsf holding three Person documents and the view Names, sorted
// ascending by Name, with no collection opened yet. SetUp leaves the view without an index, so the
// first plain open in a test builds it. The tests then change documents or design through the note
// calls and compare what collections read back before and after, by name for order and by entry
// number for identity.
class ViewIndexTest : public storetest::DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("index.nsf");
    // Saved out of name order, so a sorted result cannot come from the order of saving.
    for (const char *name : {"delta", "alpha", "charlie"}) ids_[name] = add(name, "East");
    view_ = saveView(db_, "Names", "SELECT Form = \"Person\"", {{"Name", "SORT_ASCENDING"}});
  }
  void TearDown() override {
    // The handle is zero when a test has already closed the database itself. The close comes
    // before the base class takes its ground away.
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }
  NOTEID add(const std::string &name, const std::string &region) {
    return storetest::saveNote(db_, {text("Form", "Person"), text("Name", name), text("Region", region)});
  }
  // Passes the status on, so a test can check a refused open; open() builds on it for opens that
  // must succeed.
  STATUS openStatus(NOTEID view, WORD flags, HCOLLECTION *collection) {
    return NIFOpenCollection(db_, db_, view, flags, NULLHANDLE, collection, nullptr, nullptr, nullptr, nullptr);
  }
  // A zero view stands for view_. A failed open is reported with EXPECT, since ASSERT cannot be
  // used in a function that returns a value. The caller closes the collection.
  HCOLLECTION open(WORD flags = 0, NOTEID view = 0) {
    HCOLLECTION collection = 0;
    EXPECT_EQ(openStatus(view ? view : view_, flags, &collection), NOERROR);
    return collection;
  }
  // Name and entry number of every document entry.
  std::vector<std::pair<std::string, DWORD>> contents(WORD flags = 0) {
    // A new collection is opened and closed on each call, so each call also exercises what opening
    // does to the index under the given flags. Reading columns[0] needs a view with at least one
    // column.
    const HCOLLECTION collection = open(flags);
    std::vector<std::pair<std::string, DWORD>> out;
    for (const Entry &e : readAll(collection)) out.emplace_back(e.columns[0], e.position);
    NIFCloseCollection(collection);
    return out;
  }
  static std::vector<std::string> names(const std::vector<std::pair<std::string, DWORD>> &entries) {
    std::vector<std::string> out;
    for (const auto &e : entries) out.push_back(e.first);
    return out;
  }
  DBHANDLE db_ = 0;
  NOTEID view_ = 0;
  // NOTEIDs under the name a document was first saved with. Renaming a document does not change
  // its key here: ids_["delta"] still finds it once its Name is aardvark.
  std::map<std::string, NOTEID> ids_;
};

TEST_F(ViewIndexTest, TheIndexFollowsChangesWithoutBeingRebuilt) {
  const auto first = contents();
  EXPECT_EQ(names(first), (std::vector<std::string>{"alpha", "charlie", "delta"}));

  // Added, changed (it moves), and deleted after the collection was closed.
  add("bravo", "West");
  // The document moves from last place to first, as aardvark sorts before alpha.
  ASSERT_EQ(change(db_, ids_["delta"], {text("Name", "aardvark")}), NOERROR);
  ASSERT_EQ(NSFNoteDelete(db_, ids_["charlie"], 0), NOERROR);
  // A document the selection no longer takes leaves the view.
  const NOTEID echo = add("echo", "East");
  // This read takes echo into the index, giving aardvark, alpha, bravo, echo. Without it the index
  // would never have held echo, and its absence below would not show a removal.
  const auto before = contents();
  ASSERT_EQ(change(db_, echo, {text("Form", "Robot")}), NOERROR);

  const auto after = contents();
  EXPECT_EQ(names(after), (std::vector<std::string>{"aardvark", "alpha", "bravo"}));
  // alpha was not touched: a rebuild would have given it a new entry number.
  EXPECT_EQ(after[1].second, first[0].second);
  EXPECT_EQ(before.size(), 4u);
}

TEST_F(ViewIndexTest, OpenOptionsAreHonoured) {
  HCOLLECTION collection = 0;
  // No index yet.
  EXPECT_EQ(openStatus(view_, OPEN_DO_NOT_CREATE, &collection), ERR_NO_VIEW_INDEX);
  EXPECT_EQ(collection, 0);
  // A plain open builds the index. It outlives the collection closed inside contents(), which is
  // why the open with OPEN_DO_NOT_CREATE succeeds on the next lines.
  const auto built = contents();
  EXPECT_EQ(built.size(), 3u);
  EXPECT_EQ(names(contents(OPEN_DO_NOT_CREATE)), names(built));

  // Without updating, the index stays as it was until NIFUpdateCollection.
  add("bravo", "West");
  // bravo is already saved, but this collection still reads the three old entries; the explicit
  // update then brings the fourth.
  collection = open(OPEN_NOUPDATE);
  EXPECT_EQ(readAll(collection).size(), 3u);
  EXPECT_EQ(NIFUpdateCollection(collection), NOERROR);
  EXPECT_EQ(readAll(collection).size(), 4u);
  NIFCloseCollection(collection);

  // Rebuilt: the same documents under new entry numbers.
  const auto kept = contents();
  const auto rebuilt = contents(OPEN_REBUILD_INDEX);
  // Equal names in equal order mean that index i is the same document in both lists, which the
  // comparison of entry numbers below relies on.
  EXPECT_EQ(names(rebuilt), names(kept));
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_NE(rebuilt[i].second, kept[i].second) << i;
}

TEST_F(ViewIndexTest, ANewDesignRebuildsTheIndex) {
  EXPECT_EQ(names(contents()), (std::vector<std::string>{"alpha", "charlie", "delta"}));
  // The view note keeps its NOTEID, so contents() opens the same view. It passes no rebuild flag:
  // the new order has to come from the changed design being noticed.
  ASSERT_EQ(change(db_, view_, {texts("$ColumnOptions", {"SORT_DESCENDING"})}), NOERROR);
  EXPECT_EQ(names(contents()), (std::vector<std::string>{"delta", "charlie", "alpha"}));
  // Just the $FORMULA item is replaced, so the descending order set above remains while charlie
  // drops out.
  ASSERT_EQ(change(db_, view_, {text("$FORMULA", "SELECT Name != \"charlie\"")}), NOERROR);
  EXPECT_EQ(names(contents()), (std::vector<std::string>{"delta", "alpha"}));
}

TEST_F(ViewIndexTest, ChangesThroughAnotherHandleReachAnOpenCollectionOnUpdate) {
  const HCOLLECTION collection = open();
  EXPECT_EQ(readAll(collection).size(), 3u);
  DBHANDLE other = 0;
  ASSERT_EQ(NSFDbOpen("index.nsf", &other), NOERROR);
  storetest::saveNote(other, {text("Form", "Person"), text("Name", "zulu")});
  // Another collection of the same view brings the shared index up to date.
  HCOLLECTION second = 0;
  ASSERT_EQ(NIFOpenCollection(other, other, view_, 0, NULLHANDLE, &second, nullptr, nullptr, nullptr, nullptr),
            NOERROR);
  EXPECT_EQ(readAll(second).size(), 4u);
  // The first collection sees zulu without a NIFUpdateCollection of its own, because the open
  // through the other handle updated the index both share.
  EXPECT_EQ(readAll(collection).size(), 4u);
  NSFDbClose(other);  // closes its collection too
  EXPECT_EQ(NIFCloseCollection(second), ERR_BAD_COLLECTION);
  // Closing the other database handle left this collection alone, as it was opened through db_. It
  // closes once, and a second close finds the handle no longer valid.
  EXPECT_EQ(NIFCloseCollection(collection), NOERROR);
  EXPECT_EQ(NIFCloseCollection(collection), ERR_BAD_COLLECTION);
}

TEST_F(ViewIndexTest, TheIndexOfADeletedViewGoes) {
  const NOTEID gone = saveView(db_, "Gone", "", {{"Name", "SORT_ASCENDING"}});
  // Opening once builds an index for the view that is about to be deleted; otherwise there would
  // be no rows whose removal could be checked.
  NIFCloseCollection(open(0, gone));
  ASSERT_EQ(NSFNoteDelete(db_, gone, 0), NOERROR);
  add("bravo", "West");
  NIFCloseCollection(open());  // any update of an index clears those of views that are gone
  sqlite3 *raw = nullptr;
  // Looks into the file directly through SQLite, read-only, since a deleted view can no longer be
  // opened to ask about its index.
  ASSERT_EQ(sqlite3_open_v2(path("index.nsf").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *count = nullptr;
  // Adds the row counts of both index tables. Neither can be negative, so a sum of 0 means both
  // are empty for this view. The single bound value serves both places of ?1.
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT (SELECT count(*) FROM view_entries WHERE view_noteid = ?1) + "
                                    "(SELECT count(*) FROM view_index WHERE view_noteid = ?1)",
                               -1, &count, nullptr),
            SQLITE_OK);
  sqlite3_bind_int64(count, 1, gone);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(count, 0), 0);
  sqlite3_finalize(count);
  sqlite3_close(raw);
}

TEST_F(ViewIndexTest, LongReadsComeInPassesWithTheMoreSignal) {
  // Entries of about 1 KB: a buffer holds some sixty of them.
  const std::string filler(1000, 'x');
  for (int i = 0; i < 150; ++i) {
    char name[16];
    // Zero padding makes text order equal number order: n002 sorts before n010, as the check by
    // index below needs.
    std::snprintf(name, sizeof name, "n%03d", i);
    storetest::saveNote(db_, {text("Form", "Person"), text("Name", name), text("Filler", filler)});
  }
  // The @Begins part takes n000 to n149 and leaves out alpha, charlie and delta, so exactly 150
  // entries are expected. Filler is a column as well, so its 1,000 bytes travel in the summary of
  // each entry and fill the buffers.
  const NOTEID big = saveView(db_, "Big", "SELECT Name = \"n\":\"n*\" | @Begins(Name; \"n\")",
                              {{"Name", "SORT_ASCENDING"}, {"Filler", ""}});
  const HCOLLECTION collection = open(0, big);
  int passes = 0;
  const std::vector<Entry> all = readAll(collection, NAVIGATE_NEXT, &passes);
  // At some sixty entries a buffer, 150 entries come as about 60, 60 and 30. The bound is a
  // minimum because the exact number per buffer is not fixed here.
  EXPECT_GE(passes, 3);
  ASSERT_EQ(all.size(), 150u);
  for (size_t i = 0; i < all.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "n%03u", static_cast<unsigned>(i));
    // Matching each name to its index also shows that no entry is lost or repeated where one pass
    // ends and the next begins.
    EXPECT_EQ(all[i].columns[0], name);
  }
  // A read that stops at its count does not signal more.
  COLLECTIONPOSITION position{};
  DHANDLE buffer = NULLHANDLE;
  DWORD returned = 0;
  // Starts with all bits set, so the 0 expected below must have been written by the call.
  WORD signals = 0xFFFF;
  ASSERT_EQ(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 10, READ_MASK_NOTEID, &buffer,
                           nullptr, nullptr, &returned, &signals),
            NOERROR);
  EXPECT_EQ(returned, 10u);
  EXPECT_EQ(signals, 0);
  // Freed directly because decode(), which frees the buffers given to it, expects entries of
  // kAllMask and these hold NOTEIDs alone.
  OSMemFree(buffer);
  NIFCloseCollection(collection);
}

TEST_F(ViewIndexTest, NavigatorsMoveThroughTheTree) {
  add("bravo", "West");
  add("foxtrot", "West");
  const NOTEID tree = saveView(db_, "Tree", "", {{"Region", "CATEGORIZED"}, {"Name", "SORT_ASCENDING"}});
  const HCOLLECTION collection = open(0, tree);
  // +East alpha charlie delta +West bravo foxtrot
  const std::vector<Entry> all = readAll(collection);
  // Two categories and five documents. The steps below use these indexes: 0 +East, 1 alpha, 2
  // charlie, 3 delta, 4 +West, 5 bravo, 6 foxtrot.
  ASSERT_EQ(all.size(), 7u);
  // A category is named by its Region in column 0, a document by its Name in column 1; the plus
  // sign keeps the two apart.
  const auto label = [](const Entry &e) { return e.category() ? "+" + e.columns[0] : e.columns[1]; };
  struct Step {
    size_t from;  // index into all
    WORD navigator;
    const char *reached;  // "" for none
  };
  // Peers share a parent: from delta (3) NAVIGATE_NEXT_PEER reaches nothing, although bravo stands
  // at the same level under +West. NAVIGATE_NEXT_NONCATEGORY does cross over, passing +West to
  // reach bravo.
  const Step steps[] = {
      {1, NAVIGATE_NEXT, "charlie"},          {1, NAVIGATE_PREV, "+East"},
      {3, NAVIGATE_NEXT_PEER, ""},            {1, NAVIGATE_NEXT_PEER, "charlie"},
      {2, NAVIGATE_PREV_PEER, "alpha"},       {1, NAVIGATE_PREV_PEER, ""},
      {0, NAVIGATE_NEXT_PEER, "+West"},       {4, NAVIGATE_PREV_PEER, "+East"},
      {3, NAVIGATE_PARENT, "+East"},          {6, NAVIGATE_PARENT, "+West"},
      {0, NAVIGATE_PARENT, ""},               {0, NAVIGATE_CHILD, "alpha"},
      {1, NAVIGATE_CHILD, ""},                {1, NAVIGATE_NEXT_CATEGORY, "+West"},
      {5, NAVIGATE_PREV_CATEGORY, "+West"},   {3, NAVIGATE_NEXT_NONCATEGORY, "bravo"},
      {4, NAVIGATE_PREV_NONCATEGORY, "delta"}, {6, NAVIGATE_NEXT, ""},
      {2, NAVIGATE_CURRENT, "charlie"},
  };
  for (const Step &s : steps) {
    COLLECTIONPOSITION position{all[s.from].position, all[s.from].level, 0};
    DHANDLE buffer = NULLHANDLE;
    DWORD skipped = 0, returned = 0;
    // The navigator under test is the skip, taken once; NAVIGATE_CURRENT then reads the entry it
    // landed on. A step that leads nowhere is still NOERROR with no entries, which decode() turns
    // into an empty list.
    ASSERT_EQ(NIFReadEntries(collection, &position, s.navigator, 1, NAVIGATE_CURRENT, 1, kAllMask, &buffer, nullptr,
                             &skipped, &returned, nullptr),
              NOERROR);
    const std::vector<Entry> got = decode(buffer, returned);
    const std::string reached = got.empty() ? "" : label(got[0]);
    EXPECT_EQ(reached, s.reached) << "from " << label(all[s.from]) << " navigator " << s.navigator;
    if (!got.empty()) {
      // The position is updated by the call and must name the entry that was returned.
      EXPECT_EQ(position.Entry, got[0].position);
    }
  }
  // From the start every downward or forward step reaches the first entry.
  for (WORD navigator : {NAVIGATE_NEXT, NAVIGATE_CHILD, NAVIGATE_NEXT_PEER, NAVIGATE_CURRENT}) {
    COLLECTIONPOSITION start{};
    DHANDLE buffer = NULLHANDLE;
    DWORD returned = 0;
    ASSERT_EQ(NIFReadEntries(collection, &start, navigator, 1, NAVIGATE_CURRENT, 1, kAllMask, &buffer, nullptr,
                             nullptr, &returned, nullptr),
              NOERROR);
    const std::vector<Entry> got = decode(buffer, returned);
    ASSERT_EQ(got.size(), 1u) << navigator;
    EXPECT_EQ(label(got[0]), "+East") << navigator;
  }
  NIFCloseCollection(collection);
}

TEST_F(ViewIndexTest, APositionWhoseEntryWentReadsOnFromWhereItWas) {
  const HCOLLECTION collection = open();
  COLLECTIONPOSITION position{};
  ASSERT_EQ(NIFFindByName(collection, "charlie", FIND_CASE_INSENSITIVE, &position, nullptr), NOERROR);
  ASSERT_EQ(NSFNoteDelete(db_, ids_["charlie"], 0), NOERROR);
  // Takes charlie out of the index while the position still names its entry.
  ASSERT_EQ(NIFUpdateCollection(collection), NOERROR);
  DHANDLE buffer = NULLHANDLE;
  DWORD returned = 0;
  ASSERT_EQ(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 5, kAllMask, &buffer, nullptr,
                           nullptr, &returned, nullptr),
            NOERROR);
  const std::vector<Entry> got = decode(buffer, returned);
  // Five entries were asked for, but after the place of charlie, between alpha and delta, delta
  // alone remains.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].columns[0], "delta");
  // A position this collection never gave names no entry.
  COLLECTIONPOSITION unknown{99999, 0, 0};
  EXPECT_EQ(NIFReadEntries(collection, &unknown, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 5, kAllMask, &buffer, nullptr,
                           nullptr, &returned, nullptr),
            ERR_BAD_POSITION);
  NIFCloseCollection(collection);
}

TEST_F(ViewIndexTest, PlacesHandedOutBeyondTheirLimitStillReadOnFromWhereTheEntryWas) {
  // More positions than a collection remembers places for (4,096): the
  // places of the oldest entries go, the newest are kept whole.
  char name[16];
  for (int i = 0; i < 4100; ++i) {
    std::snprintf(name, sizeof name, "n%04d", i);
    ids_[name] = add(name, "East");
  }
  const HCOLLECTION collection = open();
  COLLECTIONPOSITION position{};
  // Looks up every other name first, so that n2050 is found last and its place is among the
  // newest. Together that makes 4,100 positions, four over the limit.
  for (int i = 0; i < 4100; ++i) {
    if (i == 2050) continue;
    std::snprintf(name, sizeof name, "n%04d", i);
    ASSERT_EQ(NIFFindByName(collection, name, 0, &position, nullptr), NOERROR) << name;
  }
  ASSERT_EQ(NIFFindByName(collection, "n2050", 0, &position, nullptr), NOERROR);
  // The document moves from between n2049 and n2051 to the end of the view. Reading on must start
  // from its old place, giving n2051 and n2052, and not follow it to zulu.
  ASSERT_EQ(change(db_, ids_["n2050"], {text("Name", "zulu")}), NOERROR);
  ASSERT_EQ(NIFUpdateCollection(collection), NOERROR);
  DHANDLE buffer = NULLHANDLE;
  DWORD returned = 0;
  ASSERT_EQ(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 2, kAllMask, &buffer, nullptr,
                           nullptr, &returned, nullptr),
            NOERROR);
  const std::vector<Entry> got = decode(buffer, returned);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].columns[0], "n2051");
  EXPECT_EQ(got[1].columns[0], "n2052");
  NIFCloseCollection(collection);
}

TEST_F(ViewIndexTest, BadHandlesAndArgumentsAreRefused) {
  const HCOLLECTION collection = open();
  COLLECTIONPOSITION position{};
  DHANDLE buffer = NULLHANDLE;
  struct Read {
    HCOLLECTION handle;
    COLLECTIONPOSITION *position;
    WORD skip, next;
    DWORD mask;
    STATUS status;
  };
  DHANDLE memory = NULLHANDLE;
  // A valid handle of another kind: the rows below pass it, a database handle and zero where a
  // collection is expected.
  ASSERT_EQ(OSMemAlloc(0, 16, &memory), NOERROR);
  // An unknown navigator is refused in either role, even as a skip whose count is 0, as it is in
  // these calls.
  const Read reads[] = {
      {collection, &position, NAVIGATE_CURRENT, 99, READ_MASK_NOTEID, ERR_BAD_NAVIGATOR},
      {collection, &position, 42, NAVIGATE_NEXT, READ_MASK_NOTEID, ERR_BAD_NAVIGATOR},
      {collection, &position, NAVIGATE_CURRENT, NAVIGATE_NEXT, 0, ERR_BAD_PARAMETER},
      {collection, nullptr, NAVIGATE_CURRENT, NAVIGATE_NEXT, READ_MASK_NOTEID, ERR_BAD_PARAMETER},
      {memory, &position, NAVIGATE_CURRENT, NAVIGATE_NEXT, READ_MASK_NOTEID, ERR_BAD_COLLECTION},
      {db_, &position, NAVIGATE_CURRENT, NAVIGATE_NEXT, READ_MASK_NOTEID, ERR_BAD_COLLECTION},
      {0, &position, NAVIGATE_CURRENT, NAVIGATE_NEXT, READ_MASK_NOTEID, ERR_BAD_COLLECTION},
  };
  for (const Read &r : reads) {
    EXPECT_EQ(NIFReadEntries(r.handle, r.position, r.skip, 0, r.next, 1, r.mask, &buffer, nullptr, nullptr, nullptr,
                             nullptr),
              r.status);
    // One variable serves all the rows, so this also shows that no refused call so far has left a
    // buffer to free.
    EXPECT_EQ(buffer, NULLHANDLE);
  }
  OSMemFree(memory);
  NIFCloseCollection(collection);
  NSFDbClose(db_);
  // Cleared so that TearDown does not close the database a second time.
  db_ = 0;
  NotesTerm();
  // The collection is already closed, yet the answer is not ERR_BAD_COLLECTION: after NotesTerm
  // the missing initialization is what gets reported.
  EXPECT_EQ(NIFCloseCollection(collection), ERR_NOT_INITIALIZED);
}

}  // namespace
