// NOTES.INI variables through the C API: get, set, remove, the names and
// values refused, a hand-edited file that keeps its comments and order, and
// two processes setting variables at the same time without losing a write.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/environment.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

using EnvironmentTest = notesrt::testing::RuntimeFixture;

// Reads one variable into a buffer filled with 'x', so an untouched buffer can't pass for an empty
// value. A variable that is not set must still leave a terminator at the start, because the buffer
// is read back as a C string. The size passed counts the terminator.
std::string get(const char *name, bool *found, WORD size = MAXENVVALUE + 1) {
  std::vector<char> value(size + 1, 'x');
  *found = OSGetEnvironmentString(name, value.data(), size) != 0;
  return value.data();
}

TEST_F(EnvironmentTest, SetGetAndRemove) {
  ASSERT_EQ(NotesInit(), NOERROR);
  bool found = true;
  EXPECT_EQ(get("NotSet", &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(OSSetEnvironmentVariable("Color", "blue"), NOERROR);
  EXPECT_EQ(get("COLOR", &found), "blue");  // names without regard to case
  EXPECT_TRUE(found);
  EXPECT_EQ(OSSetEnvironmentVariable("color", ""), NOERROR);
  EXPECT_EQ(get("Color", &found), "");
  EXPECT_TRUE(found);  // set to an empty value is still set
  // A null value removes the variable, while the empty string above keeps it set. Callers can tell
  // the two apart by the return value of the get, since the text is empty either way.
  EXPECT_EQ(OSSetEnvironmentVariable("Color", nullptr), NOERROR);
  get("Color", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(OSSetEnvironmentVariable("Color", nullptr), NOERROR);  // removing twice is harmless
  EXPECT_EQ(get("", &found), "");
  EXPECT_FALSE(found);
  EXPECT_FALSE(OSGetEnvironmentString(nullptr, nullptr, 0));
}

TEST_F(EnvironmentTest, ValuesUpToTheLimitAndSmallBuffers) {
  ASSERT_EQ(NotesInit(), NOERROR);
  const std::string longest(MAXENVVALUE, 'v');
  bool found = false;
  EXPECT_EQ(OSSetEnvironmentVariable("Long", longest.c_str()), NOERROR);
  EXPECT_EQ(get("Long", &found), longest);
  // One byte over MAXENVVALUE is refused outright rather than cut, and the earlier value stays in
  // place.
  EXPECT_EQ(OSSetEnvironmentVariable("Long", (longest + "v").c_str()), ERR_ENV_VALUE_INVALID);
  EXPECT_EQ(get("Long", &found), longest);  // unchanged
  // A size of 5 leaves room for four characters and the terminator. The cut value still counts as
  // found.
  EXPECT_EQ(get("Long", &found, 5), "vvvv");
  EXPECT_TRUE(found);
  // The name ends at the first equals sign, so later ones belong to the value, and a semicolon
  // inside a value starts no comment.
  EXPECT_EQ(OSSetEnvironmentVariable("Value", "with = and ; kept"), NOERROR);
  EXPECT_EQ(get("Value", &found), "with = and ; kept");
}

TEST_F(EnvironmentTest, NamesAndValuesThatCouldNotBeReadBackAreRefused) {
  ASSERT_EQ(NotesInit(), NOERROR);
  // Written to the file as name=value, these would come back as something else: a=b would read as
  // the name a, and a leading semicolon would turn the line into a comment.
  const char *badNames[] = {"", "a=b", "[Notes]", ";comment", "#comment", " lead", "trail ", "tab\t",
                            "line\nbreak", "cr\r"};
  for (const char *name : badNames) EXPECT_EQ(OSSetEnvironmentVariable(name, "v"), ERR_ENV_NAME_INVALID) << name;
  EXPECT_EQ(OSSetEnvironmentVariable(nullptr, "v"), ERR_ENV_NAME_INVALID);
  EXPECT_EQ(OSSetEnvironmentVariable("Ok", "a\nb"), ERR_ENV_VALUE_INVALID);
  EXPECT_EQ(OSSetEnvironmentVariable("Ok", "a\rb"), ERR_ENV_VALUE_INVALID);
  // Neither refused value may leave a line behind, not even a shortened one.
  bool found = true;
  get("Ok", &found);
  EXPECT_FALSE(found);
}

// Without NotesInit the file is neither consulted nor changed, although it exists and holds the
// variable.
TEST_F(EnvironmentTest, NothingBeforeNotesInit) {
  writeIni("[Notes]\nColor=blue\n");
  bool found = true;
  EXPECT_EQ(get("Color", &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(OSSetEnvironmentVariable("Color", "red"), ERR_NOT_INITIALIZED);
  EXPECT_EQ(read(iniPath()), "[Notes]\nColor=blue\n");
}

// Alpha appears twice in different case, and the first line is the one that counts. Setting ALPHA
// changes that line's value but keeps its spelling, and the shadowed line stays as it was.
TEST_F(EnvironmentTest, HandEditedFileKeepsCommentsAndOrder) {
  writeIni("[Notes]\n; written by hand\nDirectory=" + root_ +
           "\n\n# another comment\nBeta=2\nAlpha=1\nalpha=shadowed\n");
  ASSERT_EQ(NotesInit(), NOERROR);  // names the user ID it makes: KeyFileName at the end
  EXPECT_EQ(OSSetEnvironmentVariable("ALPHA", "one"), NOERROR);  // the first line of the name changes
  EXPECT_EQ(OSSetEnvironmentVariable("Gamma", "3"), NOERROR);    // a new one goes at the end
  EXPECT_EQ(OSSetEnvironmentVariable("Beta", nullptr), NOERROR);
  EXPECT_EQ(read(iniPath()), "[Notes]\n; written by hand\nDirectory=" + root_ +
                                 "\n\n# another comment\nAlpha=one\nalpha=shadowed\nKeyFileName=user.id\nGamma=3\n");
}

TEST_F(EnvironmentTest, TwoProcessesSettingAtOnceLoseNoWrite) {
  ASSERT_EQ(NotesInit(), NOERROR);
  constexpr int kWrites = 100;
  // Both children start together: each waits for a byte on the pipe.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (const char *prefix : {"First", "Second"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it doesn't run the test framework's exit work copied from
    // the parent. Code 2 means that the start byte never came, code 1 that a set failed.
    if (pid == 0) {
      char go = 0;
      if (::read(start[0], &go, 1) != 1) _exit(2);
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = std::string(prefix) + std::to_string(i);
        if (OSSetEnvironmentVariable(name.c_str(), std::to_string(i).c_str()) != NOERROR) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  // One byte for each child, written after both forks, so neither gets a head start.
  ASSERT_EQ(write(start[1], "gg", 2), 2);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  close(start[0]);
  close(start[1]);
  // The parent reads what the children wrote after its own NotesInit, so the gets must see changes
  // made by other processes. All 200 names are checked, because a write based on an older copy of
  // the file would drop the other child's variable.
  for (const char *prefix : {"First", "Second"}) {
    for (int i = 0; i < kWrites; ++i) {
      bool found = false;
      const std::string name = std::string(prefix) + std::to_string(i);
      EXPECT_EQ(get(name.c_str(), &found), std::to_string(i)) << name;
      EXPECT_TRUE(found) << name;
    }
  }
}

}  // namespace
