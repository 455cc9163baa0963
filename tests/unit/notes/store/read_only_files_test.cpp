// Databases this process may only read: in a directory it may not write, or a
// file it may not write. A sound one opens for reading, is read, refuses
// changes (and compaction) with ERR_DB_READONLY and checks as sound; one whose log of changes
// cannot be read without writing the directory says that access is denied.
// Root may write anywhere, so as root the reading runs as the user nobody.
#include <grp.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <map>

#include "notes/store/database_file.h"
#include "tests/unit/notes/store/store_fixture.h"

namespace {

using namespace storetest;

using Observations = std::map<std::string, std::string>;

// Runs look as an unprivileged user (in a child process when this one is
// root) and returns what it observed.
Observations observeAsUser(const std::function<Observations()> &look) {
  if (geteuid() != 0) return look();
  int fds[2];
  if (pipe(fds) != 0) return {{"pipe", "failed"}};
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::string report;
    for (const auto &[key, value] : look()) report += key + "=" + value + "\n";
    const bool written = write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    _exit(written ? 0 : 3);
  }
  close(fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Observations seen;
  seen["child exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  for (size_t at = 0; at < report.size();) {
    const size_t end = report.find('\n', at), equals = report.find('=', at);
    seen[report.substr(at, equals - at)] = report.substr(equals + 1, end - equals - 1);
    at = end + 1;
  }
  return seen;
}

std::string statusOf(STATUS status) { return std::to_string(ERR(status)); }

// What a reader meets in the database at path (relative to the data directory).
Observations lookAt(const std::string &relative, const std::string &absolute, NOTEID id) {
  Observations seen;
  DBHANDLE db = 0;
  seen["open"] = statusOf(NSFDbOpen(relative.c_str(), &db));
  if (db != 0) {
    STATUS status = NOERROR;
    const auto items = readNote(db, id, &status);
    seen["read"] = items ? items->at(0).value : statusOf(status);
    seen["save"] = saveNote(db, {{"Subject", TYPE_TEXT, 0, "new"}}) == 0 ? "refused" : "saved";
    NOTEHANDLE note = 0;
    if (NSFNoteCreate(db, &note) == NOERROR) {
      seen["update"] = statusOf(NSFNoteUpdate(note, 0));
      NSFNoteClose(note);
    }
    seen["delete"] = statusOf(NSFNoteDelete(db, id, 0));
    NSFDbClose(db);
  }
  seen["compact"] = statusOf(NSFDbCompact(relative.c_str(), 0, nullptr));
  const std::vector<std::string> problems = notesrt::store::DatabaseFile::checkFile(absolute);
  seen["check"] = problems.empty() ? "sound" : problems.front();
  return seen;
}

class ReadOnlyFilesTest : public DataDirectoryTest {
 protected:
  void SetUp() override {
    DataDirectoryTest::SetUp();
    ASSERT_EQ(chmod(path("").c_str(), 0755), 0);  // the unprivileged user may enter
  }
  void TearDown() override {
    for (const char *directory : {"ro", "rw", "log"}) chmod(path(directory).c_str(), 0755);
    DataDirectoryTest::TearDown();
  }
  // A database of one note in directory; returns the note's NOTEID.
  NOTEID make(const std::string &directory) {
    mkdir(path(directory).c_str(), 0755);
    DBHANDLE db = createAndOpen(directory + "/a.nsf");
    const NOTEID id = saveNote(db, {{"Subject", TYPE_TEXT, 0, "kept"}});
    NSFDbClose(db);
    return id;
  }
};

TEST_F(ReadOnlyFilesTest, ASoundDatabaseThatMayOnlyBeReadOpensForReading) {
  const std::string refused = std::to_string(ERR_DB_READONLY);
  const Observations readable = {{"open", "0"},       {"read", "kept"},      {"save", "refused"},
                                 {"update", refused}, {"delete", refused}, {"compact", refused},
                                 {"check", "sound"}};
  struct Case {
    const char *directory;
    mode_t directoryMode, fileMode;
  };
  for (const Case c : {Case{"ro", 0555, 0644}, Case{"rw", 0777, 0444}}) {
    SCOPED_TRACE(c.directory);
    const NOTEID id = make(c.directory);
    const std::string file = std::string(c.directory) + "/a.nsf";
    ASSERT_EQ(chmod(path(file).c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(path(c.directory).c_str(), c.directoryMode), 0);
    const std::string before = readFile(path(file));
    Observations seen = observeAsUser([&] { return lookAt(file, path(file), id); });
    seen.erase("child exit");
    EXPECT_EQ(seen, readable);
    EXPECT_TRUE(readFile(path(file)) == before) << "the file was changed";
  }
}

TEST_F(ReadOnlyFilesTest, ALogThatCannotBeReadWithoutWritingTheDirectoryIsAccessDenied) {
  // A copy of a database and its log taken while a handle had changes in the log.
  mkdir(path("log").c_str(), 0755);
  DBHANDLE db = createAndOpen("source.nsf");
  const NOTEID id = saveNote(db, {{"Subject", TYPE_TEXT, 0, "kept"}});
  ASSERT_GT(sizeOf(path("source.nsf-wal")), 0);
  writeFile(path("log/a.nsf"), readFile(path("source.nsf")));
  writeFile(path("log/a.nsf-wal"), readFile(path("source.nsf-wal")));
  NSFDbClose(db);
  ASSERT_EQ(chmod(path("log").c_str(), 0555), 0);
  const std::string denied = std::to_string(ERR_ACCESS_DENIED);
  Observations seen = observeAsUser([&] { return lookAt("log/a.nsf", path("log/a.nsf"), id); });
  EXPECT_EQ(seen["open"], denied);
  char text[256];
  OSLoadString(0, ERR_ACCESS_DENIED, text, sizeof text);
  EXPECT_EQ(seen["check"], std::string(text) + " (status " + denied + ")");
}

}  // namespace
