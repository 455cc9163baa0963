// The fault-injecting VFS: a file wrapper around the system VFS's file whose
// write, sync and lock methods consult the armed fault; everything else is
// passed through unchanged.
#include "tests/unit/notes/store/storage_faults.h"

#include <sqlite3.h>

#include <cstring>

namespace storetest {

namespace {

// Fails chosen file operations on demand by standing between SQLite and the system's VFS. One
// global record holds the armed fault, and it is shared by the StorageFaults methods that set it
// and the C callbacks that read it. SQLite opens a file through xOpen, which places a wrapper
// before the system's file. Later calls arrive at the wrapper's methods, which either return an
// error code or forward to the system's file. The constructor must run before a connection is
// opened, and arm may come at any time after that.
struct State {
  Fault fault = Fault::None;
  std::string fileName;
  int from = 1;
  int count = 0;
  bool fired = false;
  sqlite3_vfs *system = nullptr;
};
State state;

bool watchedPath(const char *path);

// SQLite hands back the sqlite3_file pointer and wrapped() casts it, so base has to stay the first
// member. The system's own file object lies directly behind this struct in the same block of
// memory, for which the constructor reserves room through szOsFile.
struct FaultFile {
  sqlite3_file base;
  const char *path;  // SQLite keeps the name valid until the file is closed
  sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
  // Decided at each use: files are opened long before a test arms a fault.
  bool watched() const { return watchedPath(path); }
};

FaultFile *wrapped(sqlite3_file *file) { return reinterpret_cast<FaultFile *>(file); }

// Counts an operation only if the file is watched and exactly this kind of fault is armed. With
// from = 3, calls one and two raise count to 1 and 2 and pass; the third reaches 3, sets fired and
// fails. Since count keeps growing, later calls fail too.
bool countsAndFails(FaultFile *file, Fault kind) {
  if (!file->watched() || state.fault != kind) return false;
  if (++state.count < state.from) return false;
  state.fired = true;
  return true;
}

int xClose(sqlite3_file *f) {
  const int rc = wrapped(f)->real()->pMethods ? wrapped(f)->real()->pMethods->xClose(wrapped(f)->real()) : SQLITE_OK;
  return rc;
}
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset) {
  return wrapped(f)->real()->pMethods->xRead(wrapped(f)->real(), buffer, amount, offset);
}
// A failing write returns before the system's file is touched, so nothing of it reaches the disk.
// Writes to the database, its WAL and its journal share one count. Only one fault can be armed, so
// a write is counted at most once.
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset) {
  FaultFile *file = wrapped(f);
  if (countsAndFails(file, Fault::WriteFails) || (file->watched() && state.fault == Fault::WriteFails && state.fired))
    return SQLITE_IOERR_WRITE;
  if (countsAndFails(file, Fault::DiskFull) || (file->watched() && state.fault == Fault::DiskFull && state.fired))
    return SQLITE_FULL;
  return file->real()->pMethods->xWrite(file->real(), buffer, amount, offset);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
  return wrapped(f)->real()->pMethods->xTruncate(wrapped(f)->real(), size);
}
int xSync(sqlite3_file *f, int flags) {
  FaultFile *file = wrapped(f);
  if (countsAndFails(file, Fault::SyncFails) || (file->watched() && state.fault == Fault::SyncFails && state.fired))
    return SQLITE_IOERR_FSYNC;
  return file->real()->pMethods->xSync(file->real(), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) {
  return wrapped(f)->real()->pMethods->xFileSize(wrapped(f)->real(), size);
}
// Refusals start with the first request and are not counted, so from has no effect on StaysBusy
// and counted() stays 0.
bool refusesLock(FaultFile *file) {
  if (!file->watched() || state.fault != Fault::StaysBusy) return false;
  state.fired = true;
  return true;
}
int xLock(sqlite3_file *f, int level) {
  // The level is tested first, so a shared lock passes without setting fired and readers go on
  // working. Reserved, pending and exclusive locks are refused.
  if (level > SQLITE_LOCK_SHARED && refusesLock(wrapped(f))) return SQLITE_BUSY;
  return wrapped(f)->real()->pMethods->xLock(wrapped(f)->real(), level);
}
int xUnlock(sqlite3_file *f, int level) { return wrapped(f)->real()->pMethods->xUnlock(wrapped(f)->real(), level); }
int xCheckReservedLock(sqlite3_file *f, int *out) {
  return wrapped(f)->real()->pMethods->xCheckReservedLock(wrapped(f)->real(), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg) {
  return wrapped(f)->real()->pMethods->xFileControl(wrapped(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file *f) { return wrapped(f)->real()->pMethods->xSectorSize(wrapped(f)->real()); }
int xDeviceCharacteristics(sqlite3_file *f) {
  return wrapped(f)->real()->pMethods->xDeviceCharacteristics(wrapped(f)->real());
}
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out) {
  return wrapped(f)->real()->pMethods->xShmMap(wrapped(f)->real(), region, size, extend, out);
}
// Both flags must be set: releasing an exclusive lock also carries SQLITE_SHM_EXCLUSIVE, and it
// has to pass or the lock would stay held. Shared locks of readers pass as well. Checkpoints ask
// for exclusive locks, so they are refused too.
int xShmLock(sqlite3_file *f, int offset, int n, int flags) {
  // In WAL mode a writer's lock is an exclusive lock on the shared-memory index.
  if ((flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE) && refusesLock(wrapped(f))) return SQLITE_BUSY;
  return wrapped(f)->real()->pMethods->xShmLock(wrapped(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f) { wrapped(f)->real()->pMethods->xShmBarrier(wrapped(f)->real()); }
int xShmUnmap(sqlite3_file *f, int deleteFlag) {
  return wrapped(f)->real()->pMethods->xShmUnmap(wrapped(f)->real(), deleteFlag);
}
int xFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
  return wrapped(f)->real()->pMethods->xFetch(wrapped(f)->real(), offset, amount, out);
}
int xUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p) {
  return wrapped(f)->real()->pMethods->xUnfetch(wrapped(f)->real(), offset, p);
}

// Version 3 tells SQLite that the shared-memory methods and xFetch and xUnfetch are present. The
// entries are positional and must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {
    3,         xClose,     xRead,        xWrite,    xTruncate,   xSync,     xFileSize, xLock,
    xUnlock,   xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
    xShmBarrier, xShmUnmap, xFetch,       xUnfetch,
};

bool watchedPath(const char *path) {
  // SQLite opens temporary files without a name, so a null path is simply not watched. An empty
  // fileName has to be caught here, because every path ends with an empty string.
  if (path == nullptr || state.fileName.empty()) return false;
  const std::string p(path);
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string wanted = state.fileName + suffix;
    // The size test keeps the subtraction from wrapping below zero. For "x.nsf", the path
    // "/tmp/d/x.nsf-wal" matches on the second suffix; "/tmp/d/ax.nsf" matches as well, since no
    // directory separator is required.
    if (p.size() >= wanted.size() && p.compare(p.size() - wanted.size(), wanted.size(), wanted) == 0) return true;
  }
  return false;
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
  FaultFile *file = wrapped(f);
  std::memset(file, 0, sizeof *file);
  file->path = name;
  // The system's file is opened first because its pMethods decides whether the wrapper gets
  // methods. The name is passed on as the same pointer, not a copy, since SQLite can look up URI
  // parameters behind it.
  const int rc = state.system->xOpen(state.system, name, file->real(), flags, outFlags);
  // A file the system could not open has no methods: SQLite then calls none of ours.
  file->base.pMethods = file->real()->pMethods != nullptr ? &kMethods : nullptr;
  return rc;
}

// The VFS methods without a file pass straight to the system VFS.
int xDelete(sqlite3_vfs *, const char *name, int syncDir) { return state.system->xDelete(state.system, name, syncDir); }
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
  return state.system->xAccess(state.system, name, flags, out);
}
int xFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
  return state.system->xFullPathname(state.system, name, size, out);
}
void *xDlOpen(sqlite3_vfs *, const char *name) { return state.system->xDlOpen(state.system, name); }
void xDlError(sqlite3_vfs *, int size, char *out) { state.system->xDlError(state.system, size, out); }
void (*xDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void) {
  return state.system->xDlSym(state.system, handle, symbol);
}
void xDlClose(sqlite3_vfs *, void *handle) { state.system->xDlClose(state.system, handle); }
int xRandomness(sqlite3_vfs *, int size, char *out) { return state.system->xRandomness(state.system, size, out); }
int xSleep(sqlite3_vfs *, int micro) { return state.system->xSleep(state.system, micro); }
int xCurrentTime(sqlite3_vfs *, double *out) { return state.system->xCurrentTime(state.system, out); }
int xGetLastError(sqlite3_vfs *, int size, char *out) {
  return state.system->xGetLastError ? state.system->xGetLastError(state.system, size, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
  return state.system->xCurrentTimeInt64(state.system, out);
}

// Has static storage because SQLite keeps the pointer it is given at registration.
sqlite3_vfs faultVfs;

}  // namespace

