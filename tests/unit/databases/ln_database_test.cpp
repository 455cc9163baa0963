// The database object against the real Notes runtime in a fresh data
// directory: what it owns and closes, what it borrows, the registry it keeps,
// the cache it drops with a binding, and the note list of DatabaseDeletions.
// What REXX cannot see (Notes handles, the registry, the order of sets) is
// checked here; the operations' contract is checked by tests/rexx/databases.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/note.h"
#include "package/core/dispatcher.h"
#include "package/core/error_context.h"
#include "package/core/session.h"
#include "package/databases/ln_database.h"
#include "package/documents/ln_doc.h"
#include "tests/unit/core/dispatched_call.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;

using Call = testing::DispatchedCall;

// Every test runs on its own data directory with two empty databases, a.nsf and b.nsf, and a newly
// started runtime. The registry and the error context live outside the LNDatabase objects, so
// tests check them after an object is gone and compare them with what Notes itself says about the
// handle.
class LNDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ln-database-test.XXXXXX";
    directory_ = mkdtemp(pattern);
    // The directory must be set before NOTESINIT, because the runtime resolves relative paths such
    // as "a.nsf" against it.
    setenv("NOTES_DATA", directory_.c_str(), 1);
    unsetenv("NOTES_INI");
    ASSERT_EQ(Call({"NOTESINIT", "Q"}).run(), "0");
    for (const char *path : {"a.nsf", "b.nsf"}) ASSERT_EQ(NSFDbCreate(path, DBCLASS_NOTEFILE, 0), NOERROR);
    ASSERT_EQ(mkdir((directory_ + "/sub").c_str(), 0700), 0);
    // Starting up and creating the databases must leave no texts for a test to trip over.
    testing::freshErrorContext();
  }
  void TearDown() override {
    // gtest calls TearDown even when an assertion in SetUp failed, so the runtime may not be
    // running. It is ended before its directory is removed.
    if (notesInitDone()) Call({"NOTESTERM"}).run();
    unsetenv("NOTES_DATA");
    std::system(("rm -rf " + directory_).c_str());
  }

  // A handle opened and registered as DatabaseOpen leaves it.
  DBHANDLE openRegistered(const char *path) {
    LNDatabase database;
    EXPECT_EQ(database.open(path, nullptr, 0), 0);
    // Without this the destructor would close the database on return, and the caller would get a
    // dead handle. The handle stays registered until the test or the end of the runtime closes it.
    database.setOwnsHandle(false);
    return database.handle();
  }

  // As a member, the pool exists before SetUp runs, so calls dispatched from there already find a
  // link.
  testing::FakeVariablePool pool;
  std::string directory_;
};

TEST_F(LNDatabaseTest, OwnerClosesInNotesAndRegistryOnDestruction) {
  // The handle is kept outside the block so that its number can still be tested once the owner is
  // destroyed.
  DBHANDLE handle = NULLHANDLE;
  {
    LNDatabase database;
    ASSERT_EQ(database.open("a.nsf", nullptr, 0), 0);
    handle = database.handle();
    EXPECT_TRUE(isRegisteredDbId(handle));
    EXPECT_EQ(database.path(), "a.nsf");
  }
  EXPECT_FALSE(isRegisteredDbId(handle));
  EXPECT_EQ(NSFDbClose(handle), ERR_BAD_DBHANDLE);  // closed in Notes, not only forgotten
}

TEST_F(LNDatabaseTest, FailedOpenLeavesNothingOpenOrRegistered) {
  // A directory and an empty path give the same code, which is the package's own; a missing file
  // returns the Notes error number. Only the last text is compared, so other texts may come before
  // it.
  struct Case {
    const char *path;
    int32_t code;
    const char *lastText;
  } cases[] = {
      {"sub", kDbIsDirectory, kDbIsDirectoryText},
      {"", kDbIsDirectory, kDbIsDirectoryText},
      {"missing.nsf", ERR_FILE_NOT_FOUND, "Notes error occured on the LOCAL system"},
  };
  for (const Case &c : cases) {
    testing::freshErrorContext();
    LNDatabase database;
    EXPECT_EQ(database.open(c.path, nullptr, 0), c.code) << c.path;
    EXPECT_FALSE(database.isOpen()) << c.path;
    EXPECT_EQ(database.handle(), NULLHANDLE) << c.path;
    ASSERT_FALSE(errorTexts().empty()) << c.path;
    EXPECT_EQ(errorTexts().back(), c.lastText) << c.path;
    EXPECT_EQ(callErrorCode(), c.code) << c.path;
    // False means that there was nothing to close, so this call doubles as a check that the failed
    // open registered nothing.
    EXPECT_FALSE(closeRegisteredDatabases()) << c.path;  // the registry was empty
  }
}

