// The order and shape of view collections: sorted columns of texts, numbers
// and times in both directions and with their sensitivities, categories
// (levels, document counts, lists of categories, two levels), and finding a
// view by name or alias.
#include "tests/unit/notes/views/view_fixture.h"

namespace {

using namespace viewtest;

// Each test works on a new views.nsf whose handle the tests and helpers share through db_. The
// base SetUp runs before the database is created and the base TearDown after it is closed, so the
// database is open only while the base's own setup holds.
class ViewTest : public storetest::DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    db_ = createAndOpen("views.nsf");
  }
  void TearDown() override {
    // db_ is still 0 when SetUp did not get as far as a database, and then there is nothing to
    // close.
    if (db_) NSFDbClose(db_);
    DataDirectoryTest::TearDown();
  }
  // Passes db_ both as the database of the view and as that of the documents. The check is an
  // EXPECT because ASSERT can't be used in a function that returns a value. The caller has to
  // close the collection it gets.
  HCOLLECTION open(NOTEID view, WORD flags = 0) {
    HCOLLECTION collection = 0;
    EXPECT_EQ(NIFOpenCollection(db_, db_, view, flags, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr),
              NOERROR);
    return collection;
  }
  // The first column of every entry, categories marked with "+".
  std::vector<std::string> shown(NOTEID view) {
    const HCOLLECTION collection = open(view);
    std::vector<std::string> out;
    for (const Entry &e : readAll(collection)) {
      std::string line = e.category() ? "+" : "";
      // Takes the first column that holds text, so a second-level category with an empty first
      // column would still be shown. If every column is empty the line stays empty, which is how
      // the nameless document in kTextSorts comes out as "".
      for (const std::string &c : e.columns)
        if (!c.empty()) {
          line += c;
          break;
        }
      out.push_back(line);
    }
    NIFCloseCollection(collection);
    return out;
  }
  DBHANDLE db_ = 0;
};

// One run of the text sort test. The place of a name in names also settles ties, because entries
// that compare equal stay in the order they were made.
struct SortCase {
  const char *options;
  std::vector<std::string> names;  // in the order the documents are made
  std::vector<std::string> order;  // as the view shows them
};

// The accented cases are UTF-8: C3 A9 is an e with an acute accent. Without ACCENT_SENSITIVE it
// ties with plain "e" and comes first only because its document is older. With the option plain
// "e" comes first although it is younger. The same pairing shows CASE_SENSITIVE: "Apple" then
// precedes the older "apple".
const SortCase kTextSorts[] = {
    {"SORT_ASCENDING", {"pear", "Apple", "banana", "apple"}, {"Apple", "apple", "banana", "pear"}},
    // Equal without regard to case: the older document first.
    {"SORT_ASCENDING", {"pear", "apple", "Apple"}, {"apple", "Apple", "pear"}},
    {"sort_ascending case_sensitive", {"pear", "apple", "Apple"}, {"Apple", "apple", "pear"}},
    {"SORT_DESCENDING", {"b", "a", "c"}, {"c", "b", "a"}},
    {"SORT_ASCENDING", {"f", "\xC3\xA9", "e", "d"}, {"d", "\xC3\xA9", "e", "f"}},
    {"SORT_ASCENDING ACCENT_SENSITIVE", {"\xC3\xA9", "e"}, {"e", "\xC3\xA9"}},
    {"SORT_ASCENDING", {"Zoe", "\xC3\x85sa", "Ann"}, {"Ann", "\xC3\x85sa", "Zoe"}},
    {"SORT_ASCENDING", {"b", "", "a"}, {"", "a", "b"}},
    // Unsorted: the order the documents were made in.
    {"", {"b", "c", "a"}, {"b", "c", "a"}},
};

TEST_F(ViewTest, TextColumnsSortAsTheirOptionsSay) {
  int n = 0;
  for (const SortCase &c : kTextSorts) {
    // All cases share one database, so each gets a form name of its own (Sort1, Sort2 and so on).
    // Without it a view would also select the documents of the cases before it.
    const std::string form = "Sort" + std::to_string(++n);
    for (const std::string &name : c.names) storetest::saveNote(db_, {text("Form", form), text("Name", name)});
    const NOTEID view = saveView(db_, form, "SELECT Form = \"" + form + "\"", {{"Name", c.options}});
    EXPECT_EQ(shown(view), c.order) << c.options;
  }
}

