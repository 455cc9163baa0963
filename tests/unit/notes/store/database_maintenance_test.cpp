// Whole-database calls: create (classes, force, existing files), delete,
// compact (gives space back), the information buffer, replica information,
// figures and modification times, and copying notes since a time by class.
#include <dirent.h>

#include <cstring>
#include <set>

#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

// Exercises calls that act on a whole database: creating, deleting, compacting, describing and
// copying it, and storing objects in it. Each test makes its own databases under the fixture's
// data directory, calls the API, and then checks both the returned status and what can be read
// back from the database or seen on disk. Several tests close and reopen a database first, so that
// the values compared come from a new handle. Change times serve as markers: a test takes one,
// makes changes, and asks what has changed since. The helpers here take such a marker, compare two
// times and list a directory.
class DatabaseMaintenanceTest : public DataDirectoryTest {
 protected:
  // Asks for changes since the wildcard time and drops the list, keeping the end time that the
  // query fills in. The result is meant as the since-time of a later query or copy from this same
  // database.
  static TIMEDATE nowFrom(DBHANDLE db) {
    TIMEDATE until{};
    changedSince(db, wildcard(), NOTE_CLASS_ALL, &until);
    return until;
  }
  // Tests for equality of both halves and says nothing about which time is earlier.
  static bool sameTime(const TIMEDATE &a, const TIMEDATE &b) {
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
  }
  std::vector<std::string> filesIn(const std::string &directory) {
    std::vector<std::string> names;
    DIR *dir = opendir(directory.c_str());
    // A directory that cannot be opened yields nullptr here, so the loop ends at once and the
    // result is an empty list.
    while (dirent *entry = dir ? readdir(dir) : nullptr)
      if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
    if (dir) closedir(dir);
    // readdir promises no order, so the names are sorted to let callers compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DatabaseMaintenanceTest, CreateGivesTheClassAsked) {
  struct Case {
    const char *path;
    WORD asked;
    WORD expected;
  };
  // DBCLASS_BY_EXTENSION is resolved at creation: "byext.ntf" must read back as a template and
  // "byext.nsf" as a note file. The other classes must come back unchanged.
  const Case cases[] = {
      {"plain.nsf", DBCLASS_NOTEFILE, DBCLASS_NOTEFILE},
      {"template.nsf", DBCLASS_TEMPLATEFILE, DBCLASS_TEMPLATEFILE},
      {"byext.ntf", DBCLASS_BY_EXTENSION, DBCLASS_TEMPLATEFILE},
      {"byext.nsf", DBCLASS_BY_EXTENSION, DBCLASS_NOTEFILE},
      {"mailbox.box", DBCLASS_ENCAPSMAILFILE, DBCLASS_ENCAPSMAILFILE},
  };
  for (const Case &c : cases) {
    DBHANDLE db = createAndOpen(c.path, c.asked);
    WORD dbClass = 0, version = 0;
    EXPECT_EQ(NSFDbClassGet(db, &dbClass), NOERROR);
    EXPECT_EQ(dbClass, c.expected) << c.path;
    EXPECT_EQ(NSFDbGetBuildVersion(db, &version), NOERROR);
    EXPECT_GE(version, 1);
    NSFDbClose(db);
  }
  // A refused class must also leave no file behind, which the check after the loop confirms for
  // the one path tried with three values.
  for (WORD bad : {WORD(0x0001), WORD(0xFF0A), WORD(0x1234)})
    EXPECT_EQ(NSFDbCreate("bad.nsf", bad, 0), ERR_BAD_DBCLASS) << bad;
  EXPECT_FALSE(exists(path("bad.nsf")));
}

TEST_F(DatabaseMaintenanceTest, CreateRespectsExistingFiles) {
  DBHANDLE db = createAndOpen("Sub/Dir/first.nsf");  // missing directories are made
  ASSERT_NE(db, 0);
  ASSERT_NE(saveNote(db, {{"Subject", TYPE_TEXT, 0, "keep?"}}), 0u);
  DBREPLICAINFO before{};
  NSFDbReplicaInfoGet(db, &before);
  // Both refusals happen while the database is open. Without force the answer is that the file
  // exists, even though the path differs in case; with force the open handle is what stops the
  // replacement. Once the handle is closed, the same forced call succeeds.
  EXPECT_EQ(NSFDbCreate("sub/dir/FIRST.NSF", DBCLASS_NOTEFILE, 0), ERR_FILE_EXISTS);
  EXPECT_EQ(NSFDbCreate("Sub/Dir/first.nsf", DBCLASS_NOTEFILE, 1), ERR_DB_IN_USE);
  NSFDbClose(db);
  EXPECT_EQ(NSFDbCreate("Sub/Dir/first.nsf", DBCLASS_NOTEFILE, 1), NOERROR);
  ASSERT_EQ(NSFDbOpen("Sub/Dir/first.nsf", &db), NOERROR);
  TIMEDATE until{};
  STATUS status = NOERROR;
  changedSince(db, wildcard(), NOTE_CLASS_ALL, &until, &status);
  EXPECT_EQ(status, ERR_NO_MODIFIED_NOTES);  // a new, empty database
  DBREPLICAINFO after{};
  NSFDbReplicaInfoGet(db, &after);
  // A forced create makes a new database and not an emptied old one, so it must not pass for a
  // replica of the one it replaced.
  EXPECT_FALSE(sameTime(before.ID, after.ID));
  NSFDbClose(db);

  // Force replaces databases only. A text file that merely has the extension is refused and must
  // keep its bytes.
  writeFile(path("Sub/Dir/letter.nsf"), "Dear Anna,\n");
  EXPECT_EQ(NSFDbCreate("Sub/Dir/letter.nsf", DBCLASS_NOTEFILE, 1), ERR_NOT_NSF);
  EXPECT_EQ(readFile(path("Sub/Dir/letter.nsf")), "Dear Anna,\n");
  EXPECT_EQ(NSFDbCreate("Sub/Dir", DBCLASS_NOTEFILE, 1), ERR_IS_DIRECTORY);
  // The empty path names the data directory itself, hence the same answer as for a subdirectory.
  EXPECT_EQ(NSFDbCreate("", DBCLASS_NOTEFILE, 1), ERR_IS_DIRECTORY);
  // Nothing half-made is left beside the databases.
  EXPECT_EQ(filesIn(path("Sub/Dir")), (std::vector<std::string>{"first.nsf", "letter.nsf"}));
}

TEST_F(DatabaseMaintenanceTest, DeleteRemovesOnlyDatabases) {
  ASSERT_EQ(NSFDbCreate("gone.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  DBHANDLE db = 0;
  // Opened under one spelling and deleted under another, so the in-use check has to recognise the
  // same file whatever the letter case.
  ASSERT_EQ(NSFDbOpen("GONE.nsf", &db), NOERROR);
  EXPECT_EQ(NSFDbDelete("gone.nsf"), ERR_DB_IN_USE);
  NSFDbClose(db);
  EXPECT_EQ(NSFDbDelete("GONE.NSF"), NOERROR);
  // Looks for "gone" anywhere in the names, so that companion files such as a "-wal" or "-lock"
  // left beside the database would fail the test too.
  for (const std::string &name : filesIn(root_)) EXPECT_EQ(name.find("gone"), std::string::npos) << name;
  writeFile(path("text.nsf"), "not a database");
  ::mkdir(path("folder").c_str(), 0700);
  struct Case {
    const char *path;
    STATUS expected;
  };
  // The first case is the database deleted above, so a second delete reports a missing file. The
  // others are refused because the path is not a database.
  for (Case c : {Case{"gone.nsf", ERR_FILE_NOT_FOUND}, Case{"text.nsf", ERR_NOT_NSF}, Case{"folder", ERR_IS_DIRECTORY},
                 Case{"", ERR_IS_DIRECTORY}})
    EXPECT_EQ(NSFDbDelete(c.path), c.expected) << c.path;
  EXPECT_EQ(readFile(path("text.nsf")), "not a database");
}

TEST_F(DatabaseMaintenanceTest, CompactGivesBackTheSpaceOfDeletedNotes) {
  DBHANDLE db = createAndOpen("big.nsf");
  const std::string body(4000, 'b');
  std::vector<NOTEID> ids;
  // Each body ends in its own index, so the surviving note can be told from the rest: ids[7] must
  // later read as the 4000 letters followed by "7".
  for (int i = 0; i < 300; ++i) ids.push_back(saveNote(db, {{"Body", TYPE_TEXT, 0, body + std::to_string(i)}}));
  const NOTEID kept = ids[7];
  for (NOTEID id : ids) {
    if (id == kept) continue;
    ASSERT_EQ(NSFNoteDelete(db, id, 0), NOERROR);
  }
  DWORD used = 0, freeBytes = 0;
  EXPECT_EQ(NSFDbSpaceUsage(db, &used, &freeBytes), NOERROR);
  // Deleting notes does not shrink the file by itself; the space stays inside as free bytes until
  // compaction.
  EXPECT_GT(freeBytes, 0u);
  // Compaction works while the database is open, here and elsewhere.
  const std::string file = path("big.nsf");
  // The log is added to the file size because pages may still sit in it, and the file alone could
  // then look smaller than what the database occupies.
  const off_t before = sizeOf(file) + (exists(file + "-wal") ? sizeOf(file + "-wal") : 0);
  DWORD given = 0;
  ASSERT_EQ(NSFDbCompact("BIG.nsf", 0, &given), NOERROR);
  const off_t after = sizeOf(file) + (exists(file + "-wal") ? sizeOf(file + "-wal") : 0);
  // One note of 300 keeps its body and the others leave stubs, so a quarter of the former size is
  // a generous limit.
  EXPECT_LT(after, before / 4);
  EXPECT_GT(given, 0u);
  // Uses the handle opened before compaction, which must go on working and see the compacted
  // contents.
  EXPECT_EQ(NSFDbSpaceUsage(db, &used, &freeBytes), NOERROR);
  EXPECT_EQ(freeBytes, 0u);
  EXPECT_EQ(readNote(db, kept)->at(0).value, body + "7");
  STATUS status = NOERROR;
  readNote(db, ids[0], &status);
  EXPECT_EQ(status, ERR_NOTE_DELETED);  // stubs survive compaction
  NSFDbClose(db);
  // Compaction is called with 0 as its second argument elsewhere; 1 is refused, although the
  // database exists and is closed by now.
  EXPECT_EQ(NSFDbCompact("big.nsf", 1, nullptr), ERR_BAD_PARAMETER);
  EXPECT_EQ(NSFDbCompact("none.nsf", 0, nullptr), ERR_FILE_NOT_FOUND);
}

TEST_F(DatabaseMaintenanceTest, InformationBufferFields) {
  DBHANDLE db = createAndOpen("info.nsf");
  char info[NSF_INFO_SIZE];
  ASSERT_EQ(NSFDbInfoGet(db, info), NOERROR);
  EXPECT_STREQ(info, "");
  TIMEDATE dataBefore{}, nonDataBefore{};
  // Taken before the information is first set, as the base for the comparison at the end of the
  // test.
  NSFDbModifiedTime(db, &dataBefore, &nonDataBefore);
  struct Step {
    WORD field;
    const char *text;
    STATUS expected;
  };
  const std::string title127(127, 't'), title128(128, 't');
  // The steps run in order on one buffer. The 127-byte title fails only because categories and
  // design class already take up room; the same title is accepted further down in an empty buffer.
  // Moving it to the front would change its result.
  const Step steps[] = {
      {INFOPARSE_TITLE, "Sales 1996", NOERROR},
      {INFOPARSE_DESIGN_CLASS, "StdR4Mail", NOERROR},
      {INFOPARSE_CATEGORIES, "Sales, Archive", NOERROR},
      {INFOPARSE_CLASS, "", NOERROR},
      {INFOPARSE_TITLE, "two\nlines", ERR_DBINFO_BAD_TEXT},
      {INFOPARSE_TITLE, title128.c_str(), ERR_DBINFO_TOO_LONG},
      {INFOPARSE_TITLE, title127.c_str(), ERR_DBINFO_TOO_LONG},  // the other fields need room too
      {4, "x", ERR_BAD_PARAMETER},
  };
  for (const Step &s : steps) EXPECT_EQ(NSFDbInfoModify(info, s.field, s.text), s.expected) << s.text;
  ASSERT_EQ(NSFDbInfoSet(db, info), NOERROR);
  NSFDbClose(db);
  ASSERT_EQ(NSFDbOpen("info.nsf", &db), NOERROR);
  char back[NSF_INFO_SIZE];
  ASSERT_EQ(NSFDbInfoGet(db, back), NOERROR);
  struct Field {
    WORD what;
    const char *expected;
  };
  // The title is still "Sales 1996" although three later title changes were refused, so a refused
  // change must leave the buffer as it was. The unknown field 9 parses as empty text.
  for (Field f : {Field{INFOPARSE_TITLE, "Sales 1996"}, Field{INFOPARSE_CATEGORIES, "Sales, Archive"},
                  Field{INFOPARSE_CLASS, ""}, Field{INFOPARSE_DESIGN_CLASS, "StdR4Mail"}, Field{9, ""}}) {
    char field[NSF_INFO_SIZE];
    NSFDbInfoParse(back, f.what, field, sizeof field);
    EXPECT_STREQ(field, f.expected) << f.what;
  }
  // Six bytes hold five characters and the terminator, so "Sales 1996" is cut to "Sales".
  char cut[6];
  NSFDbInfoParse(back, INFOPARSE_TITLE, cut, sizeof cut);
  EXPECT_STREQ(cut, "Sales");
  // A title alone may use all 127 bytes.
  char alone[NSF_INFO_SIZE] = "";
  EXPECT_EQ(NSFDbInfoModify(alone, INFOPARSE_TITLE, title127.c_str()), NOERROR);
  EXPECT_EQ(NSFDbInfoSet(db, alone), NOERROR);
  // Information is a non-data change.
  TIMEDATE dataAfter{}, nonDataAfter{};
  NSFDbModifiedTime(db, &dataAfter, &nonDataAfter);
  EXPECT_TRUE(sameTime(dataAfter, dataBefore));
  EXPECT_FALSE(sameTime(nonDataAfter, nonDataBefore));
  NSFDbClose(db);
}

TEST_F(DatabaseMaintenanceTest, ReplicaInformationAndIdentifiers) {
  DBHANDLE a = createAndOpen("a.nsf"), b = createAndOpen("b.nsf");
  DBREPLICAINFO ra{}, rb{};
  TIMEDATE ida{}, idb{};
  ASSERT_EQ(NSFDbReplicaInfoGet(a, &ra), NOERROR);
  ASSERT_EQ(NSFDbReplicaInfoGet(b, &rb), NOERROR);
  ASSERT_EQ(NSFDbIDGet(a, &ida), NOERROR);
  ASSERT_EQ(NSFDbIDGet(b, &idb), NOERROR);
  // A set drops equal members, so a size of four proves that no two of the replica and database
  // IDs coincide.
  const std::set<std::pair<DWORD, DWORD>> distinct = {{ra.ID.Innards[0], ra.ID.Innards[1]},
                                                      {rb.ID.Innards[0], rb.ID.Innards[1]},
                                                      {ida.Innards[0], ida.Innards[1]},
                                                      {idb.Innards[0], idb.Innards[1]}};
  EXPECT_EQ(distinct.size(), 4u);
  EXPECT_EQ(ra.Flags, 0);
  EXPECT_EQ(ra.CutoffInterval, 0);
  DBREPLICAINFO set = rb;
  set.Flags = REPLFLG_DISABLE | REPLFLG_PRIORITY_HI;
  set.CutoffInterval = 90;
  set.Cutoff.Innards[0] = 123;
  set.Cutoff.Innards[1] = 2450000;
  ASSERT_EQ(NSFDbReplicaInfoSet(a, &set), NOERROR);  // a becomes a replica of b
  // Closing and reopening makes the following read come from a new handle, not from state kept
  // with the old one.
  NSFDbClose(a);
  ASSERT_EQ(NSFDbOpen("a.nsf", &a), NOERROR);
  DBREPLICAINFO back{};
  ASSERT_EQ(NSFDbReplicaInfoGet(a, &back), NOERROR);
  // Compares the whole structure at once: replica ID, flags, cutoff interval and cutoff time.
  EXPECT_EQ(std::memcmp(&back, &set, sizeof set), 0);
  TIMEDATE idAfter{};
  NSFDbIDGet(a, &idAfter);
  EXPECT_TRUE(sameTime(idAfter, ida));  // the database ID stays the file's own
  NSFDbClose(a);
  NSFDbClose(b);
}

TEST_F(DatabaseMaintenanceTest, ModifiedTimesFollowDataAndDesign) {
  DBHANDLE db = createAndOpen("times.nsf");
  TIMEDATE data0{}, design0{}, data1{}, design1{}, data2{}, design2{};
  DBHANDLE reopened = 0;
  // The starting times come from the output parameters of a second open, which also checks that
  // they agree with what NSFDbModifiedTime reports: the design time must be equal after a document
  // is saved.
  ASSERT_EQ(NSFDbOpenExtended("times.nsf", 0, NULLHANDLE, nullptr, &reopened, &data0, &design0), NOERROR);
  NSFDbClose(reopened);
  saveNote(db, {{"Subject", TYPE_TEXT, 0, "doc"}});
  NSFDbModifiedTime(db, &data1, &design1);
  EXPECT_FALSE(sameTime(data1, data0));
  EXPECT_TRUE(sameTime(design1, design0));
  // A view is a design note, so it must move the second time and leave the data time alone, the
  // reverse of the document above.
  saveNote(db, {{"$TITLE", TYPE_TEXT, 0, "View"}}, NOTE_CLASS_VIEW);
  NSFDbModifiedTime(db, &data2, &design2);
  EXPECT_TRUE(sameTime(data2, data1));
  EXPECT_FALSE(sameTime(design2, design1));
  DBHANDLE other = 0;
  // The third argument is NULLHANDLE in the call above; another value is refused, and no handle is
  // given out.
  EXPECT_EQ(NSFDbOpenExtended("times.nsf", 0, 0x1234, nullptr, &other, nullptr, nullptr), ERR_BAD_PARAMETER);
  EXPECT_EQ(other, 0);
  NSFDbClose(db);
}

TEST_F(DatabaseMaintenanceTest, ModifiedNoteTableWithDeletions) {
  DBHANDLE db = createAndOpen("changes.nsf");
  const NOTEID doc1 = saveNote(db, {{"N", TYPE_TEXT, 0, "1"}});
  const NOTEID doc2 = saveNote(db, {{"N", TYPE_TEXT, 0, "2"}});
  const NOTEID form = saveNote(db, {{"$TITLE", TYPE_TEXT, 0, "Memo"}}, NOTE_CLASS_FORM);
  TIMEDATE until{};
  EXPECT_EQ(changedSince(db, wildcard(), NOTE_CLASS_ALL, &until), (std::vector<NOTEID>{doc1, doc2, form}));
  EXPECT_EQ(changedSince(db, wildcard(), NOTE_CLASS_DOCUMENT, &until), (std::vector<NOTEID>{doc1, doc2}));
  // A zero time works as a start before any change, like the wildcard.
  TIMEDATE zero{};
  EXPECT_EQ(changedSince(db, zero, NOTE_CLASS_FORM, &until), (std::vector<NOTEID>{form}));
  changedSince(db, wildcard(), NOTE_CLASS_ALL, &until);
  STATUS status = NOERROR;
  TIMEDATE next{};
  // The since-time is exclusive: asking from the end time of the last query repeats nothing. With
  // no changes, the new end time equals the old one, so it can be used again as the next start.
  EXPECT_TRUE(changedSince(db, until, NOTE_CLASS_ALL, &next, &status).empty());
  EXPECT_EQ(status, ERR_NO_MODIFIED_NOTES);
  EXPECT_TRUE(sameTime(next, until));
  ASSERT_EQ(NSFNoteDelete(db, doc1, 0), NOERROR);
  const NOTEID doc3 = saveNote(db, {{"N", TYPE_TEXT, 0, "3"}});
  // The deleted note is listed with RRV_DELETED set in its ID, and that flag places it behind doc3
  // although its plain ID is older.
  EXPECT_EQ(changedSince(db, until, NOTE_CLASS_ALL, &next), (std::vector<NOTEID>{doc3, doc1 | RRV_DELETED}));
  // The deletion of a document is not reported when forms are asked for, so a deleted note keeps
  // its class.
  EXPECT_EQ(changedSince(db, until, NOTE_CLASS_FORM, &next, &status), std::vector<NOTEID>{});
  DHANDLE table = NULLHANDLE;
  ASSERT_EQ(NSFDbGetModifiedNoteTable(db, NOTE_CLASS_ALL, wildcard(), &next, &table), NOERROR);
  // The four entries are doc2, the form, doc3 and the flagged ID of doc1; the plain ID of doc1 is
  // absent.
  EXPECT_EQ(IDEntries(table), 4u);
  EXPECT_TRUE(IDIsPresent(table, doc1 | RRV_DELETED));
  EXPECT_FALSE(IDIsPresent(table, doc1));
  EXPECT_EQ(IDDestroyTable(table), NOERROR);
  EXPECT_EQ(IDDestroyTable(table), ERR_BAD_IDTABLE);
  DHANDLE memory = NULLHANDLE;
  // An ordinary memory block is a valid handle but no ID table. The table calls must refuse it and
  // leave it intact, as it is freed normally afterwards.
  ASSERT_EQ(OSMemAlloc(0, 64, &memory), NOERROR);
  EXPECT_EQ(IDDestroyTable(memory), ERR_BAD_IDTABLE);
  NOTEID id = 0;
  EXPECT_FALSE(IDScan(memory, 1, &id));
  EXPECT_EQ(IDEntries(memory), 0u);
  OSMemFree(memory);
  NSFDbClose(db);
}

TEST_F(DatabaseMaintenanceTest, CopyTakesTheClassesChangedSinceATime) {
  DBHANDLE source = createAndOpen("source.nsf"), target = createAndOpen("target.nsf");
  const NOTEID oldDoc = saveNote(source, {{"N", TYPE_TEXT, 0, "old"}});
  saveNote(source, {{"$TITLE", TYPE_TEXT, 0, "Old form"}}, NOTE_CLASS_FORM);
  // Divides the source in two: one document and one form before this time, one of each after it.
  const TIMEDATE since = nowFrom(source);
  const NOTEID newDoc = saveNote(source, {{"N", TYPE_TEXT, ITEM_SUMMARY, "new"}, {"M", TYPE_NUMBER, 0, "12345678"}});
  saveNote(source, {{"$TITLE", TYPE_TEXT, 0, "New form"}}, NOTE_CLASS_FORM);

  // Just newDoc meets both conditions: the old notes fail on time and the new form on class.
  ASSERT_EQ(NSFDbCopy(source, target, since, NOTE_CLASS_DOCUMENT), NOERROR);
  TIMEDATE until{};
  std::vector<NOTEID> copied = changedSince(target, wildcard(), NOTE_CLASS_ALL, &until);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(*readNote(target, copied[0]), *readNote(source, newDoc));
  ORIGINATORID a{}, b{};
  NSFDbGetNoteInfo(source, newDoc, &a, nullptr, nullptr);
  NSFDbGetNoteInfo(target, copied[0], &b, nullptr, nullptr);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);  // the same note: UNID and OID kept

  ASSERT_EQ(NSFDbCopy(source, target, wildcard(), NOTE_CLASS_ALL), NOERROR);
  EXPECT_EQ(changedSince(target, wildcard(), NOTE_CLASS_ALL, &until).size(), 4u);  // replaced, not doubled
  // Change times belong to one file: the since-time of a copy comes from the source.
  const TIMEDATE beforeDelete = nowFrom(source);
  // Deletions travel with a copy too. The target received oldDoc in the previous copy, and must
  // now show exactly one deleted document.
  ASSERT_EQ(NSFNoteDelete(source, oldDoc, 0), NOERROR);
  ASSERT_EQ(NSFDbCopy(source, target, beforeDelete, NOTE_CLASS_ALL), NOERROR);
  const std::vector<NOTEID> after = changedSince(target, wildcard(), NOTE_CLASS_DOCUMENT, &until);
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](NOTEID id) { return (id & RRV_DELETED) != 0; }), 1);
  // A database copied onto itself is left as it is.
  const TIMEDATE before = nowFrom(source);
  // The marker taken just before proves that nothing was written, since a rewritten note would
  // appear as changed.
  EXPECT_EQ(NSFDbCopy(source, source, wildcard(), NOTE_CLASS_ALL), NOERROR);
  STATUS status = NOERROR;
  changedSince(source, before, NOTE_CLASS_ALL, &until, &status);
  EXPECT_EQ(status, ERR_NO_MODIFIED_NOTES);
  NSFDbClose(source);
  NSFDbClose(target);
}

