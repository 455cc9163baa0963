// Key lookup: exact, partial, case- and accent-insensitive finds on text
// columns of every sensitivity and direction, numbers, keys over two
// columns, the position and count of the matches, key buffers that are not
// well formed, and reads of the matches after the index changed meanwhile.
#include "tests/unit/notes/views/view_fixture.h"

namespace {

using namespace viewtest;

class KeyLookupTest : public storetest::DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("keys.nsf");
    for (const char *name : {"Anna", "anna", "Annabel", "\xC3\x85nna", "Bob", "bob", "Ann"})
      storetest::saveNote(db_, {text("Name", name), number("Age", static_cast<double>(std::strlen(name)))});
  }
  void TearDown() override {
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }
  HCOLLECTION open(NOTEID view) {
    HCOLLECTION collection = 0;
    EXPECT_EQ(NIFOpenCollection(db_, db_, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr),
              NOERROR);
    return collection;
  }
  // What a lookup gives: the count, and the names of the count entries read
  // from the position found ({"not found"} when nothing matches).
  std::vector<std::string> matches(HCOLLECTION collection, const std::string &key, WORD flags, DWORD *count) {
    COLLECTIONPOSITION position{};
    *count = 0;
    const STATUS found = NIFFindByKey(collection, key.data(), flags, &position, count);
    if (found == ERR_NOT_FOUND) return {"not found"};
    EXPECT_EQ(found, NOERROR);
    DHANDLE buffer = NULLHANDLE;
    DWORD returned = 0;
    EXPECT_EQ(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT_NONCATEGORY, *count,
                             kAllMask, &buffer, nullptr, nullptr, &returned, nullptr),
              NOERROR);
    EXPECT_EQ(returned, *count);
    std::vector<std::string> names;
    for (const Entry &e : decode(buffer, returned)) names.push_back(e.columns[0]);
    return names;
  }
  DBHANDLE db_ = 0;
};

struct Find {
  const char *options;  // of the Name column
  const char *key;
  WORD flags;
  std::vector<std::string> names;  // the matches in collection order
  // Whether the matches follow one another; when not (a lookup stricter
  // about accents than the column), the first match and the count still hold.
  bool adjacent = true;
};

constexpr WORD P = FIND_PARTIAL, C = FIND_CASE_INSENSITIVE, A = FIND_ACCENT_INSENSITIVE;
const std::string kAring = "\xC3\x85nna";

// Documents, in collection order of an ascending column: Ann, Anna, anna,
// \xC3\x85nna, Annabel, Bob, bob.
const Find kFinds[] = {
    {"SORT_ASCENDING", "Anna", 0, {"Anna"}},
    {"SORT_ASCENDING", "anna", C, {"Anna", "anna"}},
    {"SORT_ASCENDING", "anna", C | A, {"Anna", "anna", kAring}},
    {"SORT_ASCENDING", "Anna", A, {"Anna", kAring}, false},
    {"SORT_ASCENDING", "Ann", P, {"Ann", "Anna", "Annabel"}, false},
    {"SORT_ASCENDING", "ann", P | C, {"Ann", "Anna", "anna", "Annabel"}, false},
    {"SORT_ASCENDING", "ann", P | C | A, {"Ann", "Anna", "anna", kAring, "Annabel"}},
    {"SORT_ASCENDING", "BOB", C, {"Bob", "bob"}},
    {"SORT_ASCENDING", "Carl", C | P, {"not found"}},
    {"SORT_ASCENDING", "", P, {"Ann", "Anna", "anna", kAring, "Annabel", "Bob", "bob"}},
    // The column's own sensitivity does not change what the options mean.
    {"SORT_ASCENDING CASE_SENSITIVE", "anna", C, {"Anna", "anna"}, false},
    {"SORT_ASCENDING CASE_SENSITIVE", "anna", 0, {"anna"}},
    {"SORT_ASCENDING CASE_SENSITIVE ACCENT_SENSITIVE", "anna", C | A, {"Anna", "anna", kAring}},
    {"SORT_ASCENDING CASE_SENSITIVE ACCENT_SENSITIVE", "anna", C, {"Anna", "anna"}},
    {"SORT_DESCENDING", "ann", P | C | A, {"Annabel", "Anna", "anna", kAring, "Ann"}},
    {"SORT_DESCENDING", "bob", 0, {"bob"}},
    // A categorized column is matched by the category an entry stands under,
    // which shows the value of its first document: Anna (with anna and
    // \xC3\x85nna below it in a default column).
    {"CATEGORIZED", "anna", C, {"Anna", "anna", kAring}},
    {"CATEGORIZED", "ANNA", C | A, {"Anna", "anna", kAring}},
    {"CATEGORIZED", "Anna", 0, {"Anna", "anna", kAring}},
    {"CATEGORIZED", "anna", 0, {"not found"}},
    {"CATEGORIZED", "\xC3\x85nna", C, {"not found"}},
    {"CATEGORIZED", "an", P | C, {"Ann", "Anna", "anna", kAring, "Annabel"}},
    {"CATEGORIZED CASE_SENSITIVE", "Anna", 0, {"Anna", kAring}},
    {"CATEGORIZED CASE_SENSITIVE", "anna", 0, {"anna"}},
};

