// The whole-database calls of database.h: open and close (databases and
// directories), create, delete, compact, copy, replica information, figures,
// modification times and the table of notes changed since a time. Paths are
// resolved by paths.cpp, the file itself is store::DatabaseFile's.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "notes/api/database.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"
#include "notes/db/id_tables.h"
#include "notes/db/paths.h"
#include "notes/env/notes_ini.h"
#include "notes/store/time_keys.h"

using notesrt::db::guarded;
using notesrt::store::fail;

namespace {

using namespace notesrt;

// The classes NSFDbCreate accepts. DBCLASS_BY_EXTENSION is missing on purpose: it is replaced by a
// concrete class before this list is searched.
constexpr WORD kDatabaseClasses[] = {
    DBCLASS_NSFTESTFILE,   DBCLASS_NOTEFILE,     DBCLASS_DESKTOP,    DBCLASS_NOTECLIPBOARD,
    DBCLASS_TEMPLATEFILE,  DBCLASS_GIANTNOTEFILE, DBCLASS_HUGENOTEFILE, DBCLASS_ONEDOCFILE,
    DBCLASS_V2NOTEFILE,    DBCLASS_ENCAPSMAILFILE,
};

// The suffix must be given in lower case, because only the text's letters are lowered. "Plan.NTF"
// ends with ".ntf": 'N' + 32 is 'n', and so on. Only A to Z are folded; other bytes must match
// exactly.
bool endsWithIgnoringCase(const std::string &text, const char *suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

// Turns a status from resolvePath into a thrown error, so callers can use the result without
// checking. The mode decides whether the path must exist already or may name a file still to be
// created.
db::ResolvedPath resolve(const char *path, db::Resolve mode) {
  db::ResolvedPath resolved;
  if (STATUS status = db::resolvePath(path, db::dataDirectory(), db::localServerName(), mode, &resolved))
    fail(status);
  return resolved;
}

// Device and inode together identify a file whatever path led to it, so two names for one file
// compare equal. Any failure of stat is reported as ERR_FILE_NOT_FOUND.
void fileIdentity(const std::string &path, dev_t *device, ino_t *inode) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) fail(ERR_FILE_NOT_FOUND);
  *device = info.st_dev;
  *inode = info.st_ino;
}

// Shared by both open calls. The handle is registered as the last step that can fail, so an error
// on the way lets the unique_ptr release the lock and the file, and the caller keeps a zero
// handle.
STATUS openDatabase(const char *path, WORD options, DBHANDLE *retHandle, TIMEDATE *retData,
                    TIMEDATE *retNonData) {
  if (retHandle == nullptr) return ERR_BAD_PARAMETER;
  *retHandle = 0;
  const db::ResolvedPath resolved = resolve(path, db::Resolve::Existing);
  auto database = std::make_unique<db::OpenDatabase>();
  database->absolute = resolved.absolute;
  database->canonical = resolved.canonical;
  database->isDirectory = resolved.isDirectory;
  // Locked before the file is opened, so that what is opened is never a
  // database another process is deleting or replacing.
  if (!resolved.isDirectory) database->inUse = db::InUseLock::take(resolved.absolute, db::InUseLock::Kind::Shared);
  // Read once the lock is held, and kept for isOpenHere and for the same-file test of NSFDbCopy.
  fileIdentity(resolved.absolute, &database->device, &database->inode);
  TIMEDATE data{}, nonData{};
  // A directory handle has no file object and no lock, and its two times stay zero. Code that uses
  // the file member must therefore get its database through databaseHandle, which refuses
  // directories.
  if (!resolved.isDirectory) {
    database->file = std::make_unique<store::DatabaseFile>(resolved.absolute, options);
    // Only a path through a server gets its access from the file's ACL here; otherwise the access
    // field keeps its initial value.
    if (resolved.viaServer) database->access = db::openingAccess(*database->file);
    const store::DatabaseHeader &header = database->file->headerAtOpen();
    data = header.dataModified;
    nonData = header.nonDataModified;
  }
  *retHandle = db::addDatabase(std::move(database));
  // Written only after the handle exists, so a failed open leaves the caller's time variables
  // untouched.
  if (retData) *retData = data;
  if (retNonData) *retNonData = nonData;
  return NOERROR;
}

