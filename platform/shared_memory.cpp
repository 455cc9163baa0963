// Named shared memory over shm_open and mmap. Ownership is checked at open
// (fstat owner must be this user) and the identity of the object (device and
// inode) is kept so that removeName never removes a newer object of the same name.
#include "platform/shared_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/object_names.h"
#include "platform/process.h"

namespace platform {

namespace {

// Gives the processes of one user named blocks of memory. create and open both turn the name into
// a descriptor, check or size the object, map it here and close the descriptor, which the mapping
// does not need. Only after that do they replace *out, so a failed call leaves it as it was. Two
// sweeps over /dev/shm clear names left behind, one by prefix alone, the other also by the process
// identifier that follows it.
ApiRet mapDescriptor(int fd, size_t size, void **data) {
  void *address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) return fromErrno(errno);
  *data = address;
  return NO_ERROR;
}

}  // namespace

SharedMemory::~SharedMemory() { close(); }

SharedMemory::SharedMemory(SharedMemory &&other) noexcept { *this = std::move(other); }

// Unmaps what this object held before taking over the other's mapping. The other is left with a
// null address, so its destructor unmaps nothing and the block has one owner.
SharedMemory &SharedMemory::operator=(SharedMemory &&other) noexcept {
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    posixName_ = std::move(other.posixName_);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

void SharedMemory::close() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

ApiRet SharedMemory::create(std::string_view objectName, size_t size, SharedMemory *out) {
  std::string name;
  if (ApiRet rc = posixObjectName(objectName, &name)) return rc;
  if (size == 0) return ERROR_INVALID_PARAMETER;
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    // A process that had our identifier before us died without cleaning up.
    shm_unlink(name.c_str());
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  }
  if (fd < 0) return fromErrno(errno);
  struct stat info{};
  ApiRet rc = NO_ERROR;
  // fchmod sets the full mode whatever the umask took away at shm_open. A new object has size 0
  // until ftruncate extends it with zero bytes, and pages past the end could not be touched.
  if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 || fstat(fd, &info) != 0)
    rc = fromErrno(errno);
  void *data = nullptr;
  if (rc == NO_ERROR) rc = mapDescriptor(fd, size, &data);
  ::close(fd);
  // The name was made by this call, so a failure takes it away again.
  if (rc != NO_ERROR) {
    shm_unlink(name.c_str());
    return rc;
  }
  out->close();
  out->data_ = data;
  out->size_ = size;
  out->posixName_ = std::move(name);
  out->device_ = info.st_dev;
  out->inode_ = info.st_ino;
  return NO_ERROR;
}

ApiRet SharedMemory::open(std::string_view objectName, SharedMemory *out) {
  std::string name;
  if (ApiRet rc = posixObjectName(objectName, &name)) return rc;
  int fd = shm_open(name.c_str(), O_RDWR, 0);
  if (fd < 0) return fromErrno(errno);
  struct stat info{};
  ApiRet rc = NO_ERROR;
  // All checks come before the mapping. Any group or other permission bit refuses the object: 0640
  // & 0077 leaves 0040. A size of 0, as between a creator's shm_open and its ftruncate, gives
  // ERROR_INVALID_HANDLE.
  if (fstat(fd, &info) != 0) rc = fromErrno(errno);
  else if (info.st_uid != geteuid() || (info.st_mode & 0077) != 0) rc = ERROR_ACCESS_DENIED;
  else if (info.st_size <= 0) rc = ERROR_INVALID_HANDLE;
  void *data = nullptr;
  if (rc == NO_ERROR) rc = mapDescriptor(fd, static_cast<size_t>(info.st_size), &data);
  ::close(fd);
  if (rc != NO_ERROR) return rc;
  out->close();
  out->data_ = data;
  out->size_ = static_cast<size_t>(info.st_size);
  out->posixName_ = std::move(name);
  out->device_ = info.st_dev;
  out->inode_ = info.st_ino;
  return NO_ERROR;
}

ApiRet SharedMemory::removeName() {
  // The name is empty until create or open has succeeded. close keeps it, so the name can still be
  // removed after unmapping.
  if (posixName_.empty()) return ERROR_INVALID_HANDLE;
  int fd = shm_open(posixName_.c_str(), O_RDONLY, 0);
  if (fd < 0) return fromErrno(errno);
  struct stat info{};
  const bool same = fstat(fd, &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
  ::close(fd);
  if (!same) return ERROR_FILE_NOT_FOUND;
  return shm_unlink(posixName_.c_str()) == 0 ? NO_ERROR : fromErrno(errno);
}

int removeObjectsWithPrefix(const std::string &posixPrefix) {
  // POSIX shared memory objects live in /dev/shm on Linux.
  if (posixPrefix.size() < 2 || posixPrefix[0] != '/') return 0;
  // Directory entries carry no leading slash, so it is cut off for the comparison and put back for
  // shm_unlink. The length test above refuses a bare "/", which would match every entry.
  const std::string filePrefix = posixPrefix.substr(1);
  DIR *dir = opendir("/dev/shm");
  if (dir == nullptr) return 0;
  int removed = 0;
  while (dirent *entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, filePrefix.c_str(), filePrefix.size()) != 0) continue;
    struct stat info{};
    const std::string path = std::string("/dev/shm/") + entry->d_name;
    if (stat(path.c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
    if (shm_unlink((std::string("/") + entry->d_name).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

namespace {

// The process identifier that follows the prefix in a name, or 0 when the rest
// is not hexadecimal digits up to the end or a ".".
pid_t identifierAfter(const char *rest) {
  unsigned long value = 0;
  int digits = 0;
  for (; *rest != '\0' && *rest != '.'; ++rest, ++digits) {
    const char c = *rest;
    // Eight digits at most keep the value within 32 bits. "1a2b.x0.5" runs through 1, 26, 418 and
    // 6699 and stops at the dot; an upper-case digit gives 0.
    if (digits == 8 || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    value = value * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return digits == 0 || value > 0x7FFFFFFFul ? 0 : static_cast<pid_t>(value);
}

}  // namespace

int removeObjectsOfEndedProcesses(const std::vector<std::string> &posixPrefixes) {
  DIR *dir = opendir("/dev/shm");
  if (dir == nullptr) return 0;
  int removed = 0;
  while (dirent *entry = readdir(dir)) {
    for (const std::string &prefix : posixPrefixes) {
      if (prefix.size() < 2 || prefix[0] != '/') continue;
      if (std::strncmp(entry->d_name, prefix.c_str() + 1, prefix.size() - 1) != 0) continue;
      const pid_t owner = identifierAfter(entry->d_name + prefix.size() - 1);
      // The first prefix that matches decides: with no readable identifier, or a process that
      // still exists, the object stays and the other prefixes are not tried.
      if (owner <= 0 || processExists(owner)) break;
      struct stat info{};
      const std::string path = std::string("/dev/shm/") + entry->d_name;
      if (stat(path.c_str(), &info) == 0 && info.st_uid == geteuid() &&
          shm_unlink((std::string("/") + entry->d_name).c_str()) == 0)
        ++removed;
      break;
    }
  }
  closedir(dir);
  return removed;
}

}  // namespace platform
