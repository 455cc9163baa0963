// The runtime's first layer: status texts, memory handles, finding and
// creating NOTES.INI and the data directory, and NOTES.INI writers that run
// at the same time in several processes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/memory.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/env/notes_ini.h"

namespace {

// Fetches a status text and checks that the returned length is that of the text without its
// terminating zero. The buffer has one byte more than the size passed on.
std::string loadString(STATUS code, WORD size = 500) {
  std::vector<char> buffer(size + 1, 'x');
  const WORD length = OSLoadString(0, code, buffer.data(), size);
  EXPECT_EQ(std::strlen(buffer.data()), length);
  return buffer.data();
}

TEST(StatusTexts, EveryNumberCallersRelyOnHasItsText) {
  struct Case {
    STATUS code;
    WORD number;
  } cases[] = {{ERR_ITEM_NOT_FOUND, 546}, {ERR_NOTE_DELETED, 549}, {ERR_NO_MODIFIED_NOTES, 572},
               {ERR_NOT_FOUND, 1028},     {ERR_NO_SUCH_PRIVILEGE, 1060}, {ERR_FORMULA_COMPILATION, 1281}};
  // The numbers are written out because callers may compare with them directly: renumbering a
  // constant has to fail here. The fallback text begins with Unknown, so its absence shows that
  // the code has a text of its own.
  for (const Case &c : cases) {
    EXPECT_EQ(c.code, c.number);
    EXPECT_EQ(loadString(c.code).find("Unknown"), std::string::npos) << c.number;
  }
  for (STATUS code : {ERR_MEMORY, ERR_BAD_HANDLE, ERR_NOT_INITIALIZED, ERR_NOTES_INI, ERR_DATA_DIRECTORY})
    EXPECT_EQ(loadString(code).find("Unknown"), std::string::npos) << code;
}

TEST(StatusTexts, RemoteBitUnknownNumbersAndSmallBuffers) {
  // The remote bit only marks where a status came from and must not change its text.
  EXPECT_EQ(loadString(ERR_ITEM_NOT_FOUND | STS_REMOTE), loadString(ERR_ITEM_NOT_FOUND));
  // 0x3FFE is 16382, and the fallback text shows the number in decimal.
  EXPECT_EQ(loadString(0x3FFE), "Unknown Notes status 16382");
  // The size includes the terminating zero, so 5 bytes hold 4 characters; here a text is cut, not
  // refused.
  EXPECT_EQ(loadString(ERR_ITEM_NOT_FOUND, 5), loadString(ERR_ITEM_NOT_FOUND).substr(0, 4));
  char untouched = 'x';
  // With size 0 there is no room for a terminating zero either, so the byte must stay as it was.
  EXPECT_EQ(OSLoadString(0, ERR_ITEM_NOT_FOUND, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
}

TEST(MemoryHandles, LockNestingAndSizes) {
  DHANDLE handle = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 100, &handle), NOERROR);
  ASSERT_NE(handle, NULLHANDLE);
  DWORD size = 0;
  EXPECT_EQ(OSMemGetSize(handle, &size), NOERROR);
  EXPECT_EQ(size, 100u);
  char *first = static_cast<char *>(OSLock(handle));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[99], 0);  // zero-filled
  // A second lock gives the same address and is counted: two locks take two successful unlocks,
  // and the third one returns false.
  EXPECT_EQ(OSLock(handle), first);
  EXPECT_TRUE(OSUnlock(handle));
  EXPECT_TRUE(OSUnlock(handle));
  EXPECT_FALSE(OSUnlock(handle));  // not locked any more
  EXPECT_EQ(OSMemFree(handle), NOERROR);
}