// A by-path call through a server path: the current ID's access to the file,
// read without writing to it, must have right.
void requireOnServer(const db::ResolvedPath &resolved, acl::Right right) {
  store::DatabaseFile file(resolved.absolute, store::DatabaseFile::ReadOnlyTag{});
  if (STATUS refused = acl::refusal(acl::accessFor(file.readAcl(), db::currentIdName()), right)) fail(refused);
}

// Before an existing database file is deleted or replaced: through a server
// path the Manager's right to delete it, then its exclusive in-use lock
// (ERR_DB_IN_USE while any process has it open), held until the caller is
// done with the file. The right is read again under the lock: no process can
// change the ACL while it is held.
std::unique_ptr<db::InUseLock> claimForRemoval(const db::ResolvedPath &resolved) {
  if (resolved.viaServer) requireOnServer(resolved, acl::Right::DeleteDatabase);
  // Nothing is deleted or replaced before this lock is held. The file's identity is read after it,
  // so the check for handles of this process concerns the file that was locked.
  auto lock = db::InUseLock::take(resolved.absolute, db::InUseLock::Kind::Exclusive);
  dev_t device;
  ino_t inode;
  fileIdentity(resolved.absolute, &device, &inode);
  // Looks through this process's own open handles by identity, so a database opened here under
  // another path is found too.
  if (db::isOpenHere(device, inode)) fail(ERR_DB_IN_USE);
  if (resolved.viaServer) requireOnServer(resolved, acl::Right::DeleteDatabase);
  return lock;
}

