// Shared ground of the storage and database tests: a fresh data directory per
// test (NOTES_DATA, NotesInit), and small helpers that create databases, save
// notes of known items through the runtime's own API and read them back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "notes/api/database.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "notes/api/status.h"

namespace storetest {

struct Item {
  std::string name;
  WORD type = TYPE_TEXT;
  WORD flags = 0;
  std::string value;
  bool operator==(const Item &) const = default;
};

class DataDirectoryTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/notes-store-test.XXXXXX";
    const char *made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    for (const char *name : {"NOTES_INI", "NOTES_DATA"}) {
      const char *value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    unsetenv("NOTES_INI");
    setenv("NOTES_DATA", root_.c_str(), 1);
    ASSERT_EQ(NotesInit(), NOERROR);
  }
  void TearDown() override {
    if (NotesIsInitialized()) NotesTerm();
    for (auto &[name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::system(("rm -rf '" + root_ + "'").c_str());
  }

  std::string path(const std::string &relative) const { return root_ + "/" + relative; }

  DBHANDLE createAndOpen(const std::string &name, WORD dbClass = DBCLASS_NOTEFILE) {
    EXPECT_EQ(NSFDbCreate(name.c_str(), dbClass, 0), NOERROR) << name;
    DBHANDLE db = 0;
    EXPECT_EQ(NSFDbOpen(name.c_str(), &db), NOERROR) << name;
    return db;
  }

  static std::string readFile(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void writeFile(const std::string &file, const std::string &bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static bool exists(const std::string &file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0;
  }
  static off_t sizeOf(const std::string &file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? info.st_size : -1;
  }

  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Saves a new note with the given items and class; returns its NOTEID (0 on failure).
inline NOTEID saveNote(DBHANDLE db, const std::vector<Item> &items, WORD noteClass = NOTE_CLASS_DOCUMENT) {
  NOTEHANDLE note = 0;
  if (NSFNoteCreate(db, &note) != NOERROR) return 0;
  NSFNoteSetInfo(note, _NOTE_CLASS, &noteClass);
  for (const Item &item : items)
    if (NSFItemAppend(note, item.flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                      item.value.data(), static_cast<DWORD>(item.value.size())) != NOERROR) {
      NSFNoteClose(note);
      return 0;
    }
  NOTEID id = 0;
  if (NSFNoteUpdate(note, 0) == NOERROR) NSFNoteGetInfo(note, _NOTE_ID, &id);
  NSFNoteClose(note);
  return id;
}

inline STATUS collectItems(NOTEHANDLE note, std::vector<Item> *items) {
  return NSFItemScan(
      note,
      [](WORD, WORD flags, const char *name, WORD nameLength, const void *value, DWORD valueLength,
         void *context) -> STATUS {
        const auto *bytes = static_cast<const unsigned char *>(value);
        Item item;
        item.name.assign(name, nameLength);
        item.flags = flags;
        item.type = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
        item.value.assign(reinterpret_cast<const char *>(bytes) + 2, valueLength - 2);
        static_cast<std::vector<Item> *>(context)->push_back(item);
        return NOERROR;
      },
      items);
}

// The items of a saved note, or nullopt with the open's status in *status.
inline std::optional<std::vector<Item>> readNote(DBHANDLE db, NOTEID id, STATUS *status = nullptr) {
  NOTEHANDLE note = 0;
  const STATUS opened = NSFNoteOpen(db, id, 0, &note);
  if (status) *status = opened;
  if (opened != NOERROR) return std::nullopt;
  std::vector<Item> items;
  collectItems(note, &items);
  NSFNoteClose(note);
  return items;
}

// Every ID of a modified-note table from the beginning, with its until time.
inline std::vector<NOTEID> changedSince(DBHANDLE db, TIMEDATE since, WORD mask, TIMEDATE *until,
                                        STATUS *status = nullptr) {
  DHANDLE table = NULLHANDLE;
  const STATUS got = NSFDbGetModifiedNoteTable(db, mask, since, until, &table);
  if (status) *status = got;
  std::vector<NOTEID> ids;
  if (got != NOERROR) return ids;
  NOTEID id = 0;
  for (BOOL more = IDScan(table, 1, &id); more; more = IDScan(table, 0, &id)) ids.push_back(id);
  IDDestroyTable(table);
  return ids;
}

inline TIMEDATE wildcard() {
  TIMEDATE t;
  t.Innards[0] = t.Innards[1] = 0xFFFFFFFFu;
  return t;
}

// Runs body in a child process; the child ends with body's result as exit code.
inline pid_t spawn(const std::function<int()> &body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// The child's exit code; 128 + the signal that ended it; -1 when it cannot be waited for.
inline int exitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace storetest