TEST_F(LNDatabaseTest, BorrowerNeverClosesAndAdoptingTwiceKeepsTheFirst) {
  const DBHANDLE a = openRegistered("a.nsf");
  const DBHANDLE b = openRegistered("b.nsf");
  {
    LNDatabase borrower;
    ASSERT_EQ(borrower.adopt(a), 0);
    EXPECT_FALSE(borrower.ownsHandle());
    EXPECT_EQ(borrower.checkUsable(), 0);
    // Adopting b rebinds the object and simply lets go of a. Since the object owns neither handle,
    // both must still be registered after the block.
    ASSERT_EQ(borrower.adopt(b), 0);
    EXPECT_EQ(borrower.handle(), b);
  }
  EXPECT_TRUE(isRegisteredDbId(a));
  EXPECT_TRUE(isRegisteredDbId(b));
  WORD mode = 0;
  // The registry alone would not show a handle closed behind its back, so Notes is asked whether a
  // is still valid.
  EXPECT_EQ(NSFDbModeGet(a, &mode), NOERROR);
  EXPECT_TRUE(errorTexts().empty());
}

TEST_F(LNDatabaseTest, UnregisteredIdAdoptsUnboundAndFailsLater) {
  for (const uint16_t id : {uint16_t{0}, uint16_t{1}, uint16_t{0xFFFF}}) {
    testing::freshErrorContext();
    LNDatabase database;
    // Adopting an ID that is not registered succeeds but binds nothing. The error appears only at
    // checkUsable, so a caller that relies on the status of adopt alone would miss it.
    EXPECT_EQ(database.adopt(id), 0);
    EXPECT_FALSE(database.isOpen());
    EXPECT_EQ(database.checkUsable(), kDbNotOpen);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{kDbNotOpenText});
    EXPECT_FALSE(database.infoField(0).has_value());
  }
}

TEST_F(LNDatabaseTest, HandleClosedElsewhereIsRefusedAndDroppedSilently) {
  const DBHANDLE a = openRegistered("a.nsf");
  LNDatabase borrower;
  ASSERT_EQ(borrower.adopt(a), 0);
  {
    LNDatabase closer;
    ASSERT_EQ(closer.adopt(a), 0);
    // Adopting only borrows the handle. Ownership is needed for close() to close the database in
    // Notes, which leaves the other borrower with a stale handle.
    closer.setOwnsHandle(true);
    ASSERT_EQ(closer.close(), 0);
  }
  // The codes tell two states apart: kDbNotOpen for an object bound to nothing, kDbInvalidId for
  // one bound to a handle that has since been closed.
  EXPECT_EQ(borrower.checkUsable(), kDbInvalidId);
  EXPECT_EQ(errorTexts(), std::vector<std::string>{kDbInvalidIdText});

  // Closing it adds nothing and keeps what the call recorded before.
  testing::freshErrorContext();
  addErrorText("earlier text");
  setErrorCode(4711);
  // As owner, the object would normally close the handle in Notes. Since the handle is already
  // gone, close() must return 0 and leave the text and code planted above untouched.
  borrower.setOwnsHandle(true);
  EXPECT_EQ(borrower.close(), 0);
  EXPECT_FALSE(borrower.isOpen());
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"earlier text"});
  EXPECT_EQ(callErrorCode(), 4711);
}

