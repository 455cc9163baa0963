// One database opened twice in one process (a local path and the local
// server's path, or DatabaseOpen twice): opening and closing the second handle
// must leave the first one's file locks alone, or another process may reset
// the log under it and lose what it writes next. Fresh processes that read
// the file with SQLite alone stand for the other processes.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/notes/store/store_fixture.h"

namespace {

using storetest::DataDirectoryTest;

constexpr const char *kChildFile = "SECOND_HANDLE_TEST_FILE";
constexpr const char *kChildQuery = "SELECT count(*) FROM notes";

// In a fresh process (this test program run anew, so that no SQLite state of
// this process is inherited): opens the file with SQLite alone, counts its
// notes, closes it (the last connection, as far as locks tell, checkpoints
// and removes the log) and exits with the count.
int countInChild(const std::string &file) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv(kChildFile, file.c_str(), 1);
    execl("/proc/self/exe", "second-handle-child", "--gtest_filter=SecondHandleChild.CountsTheNotes",
          static_cast<char *>(nullptr));
    _exit(254);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's part; skipped in an ordinary run.
TEST(SecondHandleChild, CountsTheNotes) {
  const char *file = getenv(kChildFile);
  if (file == nullptr) GTEST_SKIP() << "runs only as the child of SecondHandleTest";
  sqlite3 *db = nullptr;
  int count = 255;
  if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, kChildQuery, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  _exit(count);
}

class SecondHandleTest : public DataDirectoryTest {};

TEST_F(SecondHandleTest, ASecondHandleOfTheFileKeepsTheFirstOnesWritesVisible) {
  const DBHANDLE first = createAndOpen("twice.nsf");
  ASSERT_NE(storetest::saveNote(first, {{"Subject", TYPE_TEXT, 0, "one"}}), 0u);
  for (const char *second : {"twice.nsf", "!!twice.nsf"}) {
    DBHANDLE other = NULLHANDLE;
    ASSERT_EQ(NSFDbOpen(second, &other), NOERROR) << second;
    ASSERT_EQ(NSFDbClose(other), NOERROR) << second;
  }
  const std::string file = path("twice.nsf");
  EXPECT_EQ(countInChild(file), 1);
  ASSERT_NE(storetest::saveNote(first, {{"Subject", TYPE_TEXT, 0, "two"}}), 0u);
  EXPECT_EQ(countInChild(file), 2);
  NSFDbClose(first);
  DBHANDLE again = NULLHANDLE;
  ASSERT_EQ(NSFDbOpen("twice.nsf", &again), NOERROR);
  EXPECT_TRUE(storetest::readNote(again, 8).has_value());
  NSFDbClose(again);
}

}  // namespace
