// The registry of open databases at the worker's end: the exit routine closes
// what is still registered, though the registry was first used after the
// routine was added (as in the worker, which adds it before any call). Run in
// a child process that ends with exit(), as the worker does.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "notes/api/database.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "package/core/session.h"
#include "platform/process.h"

namespace talvorin {
namespace {

class SessionExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/session-exit-test.XXXXXX";
    directory_ = mkdtemp(pattern);
  }
  void TearDown() override { std::system(("rm -rf " + directory_).c_str()); }
  std::string directory_;
};

bool exists(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

TEST_F(SessionExitTest, TheExitRoutineClosesTheDatabasesStillRegistered) {
  const std::string database = directory_ + "/open.nsf";
  const pid_t child = fork();
  if (child == 0) {
    setenv("NOTES_DATA", directory_.c_str(), 1);
    platform::addExitRoutine([] { closeRegisteredDatabases(); }, 1);
    DBHANDLE db = NULLHANDLE;
    NOTEHANDLE note = NULLHANDLE;
    if (NotesInit() != NOERROR || NSFDbCreate(database.c_str(), 0, 0) != NOERROR ||
        NSFDbOpen(database.c_str(), &db) != NOERROR || NSFNoteCreate(db, &note) != NOERROR ||
        NSFItemAppend(note, 0, "Subject", 7, TYPE_TEXT, "x", 1) != NOERROR || NSFNoteUpdate(note, 0) != NOERROR)
      _exit(3);
    NSFNoteClose(note);
    registerDbId(db);
    // The saved note sits in the log until the last connection closes.
    if (!exists(database + "-wal")) _exit(4);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists(database + "-wal")) << "the database was not closed at exit";
}

}  // namespace
}  // namespace talvorin