TEST_F(ViewTest, NumbersAndTimesSortByValueAndBeforeTexts) {
  // Compared as text, 10 would come before 3. The tiny -1e-300 has to land between -2.5 and 0,
  // which fails if values are rounded before they are compared.
  for (double d : {10.0, -2.5, 3.0, 0.0, 1e300, -1e-300})
    storetest::saveNote(db_, {text("Form", "N"), number("Key", d)});
  storetest::saveNote(db_, {text("Form", "N"), text("Key", "text")});
  const NOTEID up = saveView(db_, "Up", "SELECT Form = \"N\"", {{"Key", "SORT_ASCENDING"}});
  const NOTEID down = saveView(db_, "Down", "SELECT Form = \"N\"", {{"Key", "SORT_DESCENDING"}});
  EXPECT_EQ(shown(up), (std::vector<std::string>{"-2.5", "-1e-300", "0", "3", "10", "1e+300", "text"}));
  // Descending turns the whole order round, kinds included, so the text that stood last now stands
  // first.
  EXPECT_EQ(shown(down), (std::vector<std::string>{"text", "1e+300", "10", "3", "0", "-1e-300", "-2.5"}));

  // The first number of at() has to decide before the second: 2459999 with 8000000 comes before
  // 2460000 with 50. The second number only separates the two times that share 2460000. The
  // documents are made in the wrong order, so creation order can't pass for sorting.
  const NOTEID late = storetest::saveNote(db_, {text("Form", "T"), time("When", at(2460000, 100))});
  const NOTEID early = storetest::saveNote(db_, {text("Form", "T"), time("When", at(2459999, 8000000))});
  const NOTEID middle = storetest::saveNote(db_, {text("Form", "T"), time("When", at(2460000, 50))});
  const NOTEID times = saveView(db_, "Times", "SELECT Form = \"T\"", {{"When", "SORT_ASCENDING"}});
  const HCOLLECTION collection = open(times);
  EXPECT_EQ(idsOf(readAll(collection)), (std::vector<NOTEID>{early, middle, late}));
  NIFCloseCollection(collection);
}

