// Named shared memory: a block one process creates under a name and another
// opens by that name. Objects are private to the user (mode 0600, and open
// refuses an object owned by anyone else). Whoever holds a SharedMemory owns
// its mapping; the name stays until removeName (or the creator's cleanup).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(SharedMemory &&other) noexcept;
  SharedMemory &operator=(SharedMemory &&other) noexcept;
  SharedMemory(const SharedMemory &) = delete;
  SharedMemory &operator=(const SharedMemory &) = delete;

  // Creates the object, zero-filled, readable and writable, mode 0600. A stale
  // object of the same name (left by a dead process) is removed first.
  static ApiRet create(std::string_view objectName, size_t size, SharedMemory *out);
  // Opens an existing object of this user, read and write, at its full size.
  // ERROR_FILE_NOT_FOUND when there is none; ERROR_ACCESS_DENIED for another user's.
  static ApiRet open(std::string_view objectName, SharedMemory *out);

  void *data() const { return data_; }
  size_t size() const { return size_; }
  bool valid() const { return data_ != nullptr; }
  const std::string &posixName() const { return posixName_; }

  // Removes the name when it still names this very object (not one made since
  // under the same name). The mapping stays usable.
  ApiRet removeName();
  // Unmaps; the name is kept.
  void close();

 private:
  void *data_ = nullptr;
  size_t size_ = 0;
  std::string posixName_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Removes every object of this user whose POSIX name begins with prefix
// (a prefix such as "/sharemem.TALVORIN.1a2b."). Used to clear leftovers of a
// dead peer. Returns how many were removed.
int removeObjectsWithPrefix(const std::string &posixPrefix);

// Removes every object of this user named prefix + P, or prefix + P + "." and
// more, for one of the prefixes, where P is a process identifier in lower-case
// hexadecimal and no process of that identifier exists: what the relays of
// processes that all died (killed together) left. Returns how many were removed.
int removeObjectsOfEndedProcesses(const std::vector<std::string> &posixPrefixes);

}  // namespace platform