TEST_F(KeyLookupTest, TextKeysMatchAsTheOptionsSay) {
  int n = 0;
  for (const Find &f : kFinds) {
    const NOTEID view = saveView(db_, "V" + std::to_string(++n), "", {{"Name", f.options}});
    const HCOLLECTION collection = open(view);
    DWORD count = 0;
    const std::vector<std::string> read = matches(collection, keyBuffer({textKey(f.key)}), f.flags, &count);
    const std::string what = std::string(f.options) + " key <" + f.key + "> flags " + std::to_string(f.flags);
    if (f.adjacent) {
      EXPECT_EQ(read, f.names) << what;
    } else {
      EXPECT_EQ(read.front(), f.names.front()) << what;
    }
    if (f.names.front() != "not found") {
      EXPECT_EQ(count, f.names.size()) << what;
    }
    NIFCloseCollection(collection);
  }
}

TEST_F(KeyLookupTest, ThePositionNamesTheFirstMatchInCollectionOrder) {
  const NOTEID view = saveView(db_, "Names", "", {{"Name", "SORT_ASCENDING"}});
  const HCOLLECTION collection = open(view);
  const std::vector<Entry> all = readAll(collection);
  COLLECTIONPOSITION position{};
  DWORD count = 0;
  const std::string key = keyBuffer({textKey("BOB")});
  ASSERT_EQ(NIFFindByKey(collection, key.data(), C, &position, &count), NOERROR);
  EXPECT_EQ(count, 2u);
  size_t index = 0;
  while (index < all.size() && all[index].position != position.Entry) ++index;
  ASSERT_LT(index, all.size());
  EXPECT_EQ(all[index].columns[0], "Bob");
  EXPECT_EQ(index, 5u);
  // By name: the same lookup.
  COLLECTIONPOSITION byName{};
  DWORD nameCount = 0;
  EXPECT_EQ(NIFFindByName(collection, "bob", C, &byName, &nameCount), NOERROR);
  EXPECT_EQ(byName.Entry, position.Entry);
  EXPECT_EQ(nameCount, 2u);
  // Nothing found leaves the outputs alone.
  COLLECTIONPOSITION untouched{77, 3, 0};
  DWORD unchanged = 9;
  EXPECT_EQ(NIFFindByName(collection, "Zed", C, &untouched, &unchanged), ERR_NOT_FOUND);
  EXPECT_EQ(untouched.Entry, 77u);
  EXPECT_EQ(unchanged, 9u);
  NIFCloseCollection(collection);
}