// Four documents give five document entries, because Cy has two regions, and three categories.
// Below a category the second column sorts, so Bob stands before Zed although Zed was made first.
TEST_F(ViewTest, CategoriesStandAboveTheirDocumentsWithLevelsAndCounts) {
  struct Doc {
    std::vector<std::string> regions;
    const char *name;
  };
  const Doc docs[] = {{{"East"}, "Zed"}, {{"West"}, "Amy"}, {{"east"}, "Bob"}, {{"North", "West"}, "Cy"}};
  for (const Doc &d : docs) storetest::saveNote(db_, {texts("Region", d.regions), text("Name", d.name)});
  // The empty selection formula lets in all the documents made above.
  const NOTEID view = saveView(db_, "ByRegion", "", {{"Region", "CATEGORIZED"}, {"Name", "SORT_ASCENDING"}});
  const HCOLLECTION collection = open(view);
  const std::vector<Entry> entries = readAll(collection);
  struct Expected {
    bool category;
    WORD level;
    // The number of entries directly below a category; a document has 0.
    DWORD children;
    std::vector<std::string> columns;
  };
  // "East" and "east" are one category (shown as the first document made
  // holds it); a document with two regions stands under both.
  const Expected expected[] = {
      {true, 0, 2, {"East", ""}}, {false, 1, 0, {"east", "Bob"}}, {false, 1, 0, {"East", "Zed"}},
      {true, 0, 1, {"North", ""}}, {false, 1, 0, {"North", "Cy"}},
      {true, 0, 2, {"West", ""}},  {false, 1, 0, {"West", "Amy"}}, {false, 1, 0, {"West", "Cy"}},
  };
  // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].category(), expected[i].category) << i;
    EXPECT_EQ(entries[i].level, expected[i].level) << i;
    EXPECT_EQ(entries[i].children, expected[i].children) << i;
    EXPECT_EQ(entries[i].columns, expected[i].columns) << i;
  }
  // Document navigation passes over the categories.
  std::vector<std::string> names;
  for (const Entry &e : readAll(collection, NAVIGATE_NEXT_NONCATEGORY)) names.push_back(e.columns[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Zed", "Cy", "Amy", "Cy"}));
  NIFCloseCollection(collection);

  COLLECTIONINFO info{};
  const HCOLLECTION again = open(view);
  ASSERT_EQ(NIFGetCollectionInfo(again, &info), NOERROR);
  // Counts entries and not notes: Bob, Zed, Amy and Cy twice make 5.
  EXPECT_EQ(info.DocumentEntries, 5u);
  EXPECT_EQ(info.CategoryEntries, 3u);
  // The categorized column counts as a sorted one too, so Region and Name make 2.
  EXPECT_EQ(info.SortedColumns, 2);
  EXPECT_EQ(info.CategorizedColumns, 1);
  NIFCloseCollection(again);
}

// The counterpart of the test above, where "East" and "east" fell together. Here each spelling
// makes its own category with one document below it, and capitals sort before small letters.
TEST_F(ViewTest, CaseSensitiveCategoriesKeepCasesApart) {
  for (const char *r : {"East", "east", "EAST"}) storetest::saveNote(db_, {text("Region", r)});
  const NOTEID view = saveView(db_, "Cases", "", {{"Region", "CATEGORIZED CASE_SENSITIVE"}});
  EXPECT_EQ(shown(view), (std::vector<std::string>{"+EAST", "EAST", "+East", "East", "+east", "east"}));
}

TEST_F(ViewTest, TwoCategorizedColumnsMakeTwoLevels) {
  storetest::saveNote(db_, {text("Region", "East"), text("City", "Oslo"), text("Name", "b")});
  storetest::saveNote(db_, {text("Region", "East"), text("City", "Bonn"), text("Name", "a")});
  storetest::saveNote(db_, {text("Region", "East"), text("City", "Oslo"), text("Name", "a")});
  const NOTEID view = saveView(db_, "Two", "",
                               {{"Region", "CATEGORIZED"}, {"City", "CATEGORIZED"}, {"Name", "SORT_ASCENDING"}});
  const HCOLLECTION collection = open(view);
  std::vector<std::string> lines;
  for (const Entry &e : readAll(collection)) {
    // A line is the level, "+" for a category or a blank for a document, then each column followed
    // by "/". The city category Bonn becomes "1+/Bonn//": it fills only its own column, while the
    // document below it repeats the region and city.
    std::string line = std::to_string(e.level) + (e.category() ? "+" : " ");
    for (const std::string &c : e.columns) line += c + "/";
    lines.push_back(line);
  }
  // The Oslo documents were made as b, then a, with Bonn in between. The view still shows "East"
  // once, Bonn before Oslo, and a before b.
  EXPECT_EQ(lines, (std::vector<std::string>{"0+East///", "1+/Bonn//", "2 East/Bonn/a/", "1+/Oslo//", "2 East/Oslo/a/",
                                             "2 East/Oslo/b/"}));
  NIFCloseCollection(collection);
}

TEST_F(ViewTest, OnlyDocumentsTheSelectionSelectsAreInTheCollection) {
  // The only note that passes. Of the others, one has Size 50 and fails Size < 10, one has another
  // form, and the last is of the form class.
  const NOTEID a = storetest::saveNote(db_, {text("Form", "Memo"), number("Size", 5)});
  storetest::saveNote(db_, {text("Form", "Memo"), number("Size", 50)});
  storetest::saveNote(db_, {text("Form", "Other"), number("Size", 1)});
  storetest::saveNote(db_, {text("Form", "Memo")}, NOTE_CLASS_FORM);  // not a document
  const NOTEID view = saveView(db_, "Small", "SELECT Form = \"Memo\" & Size < 10", {{"Size", ""}});
  const HCOLLECTION collection = open(view);
  EXPECT_EQ(idsOf(readAll(collection)), (std::vector<NOTEID>{a}));
  NIFCloseCollection(collection);
}

TEST_F(ViewTest, ViewsAreFoundByNameOrAliasWithoutRegardToCase) {
  // The title holds a name and two aliases divided by "|". The blanks around them don't count, and
  // neither do those in the looked-up "  CUST ".
  const NOTEID view = saveView(db_, "By Customer | customers|cust ", "", {});
  const NOTEID other = saveView(db_, "Other", "", {});
  storetest::saveNote(db_, {text("$TITLE", "Orders")}, NOTE_CLASS_FORM);
  struct Lookup {
    const char *name;
    STATUS status;
    NOTEID id;
  };
  // "By" shows that a name has to match as a whole and not just at its start. "Orders" exists, but
  // as a form, so a view lookup must not return it.
  const Lookup lookups[] = {
      {"By Customer", NOERROR, view}, {"by customer", NOERROR, view}, {"  CUST ", NOERROR, view},
      {"customers", NOERROR, view},   {"Other", NOERROR, other},      {"By", ERR_NOT_FOUND, 0},
      {"Orders", ERR_NOT_FOUND, 0},   {"", ERR_BAD_PARAMETER, 0},
  };
  for (const Lookup &l : lookups) {
    NOTEID found = 0;
    EXPECT_EQ(NIFFindView(db_, l.name, &found), l.status) << l.name;
    EXPECT_EQ(found, l.id) << l.name;
  }
  NOTEID form = 0;
  EXPECT_EQ(NIFFindDesignNote(db_, "orders", NOTE_CLASS_FORM, &form), NOERROR);
  EXPECT_NE(form, 0u);
}

TEST_F(ViewTest, OpeningChecksTheViewNoteAndItsDesign) {
  const NOTEID document = storetest::saveNote(db_, {text("Name", "x")});
  // The three designs are broken in different places: a column option, the selection formula and a
  // column formula. Opening reports the same status for each.
  const NOTEID badOption = saveView(db_, "Bad", "", {{"Name", "SORT_SIDEWAYS"}});
  const NOTEID badFormula = saveView(db_, "Worse", "SELECT @NoSuchFunction(1)", {});
  const NOTEID badColumn = saveView(db_, "Worst", "", {{"1 +", ""}});
  struct Case {
    NOTEID note;
    STATUS status;
  };
  for (const Case c : {Case{document, ERR_NOT_A_VIEW}, Case{badOption, ERR_VIEW_DESIGN},
                       Case{badFormula, ERR_VIEW_DESIGN}, Case{badColumn, ERR_VIEW_DESIGN},
                       Case{4000, ERR_INVALID_NOTE}}) {
    // Starts at 7 so that the check for 0 below proves that a failed open clears the handle.
    HCOLLECTION collection = 7;
    EXPECT_EQ(NIFOpenCollection(db_, db_, c.note, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr),
              c.status)
        << c.note;
    EXPECT_EQ(collection, 0);
  }
  // View and documents in two files.
  const NOTEID view = saveView(db_, "Fine", "", {});
  DBHANDLE other = createAndOpen("other.nsf");
  HCOLLECTION collection = 0;
  EXPECT_EQ(NIFOpenCollection(db_, other, view, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr, nullptr),
            ERR_VIEW_OTHER_DATABASE);
  NSFDbClose(other);
  // Two handles of one file are one database.
  DBHANDLE second = 0;
  ASSERT_EQ(NSFDbOpen("views.nsf", &second), NOERROR);
  NOTEHANDLE viewNote = 0;
  UNID unid{};
  // This call also asks for the view note and its UNID. The note handle is separate from the
  // collection, and both are closed before the second database handle.
  EXPECT_EQ(NIFOpenCollection(db_, second, view, 0, NULLHANDLE, &collection, &viewNote, &unid, nullptr, nullptr),
            NOERROR);
  WORD noteClass = 0;
  EXPECT_EQ(NSFNoteGetInfo(viewNote, _NOTE_CLASS, &noteClass), NOERROR);
  EXPECT_EQ(noteClass, NOTE_CLASS_VIEW);
  // unid was zeroed above, so a nonzero part shows that the call filled it in.
  EXPECT_NE(unid.Note.Innards[1], 0u);
  NSFNoteClose(viewNote);
  NIFCloseCollection(collection);
  NSFDbClose(second);
}

}  // namespace
