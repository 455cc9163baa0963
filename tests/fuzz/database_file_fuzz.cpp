// Fuzz target: database files the runtime is asked to open. The input is
// either a whole file (first byte even) or patches to a small sound database
// made at start (first byte odd: 3 bytes per patch, a page-scaled offset and
// a byte), which reaches the runtime's own tables far more often than random
// files do. Properties: no crash or leak; whatever opens can be read through
// (information, replica, every note and item) with statuses only, and the
// integrity check answers.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "notes/api/database.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/store/database_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A sound database with a few notes, as bytes.
const std::string &templateBytes() {
  static const std::string bytes = [] {
    const std::string path = fuzzsupport::dataDirectory() + "/template.nsf";
    DBHANDLE db = NULLHANDLE;
    if (NSFDbCreate(path.c_str(), 0, 1) != NOERROR || NSFDbOpen(path.c_str(), &db) != NOERROR) return std::string();
    for (int i = 0; i < 4; ++i) {
      NOTEHANDLE note = NULLHANDLE;
      if (NSFNoteCreate(db, &note) != NOERROR) continue;
      const std::string subject(40 + i * 300, static_cast<char>('a' + i));
      NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, subject.data(), subject.size());
      const double number = i;
      NSFItemAppend(note, 0, "Number", 6, TYPE_NUMBER, &number, sizeof number);
      NSFNoteUpdate(note, 0);
      NSFNoteClose(note);
    }
    NSFDbClose(db);
    return readAll(path);
  }();
  return bytes;
}

void readThrough(DBHANDLE db) {
  char info[NSF_INFO_SIZE];
  NSFDbInfoGet(db, info);
  DBREPLICAINFO replica;
  NSFDbReplicaInfoGet(db, &replica);
  TIMEDATE wildcard, until;
  wildcard.Innards[0] = wildcard.Innards[1] = 0xFFFFFFFFu;
  DHANDLE table = NULLHANDLE;
  if (NSFDbGetModifiedNoteTable(db, NOTE_CLASS_ALL, wildcard, &until, &table) != NOERROR) return;
  NOTEID id = 0;
  int opened = 0;
  for (BOOL more = IDScan(table, 1, &id); more && opened < 64; more = IDScan(table, 0, &id), ++opened) {
    NOTEHANDLE note = NULLHANDLE;
    if (NSFNoteOpen(db, id & ~RRV_DELETED, 0, &note) != NOERROR) continue;
    NSFItemScan(
        note, [](WORD, WORD, const char *, WORD, const void *, DWORD, void *) -> STATUS { return NOERROR; }, nullptr);
    NSFNoteClose(note);
  }
  IDDestroyTable(table);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::dataDirectory();
  return NotesInit() == NOERROR ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::string bytes;
  if (data[0] & 1) {
    bytes = templateBytes();
    if (bytes.empty()) return 0;
    for (size_t i = 1; i + 3 <= size; i += 3) {
      const size_t offset = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) * 7 % bytes.size();
      bytes[offset] = static_cast<char>(data[i + 2]);
    }
  } else {
    bytes.assign(reinterpret_cast<const char *>(data) + 1, size - 1);
  }
  const std::string path = fuzzsupport::dataDirectory() + "/fuzzed.nsf";
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
  std::ofstream(path, std::ios::binary) << bytes;
  DBHANDLE db = NULLHANDLE;
  if (NSFDbOpen(path.c_str(), &db) == NOERROR) {
    readThrough(db);
    NSFDbClose(db);
  }
  notesrt::store::DatabaseFile::checkFile(path);
  return 0;
}
