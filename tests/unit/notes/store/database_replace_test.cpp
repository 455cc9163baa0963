// Deleting or replacing a database that another process has open: refused
// with ERR_DB_IN_USE however either process spells the path, and the
// holder's writes after the refusals are kept. A holder that was killed
// leaves nothing in the way. The holder is this test program run anew (no
// SQLite state inherited), told what to do through a pipe.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/notes/store/store_fixture.h"

namespace {

using storetest::DataDirectoryTest;

constexpr const char *kHolderDatabase = "DATABASE_REPLACE_TEST_DATABASE";
constexpr const char *kHolderPipes = "DATABASE_REPLACE_TEST_PIPES";

// The holder's part; skipped in an ordinary run. Opens the database, says 'o'
// (or 'f' on failure), waits for a byte, then saves a note, closes the
// database and says 's' (or 'f').
TEST(DatabaseReplaceHolder, HoldsTheDatabaseOpen) {
  const char *database = getenv(kHolderDatabase);
  const char *pipes = getenv(kHolderPipes);
  if (database == nullptr || pipes == nullptr) GTEST_SKIP() << "runs only as the holder of DatabaseReplaceTest";
  int in = -1, out = -1;
  if (std::sscanf(pipes, "%d %d", &in, &out) != 2 || NotesInit() != NOERROR) _exit(2);
  DBHANDLE db = 0;
  const bool opened = NSFDbOpen(database, &db) == NOERROR;
  if (write(out, opened ? "o" : "f", 1) != 1 || !opened) _exit(3);
  char go = 0;
  if (read(in, &go, 1) != 1) _exit(4);
  const bool saved = storetest::saveNote(db, {{"Subject", TYPE_TEXT, 0, "after the refusals"}}) != 0;
  const bool closed = NSFDbClose(db) == NOERROR;
  if (write(out, saved && closed ? "s" : "f", 1) != 1) _exit(5);
  NotesTerm();
  _exit(0);
}

class DatabaseReplaceTest : public DataDirectoryTest {
 protected:
  // Starts the holder on database; returns once it has the database open.
  void startHolder(const std::string &database) {
    int toHolder[2], fromHolder[2];
    ASSERT_EQ(pipe(toHolder), 0);
    ASSERT_EQ(pipe(fromHolder), 0);
    std::fflush(nullptr);
    holder_ = fork();
    ASSERT_GE(holder_, 0);
    if (holder_ == 0) {
      setenv(kHolderDatabase, database.c_str(), 1);
      setenv(kHolderPipes, (std::to_string(toHolder[0]) + " " + std::to_string(fromHolder[1])).c_str(), 1);
      execl("/proc/self/exe", "database-replace-holder", "--gtest_filter=DatabaseReplaceHolder.*",
            static_cast<char *>(nullptr));
      _exit(254);
    }
    close(toHolder[0]);
    close(fromHolder[1]);
    toHolder_ = toHolder[1];
    fromHolder_ = fromHolder[0];
    EXPECT_EQ(said(), 'o');
  }
  char said() {
    char answer = 0;
    return read(fromHolder_, &answer, 1) == 1 ? answer : 0;
  }
  int endHolder(bool kill) {
    if (kill) ::kill(holder_, SIGKILL);
    int status = 0;
    waitpid(holder_, &status, 0);
    close(toHolder_);
    close(fromHolder_);
    return status;
  }

  pid_t holder_ = -1;
  int toHolder_ = -1, fromHolder_ = -1;
};

TEST_F(DatabaseReplaceTest, ADatabaseOpenInAnotherProcessIsNeitherDeletedNorReplaced) {
  ASSERT_EQ(NSFDbCreate("shared.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  startHolder("Shared.NSF");
  for (const std::string &spelling : {std::string("shared.nsf"), std::string("SHARED.NSF"),
                                      std::string("!!shared.nsf"), path("shared.nsf")}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(NSFDbDelete(spelling.c_str()), ERR_DB_IN_USE);
    EXPECT_EQ(NSFDbCreate(spelling.c_str(), DBCLASS_NOTEFILE, 1), ERR_DB_IN_USE);
    EXPECT_EQ(NSFDbCreate(spelling.c_str(), DBCLASS_TEMPLATEFILE, 1), ERR_DB_IN_USE);
  }
  // Another process may still open and close it beside the holder.
  DBHANDLE reader = 0;
  ASSERT_EQ(NSFDbOpen("shared.nsf", &reader), NOERROR);
  ASSERT_EQ(NSFDbClose(reader), NOERROR);
  ASSERT_EQ(write(toHolder_, "g", 1), 1);
  EXPECT_EQ(said(), 's');
  EXPECT_EQ(endHolder(false), 0);

  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("shared.nsf", &db), NOERROR);
  TIMEDATE until{};
  EXPECT_EQ(storetest::changedSince(db, TIMEDATE{}, NOTE_CLASS_DOCUMENT, &until).size(), 1u);
  ASSERT_EQ(NSFDbClose(db), NOERROR);
  EXPECT_EQ(NSFDbDelete("shared.nsf"), NOERROR);
  EXPECT_FALSE(exists(path("shared.nsf-lock")));
}

TEST_F(DatabaseReplaceTest, AKilledHolderLeavesNothingInTheWay) {
  ASSERT_EQ(NSFDbCreate("shared.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  startHolder("shared.nsf");
  EXPECT_TRUE(WIFSIGNALED(endHolder(true)));
  EXPECT_EQ(NSFDbCreate("shared.nsf", DBCLASS_NOTEFILE, 1), NOERROR);
  EXPECT_EQ(NSFDbDelete("shared.nsf"), NOERROR);
  EXPECT_FALSE(exists(path("shared.nsf")));
  EXPECT_FALSE(exists(path("shared.nsf-lock")));
}

}  // namespace