TEST_F(KeyLookupTest, KeysCoverSortedColumnsFromTheLeft) {
  // Age sorted first, then Name; the unsorted column between them is passed over.
  const NOTEID view =
      saveView(db_, "AgeName", "", {{"Age", "SORT_ASCENDING"}, {"@Length(Name)", ""}, {"Name", "SORT_ASCENDING"}});
  const HCOLLECTION collection = open(view);
  struct Case {
    std::vector<KeyPart> key;
    WORD flags;
    DWORD count;
  };
  // Age is the length of the name in bytes (\xC3\x85nna has five).
  const Case cases[] = {
      {{numberKey(4)}, 0, 2},
      {{numberKey(4), textKey("ANNA")}, C, 2},
      {{numberKey(3), textKey("b")}, P | C, 2},
      {{numberKey(3), textKey("Ann")}, 0, 1},
      {{numberKey(5), textKey("anna")}, C | A, 1},
      {{numberKey(6)}, 0, 0},
      {{textKey("4")}, 0, 0},  // a text does not match a number
  };
  for (const Case &c : cases) {
    const std::string key = keyBuffer(c.key);
    COLLECTIONPOSITION position{};
    DWORD count = 0;
    const STATUS status = NIFFindByKey(collection, key.data(), c.flags, &position, &count);
    EXPECT_EQ(status, c.count ? NOERROR : ERR_NOT_FOUND) << &c - cases;
    EXPECT_EQ(count, c.count) << &c - cases;
  }
  NIFCloseCollection(collection);
}

TEST_F(KeyLookupTest, MalformedKeysAreRefused) {
  const NOTEID view = saveView(db_, "One", "", {{"Name", "SORT_ASCENDING"}, {"Age", ""}});
  const HCOLLECTION collection = open(view);
  std::string good = keyBuffer({textKey("Anna")});
  std::string tooShort = good;
  tooShort[0] = 6;  // the length word says less than the values take
  std::string noValues = word(4) + word(0);
  std::string badNumber = keyBuffer({KeyPart{TYPE_NUMBER, "abc"}});
  const std::string twoKeys = keyBuffer({textKey("Anna"), numberKey(4)});  // only one sorted column
  for (const std::string &bad : {tooShort, noValues, badNumber, twoKeys}) {
    COLLECTIONPOSITION position{};
    EXPECT_EQ(NIFFindByKey(collection, bad.data(), 0, &position, nullptr), ERR_BAD_KEY);
  }
  EXPECT_EQ(NIFFindByKey(collection, nullptr, 0, nullptr, nullptr), ERR_BAD_KEY);
  // A key of a type no column holds matches nothing.
  const std::string rich = keyBuffer({KeyPart{TYPE_COMPOSITE, "Anna"}});
  EXPECT_EQ(NIFFindByKey(collection, rich.data(), 0, nullptr, nullptr), ERR_NOT_FOUND);
  // A text list key stands for its first text.
  const std::string list = keyBuffer({KeyPart{TYPE_TEXT_LIST, textList({"bob", "Anna"})}});
  DWORD count = 0;
  EXPECT_EQ(NIFFindByKey(collection, list.data(), C, nullptr, &count), NOERROR);
  EXPECT_EQ(count, 2u);
  NIFCloseCollection(collection);
}

// What happens between a lookup and the read of its matches.
enum class Between { Nothing, OtherSavesOnly, OtherSavesAndUpdates, OtherDeletesAndUpdates, SameSavesAndUpdates };

struct LookupThenRead {
  const char *label;
  Between between;
  std::vector<std::string> names;  // read from the position found
};

const LookupThenRead kLookupsThenReads[] = {
    {"nothing", Between::Nothing, {"Bob", "bob"}},
    // A saved document changes no index until the index is brought up to date.
    {"another handle saves", Between::OtherSavesOnly, {"Bob", "bob"}},
    {"another handle saves and opens the view", Between::OtherSavesAndUpdates, {"Bob"}},
    {"another handle deletes and opens the view", Between::OtherDeletesAndUpdates, {"Bob"}},
    {"the same handle saves and updates", Between::SameSavesAndUpdates, {"Bob"}},
};