TEST(MemoryHandles, BadStaleAndForeignHandlesAreStatuses) {
  DHANDLE handle = NULLHANDLE;
  // Zero bytes are refused, and so is one byte more than 64 MB below; the handle stays NULLHANDLE.
  EXPECT_EQ(OSMemAlloc(0, 0, &handle), ERR_BAD_SIZE);
  EXPECT_EQ(handle, NULLHANDLE);
  EXPECT_EQ(OSMemAlloc(0, (64u << 20) + 1, &handle), ERR_BAD_SIZE);
  ASSERT_EQ(OSMemAlloc(0, 8, &handle), NOERROR);
  ASSERT_EQ(OSMemFree(handle), NOERROR);
  // A freed handle, the null handle and two values this test never received must all be answered
  // with a status or a null, without touching memory.
  for (DHANDLE bad : {handle, NULLHANDLE, DHANDLE(0xFFFF), DHANDLE(0x8001)}) {
    EXPECT_EQ(OSMemFree(bad), ERR_BAD_HANDLE) << bad;
    EXPECT_EQ(OSLock(bad), nullptr) << bad;
    EXPECT_FALSE(OSUnlock(bad)) << bad;
  }
  // A new block in the freed slot does not answer to the old handle.
  DHANDLE again = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 8, &again), NOERROR);
  // A handle therefore has to identify more than the slot: if it were reused unchanged, an old
  // copy of it would reach the new block.
  EXPECT_NE(again, handle);
  EXPECT_EQ(OSLock(handle), nullptr);
  EXPECT_EQ(OSMemFree(again), NOERROR);
}

TEST(MemoryHandles, ManyBlocksUntilTheTableIsFull) {
  std::vector<DHANDLE> handles;
  STATUS status = NOERROR;
  // The bound of 5000 ends the loop even if the table never fills up; the status check after it
  // then fails.
  for (int i = 0; i < 5000 && status == NOERROR; ++i) {
    DHANDLE handle = NULLHANDLE;
    status = OSMemAlloc(0, 16, &handle);
    if (status == NOERROR) handles.push_back(handle);
  }
  EXPECT_EQ(status, ERR_TOO_MANY_HANDLES);
  EXPECT_GT(handles.size(), 1000u);
  // Everything is given back so that later tests in this process find room in the table.
  for (DHANDLE handle : handles) EXPECT_EQ(OSMemFree(handle), NOERROR);
}

