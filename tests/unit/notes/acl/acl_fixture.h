// Shared ground of the ACL tests that use databases: a data directory whose
// NOTES.INI names a local server (CN=Srv1/O=Acme) and a current ID
// (CN=Ann Lee/O=Acme), so that "Srv1!!file" paths are checked against the
// ACL; and helpers that change a database's ACL and take its state.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "notes/api/acl.h"
#include "notes/api/identity.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "notes/api/status.h"

namespace acltest {

inline constexpr const char *kMe = "CN=Ann Lee/O=Acme";
inline constexpr const char *kAdmin = "CN=Admin/O=Acme";

class AclDataDirectoryTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/notes-acl-test.XXXXXX";
    const char *made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    for (const char *name : {"NOTES_INI", "NOTES_DATA"}) {
      const char *value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    ASSERT_EQ(IDCreateFile((root_ + "/user.id").c_str(), KFM_IDFILE_TYPE_STD, "Ann Lee/Acme", "O=Acme", nullptr,
                           nullptr),
              NOERROR);
    std::ofstream(root_ + "/notes.ini") << "[Notes]\nDirectory=" << root_
                                        << "\nKeyFileName=user.id\nServerName=CN=Srv1/O=Acme\n";
    unsetenv("NOTES_DATA");
    setenv("NOTES_INI", (root_ + "/notes.ini").c_str(), 1);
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

  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// A database handle closed with the object.
struct Db {
  explicit Db(const std::string &path) { status = NSFDbOpen(path.c_str(), &handle); }
  ~Db() {
    if (handle != NULLHANDLE) NSFDbClose(handle);
  }
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;
  DBHANDLE handle = NULLHANDLE;
  STATUS status;
};

// An ACL handle freed with the object.
struct AclOf {
  explicit AclOf(DBHANDLE db) { status = NSFDbReadACL(db, &handle); }
  ~AclOf() {
    if (handle != NULLHANDLE) OSMemFree(handle);
  }
  AclOf(const AclOf &) = delete;
  AclOf &operator=(const AclOf &) = delete;
  DHANDLE handle = NULLHANDLE;
  STATUS status;
};

struct EntryText {
  std::string name;
  WORD level;
  WORD flags;
  std::string roles;  // 80 characters of 0 and 1
  bool operator==(const EntryText &) const = default;
};

inline std::vector<EntryText> entriesOf(DHANDLE acl) {
  std::vector<EntryText> entries;
  ACLEnumEntries(
      acl,
      [](void *context, const char *name, WORD level, const ACL_PRIVILEGES *privileges, WORD flags) -> STATUS {
        std::string roles(ACL_PRIVCOUNT, '0');
        for (int k = 0; k < ACL_PRIVCOUNT; ++k)
          if (ACL_IS_PRIV_SET(*privileges, k)) roles[k] = '1';
        static_cast<std::vector<EntryText> *>(context)->push_back({name, level, flags, roles});
        return NOERROR;
      },
      &entries);
  return entries;
}

inline std::vector<std::string> rolesOf(DHANDLE acl) {
  std::vector<std::string> roles;
  for (WORD slot = 0; slot < ACL_PRIVCOUNT; ++slot) {
    char name[ACL_PRIVNAMEMAX + 1];
    ACLGetPrivName(acl, slot, name);
    roles.push_back(name);
  }
  return roles;
}

// The ACL of the database at path as entries and role names.
inline std::pair<std::vector<EntryText>, std::vector<std::string>> storedAcl(const std::string &path) {
  Db db(path);
  AclOf acl(db.handle);
  return {entriesOf(acl.handle), rolesOf(acl.handle)};
}

// Saves a new document with a Subject and, when given, an author item.
inline NOTEID saveDocument(DBHANDLE db, const std::string &subject, const std::vector<std::string> &authors = {},
                           WORD noteClass = NOTE_CLASS_DOCUMENT, STATUS *status = nullptr) {
  NOTEHANDLE note = NULLHANDLE;
  STATUS s = NSFNoteCreate(db, &note);
  if (s == NOERROR) s = NSFNoteSetInfo(note, _NOTE_CLASS, &noteClass);
  if (s == NOERROR) s = NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, subject.data(), subject.size());
  if (s == NOERROR && !authors.empty()) {
    std::string list;
    auto word = [&](size_t v) {
      list.push_back(static_cast<char>(v & 0xFF));
      list.push_back(static_cast<char>(v >> 8));
    };
    word(authors.size());
    for (const std::string &a : authors) word(a.size());
    for (const std::string &a : authors) list += a;
    s = NSFItemAppend(note, ITEM_READWRITERS | ITEM_NAMES | ITEM_SUMMARY, "DocAuthors", 10, TYPE_TEXT_LIST,
                      list.data(), list.size());
  }
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NOTEID id = 0;
  if (s == NOERROR) NSFNoteGetInfo(note, _NOTE_ID, &id);
  if (note != NULLHANDLE) NSFNoteClose(note);
  if (status) *status = s;
  return id;
}

// Opens a saved note, adds an item "Changed" holding text, and saves it: the
// first failing status (each note is changed at most once).
inline STATUS changeNote(DBHANDLE db, NOTEID id, const std::string &text) {
  NOTEHANDLE note = NULLHANDLE;
  STATUS s = NSFNoteOpen(db, id, 0, &note);
  if (s != NOERROR) return s;
  s = NSFItemAppend(note, ITEM_SUMMARY, "Changed", 7, TYPE_TEXT, text.data(), text.size());
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s;
}

// What a database holds, for "nothing changed": every note with its class,
// stub flag and sequence, the ACL, and the information buffer.
inline std::string fingerprint(const std::string &path) {
  Db db(path);
  std::string text;
  TIMEDATE everything;
  everything.Innards[0] = everything.Innards[1] = 0xFFFFFFFFu;
  TIMEDATE until{};
  DHANDLE table = NULLHANDLE;
  if (NSFDbGetModifiedNoteTable(db.handle, NOTE_CLASS_ALL, everything, &until, &table) == NOERROR) {
    NOTEID id = 0;
    for (BOOL more = IDScan(table, 1, &id); more; more = IDScan(table, 0, &id)) {
      ORIGINATORID oid{};
      WORD noteClass = 0;
      NSFDbGetNoteInfo(db.handle, id & ~RRV_DELETED, &oid, nullptr, &noteClass);
      text += std::to_string(id) + "/" + std::to_string(noteClass) + "/" + std::to_string(oid.Sequence) + ";";
    }
    IDDestroyTable(table);
  }
  AclOf acl(db.handle);
  for (const EntryText &e : entriesOf(acl.handle))
    text += e.name + ":" + std::to_string(e.level) + ":" + std::to_string(e.flags) + ":" + e.roles + ";";
  for (const std::string &role : rolesOf(acl.handle)) text += role + ",";
  char info[NSF_INFO_SIZE] = {};
  NSFDbInfoGet(db.handle, info);
  return text + info;
}

}  // namespace acltest