TEST_F(KeyLookupTest, AReadAfterALookupSeesTheIndexAsItIsThen) {
  const NOTEID view = saveView(db_, "Names", "", {{"Name", "SORT_ASCENDING"}});
  DBHANDLE other = 0;
  ASSERT_EQ(NSFDbOpen("keys.nsf", &other), NOERROR);
  for (const WORD navigator : {NAVIGATE_NEXT, NAVIGATE_NEXT_NONCATEGORY}) {
    for (const LookupThenRead &c : kLookupsThenReads) {
      const HCOLLECTION collection = open(view);
      NOTEID bob = 0;
      for (const Entry &e : readAll(collection))
        if (e.columns[0] == "bob") bob = e.id;
      ASSERT_NE(bob, 0u);
      COLLECTIONPOSITION position{};
      DWORD count = 0;
      const std::string key = keyBuffer({textKey("BOB")});
      ASSERT_EQ(NIFFindByKey(collection, key.data(), C, &position, &count), NOERROR) << c.label;
      ASSERT_EQ(count, 2u);
      const COLLECTIONPOSITION found = position;
      switch (c.between) {
        case Between::Nothing: break;
        case Between::OtherSavesOnly: ASSERT_EQ(change(other, bob, {text("Name", "Al")}), NOERROR); break;
        case Between::OtherSavesAndUpdates: {
          ASSERT_EQ(change(other, bob, {text("Name", "Al")}), NOERROR);
          HCOLLECTION elsewhere = 0;
          ASSERT_EQ(NIFOpenCollection(other, other, view, 0, NULLHANDLE, &elsewhere, nullptr, nullptr, nullptr,
                                      nullptr),
                    NOERROR);
          NIFCloseCollection(elsewhere);
          break;
        }
        case Between::OtherDeletesAndUpdates: {
          ASSERT_EQ(NSFNoteDelete(other, bob, 0), NOERROR);
          HCOLLECTION elsewhere = 0;
          ASSERT_EQ(NIFOpenCollection(other, other, view, 0, NULLHANDLE, &elsewhere, nullptr, nullptr, nullptr,
                                      nullptr),
                    NOERROR);
          NIFCloseCollection(elsewhere);
          break;
        }
        case Between::SameSavesAndUpdates:
          ASSERT_EQ(change(db_, bob, {text("Name", "Al")}), NOERROR);
          ASSERT_EQ(NIFUpdateCollection(collection), NOERROR);
          break;
      }
      DHANDLE buffer = NULLHANDLE;
      DWORD returned = 0;
      ASSERT_EQ(NIFReadEntries(collection, &position, NAVIGATE_CURRENT, 0, navigator, count, kAllMask, &buffer,
                               nullptr, nullptr, &returned, nullptr),
                NOERROR)
          << c.label;
      std::vector<std::string> names;
      DWORD lastEntry = 0;
      for (const Entry &e : decode(buffer, returned)) {
        names.push_back(e.columns[0]);
        lastEntry = e.position;
      }
      EXPECT_EQ(names, c.names) << c.label << ", navigator " << navigator;
      EXPECT_EQ(position.Entry, lastEntry) << c.label;
      EXPECT_EQ(found.Entry == lastEntry, c.names.size() == 1) << c.label;
      NIFCloseCollection(collection);
      // The next case begins with the documents as they were.
      if (c.between == Between::OtherDeletesAndUpdates) {
        storetest::saveNote(db_, {text("Name", "bob"), number("Age", 3)});
      } else if (c.between != Between::Nothing) {
        ASSERT_EQ(change(db_, bob, {text("Name", "bob")}), NOERROR);
      }
    }
  }
  NSFDbClose(other);
}

}  // namespace
