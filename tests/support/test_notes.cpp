// talvorin-test-notes: creates, deletes and lists notes of a database through
// the Notes runtime's own API, for the end-to-end REXX tests of the database
// operations (run with `address system`). Test support only: it is built into
// the stage's bin directory and never installed. It finds NOTES.INI and the
// data directory as every program of the runtime does.
//
//   talvorin-test-notes create DB COUNT [CLASS [AUTHOR]]  prints the NOTEID of each new note;
//                                                with AUTHOR an author item (DocAuthors) names it
//   talvorin-test-notes delete DB NOTEID...      leaves a deletion stub for each
//   talvorin-test-notes list DB                  one line per note: NOTEID CLASS STUB SUBJECT
//   talvorin-test-notes class DB                 prints the database class
//   talvorin-test-notes read DB NOTEID           prints the note's Subject
//   talvorin-test-notes update DB NOTEID TEXT    adds the item Changed = TEXT and saves the note
// A failing call prints "talvorin-test-notes: STEP: NUMBER TEXT" on standard
// error and exits with 1, so that tests see the status a refusal gave.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "notes/api/note.h"
#include "notes/api/runtime.h"

namespace {

int failed(const char *step, STATUS status) {
  char text[256];
  OSLoadString(NULLHANDLE, status, text, sizeof text);
  std::fprintf(stderr, "talvorin-test-notes: %s: %u %s\n", step, ERR(status), text);
  return 1;
}

// A database handle closed with the object.
class Database {
 public:
  ~Database() {
    if (handle != NULLHANDLE) NSFDbClose(handle);
  }
  DBHANDLE handle = NULLHANDLE;
};

int createNotes(DBHANDLE db, long count, WORD noteClass, const char *author) {
  for (long i = 1; i <= count; ++i) {
    NOTEHANDLE note = NULLHANDLE;
    if (STATUS s = NSFNoteCreate(db, &note)) return failed("NSFNoteCreate", s);
    const std::string subject = "Note " + std::to_string(i);
    STATUS s = NSFNoteSetInfo(note, _NOTE_CLASS, &noteClass);
    if (s == NOERROR)
      s = NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, subject.data(), subject.size());
    if (s == NOERROR && author != nullptr)
      s = NSFItemAppend(note, ITEM_SUMMARY | ITEM_NAMES | ITEM_READWRITERS, "DocAuthors", 10, TYPE_TEXT, author,
                        static_cast<DWORD>(std::strlen(author)));
    if (s == NOERROR) s = NSFNoteUpdate(note, 0);
    NOTEID id = 0;
    if (s == NOERROR) s = NSFNoteGetInfo(note, _NOTE_ID, &id);
    NSFNoteClose(note);
    if (s != NOERROR) return failed("saving a note", s);
    std::printf("%u\n", id);
  }
  return 0;
}

int deleteNotes(DBHANDLE db, int count, char **ids) {
  for (int i = 0; i < count; ++i) {
    if (STATUS s = NSFNoteDelete(db, static_cast<NOTEID>(std::strtoul(ids[i], nullptr, 10)), 0))
      return failed("NSFNoteDelete", s);
  }
  return 0;
}

STATUS findSubject(WORD, WORD, const char *name, WORD nameLength, const void *value, DWORD valueLength,
                   void *context) {
  if (nameLength == 7 && std::strncmp(name, "Subject", 7) == 0 && valueLength >= 2)
    static_cast<std::string *>(context)->assign(static_cast<const char *>(value) + 2, valueLength - 2);
  return NOERROR;
}

int listNotes(DBHANDLE db) {
  const TIMEDATE everything = {{0xFFFFFFFFu, 0xFFFFFFFFu}};
  TIMEDATE until;
  DHANDLE table = NULLHANDLE;
  STATUS s = NSFDbGetModifiedNoteTable(db, NOTE_CLASS_ALL, everything, &until, &table);
  if (ERR(s) == ERR_NO_MODIFIED_NOTES) return 0;
  if (s != NOERROR) return failed("NSFDbGetModifiedNoteTable", s);
  NOTEID entry = 0;
  for (BOOL first = 1; IDScan(table, first, &entry); first = 0) {
    const NOTEID id = entry & ~RRV_DELETED;
    WORD noteClass = 0;
    NSFDbGetNoteInfo(db, id, nullptr, nullptr, &noteClass);
    std::string subject;
    NOTEHANDLE note = NULLHANDLE;
    if ((entry & RRV_DELETED) == 0 && NSFNoteOpen(db, id, 0, &note) == NOERROR) {
      NSFItemScan(note, findSubject, &subject);
      NSFNoteClose(note);
    }
    std::printf("%u %u %d %s\n", id, noteClass, (entry & RRV_DELETED) != 0, subject.c_str());
  }
  IDDestroyTable(table);
  return 0;
}

int readNote(DBHANDLE db, const char *id) {
  NOTEHANDLE note = NULLHANDLE;
  if (STATUS s = NSFNoteOpen(db, static_cast<NOTEID>(std::strtoul(id, nullptr, 10)), 0, &note))
    return failed("NSFNoteOpen", s);
  std::string subject;
  NSFItemScan(note, findSubject, &subject);
  NSFNoteClose(note);
  std::printf("%s\n", subject.c_str());
  return 0;
}

int updateNote(DBHANDLE db, const char *id, const char *text) {
  NOTEHANDLE note = NULLHANDLE;
  if (STATUS s = NSFNoteOpen(db, static_cast<NOTEID>(std::strtoul(id, nullptr, 10)), 0, &note))
    return failed("NSFNoteOpen", s);
  STATUS s = NSFItemAppend(note, ITEM_SUMMARY, "Changed", 7, TYPE_TEXT, text, static_cast<DWORD>(std::strlen(text)));
  if (s == NOERROR) s = NSFNoteUpdate(note, 0);
  NSFNoteClose(note);
  return s == NOERROR ? 0 : failed("NSFNoteUpdate", s);
}

int run(int argc, char **argv) {
  Database db;
  if (STATUS s = NSFDbOpen(argv[2], &db.handle)) return failed("NSFDbOpen", s);
  const std::string command = argv[1];
  if (command == "create" && argc >= 4)
    return createNotes(db.handle, std::strtol(argv[3], nullptr, 10),
                       static_cast<WORD>(argc >= 5 ? std::strtoul(argv[4], nullptr, 0) : NOTE_CLASS_DOCUMENT),
                       argc >= 6 ? argv[5] : nullptr);
  if (command == "read" && argc == 4) return readNote(db.handle, argv[3]);
  if (command == "update" && argc == 5) return updateNote(db.handle, argv[3], argv[4]);
  if (command == "delete") return deleteNotes(db.handle, argc - 3, argv + 3);
  if (command == "list") return listNotes(db.handle);
  if (command == "class") {
    WORD dbClass = 0;
    if (STATUS s = NSFDbClassGet(db.handle, &dbClass)) return failed("NSFDbClassGet", s);
    std::printf("%u\n", dbClass);
    return 0;
  }
  std::fprintf(stderr, "talvorin-test-notes: unknown command %s\n", argv[1]);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: talvorin-test-notes create|delete|list|class|read|update DB [...]\n");
    return 2;
  }
  if (STATUS s = NotesInit()) return failed("NotesInit", s);
  const int outcome = run(argc, argv);
  NotesTerm();
  return outcome;
}