StorageFaults::StorageFaults() {
  state = State();
  // Must come before the registration below: afterwards the default would be faultVfs itself, and
  // forwarding would call itself without end. For the same reason only one StorageFaults may live
  // at a time.
  state.system = sqlite3_vfs_find(nullptr);
  faultVfs = sqlite3_vfs{};
  // Version 2 adds xCurrentTimeInt64, which is set below.
  faultVfs.iVersion = 2;
  // SQLite allocates this many bytes per open file: the wrapper plus whatever the system's file
  // needs behind it.
  faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + state.system->szOsFile;
  faultVfs.mxPathname = state.system->mxPathname;
  faultVfs.zName = "talvorin-storage-faults";
  faultVfs.xOpen = xOpen;
  faultVfs.xDelete = xDelete;
  faultVfs.xAccess = xAccess;
  faultVfs.xFullPathname = xFullPathname;
  faultVfs.xDlOpen = xDlOpen;
  faultVfs.xDlError = xDlError;
  faultVfs.xDlSym = xDlSym;
  faultVfs.xDlClose = xDlClose;
  faultVfs.xRandomness = xRandomness;
  faultVfs.xSleep = xSleep;
  faultVfs.xCurrentTime = xCurrentTime;
  faultVfs.xGetLastError = xGetLastError;
  faultVfs.xCurrentTimeInt64 = xCurrentTimeInt64;
  sqlite3_vfs_register(&faultVfs, 1);
}

// Connections opened through this VFS must be closed first. The reset clears the system pointer,
// through which xOpen and xDelete forward.
StorageFaults::~StorageFaults() {
  sqlite3_vfs_unregister(&faultVfs);
  state = State();
}

// Restarts the count, so fromOperation = 3 lets two matching operations pass from here on,
// whatever ran earlier. Files that are already open are affected too.
void StorageFaults::arm(Fault fault, const std::string &fileName, int fromOperation) {
  state.fault = fault;
  state.fileName = fileName;
  state.from = fromOperation;
  state.count = 0;
  state.fired = false;
}

// Clears fired, so a test has to ask fired() before disarming. The count is left alone and can
// still be read.
void StorageFaults::disarm() {
  const std::string keep = state.fileName;
  state.fault = Fault::None;
  state.fired = false;
  state.fileName = keep;
}

// Includes the operations that were made to fail, not just those that passed.
int StorageFaults::counted() const { return state.count; }
bool StorageFaults::fired() const { return state.fired; }

}  // namespace storetest