// The buffer must have room for MAXPATH bytes: up to MAXPATH - 1 bytes of text and the closing
// zero. A null buffer means the caller does not want this path.
void copyPath(const std::string &text, char *buffer) {
  if (buffer == nullptr) return;
  const size_t length = std::min<size_t>(text.size(), MAXPATH - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace

NOTESAPI STATUS NSFDbOpen(const char *path, DBHANDLE *retHandle) {
  return guarded([&] { return openDatabase(path, 0, retHandle, nullptr, nullptr); });
}

NOTESAPI STATUS NSFDbOpenExtended(const char *path, WORD options, DHANDLE namesList, const TIMEDATE * /*sinceTime*/,
                                  DBHANDLE *retHandle, TIMEDATE *retDataModified, TIMEDATE *retNonDataModified) {
  return guarded([&]() -> STATUS {
    // A names list is not supported. The handle is cleared here because this return comes before
    // openDatabase, which would otherwise do it.
    if (namesList != NULLHANDLE) {
      if (retHandle) *retHandle = 0;
      return ERR_BAD_PARAMETER;
    }
    return openDatabase(path, options, retHandle, retDataModified, retNonDataModified);
  });
}

NOTESAPI STATUS NSFDbClose(DBHANDLE handle) {
  return guarded([&] {
    // Also closes the notes and objects still open in the database, so their handles become
    // invalid with this one.
    db::closeDatabase(handle);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbModeGet(DBHANDLE handle, WORD *retMode) {
  return guarded([&]() -> STATUS {
    if (retMode == nullptr) return ERR_BAD_PARAMETER;
    *retMode = db::anyHandle(handle).isDirectory ? DB_DIRECTORY : DB_LOADED;
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbPathGet(DBHANDLE handle, char *retCanonicalPath, char *retExpandedPath) {
  return guarded([&] {
    // Accepts directory handles as well as databases, and either output pointer may be null.
    const db::OpenDatabase &database = db::anyHandle(handle);
    copyPath(database.canonical, retCanonicalPath);
    copyPath(database.absolute, retExpandedPath);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbCreate(const char *path, WORD dbClass, BOOL force) {
  return guarded([&]() -> STATUS {
    const db::ResolvedPath resolved = resolve(path, db::Resolve::ForCreate);
    if (resolved.isDirectory || resolved.canonical.empty()) return ERR_IS_DIRECTORY;
    // Settled before the class is checked. A path ending in ".ntf" in any case gives a template,
    // and every other name, even one without an extension, gives an ordinary note file.
    if (dbClass == DBCLASS_BY_EXTENSION)
      dbClass = endsWithIgnoringCase(resolved.absolute, ".ntf") ? DBCLASS_TEMPLATEFILE : DBCLASS_NOTEFILE;
    if (std::find(std::begin(kDatabaseClasses), std::end(kDatabaseClasses), dbClass) == std::end(kDatabaseClasses))
      return ERR_BAD_DBCLASS;
    // Declared outside the branch so that the lock on a replaced file lasts until create has
    // returned. It stays null when the name was free.
    std::unique_ptr<db::InUseLock> lock;
    if (resolved.exists) {
      if (!force) return ERR_FILE_EXISTS;
      lock = claimForRemoval(resolved);
      // Decides whether the existing file may be replaced. A readable database may, and so may one
      // that is damaged or of a newer format. Any other error is passed on before create runs, so
      // the file is left as it was.
      try {
        store::DatabaseFile::readHeaderOnly(resolved.absolute);
      } catch (const store::StoreError &error) {
        if (error.status != ERR_DAMAGED_DB && error.status != ERR_NEWER_FORMAT) throw;
      }
    } else {
      // For "/data/mail/a.nsf" this is "/data/mail". For "/a.nsf" it is empty, and there is
      // nothing to create.
      const std::string directory = resolved.absolute.substr(0, resolved.absolute.rfind('/'));
      if (!directory.empty() && !notesrt::makeDirectories(directory)) return ERR_ACCESS_DENIED;
    }
    // Only the file checked above is replaced: a name that was free then and
    // taken since gives ERR_FILE_EXISTS.
    store::DatabaseFile::create(resolved.absolute, dbClass, resolved.exists, db::currentIdName());
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbDelete(const char *path) {
  return guarded([&]() -> STATUS {
    const db::ResolvedPath resolved = resolve(path, db::Resolve::Existing);
    if (resolved.isDirectory) return ERR_IS_DIRECTORY;
    // Must stay in scope until remove has returned; the exclusive lock keeps other processes from
    // opening the file meanwhile.
    const std::unique_ptr<db::InUseLock> lock = claimForRemoval(resolved);
    store::DatabaseFile::remove(resolved.absolute);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbCompact(const char *path, WORD options, DWORD *retStats) {
  return guarded([&]() -> STATUS {
    if (retStats) *retStats = 0;
    if (options != 0) return ERR_BAD_PARAMETER;
    const db::ResolvedPath resolved = resolve(path, db::Resolve::Existing);
    if (resolved.isDirectory) return ERR_IS_DIRECTORY;
    if (resolved.viaServer) requireOnServer(resolved, acl::Right::Open);
    const uint64_t given = store::DatabaseFile::compact(resolved.absolute);
    // The count is 64 bits wide but the caller's variable 32, so larger values stop at the
    // maximum: 5,000,000,000 is reported as 4,294,967,295 instead of wrapping round to
    // 705,032,704.
    if (retStats) *retStats = given > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(given);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbCopy(DBHANDLE source, DBHANDLE destination, TIMEDATE since, WORD noteClassMask) {
  return guarded([&] {
    db::OpenDatabase &from = db::databaseHandle(source);
    db::OpenDatabase &to = db::databaseHandle(destination);
    // Both access checks come before the same-file test, so a caller without the rights is refused
    // even when there would be nothing to copy.
    db::requireCopyFrom(from, noteClassMask);
    db::requireCopyInto(to, noteClassMask);
    // Two handles may stand for one file. Copying it into itself is treated as done, not as an
    // error.
    if (from.device == to.device && from.inode == to.inode) return NOERROR;
    from.file->copyInto(*to.file, store::keyOf(since), noteClassMask);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbReplicaInfoGet(DBHANDLE handle, DBREPLICAINFO *retInfo) {
  return guarded([&]() -> STATUS {
    if (retInfo == nullptr) return ERR_BAD_PARAMETER;
    *retInfo = db::databaseHandle(handle).file->header().replica;
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbReplicaInfoSet(DBHANDLE handle, const DBREPLICAINFO *info) {
  return guarded([&]() -> STATUS {
    if (info == nullptr) return ERR_BAD_PARAMETER;
    db::OpenDatabase &database = db::databaseHandle(handle);
    // Checked before anything is written, so a refused caller leaves the replica information
    // unchanged.
    db::requireRight(database, acl::Right::ChangeSettings);
    database.file->setReplicaInfo(*info);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbIDGet(DBHANDLE handle, TIMEDATE *retDbID) {
  return guarded([&]() -> STATUS {
    if (retDbID == nullptr) return ERR_BAD_PARAMETER;
    *retDbID = db::databaseHandle(handle).file->header().dbId;
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbClassGet(DBHANDLE handle, WORD *retClass) {
  return guarded([&]() -> STATUS {
    if (retClass == nullptr) return ERR_BAD_PARAMETER;
    *retClass = db::databaseHandle(handle).file->header().dbClass;
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbGetBuildVersion(DBHANDLE handle, WORD *retVersion) {
  return guarded([&]() -> STATUS {
    // What is handed back is the schema version from the file's header, narrowed to 16 bits.
    if (retVersion == nullptr) return ERR_BAD_PARAMETER;
    *retVersion = static_cast<WORD>(db::databaseHandle(handle).file->header().schemaVersion);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbSpaceUsage(DBHANDLE handle, DWORD *retAllocatedBytes, DWORD *retFreeBytes) {
  return guarded([&] {
    const store::SpaceUsage usage = db::databaseHandle(handle).file->spaceUsage();
    // Limits each figure separately to what a DWORD holds, so a very large file shows the maximum
    // and not a small wrapped number.
    auto clamp = [](uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(v); };
    if (retAllocatedBytes) *retAllocatedBytes = clamp(usage.usedBytes);
    if (retFreeBytes) *retFreeBytes = clamp(usage.freeBytes);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbModifiedTime(DBHANDLE handle, TIMEDATE *retDataModified, TIMEDATE *retNonDataModified) {
  return guarded([&] {
    // One copy of the header serves both times, so they belong to the same reading. It is read at
    // the time of the call, whereas openDatabase reports the header as it was at opening.
    const store::DatabaseHeader header = db::databaseHandle(handle).file->header();
    if (retDataModified) *retDataModified = header.dataModified;
    if (retNonDataModified) *retNonDataModified = header.nonDataModified;
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbGetModifiedNoteTable(DBHANDLE handle, WORD noteClassMask, TIMEDATE since, TIMEDATE *retUntil,
                                          DHANDLE *retIDTable) {
  return guarded([&]() -> STATUS {
    if (retIDTable == nullptr) return ERR_BAD_PARAMETER;
    *retIDTable = NULLHANDLE;
    const store::ChangedNotes changed =
        db::databaseHandle(handle).file->changedSince(noteClassMask, store::keyOf(since));
    // Set before the test for an empty result, so a caller told ERR_NO_MODIFIED_NOTES still gets
    // the time to pass as since in the next call. The table handle is NULLHANDLE in that case.
    if (retUntil) *retUntil = store::timeDateOfKey(changed.untilKey);
    if (changed.ids.empty()) return ERR_NO_MODIFIED_NOTES;
    *retIDTable = db::makeIdTable(changed.ids);
    return NOERROR;
  });
}
