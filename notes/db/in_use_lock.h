// The in-use lock of a database file, across processes: every handle that has
// the database open holds a shared lock on the companion file "<file>-lock";
// deleting or replacing the database takes it exclusively without waiting,
// so a database open anywhere is never deleted or replaced under a handle.
// The database file itself is never opened here: closing a descriptor of it
// would drop the locks SQLite holds on it in this process.
#pragma once

#include <memory>
#include <string>

namespace notesrt::db {

// Appended to a database's path to name its lock file.
inline constexpr const char *kInUseLockSuffix = "-lock";

class InUseLock {
 public:
  enum class Kind {
    Shared,    // held while a handle has the database open
    Exclusive  // held while the database is deleted or replaced
  };

  // Takes the lock of the database at absolutePath (the database need not
  // exist). Shared waits out a delete or replace in progress, up to the busy
  // timeout (then throws ERR_DB_BUSY); Exclusive throws ERR_DB_IN_USE at once
  // when any handle of any process holds the database open. Returns null,
  // without a lock, when the lock file cannot be made or opened (a directory
  // this process may not write, a file system without locks): whoever cannot
  // write the directory cannot delete or replace the database either.
  static std::unique_ptr<InUseLock> take(const std::string &absolutePath, Kind kind);

  // Releases the lock, and removes the lock file when no process holds it.
  ~InUseLock();
  InUseLock(const InUseLock &) = delete;
  InUseLock &operator=(const InUseLock &) = delete;

 private:
  InUseLock(std::string lockPath, int fd) : lockPath_(std::move(lockPath)), fd_(fd) {}

  std::string lockPath_;
  int fd_;
};

}  // namespace notesrt::db
