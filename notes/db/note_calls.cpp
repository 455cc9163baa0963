// The note calls of note.h: notes held in memory behind note handles, their
// items and header members, and saving, opening and deleting them through the
// storage engine (one transaction each). Editing single items of a saved note
// is left to the item API.
#include <cstring>

#include "notes/api/note.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"

using notesrt::db::guarded;
using notesrt::store::fail;

namespace {

using namespace notesrt;

// Longest item name in bytes that NSFItemAppend takes: a length of 255 passes, 256 gives
// ERR_BAD_ITEM_NAME.
constexpr size_t kMaxItemName = 255;

// Where each header member lives, its size, and whether callers may set it.
struct MemberRule {
  WORD member;
  size_t size;
  bool settable;
  // Returns the member's address inside the open note. Both info calls copy size bytes at that
  // address, so the field behind it must be exactly as wide as size says.
  void *(*field)(db::OpenNote &note);
};

// A member missing from this table is refused by both info calls. A new row must give the size of
// the very field its lambda returns, because nothing checks one against the other.
constexpr MemberRule kMembers[] = {
    {_NOTE_DB, sizeof(DBHANDLE), false, [](db::OpenNote &n) -> void * { return &n.database; }},
    {_NOTE_ID, sizeof(NOTEID), false, [](db::OpenNote &n) -> void * { return &n.record.id; }},
    {_NOTE_OID, sizeof(ORIGINATORID), true, [](db::OpenNote &n) -> void * { return &n.record.oid; }},
    {_NOTE_CLASS, sizeof(WORD), true, [](db::OpenNote &n) -> void * { return &n.record.noteClass; }},
    {_NOTE_MODIFIED, sizeof(TIMEDATE), false, [](db::OpenNote &n) -> void * { return &n.record.modified; }},
    {_NOTE_PRIVILEGES, sizeof(WORD), true, [](db::OpenNote &n) -> void * { return &n.record.privileges; }},
};

// Null means an unknown member, which the callers turn into ERR_BAD_PARAMETER.
const MemberRule *ruleOf(WORD member) {
  for (const MemberRule &rule : kMembers)
    if (rule.member == member) return &rule;
  return nullptr;
}

// Each output is optional, a null pointer skips it. The look-ups by note ID and by UNID share
// this, for deleted notes too.
void fillHeader(const store::NoteRecord &note, ORIGINATORID *oid, TIMEDATE *modified, WORD *noteClass) {
  if (oid) *oid = note.oid;
  if (modified) *modified = note.modified;
  if (noteClass) *noteClass = note.noteClass;
}

}  // namespace

// Starts from an empty record and asks nothing of the database file; the note is first written by
// NSFNoteUpdate.
NOTESAPI STATUS NSFNoteCreate(DBHANDLE db, NOTEHANDLE *retNote) {
  return guarded([&]() -> STATUS {
    if (retNote == nullptr) return ERR_BAD_PARAMETER;
    *retNote = NULLHANDLE;
    // The result is not used: the look-up stands here so that a database handle it rejects never
    // gets a note.
    db::databaseHandle(db);
    *retNote = db::addNote(db, store::NoteRecord{});
    return NOERROR;
  });
}

// Loads the record, checks the right to read it, and only then makes a handle. *retNote is cleared
// first and set last, so a failed open leaves NULLHANDLE in it.
NOTESAPI STATUS NSFNoteOpen(DBHANDLE db, NOTEID noteID, WORD openFlags, NOTEHANDLE *retNote) {
  return guarded([&]() -> STATUS {
    if (retNote == nullptr) return ERR_BAD_PARAMETER;
    *retNote = NULLHANDLE;
    // No open option is supported, so any set bit is refused rather than ignored.
    if (openFlags != 0) return ERR_BAD_PARAMETER;
    db::OpenDatabase &database = db::databaseHandle(db);
    store::NoteRecord record = database.file->loadNote(noteID);
    // The check needs the note's class, which is known only after the load. It must stay ahead of
    // addNote, or a refused caller would already have a handle to the note.
    db::requireRead(database, record.noteClass);
    *retNote = db::addNote(db, std::move(record));
    return NOERROR;
  });
}

NOTESAPI STATUS NSFNoteClose(NOTEHANDLE note) {
  return guarded([&] {
    db::closeNote(note);
    return NOERROR;
  });
}

// Changes the open note only, NSFNoteUpdate writes it to the file. The name is counted by
// nameLength and needs no terminating zero.
NOTESAPI STATUS NSFItemAppend(NOTEHANDLE note, WORD flags, const char *name, WORD nameLength, WORD type,
                              const void *value, DWORD valueLength) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    if (name == nullptr || nameLength == 0 || nameLength > kMaxItemName) return ERR_BAD_ITEM_NAME;
    // A null value is accepted only with length 0, which makes an empty value; with any other
    // length the view below would read from null.
    if (value == nullptr && valueLength != 0) return ERR_BAD_PARAMETER;
    open.items.append(store::makeItem(
        std::string_view(name, nameLength), flags, type,
        std::string_view(static_cast<const char *>(value), valueLength)));
    return NOERROR;
  });
}

