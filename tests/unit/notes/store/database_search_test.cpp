// Directories: the file-type search (types, recursion, summary items, titles)
// and finding a database by replica ID; and the note search of a database by
// class and change time.
#include <cstring>

#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

// A length of -1 means that no numeric $Length item was given, which no real file size can equal.
// The defaulted comparison looks at all four fields, so a default Entry never passes for a real
// match.
struct Entry {
  std::string path, type, title;
  double length = -1;
  bool operator==(const Entry &) const = default;
};

// Googletest prints a failed Entry comparison through this operator, which it finds by argument
// lookup because it stands in the same namespace as Entry.
std::ostream &operator<<(std::ostream &out, const Entry &e) {
  return out << "{" << e.path << "," << e.type << "," << e.title << "," << e.length << "}";
}

// The summary items of a match by name.
std::map<std::string, std::pair<WORD, std::string>> itemsOf(const ITEM_TABLE *table) {
  // The table is a header, then one ITEM descriptor for each item, then the packed bytes: name,
  // value, name, value, with no separators. The lengths in the descriptors are the only way to
  // find where one ends and the next begins.
  std::map<std::string, std::pair<WORD, std::string>> items;
  const auto *bytes = reinterpret_cast<const char *>(table);
  const auto *descriptors = reinterpret_cast<const ITEM *>(bytes + sizeof(ITEM_TABLE));
  // With two items the first name starts at sizeof(ITEM_TABLE) + 2 * sizeof(ITEM).
  const char *cursor = bytes + sizeof(ITEM_TABLE) + table->Items * sizeof(ITEM);
  for (WORD i = 0; i < table->Items; ++i) {
    std::string name(cursor, descriptors[i].NameLength);
    cursor += descriptors[i].NameLength;
    WORD type = 0;
    // A value begins with its two-byte type, which ValueLength counts: the text "s" has a
    // ValueLength of 3 and leaves one byte after the type. The type is copied out because a packed
    // value may start at an odd address. ValueLength must be at least 2, or the subtraction below
    // goes negative.
    std::memcpy(&type, cursor, 2);
    items[name] = {type, std::string(cursor + 2, descriptors[i].ValueLength - 2)};
    cursor += descriptors[i].ValueLength;
  }
  return items;
}

class DatabaseSearchTest : public DataDirectoryTest {
 protected:
  // The tree mixes letter cases, depths and kinds: three real databases, a text file, a file with
  // a database's extension but no database inside, and a dot file that no expected list contains.
  void SetUp() override {
    DataDirectoryTest::SetUp();
    makeTitled("alpha.nsf", "Alpha");
    makeTitled("Sub/beta.NSF", "Beta");
    makeTitled("Sub/Deep/gamma.ntf", "Gamma");
    writeFile(path("Sub/readme.txt"), "12345");
    writeFile(path("broken.nsf"), "not really");
    writeFile(path(".hidden.nsf"), "hidden");
  }
  // Leaves the database closed with its title stored, and keeps its replica information under the
  // same spelling of the path, which LocateByReplicaId uses as its key.
  void makeTitled(const std::string &name, const char *title) {
    DBHANDLE db = createAndOpen(name);
    char info[NSF_INFO_SIZE] = "";
    NSFDbInfoModify(info, INFOPARSE_TITLE, title);
    NSFDbInfoSet(db, info);
    NSFDbReplicaInfoGet(db, &replicas_[name]);
    NSFDbClose(db);
  }
  std::vector<Entry> find(const char *directory, WORD fileFlags, STATUS *status = nullptr) {
    DBHANDLE dir = 0;
    std::vector<Entry> found;
    // EXPECT is used because ASSERT returns without a value, which a function returning a vector
    // does not allow.
    EXPECT_EQ(NSFDbOpen(directory, &dir), NOERROR);
    const STATUS searched = NSFSearch(
        dir, NULLHANDLE, nullptr, SEARCH_SUMMARY | SEARCH_FILETYPE, fileFlags, nullptr,
        [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *summary) -> STATUS {
          // The callback captures nothing, so that it converts to a plain function pointer; its
          // results reach the caller through the context argument.
          EXPECT_EQ(match->SERetFlags, SE_FMATCH);
          auto items = itemsOf(summary);
          Entry e;
          e.path = items["$Path"].second;
          e.type = items["$Type"].second;
          e.title = items["$Title"].second;
          // The eight value bytes are copied only when the type says number; a missing item reads
          // as type 0 with an empty value and leaves the length at -1.
          if (items["$Length"].first == TYPE_NUMBER) std::memcpy(&e.length, items["$Length"].second.data(), 8);
          EXPECT_EQ(items["$Modified"].first, TYPE_TIME);
          static_cast<std::vector<Entry> *>(context)->push_back(e);
          return NOERROR;
        },
        &found, nullptr);
    if (status) *status = searched;
    else EXPECT_EQ(searched, NOERROR);
    NSFDbClose(dir);
    return found;
  }
  // Keeps the order in which the callback was called, so comparing with an expected list checks
  // the order as well as the members.
  std::vector<std::string> paths(const char *directory, WORD fileFlags) {
    std::vector<std::string> out;
    for (const Entry &e : find(directory, fileFlags)) out.push_back(e.path);
    return out;
  }
  std::map<std::string, DBREPLICAINFO> replicas_;
};

