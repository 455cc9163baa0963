// The process-wide table of database, directory and note handles (one
// HandleTable, tagged, behind the API lock) and where the data directory and
// the local server's name come from.
#include "notes/db/handles.h"

#include <mutex>
#include <variant>

#include "notes/api/runtime.h"
#include "notes/core/handle_table.h"
#include "notes/env/notes_ini.h"

namespace notesrt::db {

namespace {

using Entry = std::variant<std::unique_ptr<OpenDatabase>, std::unique_ptr<OpenNote>, std::unique_ptr<OpenObject>>;

// Never destroyed: handles may still be closed by other static destructors.
HandleTable<Entry> &table() {
  static auto *instance = new HandleTable<Entry>(true);
  return *instance;
}

// The live database and directory handles, for the questions about all of them.
std::vector<DBHANDLE> &databaseHandles() {
  // Holds exactly the handles that addDatabase entered and closeDatabase has not yet removed.
  // isOpenHere looks each one up in the table, so a stale entry here would make it fail.
  static auto *instance = new std::vector<DBHANDLE>;
  return *instance;
}

}  // namespace

}  // namespace notesrt::db

WORD OSGetHandleSequence(void) {
  // Takes the API lock itself, since the table has no other protection here against calls from
  // other threads.
  std::lock_guard<std::recursive_mutex> lock(notesrt::db::apiMutex());
  return notesrt::db::table().cursor();
}

STATUS OSSetHandleSequence(WORD last) {
  std::lock_guard<std::recursive_mutex> lock(notesrt::db::apiMutex());
  return notesrt::db::table().setCursor(last) ? NOERROR : ERR_BAD_PARAMETER;
}

namespace notesrt::db {

// Recursive, so a thread that already holds it can enter the runtime again, for example from a
// search callback.
std::recursive_mutex &apiMutex() {
  static auto *instance = new std::recursive_mutex;
  return *instance;
}

DBHANDLE addDatabase(std::unique_ptr<OpenDatabase> database) {
  // Room is made before the insert, so the push_back below cannot throw and leave a handle in the
  // table that this list does not know.
  databaseHandles().reserve(databaseHandles().size() + 1);
  const DBHANDLE handle = table().insert(Entry(std::move(database)));
  if (handle == 0) store::fail(ERR_TOO_MANY_HANDLES);
  databaseHandles().push_back(handle);
  return handle;
}

// The table keeps the object behind a unique_ptr, so the reference stays good until the handle is
// closed, even if other handles are added.
OpenDatabase &anyHandle(DBHANDLE handle) {
  Entry *entry = table().find(handle);
  if (entry == nullptr) store::fail(ERR_BAD_DBHANDLE);
  // Notes and objects share this table. A note handle passed as a database is found but holds
  // another alternative, and is refused as ERR_BAD_DBHANDLE.
  auto *database = std::get_if<std::unique_ptr<OpenDatabase>>(entry);
  if (database == nullptr) store::fail(ERR_BAD_DBHANDLE);
  return **database;
}

OpenDatabase &databaseHandle(DBHANDLE handle) {
  OpenDatabase &database = anyHandle(handle);
  if (database.isDirectory) store::fail(ERR_DIRECTORY_HANDLE);
  return database;
}

void closeDatabase(DBHANDLE handle) {
  OpenDatabase &database = anyHandle(handle);
  // Does not call closeNote, which would remove entries from the very list being walked. Unsaved
  // objects are released while both the note and its database still exist.
  for (DHANDLE note : database.notes) {
    releaseUnsavedObjects(database, noteHandle(note));
    table().erase(note);
  }
  for (DHANDLE object : database.objects) table().erase(object);
  // Erased after everything that belongs to it, because this destroys the database object and the
  // lists just walked.
  table().erase(handle);
  std::erase(databaseHandles(), handle);
}

bool isOpenHere(dev_t device, ino_t inode) {
  for (DBHANDLE handle : databaseHandles()) {
    const OpenDatabase &database = anyHandle(handle);
    // Directories are left out: they hold no database file open.
    if (!database.isDirectory && database.device == device && database.inode == inode) return true;
  }
  return false;
}

NOTEHANDLE addNote(DBHANDLE database, store::NoteRecord record) {
  OpenDatabase &owner = databaseHandle(database);
  auto note = std::make_unique<OpenNote>();
  note->database = database;
  // The items move into the note's own container before the rest of the record. The clear that
  // follows is needed because a moved-from container has no guaranteed content.
  note->items.reset(std::move(record.items));
  record.items.clear();
  note->record = std::move(record);
  // Same order as in addDatabase: reserve, insert, then record, so the owner's list cannot miss a
  // live note handle.
  owner.notes.reserve(owner.notes.size() + 1);
  const NOTEHANDLE handle = table().insert(Entry(std::move(note)));
  if (handle == 0) store::fail(ERR_TOO_MANY_HANDLES);
  owner.notes.push_back(handle);
  return handle;
}

// Gives null for an unknown handle or one of another kind, for callers to whom that is no error;
// noteHandle throws instead.
OpenNote *findNote(NOTEHANDLE handle) {
  Entry *entry = table().find(handle);
  if (entry == nullptr) return nullptr;
  auto *note = std::get_if<std::unique_ptr<OpenNote>>(entry);
  return note == nullptr ? nullptr : note->get();
}

OpenNote &noteHandle(NOTEHANDLE handle) {
  OpenNote *note = findNote(handle);
  if (note == nullptr) store::fail(ERR_BAD_NOTEHANDLE);
  return *note;
}

void closeNote(NOTEHANDLE handle) {
  OpenNote &note = noteHandle(handle);
  OpenDatabase &owner = anyHandle(note.database);
  releaseUnsavedObjects(owner, note);
  // The owner forgets the handle before the note is destroyed; otherwise closeDatabase would later
  // look up a note that is gone.
  std::erase(owner.notes, handle);
  table().erase(handle);
}

DHANDLE addObject(DBHANDLE database, std::unique_ptr<OpenObject> object) {
  OpenDatabase &owner = anyHandle(database);
  // The object stores its database's handle so that closeObject can find the list to remove it
  // from.
  object->database = database;
  owner.objects.reserve(owner.objects.size() + 1);
  const DHANDLE handle = table().insert(Entry(std::move(object)));
  if (handle == 0) store::fail(ERR_TOO_MANY_HANDLES);
  owner.objects.push_back(handle);
  return handle;
}

OpenObject *findObject(DHANDLE handle) {
  Entry *entry = table().find(handle);
  if (entry == nullptr) return nullptr;
  auto *object = std::get_if<std::unique_ptr<OpenObject>>(entry);
  return object == nullptr ? nullptr : object->get();
}

bool closeObject(DHANDLE handle) {
  OpenObject *object = findObject(handle);
  if (object == nullptr) return false;
  // Must come before the erase, which destroys the object whose database field is read here.
  std::erase(anyHandle(object->database).objects, handle);
  table().erase(handle);
  return true;
}

std::string dataDirectory() {
  char buffer[MAXPATH];
  // Without a data directory no path can be resolved, so this throws, whereas a missing server
  // name merely gives an empty string.
  if (OSGetDataDirectory(buffer) != NOERROR) store::fail(ERR_NOT_INITIALIZED);
  return buffer;
}

std::string localServerName() {
  char buffer[MAXPATH];
  if (OSGetNotesIniPath(buffer) != NOERROR) return "";
  std::string value;
  bool found = false;
  if (NotesIni(buffer).get("ServerName", &value, &found) != NOERROR || !found) return "";
  return value;
}

}  // namespace notesrt::db
