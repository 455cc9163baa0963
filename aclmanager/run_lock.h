// One ACL manager run at a time per manager database: korvante finds the
// manager database file its command line names, by the same rules as the
// procedure and the Notes runtime, and holds an exclusive flock(2) on it for
// the whole run. The system drops the lock when the process ends, however it
// ends. SQLite's own locks (fcntl) on the same file are independent of it.
#pragma once

#include <string>

namespace korvante {

// The manager database's name as the procedure makes it from its argument
// string: the first word in capitals ("ACLDEMO" when there is none), its
// extension (from the first "." of the last path part) replaced by ".NSF".
std::string managerDatabaseName(const std::string &arguments);

// The file that name opens (absolute), found as the runtime finds it: the
// data directory of NOTES.INI, separators, SERVER!! of the local server, and
// letter case ignored for names that do not exist as written. Empty when no
// such file exists (then there is nothing to lock).
std::string managerDatabaseFile(const std::string &name);

enum class LockStatus {
  Held,      // this process holds the lock now
  Busy,      // another process holds it
  NoFile,    // the file does not exist or cannot be opened: nothing was locked
};

// An exclusive lock on a file for the lifetime of the object (and of the
// process: the descriptor is not inherited by programs the process starts).
class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock &) = delete;
  RunLock &operator=(const RunLock &) = delete;

  // Takes the lock on path without waiting. Call once.
  LockStatus acquire(const std::string &path);

 private:
  int fd_ = -1;
};

}  // namespace korvante