TEST_F(DatabaseMaintenanceTest, ObjectsAreWrittenAndReadInPieces) {
  DBHANDLE db = createAndOpen("objects.nsf");
  const DWORD size = 200000;  // several chunks
  DWORD objectId = 0;
  ASSERT_EQ(NSFDbAllocObject(db, size, 1, 0, &objectId), NOERROR);
  EXPECT_NE(objectId, 0u);
  std::string data(size, '\0');
  // The low byte of i * 31 repeats every 256 bytes; the shifted term changes every 512, so a piece
  // stored at a wrong offset shows up in the comparison.
  for (DWORD i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31) ^ (i >> 9));
  const DWORD piece = 70001;
  DHANDLE block = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, piece, &block), NOERROR);
  // The writes are 70001, 70001 and 59998 bytes long, so the borders between pieces fall on uneven
  // offsets.
  for (DWORD offset = 0; offset < size; offset += piece) {
    const DWORD length = std::min(piece, size - offset);
    std::memcpy(OSLock(block), data.data() + offset, length);
    OSUnlock(block);
    ASSERT_EQ(NSFDbWriteObject(db, objectId, block, offset, length), NOERROR);
  }
  OSMemFree(block);
  DWORD stored = 0;
  WORD objectClass = 0;
  ASSERT_EQ(NSFDbGetObjectSize(db, objectId, &stored, &objectClass, nullptr), NOERROR);
  EXPECT_EQ(stored, size);
  EXPECT_EQ(objectClass, 1);
  std::string back;
  // Advances by the size of each block received, so it does not matter whether one read returns
  // the whole rest or a part of it.
  for (DWORD offset = 0; offset < stored;) {
    DHANDLE got = NULLHANDLE;
    ASSERT_EQ(NSFDbReadObject(db, objectId, offset, OBJECT_READ_ALL, &got), NOERROR);
    DWORD length = 0;
    OSMemGetSize(got, &length);
    back.append(static_cast<const char *>(OSLock(got)), length);
    OSUnlock(got);
    OSMemFree(got);
    offset += length;
  }
  EXPECT_EQ(back, data);
  DHANDLE got = NULLHANDLE;
  // Reading 11 bytes from 199990 would end one byte past the object. Such a read is refused and
  // not shortened, and so is one that starts exactly at the end.
  EXPECT_EQ(NSFDbReadObject(db, objectId, size - 10, 11, &got), ERR_BAD_PARAMETER);
  EXPECT_EQ(NSFDbReadObject(db, objectId, size, OBJECT_READ_ALL, &got), ERR_BAD_PARAMETER);
  // A note's objects go with the note; a copy takes them along under new IDs.
  std::string value;
  // The item value is two zero bytes followed by the four-byte object ID, which is why the ID is
  // read back from offset 2 below. The explicit length is needed because a plain string append
  // would stop at the first zero.
  value.append("\x00\x00", 2);
  value.append(reinterpret_cast<const char *>(&objectId), 4);
  const NOTEID holder = saveNote(db, {{"$FILE", TYPE_OBJECT, 0, value}});
  DBHANDLE copy = createAndOpen("copy.nsf");
  ASSERT_EQ(NSFDbCopy(db, copy, wildcard(), NOTE_CLASS_ALL), NOERROR);
  TIMEDATE until{};
  const std::vector<NOTEID> copied = changedSince(copy, wildcard(), NOTE_CLASS_ALL, &until);
  ASSERT_EQ(copied.size(), 1u);
  const Item item = readNote(copy, copied[0])->at(0);
  DWORD copiedId = 0;
  std::memcpy(&copiedId, item.value.data() + 2, 4);
  EXPECT_EQ(NSFDbGetObjectSize(copy, copiedId, &stored, nullptr, nullptr), NOERROR);
  EXPECT_EQ(stored, size);
  ASSERT_EQ(NSFNoteDelete(db, holder, 0), NOERROR);
  // Deleting the holder has already freed its object, so freeing it by hand finds nothing. The
  // copy's object is separate and can still be freed.
  EXPECT_EQ(NSFDbGetObjectSize(db, objectId, &stored, nullptr, nullptr), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(NSFDbFreeObject(db, objectId), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(NSFDbFreeObject(copy, copiedId), NOERROR);
  NSFDbClose(copy);
  NSFDbClose(db);
}

}  // namespace