// Calls back item by item in list order. The first status other than NOERROR ends the scan and
// becomes its result, so a callback can stop early with a status of its own.
NOTESAPI STATUS NSFItemScan(NOTEHANDLE note, NSFITEMSCANPROC callback, void *context) {
  return guarded([&]() -> STATUS {
    if (callback == nullptr) return ERR_BAD_PARAMETER;
    // A copy: the callback may call back into the runtime (even close the note).
    const std::vector<store::StoredItem> items = db::noteHandle(note).items.copyAll();
    for (const store::StoredItem &item : items) {
      // Name and value point into the local copy, so the callback may use them only until the scan
      // returns and must copy what it wants to keep.
      const STATUS status = callback(0, item.flags, item.name.data(), static_cast<WORD>(item.name.size()),
                                     item.typedValue.data(), static_cast<DWORD>(item.typedValue.size()), context);
      if (status != NOERROR) return status;
    }
    return NOERROR;
  });
}

// Moves the items into the record, checks the right, saves, and moves them back on both the normal
// and the failing path, so the handle keeps its items after a refused or failed save.
NOTESAPI STATUS NSFNoteUpdate(NOTEHANDLE note, WORD updateFlags) {
  return guarded([&] {
    db::OpenNote &open = db::noteHandle(note);
    // The note holds its database as a handle, so the database is looked up afresh for each save.
    db::OpenDatabase &database = db::databaseHandle(open.database);
    // The items are lent to the record for the save, which reads and writes
    // them as a vector; a save leaves their number and order as they were.
    open.record.items = open.items.takeAll();
    try {
      // Inside the try because the items are already lent: a refusal thrown outside it would leave
      // the open note without any.
      db::requireSave(database, open.record);
      database.file->saveNote(open.record, updateFlags);
    } catch (...) {
      open.items.giveBack(std::move(open.record.items));
      // A moved-from vector need not be empty, so the clear makes sure that the record holds no
      // items between saves.
      open.record.items.clear();
      throw;
    }
    open.items.giveBack(std::move(open.record.items));
    open.record.items.clear();
    return NOERROR;
  });
}

// The buffer must have room for the whole member, such as a WORD for _NOTE_CLASS or a full
// ORIGINATORID for _NOTE_OID; its size is not passed and cannot be checked here.
NOTESAPI STATUS NSFNoteGetInfo(NOTEHANDLE note, WORD member, void *value) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    const MemberRule *rule = ruleOf(member);
    if (rule == nullptr || value == nullptr) return ERR_BAD_PARAMETER;
    std::memcpy(value, rule->field(open), rule->size);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFNoteSetInfo(NOTEHANDLE note, WORD member, const void *value) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    const MemberRule *rule = ruleOf(member);
    // An unknown member, a read-only one and a null value give the same status, before anything is
    // changed.
    if (rule == nullptr || !rule->settable || value == nullptr) return ERR_BAD_PARAMETER;
    std::memcpy(rule->field(open), value, rule->size);
    // A UNID and sequence given by the caller are taken at the next save.
    if (member == _NOTE_OID) open.record.oidGiven = true;
    return NOERROR;
  });
}

// Takes a note ID, so the note need not be open. The right to delete is checked for that note
// before the storage engine is called.
NOTESAPI STATUS NSFNoteDelete(DBHANDLE db, NOTEID noteID, WORD updateFlags) {
  return guarded([&] {
    db::OpenDatabase &database = db::databaseHandle(db);
    db::requireDelete(database, noteID);
    database.file->deleteNote(noteID, updateFlags);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbGetNoteInfo(DBHANDLE db, NOTEID noteID, ORIGINATORID *retOID, TIMEDATE *retModified,
                                 WORD *retClass) {
  return guarded([&]() -> STATUS {
    const std::optional<store::NoteRecord> note = db::databaseHandle(db).file->noteInfo(noteID);
    if (!note) return ERR_INVALID_NOTE;
    fillHeader(*note, retOID, retModified, retClass);
    // The outputs are already filled here, so the caller of a deleted note gets its OID, time and
    // class along with ERR_NOTE_DELETED.
    return note->deleted ? ERR_NOTE_DELETED : NOERROR;
  });
}

NOTESAPI STATUS NSFDbGetNoteInfoByUNID(DBHANDLE db, const UNID *unid, NOTEID *retNoteID, ORIGINATORID *retOID,
                                       TIMEDATE *retModified, WORD *retClass) {
  return guarded([&]() -> STATUS {
    if (unid == nullptr) return ERR_BAD_PARAMETER;
    const std::optional<store::NoteRecord> note = db::databaseHandle(db).file->noteInfoByUnid(*unid);
    if (!note) return ERR_INVALID_NOTE;
    // Set for a deleted note as well, so a UNID still leads to its note ID when the status is
    // ERR_NOTE_DELETED.
    if (retNoteID) *retNoteID = note->id;
    fillHeader(*note, retOID, retModified, retClass);
    return note->deleted ? ERR_NOTE_DELETED : NOERROR;
  });
}
