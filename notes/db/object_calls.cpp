// The object calls of database.h: allocation, piecewise writes and reads
// through memory blocks, size and removal. Chunking is the storage engine's.
#include <cstring>

#include "notes/api/database.h"
#include "notes/api/memory.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"

using notesrt::db::guarded;

namespace {

// Holds a memory block locked for the life of the object.
class LockedBlock {
 public:
  // A failed lock does not throw; it shows as a null bytes().
  explicit LockedBlock(DHANDLE handle) : handle_(handle), bytes_(OSLock(handle)) {}
  ~LockedBlock() {
    // Runs on every way out of the scope, an exception from the storage engine included, and skips
    // a block that was never locked.
    if (bytes_) OSUnlock(handle_);
  }
  // A copy would unlock the same block a second time.
  LockedBlock(const LockedBlock &) = delete;
  LockedBlock &operator=(const LockedBlock &) = delete;
  void *bytes() const { return bytes_; }

 private:
  DHANDLE handle_;
  void *bytes_;
};

}  // namespace

// *retObjectID is cleared before the checks and set only by a successful allocation, so 0 there
// means that no object was made.
NOTESAPI STATUS NSFDbAllocObject(DBHANDLE handle, DWORD size, WORD objectClass, WORD privileges, DWORD *retObjectID) {
  return guarded([&]() -> STATUS {
    if (retObjectID == nullptr) return ERR_BAD_PARAMETER;
    *retObjectID = 0;
    notesrt::db::OpenDatabase &database = notesrt::db::databaseHandle(handle);
    notesrt::db::requireObjectAlloc(database);
    // Makes room before the object exists: the push_back below then cannot fail for lack of memory
    // and leave an allocated object out of objectsMade.
    database.objectsMade.reserve(database.objectsMade.size() + 1);
    *retObjectID = database.file->allocObject(size, objectClass, privileges);
    database.objectsMade.push_back(*retObjectID);
    return NOERROR;
  });
}

// The offset counts within the object, not the buffer. To write 100 bytes at object offset 4096,
// the block holds them from its own first byte.
NOTESAPI STATUS NSFDbWriteObject(DBHANDLE handle, DWORD objectID, DHANDLE buffer, DWORD offset, DWORD length) {
  return guarded([&]() -> STATUS {
    notesrt::db::OpenDatabase &database = notesrt::db::databaseHandle(handle);
    notesrt::db::requireObjectChange(database, objectID);
    DWORD size = 0;
    if (OSMemGetSize(buffer, &size) != NOERROR) return ERR_BAD_HANDLE;
    // The block may be larger than the write but not smaller, or the engine would read past its
    // end.
    if (length > size) return ERR_BAD_PARAMETER;
    LockedBlock block(buffer);
    if (block.bytes() == nullptr) return ERR_BAD_HANDLE;
    database.file->writeObject(objectID, offset, block.bytes(), length);
    return NOERROR;
  });
}

// On success the caller gets an unlocked block holding exactly the bytes read, and has to free it.
NOTESAPI STATUS NSFDbReadObject(DBHANDLE handle, DWORD objectID, DWORD offset, DWORD length, DHANDLE *retBuffer) {
  return guarded([&]() -> STATUS {
    if (retBuffer == nullptr) return ERR_BAD_PARAMETER;
    *retBuffer = NULLHANDLE;
    const notesrt::db::OpenDatabase &database = notesrt::db::databaseHandle(handle);
    notesrt::db::requireRight(database, notesrt::acl::Right::ReadDocument);
    const std::string data = database.file->readObject(objectID, offset, length);
    DHANDLE block = NULLHANDLE;
    // Memory blocks are never empty, so a read of nothing is refused.
    if (data.empty()) return ERR_BAD_PARAMETER;
    // Sized by the bytes that came back, not by the length asked for, so OSMemGetSize on the block
    // tells the caller how much was read.
    if (STATUS status = OSMemAlloc(0, static_cast<DWORD>(data.size()), &block)) return status;
    {
      // The inner scope ends the lock before the handle is given out.
      LockedBlock locked(block);
      std::memcpy(locked.bytes(), data.data(), data.size());
    }
    *retBuffer = block;
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbGetObjectSize(DBHANDLE handle, DWORD objectID, DWORD *retSize, WORD *retClass,
                                   WORD *retPrivileges) {
  return guarded([&] {
    notesrt::db::databaseHandle(handle).file->objectInfo(objectID, retSize, retClass, retPrivileges);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbFreeObject(DBHANDLE handle, DWORD objectID) {
  return guarded([&] {
    notesrt::db::OpenDatabase &database = notesrt::db::databaseHandle(handle);
    // Freeing passes the same check as writing, and does so before the engine removes anything.
    notesrt::db::requireObjectChange(database, objectID);
    database.file->freeObject(objectID);
    return NOERROR;
  });
}