TEST_F(LNDatabaseTest, NewBindingReadsItsOwnReplicaInformation) {
  // The expected records are read with plain Notes calls, so they do not depend on the cache under
  // test.
  DBREPLICAINFO expected[2];
  for (int i = 0; i < 2; ++i) {
    DBHANDLE handle = NULLHANDLE;
    ASSERT_EQ(NSFDbOpen(i == 0 ? "a.nsf" : "b.nsf", &handle), NOERROR);
    ASSERT_EQ(NSFDbReplicaInfoGet(handle, &expected[i]), NOERROR);
    NSFDbClose(handle);
  }
  // If both databases had the same replica ID, a record left over from a.nsf could not be told
  // from the right one, and the checks below would prove nothing.
  ASSERT_NE(std::memcmp(&expected[0].ID, &expected[1].ID, sizeof(TIMEDATE)), 0);

  LNDatabase database;
  ASSERT_EQ(database.open("a.nsf", nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(&database.replicaInfo().ID, &expected[0].ID, sizeof(TIMEDATE)), 0);
  // The same object is opened again without a close between. The first read filled the cache from
  // a.nsf, so this open has to drop it.
  ASSERT_EQ(database.open("b.nsf", nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(&database.replicaInfo().ID, &expected[1].ID, sizeof(TIMEDATE)), 0);
  // Nothing cached is written to the database it was not read from.
  EXPECT_EQ(database.storeReplicaInfo(), 0);
}

TEST_F(LNDatabaseTest, OpenAfterAdoptOwnsWhatItOpened) {
  const DBHANDLE a = openRegistered("a.nsf");
  DBHANDLE b = NULLHANDLE;
  {
    LNDatabase database;
    ASSERT_EQ(database.adopt(a), 0);
    // The object goes from borrowing a to owning b. The new ownership must cover b only, so the
    // destructor closes b and leaves a open.
    ASSERT_EQ(database.open("b.nsf", nullptr, 0), 0);
    EXPECT_TRUE(database.ownsHandle());
    b = database.handle();
  }
  EXPECT_TRUE(isRegisteredDbId(a));  // the borrowed handle stays open
  EXPECT_FALSE(isRegisteredDbId(b));
  EXPECT_EQ(NSFDbClose(b), ERR_BAD_DBHANDLE);
}

TEST_F(LNDatabaseTest, UnreadableReplicaInformationIsTheZeroRecord) {
  LNDatabase database;
  int32_t status = 0;
  // The method returns a reference even when it fails, here to a record of zeros, so the status is
  // the only sign of the error. Replacing the cached record is refused in this state as well.
  const DBREPLICAINFO &info = database.replicaInfo(&status);
  EXPECT_EQ(status, kDbNotOpen);
  const DBREPLICAINFO zero = {};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof zero), 0);
  EXPECT_FALSE(database.replaceCachedReplicaInfo(zero));
}

TEST_F(LNDatabaseTest, InformationFieldsAreSetOneByOne) {
  LNDatabase database;
  ASSERT_EQ(database.open("a.nsf", nullptr, 0), 0);
  const char *values[kInfoFieldCount] = {"Title", "Categories", "Class", "Design"};
  // All fields are written before the first is read back, so a set that disturbed a neighbouring
  // field would show.
  for (int n = 0; n < kInfoFieldCount; ++n) ASSERT_EQ(database.setInfoField(n, values[n]), 0) << n;
  for (int n = 0; n < kInfoFieldCount; ++n) EXPECT_EQ(database.infoField(n), values[n]) << n;
  // A line end would move the fields behind it: Notes refuses it.
  EXPECT_NE(database.setInfoField(0, "two\nlines"), 0);
  EXPECT_EQ(database.infoField(1), "Categories");
  // Valid field numbers run from 0 to kInfoFieldCount - 1, and the first number past the end gives
  // no value.
  EXPECT_FALSE(database.infoField(kInfoFieldCount).has_value());
}

TEST_F(LNDatabaseTest, CloseRegisteredDatabasesClosesThemInNotes) {
  const DBHANDLE a = openRegistered("a.nsf");
  const DBHANDLE b = openRegistered("b.nsf");
  // True means that at least one database was closed. The second call at the end finds an empty
  // registry and returns false.
  EXPECT_TRUE(closeRegisteredDatabases());
  EXPECT_FALSE(isRegisteredDbId(a));
  EXPECT_FALSE(isRegisteredDbId(b));
  EXPECT_EQ(NSFDbClose(a), ERR_BAD_DBHANDLE);
  EXPECT_EQ(NSFDbClose(b), ERR_BAD_DBHANDLE);
  EXPECT_FALSE(closeRegisteredDatabases());
}

