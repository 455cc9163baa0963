// Fault injection under the storage engine: a SQLite VFS that stands in as the
// default VFS, forwards everything to the system's own, and fails on purpose
// what a test arms (the n-th write, every write as a full disk, a sync, or
// every lock a writer needs: a database that stays busy) for the files whose
// path ends with a given name. The engine itself is unchanged: it opens its
// connections through the default VFS. Tests only; one thread.
#pragma once

#include <string>

namespace storetest {

enum class Fault {
  None,
  WriteFails,  // SQLITE_IOERR_WRITE from the n-th write on
  DiskFull,    // SQLITE_FULL from the n-th write on
  SyncFails,   // SQLITE_IOERR_FSYNC from the n-th sync on
  StaysBusy,   // every exclusive or reserved lock refused with SQLITE_BUSY
};

// Installs the VFS as the default for as long as it lives; connections opened
// meanwhile use it (and keep using it when it is disarmed).
class StorageFaults {
 public:
  StorageFaults();
  ~StorageFaults();
  StorageFaults(const StorageFaults &) = delete;
  StorageFaults &operator=(const StorageFaults &) = delete;

  // Arms fault for files whose path ends with fileName ("x.nsf" covers its
  // -wal and -shm too); operations are counted from now, the first is 1.
  void arm(Fault fault, const std::string &fileName, int fromOperation = 1);
  void disarm();
  // Writes (or syncs, for SyncFails) counted since the last arm.
  int counted() const;
  // Whether an armed fault was met since the last arm.
  bool fired() const;
};

}  // namespace storetest
