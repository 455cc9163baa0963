// The 16-bit handles of open databases, directories and notes, and the
// guard every database and note call of the C API runs in: the NotesInit
// check, one process-wide lock, and the catch that turns any failure inside
// into a status. The calls themselves live in the *_calls.cpp files.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "notes/acl/access.h"
#include "notes/api/database.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/db/in_use_lock.h"
#include "notes/db/item_list.h"
#include "notes/store/database_file.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::db {

struct OpenDatabase {
  bool isDirectory = false;
  std::string absolute;
  std::string canonical;
  dev_t device = 0;
  ino_t inode = 0;
  // The shared in-use lock (in_use_lock.h), taken before file is opened and,
  // declared before it, released after it is closed; null for a directory.
  std::unique_ptr<InUseLock> inUse;
  std::unique_ptr<store::DatabaseFile> file;  // null for a directory
  std::vector<DHANDLE> notes;                 // note handles opened through this handle
  std::vector<DHANDLE> objects;               // other handles opened through it (OpenObject)
  // The current ID's access, for a database opened through a server path;
  // none for a local path, which is never checked (access_checks.h).
  std::optional<acl::Access> access;
  std::vector<DWORD> objectsMade;  // objects allocated through this handle
};

struct OpenNote {
  DBHANDLE database = 0;
  // The header and the unsaved objects. Its items are held in `items` while
  // the note is open, and lent back to it only for a save (note_calls.cpp).
  store::NoteRecord record;
  ItemList items;
};

// Frees the objects attached through note and never saved (attachments.cpp);
// called when a note handle is closed. Never throws.
void releaseUnsavedObjects(OpenDatabase &database, OpenNote &note) noexcept;

// What another layer hands out behind a handle of this table (a view
// collection, notes/views): bound to the database handle it was opened
// through and closed with it.
struct OpenObject {
  virtual ~OpenObject() = default;
  DBHANDLE database = 0;
};
// Registers object, opened through database handle `database` (which it
// records); returns its handle or throws ERR_TOO_MANY_HANDLES.
DHANDLE addObject(DBHANDLE database, std::unique_ptr<OpenObject> object);
// The object of a live object handle; nullptr for any other handle.
OpenObject *findObject(DHANDLE handle);
// Closes an object handle; false for a handle findObject refuses.
bool closeObject(DHANDLE handle);

// Registers an open database or directory; returns its handle or throws
// ERR_TOO_MANY_HANDLES. Handles carry the tag bit, so that memory handles
// (untagged) are never taken for them.
DBHANDLE addDatabase(std::unique_ptr<OpenDatabase> database);
// The entry of a live database or directory handle; throws ERR_BAD_DBHANDLE.
OpenDatabase &anyHandle(DBHANDLE handle);
// As anyHandle, refusing directories (ERR_DIRECTORY_HANDLE).
OpenDatabase &databaseHandle(DBHANDLE handle);
// Closes a database handle and the note handles bound to it.
void closeDatabase(DBHANDLE handle);
// Whether this process holds a handle to the file (device, inode).
bool isOpenHere(dev_t device, ino_t inode);

// Registers a note read or created through database handle `database`; its
// items move into the note's item list.
NOTEHANDLE addNote(DBHANDLE database, store::NoteRecord record);
// The note of a live note handle; throws ERR_BAD_NOTEHANDLE.
OpenNote &noteHandle(NOTEHANDLE handle);
// The note of a live note handle, or null when `handle` is no note handle.
OpenNote *findNote(NOTEHANDLE handle);
void closeNote(NOTEHANDLE handle);

// The data directory and NOTES.INI's ServerName, as they are now.
std::string dataDirectory();
std::string localServerName();

std::recursive_mutex &apiMutex();

// Runs a call: ERR_NOT_INITIALIZED before NotesInit, then fn under the lock;
// a StoreError becomes its status, anything else thrown a generic status.
template <class Fn>
STATUS guarded(Fn &&fn) noexcept {
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  try {
    std::lock_guard<std::recursive_mutex> lock(apiMutex());
    return fn();
  } catch (const store::StoreError &error) {
    return error.status;
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    return ERR_DB_IO;
  }
}

}  // namespace notesrt::db