TEST_F(LNDatabaseTest, DocumentsDesignateTheirNotesThroughTheRegistry) {
  const DBHANDLE a = openRegistered("a.nsf");
  NOTEID ids[2] = {};
  for (NOTEID &id : ids) {
    NOTEHANDLE note = NULLHANDLE;
    ASSERT_EQ(NSFNoteCreate(a, &note), NOERROR);
    // A new note gets its ID when it is first saved, so the update has to come before the ID is
    // read.
    ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
    ASSERT_EQ(NSFNoteGetInfo(note, _NOTE_ID, &id), NOERROR);
    NSFNoteClose(note);
  }
  ASSERT_EQ(NSFNoteDelete(a, ids[1], 0), NOERROR);

  LNDoc live(a, ids[0]);
  EXPECT_EQ(live.noteId(), ids[0]);
  EXPECT_EQ(live.open(), 0);
  EXPECT_TRUE(live.isOpen());
  LNDoc stub(a, ids[1]);
  // ERR strips the flag bits from a Notes status, so the comparison is with the bare error number.
  EXPECT_EQ(stub.open(), ERR(ERR_NOTE_DELETED));
  EXPECT_FALSE(stub.isOpen());

  testing::freshErrorContext();
  LNDoc unbound(0, ids[0]);
  EXPECT_EQ(unbound.open(), kDbInvalidId);
  EXPECT_EQ(errorTexts().back(), kDbInvalidIdText);
  // A document can also be bound after it was created. The database is then valid, but open()
  // still fails because no note was named.
  LNDoc undesignated;
  EXPECT_EQ(undesignated.bindDatabase(a), 0);
  EXPECT_EQ(undesignated.open(), kDocNoNoteId);
}

// The order in which DatabaseOpen sets its variables, and the open database
// it must not leave behind when one of them cannot be set.
TEST_F(LNDatabaseTest, DatabaseOpenSetsItsTailsInOrderOrClosesAgain) {
  // Calls made in SetUp may already have requested names, and the comparison below needs the names
  // of this open alone.
  pool.requestedNames.clear();
  ASSERT_EQ(Call({"DatabaseOpen", "a.nsf", "db"}).run(), "0");
  // The count in db.0 is set last, so a script never sees a count for tails that are still
  // missing. Its value 11 matches the tails 1 to 9, 11 and 12, with tail 2 counted once although
  // it is set as four parts.
  const std::vector<std::string> expected = {"db",     "db.1", "db.2.1", "db.2.2", "db.2.3", "db.2.4",
                                             "db.4",   "db.5", "db.6",   "db.7",   "db.8",   "db.9",
                                             "db.3",   "db.11", "db.12", "db.0"};
  EXPECT_EQ(pool.requestedNames, expected);
  EXPECT_EQ(pool.value("db.0"), "11");
  const std::string id = pool.value("db").value_or("");
  ASSERT_EQ(id.size(), 2u);
  // The ID arrives as two bytes with the low one first: 0x34 0x12 stands for 0x1234. The casts to
  // unsigned char keep a byte such as 0xFF from becoming -1 and spoiling the other half.
  EXPECT_TRUE(isRegisteredDbId(static_cast<uint16_t>(static_cast<unsigned char>(id[0]) |
                                                     (static_cast<unsigned char>(id[1]) << 8))));
  // This closes the database that the successful open left for the script, so that the registry is
  // empty when the failing cases check it.
  EXPECT_TRUE(closeRegisteredDatabases());

  // Each name in turn cannot be set: the interpreter runs out of memory for it.
  struct Case {
    const char *failing;
    const char *ownText;  // the operation's own text for that tail, or nullptr
  } cases[] = {
      {"DB2", nullptr},
      {"DB2.2.2", "Error returning ReplicaInfo stem .2 - Replication Flags"},
      {"DB2.12", nullptr},
      {"DB2.0", nullptr},
  };
  for (const Case &c : cases) {
    pool.flags.clear();
    // Variables from the case before must go, or the search for the text below could find an old
    // one.
    pool.variables.clear();
    pool.flags[c.failing] = 0x10;
    EXPECT_EQ(Call({"DatabaseOpen", "a.nsf", "db2"}).run(), "200002") << c.failing;
    EXPECT_FALSE(closeRegisteredDatabases()) << c.failing;  // nothing left open
    EXPECT_EQ(pool.value("ZEPHLINK_LAST_ERROR.2"), "Error setting a REXX variable name specified in parameter: 2");
    if (c.ownText != nullptr) {
      bool found = false;
      // Only the value is searched for, so the test does not depend on which variable receives the
      // text.
      for (const auto &[name, value] : pool.variables) found = found || value == c.ownText;
      EXPECT_TRUE(found) << c.failing;
    }
  }
}

}  // namespace
}  // namespace talvorin
