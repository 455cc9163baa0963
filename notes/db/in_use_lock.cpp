// The in-use lock of in_use_lock.h: flock(2) on a companion lock file. The
// lock file may be removed by whoever holds it alone, so a lock is good only
// when the file locked is still the one of that name; otherwise it is taken
// anew on the file now there.
#include "notes/db/in_use_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "notes/api/status.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::db {

namespace {

// Opens (making it when missing) the lock file; -1 when that cannot be done.
// A symbolic link in its place is never followed.
int openLockFile(const std::string &path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

// Whether fd is still the file of that name (no holder removed it meanwhile).
bool stillNamed(int fd, const std::string &path) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// The lock file's name: beside the file a symbolic link leads to, so that
// every name of the database that resolves to one file shares one lock.
std::string lockPathOf(const std::string &absolutePath) {
  char *real = realpath(absolutePath.c_str(), nullptr);
  std::string path = real != nullptr ? real : absolutePath;
  free(real);
  return path + kInUseLockSuffix;
}

}  // namespace

std::unique_ptr<InUseLock> InUseLock::take(const std::string &absolutePath, Kind kind) {
  const std::string lockPath = lockPathOf(absolutePath);
  const int operation = (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(store::busyTimeoutMilliseconds());
  for (;;) {
    const int fd = openLockFile(lockPath);
    if (fd < 0) return nullptr;
    if (flock(fd, operation) != 0) {
      const int error = errno;
      close(fd);
      if (error != EWOULDBLOCK) return nullptr;
      if (kind == Kind::Exclusive) store::fail(ERR_DB_IN_USE);
      if (std::chrono::steady_clock::now() >= deadline) store::fail(ERR_DB_BUSY);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (stillNamed(fd, lockPath)) return std::unique_ptr<InUseLock>(new InUseLock(lockPath, fd));
    close(fd);
  }
}

InUseLock::~InUseLock() {
  // Alone with the file (exclusive at once): no holder is left to need it.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd_, lockPath_)) unlink(lockPath_.c_str());
  close(fd_);
}

}  // namespace notesrt::db