TEST_F(DatabaseSearchTest, FileTypesAndRecursion) {
  using Paths = std::vector<std::string>;
  struct Case {
    const char *directory;
    WORD flags;
    Paths expected;
  };
  // The lists are in byte order, where capitals come first: "Sub/Deep/gamma.ntf" precedes
  // "Sub/beta.NSF" because 'D' is less than 'b'. Directory names match in any case, yet the paths
  // come back as stored and relative to the data directory. A type that matches nothing gives an
  // empty list and NOERROR.
  const Case cases[] = {
      {"", FILE_DBANY, Paths{"alpha.nsf", "broken.nsf"}},
      {"", FILE_DBANY | FILE_RECURSE, Paths{"Sub/Deep/gamma.ntf", "Sub/beta.NSF", "alpha.nsf", "broken.nsf"}},
      {"sub", FILE_DBANY | FILE_RECURSE, Paths{"Sub/Deep/gamma.ntf", "Sub/beta.NSF"}},
      {"SUB/deep", FILE_DBANY, Paths{"Sub/Deep/gamma.ntf"}},
      {"sub", FILE_ANY, Paths{"Sub/beta.NSF", "Sub/readme.txt"}},
      {"Sub", FILE_ANY | FILE_RECURSE, Paths{"Sub/Deep/gamma.ntf", "Sub/beta.NSF", "Sub/readme.txt"}},
      {"", FILE_DIRSONLY | FILE_RECURSE, Paths{"Sub", "Sub/Deep"}},
      {"sub", FILE_DBANY | FILE_DIRS, Paths{"Sub/Deep", "Sub/beta.NSF"}},
      {"", FILE_FTANY | FILE_RECURSE, Paths{}},
      {"Sub/Deep", FILE_MDMTYPE, Paths{}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(paths(c.directory, c.flags), c.expected) << c.directory << " " << c.flags;
  }
}

TEST_F(DatabaseSearchTest, SummaryItemsDescribeEachFile) {
  const std::vector<Entry> found = find("", FILE_ANY | FILE_RECURSE | FILE_DIRS);
  // A path that was not found yields a default Entry, so the comparison fails and prints it
  // instead of ending the test.
  auto entry = [&](const std::string &p) {
    for (const Entry &e : found)
      if (e.path == p) return e;
    return Entry{};
  };
  EXPECT_EQ(entry("alpha.nsf"), (Entry{"alpha.nsf", "$NOTEFILE", "Alpha", double(sizeOf(path("alpha.nsf")))}));
  EXPECT_EQ(entry("Sub/beta.NSF").title, "Beta");
  // The file is chosen by its name, so one that is no database is still listed, with an empty
  // title and its size: "not really" is 10 bytes.
  EXPECT_EQ(entry("broken.nsf"), (Entry{"broken.nsf", "$NOTEFILE", "", 10}));
  EXPECT_EQ(entry("Sub/readme.txt"), (Entry{"Sub/readme.txt", "$FILE", "", 5}));
  EXPECT_EQ(entry("Sub").type, "$DIR");
  // Log files of a database are part of it, not entries of their own.
  for (const Entry &e : found) EXPECT_EQ(e.path.find("-wal"), std::string::npos) << e.path;
}

TEST_F(DatabaseSearchTest, FileTypeSearchNeedsADirectory) {
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("alpha.nsf", &db), NOERROR);
  // Returns NOERROR so that an error status below can only come from the search itself, not from
  // the callback.
  auto never = [](void *, const SEARCH_MATCH *, const ITEM_TABLE *) -> STATUS { return NOERROR; };
  EXPECT_EQ(NSFSearch(db, 0, nullptr, SEARCH_FILETYPE, FILE_DBANY, nullptr, never, nullptr, nullptr),
            ERR_SEARCH_FLAGS);
  NSFDbClose(db);
  DBHANDLE dir = 0;
  ASSERT_EQ(NSFDbOpen("", &dir), NOERROR);
  // The reverse mismatch: a directory handle without SEARCH_FILETYPE has no notes to search.
  EXPECT_EQ(NSFSearch(dir, 0, nullptr, 0, NOTE_CLASS_ALL, nullptr, never, nullptr, nullptr), ERR_DIRECTORY_HANDLE);
  EXPECT_EQ(NSFSearch(dir, 0, nullptr, SEARCH_FILETYPE, 0x00EE, nullptr, never, nullptr, nullptr), ERR_BAD_PARAMETER);
  // A status the callback gives ends the search and is its result.
  auto stop = [](void *, const SEARCH_MATCH *, const ITEM_TABLE *) -> STATUS { return ERR_NOT_FOUND; };
  // The directory has to hold a match, here alpha.nsf, or the callback would not run and its
  // status could not come back.
  EXPECT_EQ(NSFSearch(dir, 0, nullptr, SEARCH_FILETYPE, FILE_DBANY, nullptr, stop, nullptr, nullptr), ERR_NOT_FOUND);
  NSFDbClose(dir);
}

