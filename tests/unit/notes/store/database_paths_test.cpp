// Database paths: relative to the data directory, resolved without regard to
// letter case component by component, SERVER!! prefixes for the local server
// only, directories as handles of their own mode, and the length limits.
#include <cstring>

#include "notes/env/notes_ini.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

// Checks how a path given to the API is matched to a file or directory, and which status a path
// that cannot be used gives. Every test starts from one database, Mail/Users/Anna.nsf, and reaches
// for it by different spellings, server prefixes or file permissions. The spelling on disk is the
// expected answer, read back as the canonical path of the opened handle. Tests that need a local
// server name first write it to the ini file.
class DatabasePathsTest : public DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    ASSERT_EQ(NSFDbCreate("Mail/Users/Anna.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  }
  // The canonical path an open of `path` gives, or the status as text.
  static std::string opened(const char *path) {
    DBHANDLE db = 0;
    const STATUS status = NSFDbOpen(path, &db);
    // Failures become text as well, so that a table of cases can state a path or a status in one
    // expected string.
    if (status != NOERROR) return "status " + std::to_string(status);
    char canonical[MAXPATH];
    NSFDbPathGet(db, canonical, nullptr);
    NSFDbClose(db);
    return canonical;
  }
  // A failed assertion here ends this helper but not the test that called it, since ASSERT macros
  // return from the function they stand in.
  void setServerName(const char *name) {
    char ini[MAXPATH];
    ASSERT_EQ(OSGetNotesIniPath(ini), NOERROR);
    ASSERT_EQ(notesrt::NotesIni(ini).set("ServerName", name), NOERROR);
  }
};

TEST_F(DatabasePathsTest, NamesResolveWithoutRegardToCase) {
  struct Case {
    const char *path;
    std::string expected;
  };
  // Covers separators and dots besides case: backslashes count as slashes, "." and doubled slashes
  // drop out, and "Users/.." cancels itself. A database used as a directory, as in "anna.nsf/x",
  // is simply not found.
  const Case cases[] = {
      {"Mail/Users/Anna.nsf", "Mail/Users/Anna.nsf"},
      {"mail/users/anna.nsf", "Mail/Users/Anna.nsf"},
      {"MAIL\\USERS\\ANNA.NSF", "Mail/Users/Anna.nsf"},
      {"./mail//Users/../users/anna.NSF", "Mail/Users/Anna.nsf"},
      {"mail/users/bob.nsf", "status " + std::to_string(ERR_FILE_NOT_FOUND)},
      {"mail/users/anna.nsf/x", "status " + std::to_string(ERR_FILE_NOT_FOUND)},
      {"nomail/anna.nsf", "status " + std::to_string(ERR_FILE_NOT_FOUND)},
  };
  for (const Case &c : cases) EXPECT_EQ(opened(c.path), c.expected) << c.path;
  // An absolute path is taken as it is, and still resolved by case.
  const std::string absolute = path("MAIL/users/ANNA.nsf");
  // The canonical path is relative to the data directory even when the open was given an absolute
  // one.
  EXPECT_EQ(opened(absolute.c_str()), "Mail/Users/Anna.nsf");
}

TEST_F(DatabasePathsTest, TheNameWrittenWinsOverOtherCases) {
  ASSERT_EQ(NSFDbCreate("Mail/Users/anna.nsf", DBCLASS_NOTEFILE, 0), ERR_FILE_EXISTS);
  // Two files differing only in case: as written, else the first in byte order.
  ASSERT_EQ(NSFDbCreate("Mail/Users/Other.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  // Create refuses a name that differs only in case, as shown above, so the second file is made
  // under another name and renamed behind the API's back. This needs a file system that
  // distinguishes case.
  ASSERT_EQ(rename(path("Mail/Users/Other.nsf").c_str(), path("Mail/Users/aNNA.nsf").c_str()), 0);
  EXPECT_EQ(opened("Mail/Users/aNNA.nsf"), "Mail/Users/aNNA.nsf");
  EXPECT_EQ(opened("Mail/Users/Anna.nsf"), "Mail/Users/Anna.nsf");
  EXPECT_EQ(opened("mail/users/ANNA.NSF"), "Mail/Users/Anna.nsf");  // "Anna" < "aNNA"
}

TEST_F(DatabasePathsTest, DirectoriesOpenAsDirectoryHandles) {
  struct Case {
    const char *path;
    const char *canonical;
  };
  // The empty path and "." both mean the data directory, whose canonical path is empty; a trailing
  // slash is dropped.
  for (Case c : {Case{"", ""}, Case{"mail", "Mail"}, Case{"MAIL/USERS/", "Mail/Users"}, Case{".", ""}}) {
    DBHANDLE db = 0;
    ASSERT_EQ(NSFDbOpen(c.path, &db), NOERROR) << c.path;
    WORD mode = 0;
    EXPECT_EQ(NSFDbModeGet(db, &mode), NOERROR);
    EXPECT_EQ(mode, DB_DIRECTORY) << c.path;
    char canonical[MAXPATH], expanded[MAXPATH];
    EXPECT_EQ(NSFDbPathGet(db, canonical, expanded), NOERROR);
    EXPECT_STREQ(canonical, c.canonical);
    // For the data directory itself the canonical path is empty, so the expected full path is the
    // root as it stands.
    EXPECT_EQ(std::string(expanded), c.canonical[0] ? path(c.canonical) : root_);
    // Database calls refuse a directory handle.
    TIMEDATE t{};
    EXPECT_EQ(NSFDbIDGet(db, &t), ERR_DIRECTORY_HANDLE);
    NOTEHANDLE note = 0;
    EXPECT_EQ(NSFNoteCreate(db, &note), ERR_DIRECTORY_HANDLE);
    EXPECT_EQ(NSFDbClose(db), NOERROR);
  }
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("mail/users/anna.nsf", &db), NOERROR);
  WORD mode = 0;
  EXPECT_EQ(NSFDbModeGet(db, &mode), NOERROR);
  EXPECT_EQ(mode, DB_LOADED);
  NSFDbClose(db);
}

TEST_F(DatabasePathsTest, OnlyTheLocalServerIsReached) {
  setServerName("CN=Hub01/OU=East/O=Acme");
  struct Case {
    const char *path;
    STATUS expected;
  };
  // A bare common name is enough to match, with any letter case and with spaces around it, and an
  // empty name means the local server. Once further parts are given they must agree too: OU=West
  // fails against OU=East.
  const Case cases[] = {
      {"Hub01!!Mail/Users/Anna.nsf", NOERROR},
      {"hub01/East/Acme!!mail/users/anna.nsf", NOERROR},
      {"CN=HUB01/OU=East/O=Acme!!Mail/Users/Anna.nsf", NOERROR},
      {" Hub01 !!Mail/Users/Anna.nsf", NOERROR},
      {"!!Mail/Users/Anna.nsf", NOERROR},
      {"Hub02!!Mail/Users/Anna.nsf", ERR_SERVER_NOT_LOCAL},
      {"CN=Hub0/O=Acme!!Mail/Users/Anna.nsf", ERR_SERVER_NOT_LOCAL},
      {"Hub01/Other!!Mail/Users/Anna.nsf", ERR_SERVER_NOT_LOCAL},  // same common name, another server
      {"CN=Hub01/OU=West/O=Acme!!Mail/Users/Anna.nsf", ERR_SERVER_NOT_LOCAL},
      {"Hub01!!Mail/Users/Nobody.nsf", ERR_FILE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    DBHANDLE db = 0;
    EXPECT_EQ(NSFDbOpen(c.path, &db), c.expected) << c.path;
    // db stays 0 for the cases that are refused, so the canonical path is checked for successful
    // opens alone.
    if (db) {
      char canonical[MAXPATH];
      NSFDbPathGet(db, canonical, nullptr);
      // The canonical path keeps a server separator when the open used one, with the path behind
      // it in its spelling on disk.
      EXPECT_NE(std::strstr(canonical, "!!Mail/Users/Anna.nsf"), nullptr) << canonical;
      NSFDbClose(db);
    }
  }
  EXPECT_EQ(NSFDbCreate("Elsewhere!!new.nsf", 0, 0), ERR_SERVER_NOT_LOCAL);
  EXPECT_EQ(NSFDbCreate("Hub01!!new.nsf", 0, 0), NOERROR);
  // The prefix selects the server and does not become part of the file name.
  EXPECT_TRUE(exists(path("new.nsf")));
}

TEST_F(DatabasePathsTest, WithoutAServerNameNoServerIsLocal) {
  DBHANDLE db = 0;
  // With no ServerName set there is nothing for a named server to match, while the empty prefix
  // still means this machine.
  EXPECT_EQ(NSFDbOpen("Hub01!!Mail/Users/Anna.nsf", &db), ERR_SERVER_NOT_LOCAL);
  EXPECT_EQ(NSFDbOpen("!!Mail/Users/Anna.nsf", &db), NOERROR);
  NSFDbClose(db);
}

TEST_F(DatabasePathsTest, OverlongPathsAreRefused) {
  const std::string longComponent(256, 'x');
  std::string longPath;
  while (longPath.size() < MAXPATH) longPath += "abcdefgh/";
  struct Case {
    std::string path;
  };
  // The first two cases have a single component of 256 or more characters; the third has short
  // components and is too long as a whole. Open and create must agree on both limits.
  for (const Case &c : {Case{longComponent + ".nsf"}, Case{"mail/" + longComponent}, Case{longPath + "a.nsf"}}) {
    DBHANDLE db = 0;
    EXPECT_EQ(NSFDbOpen(c.path.c_str(), &db), ERR_PATH_TOO_LONG) << c.path.size();
    EXPECT_EQ(NSFDbCreate(c.path.c_str(), 0, 0), ERR_PATH_TOO_LONG) << c.path.size();
  }
}

TEST_F(DatabasePathsTest, UnreadableDirectoriesAreAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_EQ(chmod(path("Mail/Users").c_str(), 0), 0);
  DBHANDLE db = 0;
  // The exact spelling and one that needs a search of the directory must give the same answer, and
  // not that the file is missing.
  EXPECT_EQ(NSFDbOpen("Mail/Users/Anna.nsf", &db), ERR_ACCESS_DENIED);
  EXPECT_EQ(NSFDbOpen("mail/users/anna.nsf", &db), ERR_ACCESS_DENIED);
  chmod(path("Mail/Users").c_str(), 0700);
}

TEST_F(DatabasePathsTest, AFileThatMayNotBeWrittenOpensForReading) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("Mail/Users/Anna.nsf", &db), NOERROR);
  const NOTEID id = saveNote(db, {{"Subject", TYPE_TEXT, 0, "kept"}});
  NSFDbClose(db);
  ASSERT_EQ(chmod(path("Mail/Users/Anna.nsf").c_str(), 0400), 0);
  ASSERT_EQ(NSFDbOpen("Mail/Users/Anna.nsf", &db), NOERROR);
  EXPECT_EQ(readNote(db, id)->at(0).value, "kept");
  NOTEHANDLE note = 0;
  // A note can be created in memory on a read-only database; the refusal comes when it is to be
  // written.
  ASSERT_EQ(NSFNoteCreate(db, &note), NOERROR);
  EXPECT_EQ(NSFNoteUpdate(note, 0), ERR_DB_READONLY);
  EXPECT_EQ(NSFNoteDelete(db, id, 0), ERR_DB_READONLY);
  NSFNoteClose(note);
  NSFDbClose(db);
  ASSERT_EQ(chmod(path("Mail/Users/Anna.nsf").c_str(), 0000), 0);
  EXPECT_EQ(NSFDbOpen("Mail/Users/Anna.nsf", &db), ERR_ACCESS_DENIED);
}

}  // namespace