// Each test gets its own directory and environment for NOTES.INI.
class NotesIniTest : public ::testing::Test {
 protected:
  // Saves the environment and the working directory, then moves into an empty directory. NOTES.INI
  // is also looked for in the working directory and under HOME, so a file of the user's own could
  // otherwise be found.
  void SetUp() override {
    char pattern[] = "/tmp/notes-ini-test.XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char *name : {"NOTES_INI", "NOTES_DATA", "HOME"}) {
      const char *value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
    char cwd[4096];
    cwd_ = getcwd(cwd, sizeof cwd);
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    // A test may end with the runtime started, as the one for a missing NOTES.INI does; left
    // running, it would make the next NotesInit fail.
    if (NotesIsInitialized()) NotesTerm();
    (void)!chdir(cwd_.c_str());
    for (auto &[name, value] : saved_) {
      // A variable that was not set is removed again, because set to an empty text is not the same
      // as unset.
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::system(("rm -rf " + root_).c_str());
  }
  static std::string read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Needs a started runtime, as does dataDirectory(), whose call returns ERR_NOT_INITIALIZED
  // otherwise.
  static std::string iniPath() {
    char buffer[MAXPATH];
    EXPECT_EQ(OSGetNotesIniPath(buffer), NOERROR);
    return buffer;
  }
  static std::string dataDirectory() {
    char buffer[MAXPATH];
    EXPECT_EQ(OSGetDataDirectory(buffer), NOERROR);
    return buffer;
  }
  std::string root_;
  std::string cwd_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(NotesIniTest, FoundInTheDocumentedOrder) {
  // Each row takes away the place that won in the row before: first NOTES_INI, then NOTES_DATA,
  // then the file in the working directory, until just HOME is left.
  struct Case {
    const char *notesIni;   // relative to root, or nullptr
    const char *notesData;  // relative to root, or nullptr
    bool localFile;         // ./notes.ini exists
    const char *expected;   // relative to root
  } cases[] = {
      {"explicit/my.ini", "data", true, "explicit/my.ini"},
      {nullptr, "data", true, "data/notes.ini"},
      {nullptr, nullptr, true, "notes.ini"},
      {nullptr, nullptr, false, "home/notesdata/notes.ini"},
  };
  for (const Case &c : cases) {
    // The environment and the local file outlive a row, so each row clears them before it sets its
    // own.
    unsetenv("NOTES_INI");
    unsetenv("NOTES_DATA");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    if (c.notesIni) setenv("NOTES_INI", (root_ + "/" + c.notesIni).c_str(), 1);
    if (c.notesData) setenv("NOTES_DATA", (root_ + "/" + c.notesData).c_str(), 1);
    unlink((root_ + "/notes.ini").c_str());
    if (c.localFile) std::ofstream(root_ + "/notes.ini") << "[Notes]\n";
    ASSERT_EQ(NotesInit(), NOERROR) << c.expected;
    EXPECT_EQ(iniPath(), root_ + "/" + c.expected);
    // Without this the next row's NotesInit would return ERR_ALREADY_INITIALIZED.
    EXPECT_EQ(NotesTerm(), NOERROR);
  }
}

TEST_F(NotesIniTest, MissingIniIsCreatedWithDefaultsAndItsDirectory) {
  // Neither new nor new/data exists yet, so NotesInit has to make both levels before it can write
  // the file.
  setenv("NOTES_DATA", (root_ + "/new/data").c_str(), 1);
  ASSERT_EQ(NotesInit(), NOERROR);
  EXPECT_EQ(read(root_ + "/new/data/notes.ini"), "[Notes]\nDirectory=" + root_ + "/new/data\nKeyFileName=user.id\n");
  EXPECT_EQ(dataDirectory(), root_ + "/new/data");
  struct stat info{};
  ASSERT_EQ(stat((root_ + "/new/data").c_str(), &info), 0);
  // The data directory is open to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(NotesInit(), ERR_ALREADY_INITIALIZED);
  EXPECT_EQ(NotesTerm(), NOERROR);
  EXPECT_EQ(NotesTerm(), ERR_NOT_INITIALIZED);
  EXPECT_EQ(NotesInit(), NOERROR);  // and again after the end
}

TEST_F(NotesIniTest, DirectoryLineRelativeOrAbsolute) {
  // A relative directory is taken from where NOTES.INI lies, not from the working directory:
  // sub/dir becomes cfg/sub/dir. A closing slash is dropped, the name matches in any case, and
  // without the line NOTES.INI's own directory is used.
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {"Directory=sub/dir", root_ + "/cfg/sub/dir"},
      {"Directory=" + root_ + "/elsewhere/", root_ + "/elsewhere"},
      {"directory=lower", root_ + "/cfg/lower"},
      {"", root_ + "/cfg"},
  };
  ASSERT_EQ(mkdir((root_ + "/cfg").c_str(), 0700), 0);
  setenv("NOTES_INI", (root_ + "/cfg/notes.ini").c_str(), 1);
  for (const Case &c : cases) {
    // The stream is a temporary, closed at the end of the statement, so the text is on file before
    // NotesInit reads it. Opening it also empties what the last row wrote.
    std::ofstream(root_ + "/cfg/notes.ini") << "[Notes]\n; a comment\n" << c.line << "\n";
    ASSERT_EQ(NotesInit(), NOERROR) << c.line;
    EXPECT_EQ(dataDirectory(), c.expected) << c.line;
    NotesTerm();
  }
}

TEST_F(NotesIniTest, FailingStartLeavesNothingStarted) {
  struct Case {
    const char *name;
    // Puts the obstacle in place just before the start it should make fail, and points NOTES_INI
    // at it.
    std::function<void()> prepare;
    STATUS status;
  } cases[] = {
      {"ini is a directory", [&] { mkdir((root_ + "/d.ini").c_str(), 0700); setenv("NOTES_INI", (root_ + "/d.ini").c_str(), 1); }, ERR_NOTES_INI},
      {"ini is a fifo", [&] { mkfifo((root_ + "/f.ini").c_str(), 0600); setenv("NOTES_INI", (root_ + "/f.ini").c_str(), 1); }, ERR_NOTES_INI},
      {"data directory is a file", [&] {
         std::ofstream(root_ + "/plain") << "x";
         std::ofstream(root_ + "/p.ini") << "Directory=" << root_ << "/plain\n";
         setenv("NOTES_INI", (root_ + "/p.ini").c_str(), 1);
       }, ERR_DATA_DIRECTORY},
      {"ini directory cannot be made", [&] {
         // A plain file stands where a directory of the path would have to be, so creating the
         // rest of the path fails.
         std::ofstream(root_ + "/blocker") << "x";
         setenv("NOTES_INI", (root_ + "/blocker/sub/notes.ini").c_str(), 1);
       }, ERR_NOTES_INI},
  };
  for (const Case &c : cases) {
    unsetenv("NOTES_INI");
    c.prepare();
    // An ordinary blocking open of the fifo would wait for a writer, so that row also checks that
    // NotesInit returns at all.
    EXPECT_EQ(NotesInit(), c.status) << c.name;
    EXPECT_FALSE(NotesIsInitialized()) << c.name;
    // Filled beforehand, so that the check below shows the failing call empties the buffer.
    char buffer[MAXPATH] = "x";
    EXPECT_EQ(OSGetDataDirectory(buffer), ERR_NOT_INITIALIZED);
    EXPECT_STREQ(buffer, "");
  }
}

TEST_F(NotesIniTest, HandEditedFileKeepsCommentsAndOrder) {
  const std::string path = root_ + "/notes.ini";
  std::ofstream(path) << "[Notes]\n; kept comment\nBeta=2\n\nAlpha=1\n";
  notesrt::NotesIni ini(path);
  // The line keeps its place and its spelling, Alpha, and just the value changes. A new name goes
  // to the end, and removing Beta leaves the comment and the blank line around it.
  EXPECT_EQ(ini.set("alpha", "one"), NOERROR);  // names match without regard to case
  EXPECT_EQ(ini.set("Gamma", "3"), NOERROR);
  EXPECT_EQ(ini.remove("BETA"), NOERROR);
  EXPECT_EQ(read(path), "[Notes]\n; kept comment\n\nAlpha=one\nGamma=3\n");
  std::string value;
  bool found = false;
  EXPECT_EQ(ini.get("GAMMA", &value, &found), NOERROR);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "3");
  // A missing name is no error: the status is NOERROR and found tells the difference.
  EXPECT_EQ(ini.get("Missing", &value, &found), NOERROR);
  EXPECT_FALSE(found);
  // In the file such names would read as a section or a comment, be split at the wrong equals
  // sign, or lose their blanks. A line break in a value would start a line of its own.
  for (const char *bad : {"", "[Notes]", ";x", "a=b", " lead", "trail "})
    EXPECT_EQ(ini.set(bad, "v"), ERR_BAD_PARAMETER) << bad;
  EXPECT_EQ(ini.set("Line", "a\nb"), ERR_BAD_PARAMETER);
}

TEST_F(NotesIniTest, ConcurrentWritersInSeveralProcessesLoseNothing) {
  const std::string path = root_ + "/notes.ini";
  std::ofstream(path) << "[Notes]\n";
  // Four processes with 50 names each give 200 lines. No two share a name, so a missing one means
  // that one writer overwrote another's change.
  constexpr int kProcesses = 4;
  constexpr int kWrites = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      notesrt::NotesIni ini(path);
      for (int i = 0; i < kWrites; ++i)
        if (ini.set("P" + std::to_string(p) + "_" + std::to_string(i), std::to_string(i)) != NOERROR) _exit(1);
      // Ends the child at once with _exit, so that it does not run the test program's exit
      // handlers or go on with the tests.
      _exit(0);
    }
    children.push_back(pid);
  }
  // All children must have ended before the file is checked, or names still to be written would
  // count as lost.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  notesrt::NotesIni ini(path);
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      std::string value;
      bool found = false;
      ASSERT_EQ(ini.get("P" + std::to_string(p) + "_" + std::to_string(i), &value, &found), NOERROR);
      EXPECT_TRUE(found) << p << " " << i;
      EXPECT_EQ(value, std::to_string(i));
    }
  }
}

}  // namespace