TEST_F(DatabaseSearchTest, LocateByReplicaId) {
  struct Case {
    const char *directory;
    std::string database;
    STATUS expected;
    const char *found;
  };
  // The search goes down into subdirectories but not up: gamma.ntf is found from the top, while
  // alpha.nsf is not found from Sub/Deep. The path found is relative to the data directory, not to
  // the directory searched.
  const Case cases[] = {
      {"", "Sub/Deep/gamma.ntf", NOERROR, "Sub/Deep/gamma.ntf"},
      {"sub", "Sub/beta.NSF", NOERROR, "Sub/beta.NSF"},
      {"alpha.nsf", "alpha.nsf", NOERROR, "alpha.nsf"},  // a database handle: its directory
      {"Sub/Deep", "alpha.nsf", ERR_REPLICA_NOT_FOUND, ""},
  };
  for (const Case &c : cases) {
    DBHANDLE dir = 0;
    ASSERT_EQ(NSFDbOpen(c.directory, &dir), NOERROR);
    // Left uninitialised, so the empty string expected for a replica not found has to be written
    // by the call.
    char found[100];
    EXPECT_EQ(NSFDbLocateByReplicaID(dir, &replicas_[c.database].ID, found, sizeof found), c.expected)
        << c.directory;
    EXPECT_STREQ(found, c.found);
    NSFDbClose(dir);
  }
  DBHANDLE dir = 0;
  ASSERT_EQ(NSFDbOpen("", &dir), NOERROR);
  // "Sub/beta.NSF" needs 13 bytes: a shorter buffer is a status, never a cut path.
  char small[13];
  EXPECT_EQ(NSFDbLocateByReplicaID(dir, &replicas_["Sub/beta.NSF"].ID, small, 12), ERR_PATH_TOO_LONG);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(NSFDbLocateByReplicaID(dir, &replicas_["Sub/beta.NSF"].ID, small, 13), NOERROR);
  EXPECT_STREQ(small, "Sub/beta.NSF");
  NSFDbClose(dir);
}

TEST_F(DatabaseSearchTest, NoteSearchByClassAndTime) {
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("alpha.nsf", &db), NOERROR);
  const NOTEID doc = saveNote(db, {{"Subject", TYPE_TEXT, ITEM_SUMMARY, "s"}, {"Body", TYPE_TEXT, 0, "b"}});
  const NOTEID view = saveNote(db, {{"$TITLE", TYPE_TEXT, ITEM_SUMMARY, "All"}}, NOTE_CLASS_VIEW);
  const NOTEID gone = saveNote(db, {{"Subject", TYPE_TEXT, ITEM_SUMMARY, "x"}});
  NSFNoteDelete(db, gone, 0);
  // Summaries line up with ids only when the search asks for SEARCH_SUMMARY; otherwise the
  // callback gets a null table and adds an id alone.
  struct Seen {
    std::vector<NOTEID> ids;
    std::vector<std::map<std::string, std::pair<WORD, std::string>>> summaries;
  };
  auto collect = [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *summary) -> STATUS {
    auto *seen = static_cast<Seen *>(context);
    seen->ids.push_back(match->ID);
    if (summary) seen->summaries.push_back(itemsOf(summary));
    return NOERROR;
  };
  Seen all;
  TIMEDATE until{};
  // The end time returned in until is the starting point of the later search, so this search must
  // run before the note "later" is saved.
  ASSERT_EQ(NSFSearch(db, 0, "Search", SEARCH_SUMMARY, NOTE_CLASS_ALL, nullptr, collect, &all, &until), NOERROR);
  EXPECT_EQ(all.ids, (std::vector<NOTEID>{doc, view}));  // stubs are not matches
  ASSERT_EQ(all.summaries.size(), 2u);
  EXPECT_EQ(all.summaries[0].size(), 1u);  // only summary items
  EXPECT_EQ(all.summaries[0]["Subject"].second, "s");
  Seen docs;
  ASSERT_EQ(NSFSearch(db, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, collect, &docs, nullptr), NOERROR);
  EXPECT_EQ(docs.ids, std::vector<NOTEID>{doc});
  EXPECT_TRUE(docs.summaries.empty());
  Seen later;
  // Saved after until was taken, so a search from that time finds this note and leaves out doc and
  // view.
  const NOTEID added = saveNote(db, {{"Subject", TYPE_TEXT, ITEM_SUMMARY, "later"}});
  ASSERT_EQ(NSFSearch(db, 0, nullptr, 0, NOTE_CLASS_ALL, &until, collect, &later, nullptr), NOERROR);
  EXPECT_EQ(later.ids, std::vector<NOTEID>{added});
  EXPECT_EQ(NSFSearch(db, 0x1234, nullptr, 0, NOTE_CLASS_ALL, nullptr, collect, &later, nullptr), ERR_SEARCH_FORMULA);
  NSFDbClose(db);
}

}  // namespace
