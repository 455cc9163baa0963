// File attachments of notes held in memory: NSFNoteAttachFile reads a file
// from disk into a new object piece by piece (compressed on request) and
// appends its $FILE item; NSFNoteExtractFile writes the object back to a file
// the same way; NSFNoteDetachFile removes the item. Objects themselves are the
// storage engine's; freeing unreferenced ones at save is save_rules.cpp's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "notes/api/item.h"
#include "notes/db/access_checks.h"
#include "notes/db/compression.h"
#include "notes/db/handles.h"
#include "notes/db/item_blocks.h"
#include "notes/store/time_keys.h"

using notesrt::db::guarded;
using notesrt::store::fail;

namespace {

using namespace notesrt;

// Bytes read from or written to disk at a time, and written to an object at
// a time (a whole number of the object's chunks, so no chunk is rewritten).
constexpr size_t kFilePiece = 1u << 20;
static_assert(kFilePiece % store::kObjectChunkSize == 0);
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;
constexpr int64_t kUnixEpochJulianDay = 2440588;

constexpr WORD kCompressions[] = {COMPRESS_NONE, COMPRESS_HUFF, COMPRESS_LZ1};

struct ErrnoStatus {
  int error;
  STATUS status;
};
constexpr ErrnoStatus kErrnoStatuses[] = {
    {ENOENT, ERR_FILE_NOT_FOUND}, {ENOTDIR, ERR_FILE_NOT_FOUND}, {EACCES, ERR_ACCESS_DENIED},
    {EPERM, ERR_ACCESS_DENIED},   {EROFS, ERR_ACCESS_DENIED},    {EISDIR, ERR_IS_DIRECTORY},
    {ENOSPC, ERR_DISK_FULL},      {EDQUOT, ERR_DISK_FULL},       {ENAMETOOLONG, ERR_PATH_TOO_LONG},
    {ENOMEM, ERR_MEMORY},
};

[[noreturn]] void failErrno(int error) {
  for (const ErrnoStatus &row : kErrnoStatuses)
    if (row.error == error) fail(row.status);
  fail(ERR_FILE_IO);
}

bool knownCompression(WORD compression) {
  for (WORD known : kCompressions)
    if (known == compression) return true;
  return false;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the failure of a close that loses written data.
  void close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failErrno(errno);
  }

 private:
  int fd_;
};

// Gives the free pages of file back to the file system: those of objects a
// failed write made and freed, so that the file is no larger than before the
// write. The log is cut as well when no other process is reading (nothing
// waits for one). A file made before free pages could be given back keeps
// them for reuse until it is compacted. Never throws: the pages stay free.
void giveBackFreePages(store::DatabaseFile &file) noexcept {
  if (file.readOnly()) return;
  sqlite3 *raw = file.connection().raw();
  try {
    file.connection().exec("PRAGMA incremental_vacuum");
    sqlite3_busy_timeout(raw, 0);
    sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  } catch (...) {
    // Busy or damaged: the pages stay on the free list and are reused.
  }
  sqlite3_busy_timeout(raw, store::busyTimeoutMilliseconds());
}

// An object made for an attachment; freed again unless kept.
class NewObject {
 public:
  NewObject(store::DatabaseFile &file, WORD objectClass) : file_(file), id_(file.allocObject(0, objectClass, 0)) {}
  ~NewObject() {
    if (kept_) return;
    try {
      file_.freeObject(id_);
    } catch (...) {
      // The object stays unreferenced; nothing refers to it.
    }
    giveBackFreePages(file_);
  }
  NewObject(const NewObject &) = delete;
  NewObject &operator=(const NewObject &) = delete;
  DWORD id() const { return id_; }
  void keep() { kept_ = true; }

 private:
  store::DatabaseFile &file_;
  DWORD id_;
  bool kept_ = false;
};

// Appends bytes to an object, written in whole pieces at increasing offsets.
class ObjectWriter {
 public:
  ObjectWriter(store::DatabaseFile &file, DWORD objectId) : file_(file), objectId_(objectId) {
    buffer_.reserve(kFilePiece);
  }
  void put(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t take = std::min(bytes.size(), kFilePiece - buffer_.size());
      buffer_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (buffer_.size() == kFilePiece) flush();
    }
  }
  void finish() { flush(); }

 private:
  void flush() {
    if (buffer_.empty()) return;
    if (offset_ + buffer_.size() > kMaxFileSize) fail(ERR_ATTACHMENT_TOO_LARGE);
    file_.writeObject(objectId_, static_cast<DWORD>(offset_), buffer_.data(), static_cast<DWORD>(buffer_.size()));
    offset_ += buffer_.size();
    buffer_.clear();
  }

  store::DatabaseFile &file_;
  DWORD objectId_;
  uint64_t offset_ = 0;
  std::string buffer_;
};

// A file written under a temporary name beside its final one, renamed into
// place by commit and removed otherwise.
class TemporaryOutput {
 public:
  explicit TemporaryOutput(const std::string &target) : target_(target) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = directory + ".notesrt-extract-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_.emplace(fd);
        return;
      }
      if (errno != EEXIST) {
        path_.clear();
        failErrno(errno);
      }
    }
    path_.clear();
    fail(ERR_FILE_IO);
  }
  ~TemporaryOutput() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryOutput(const TemporaryOutput &) = delete;
  TemporaryOutput &operator=(const TemporaryOutput &) = delete;

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_->get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        failErrno(errno);
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }
  void commit(bool readOnly, const struct timespec &modified) {
    const int fd = fd_->get();
    struct stat info {};
    if (readOnly && fstat(fd, &info) == 0) fchmod(fd, info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    const struct timespec times[2] = {{0, UTIME_NOW}, modified};
    futimens(fd, times);
    if (fsync(fd) != 0) failErrno(errno);
    fd_->close();
    if (rename(path_.c_str(), target_.c_str()) != 0) failErrno(errno);
    path_.clear();
  }

 private:
  std::string target_;
  std::string path_;
  std::optional<FileDescriptor> fd_;
};

std::string_view lastComponent(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

TIMEDATE timeDateOf(const struct timespec &time) { return store::timeDateOfUnix(time.tv_sec, time.tv_nsec); }

struct timespec unixTimeOf(const TIMEDATE &time) {
  const int64_t ticks = store::keyOf(time) - kUnixEpochJulianDay * store::kTicksPerDay;
  struct timespec out {};
  out.tv_sec = static_cast<time_t>(ticks / 100);
  out.tv_nsec = static_cast<long>(ticks % 100) * 10000000L;
  if (out.tv_nsec < 0) {
    out.tv_nsec += 1000000000L;
    --out.tv_sec;
  }
  return out;
}

// The file's birth time where the file system keeps one, else its
// modification time.
TIMEDATE createdTimeOf(int fd, const struct stat &info) {
  struct statx extended {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME))
    return store::timeDateOfUnix(extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec);
  return timeDateOf(info.st_mtim);
}

std::string fileObjectValue(const FILE_OBJECT &descriptor, std::string_view fileName) {
  std::string value;
  value.reserve(2 + FILE_OBJECT_SIZE + fileName.size());
  store::putWord(value, TYPE_OBJECT);
  value.append(reinterpret_cast<const char *>(&descriptor), FILE_OBJECT_SIZE);
  value.append(fileName);
  return value;
}

// The FILE_OBJECT of an item, or nothing when it is no file attachment.
std::optional<FILE_OBJECT> fileObjectOf(const store::StoredItem &item) {
  const std::string_view value = item.value();
  if (item.type() != TYPE_OBJECT || value.size() < FILE_OBJECT_SIZE) return std::nullopt;
  FILE_OBJECT descriptor;
  std::memcpy(&descriptor, value.data(), FILE_OBJECT_SIZE);
  const WORD kind = descriptor.Header.ObjectType & OBJECT_KIND_MASK;
  if (kind != OBJECT_FILE || value.size() < FILE_OBJECT_SIZE + size_t{descriptor.FileNameLength}) return std::nullopt;
  return descriptor;
}

STATUS attachFile(NOTEHANDLE note, const char *itemName, WORD itemNameLength, const char *pathName,
                  const char *originalPathName, WORD compression, BLOCKID *retItem) {
  db::OpenNote &open = db::noteHandle(note);
  db::OpenDatabase &database = db::databaseHandle(open.database);
  store::DatabaseFile &file = *database.file;
  if (!knownCompression(compression) || pathName == nullptr) return ERR_BAD_PARAMETER;
  std::string name = ATTACHMENT_ITEM_NAME;
  if (itemName != nullptr && itemNameLength != 0) {
    db::requireItemName(itemName, itemNameLength);
    name.assign(itemName, itemNameLength);
  } else if (itemName == nullptr && itemNameLength != 0) {
    return ERR_BAD_ITEM_NAME;
  }
  if (*pathName == '\0') return ERR_FILE_NOT_FOUND;

  FileDescriptor input(::open(pathName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (input.get() < 0) failErrno(errno);
  struct stat info {};
  if (fstat(input.get(), &info) != 0) failErrno(errno);
  if (S_ISDIR(info.st_mode)) return ERR_IS_DIRECTORY;
  if (!S_ISREG(info.st_mode)) return ERR_FILE_IO;
  if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) return ERR_ATTACHMENT_TOO_LARGE;

  db::requireObjectAlloc(database);
  const WORD stored = compression != COMPRESS_NONE && db::compressionAvailable() ? compression : COMPRESS_NONE;
  NewObject object(file, open.record.noteClass);
  ObjectWriter writer(file, object.id());
  std::optional<db::Compressor> compressor;
  if (stored != COMPRESS_NONE) compressor.emplace(stored);
  const db::ByteSink sink = [&](std::string_view bytes) { writer.put(bytes); };

  std::string piece(kFilePiece, '\0');
  uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(input.get(), piece.data(), piece.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      failErrno(errno);
    }
    const std::string_view bytes(piece.data(), static_cast<size_t>(got));
    total += bytes.size();
    if (total > kMaxFileSize) return ERR_ATTACHMENT_TOO_LARGE;
    if (compressor) compressor->feed(bytes, got == 0, sink);
    else writer.put(bytes);
    if (got == 0) break;
  }
  writer.finish();

  std::string fileName(lastComponent(originalPathName ? originalPathName : ""));
  if (fileName.empty()) fileName = lastComponent(pathName);
  if (fileName.size() > 0xFFFF) return ERR_PATH_TOO_LONG;
  FILE_OBJECT descriptor{};
  descriptor.Header.ObjectType = OBJECT_FILE;
  descriptor.Header.ObjectID = object.id();
  descriptor.FileNameLength = static_cast<WORD>(fileName.size());
  descriptor.HostType = HOST_UNIX;
  descriptor.Compression = stored;
  descriptor.FileAttributes = (info.st_mode & S_IWUSR) ? 0 : ATTRIB_READONLY;
  descriptor.Flags = 0;
  descriptor.FileSize = static_cast<DWORD>(total);
  const TIMEDATE created = createdTimeOf(input.get(), info), modified = timeDateOf(info.st_mtim);
  std::memcpy(&descriptor.FileCreated, &created, sizeof created);
  std::memcpy(&descriptor.FileModified, &modified, sizeof modified);

  store::StoredItem item;
  item.name = std::move(name);
  item.flags = ITEM_SUMMARY;
  item.typedValue = fileObjectValue(descriptor, fileName);
  open.record.unsavedObjects.reserve(open.record.unsavedObjects.size() + 1);
  db::ItemList::Entry &appended = open.items.append(std::move(item));
  open.record.unsavedObjects.push_back(object.id());
  object.keep();
  if (retItem) *retItem = db::itemBlockOf(note, open, appended);
  return NOERROR;
}

STATUS extractFile(NOTEHANDLE note, BLOCKID item, const char *fileName) {
  db::OpenNote &open = db::noteHandle(note);
  store::DatabaseFile &file = *db::databaseHandle(open.database).file;
  const std::optional<FILE_OBJECT> found = fileObjectOf(db::itemOfBlock(note, open, item).item);
  if (!found) return ERR_NOT_FILE_ATTACHMENT;
  if (fileName == nullptr) return ERR_BAD_PARAMETER;
  if (*fileName == '\0') return ERR_FILE_NOT_FOUND;
  const FILE_OBJECT descriptor = *found;
  if (!knownCompression(descriptor.Compression)) return ERR_ATTACHMENT_DAMAGED;
  DWORD size = 0;
  file.objectInfo(descriptor.Header.ObjectID, &size, nullptr, nullptr);
  const bool compressed = descriptor.Compression != COMPRESS_NONE;
  if (!compressed && size != descriptor.FileSize) return ERR_ATTACHMENT_DAMAGED;
  std::optional<db::Decompressor> decompressor;
  if (compressed) decompressor.emplace();
  struct stat existing {};
  if (stat(fileName, &existing) == 0 && S_ISDIR(existing.st_mode)) return ERR_IS_DIRECTORY;

  TemporaryOutput output(fileName);
  uint64_t written = 0;
  const db::ByteSink sink = [&](std::string_view bytes) {
    written += bytes.size();
    if (written > descriptor.FileSize) fail(ERR_ATTACHMENT_DAMAGED);
    output.write(bytes);
  };
  for (DWORD offset = 0; offset < size;) {
    const std::string piece = file.readObject(descriptor.Header.ObjectID, offset, OBJECT_READ_ALL);
    offset += static_cast<DWORD>(piece.size());
    if (decompressor) decompressor->feed(piece, sink);
    else sink(piece);
  }
  if ((decompressor && !decompressor->finished()) || written != descriptor.FileSize) return ERR_ATTACHMENT_DAMAGED;
  TIMEDATE modified;
  std::memcpy(&modified, &descriptor.FileModified, sizeof modified);
  output.commit((descriptor.FileAttributes & ATTRIB_READONLY) != 0, unixTimeOf(modified));
  return NOERROR;
}

}  // namespace

namespace notesrt::db {

void releaseUnsavedObjects(OpenDatabase &database, OpenNote &note) noexcept {
  std::vector<DWORD> objects;
  objects.swap(note.record.unsavedObjects);
  if (objects.empty() || !database.file) return;
  try {
    database.file->freeUnreferencedObjects(objects);
  } catch (...) {
    // Left unreferenced in the file (read-only, busy or damaged); no note refers to them.
  }
  giveBackFreePages(*database.file);
}

}  // namespace notesrt::db

NOTESAPI STATUS NSFNoteAttachFile(NOTEHANDLE note, const char *itemName, WORD itemNameLength, const char *pathName,
                                  const char *originalPathName, WORD compression, BLOCKID *retItem) {
  return guarded(
      [&] { return attachFile(note, itemName, itemNameLength, pathName, originalPathName, compression, retItem); });
}

NOTESAPI STATUS NSFNoteExtractFile(NOTEHANDLE note, BLOCKID item, const char *fileName,
                                   const void * /*decryptionKey*/) {
  return guarded([&] { return extractFile(note, item, fileName); });
}

NOTESAPI STATUS NSFNoteDetachFile(NOTEHANDLE note, BLOCKID item) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    db::ItemList::Entry &entry = db::itemOfBlock(note, open, item);
    if (!fileObjectOf(entry.item)) return ERR_NOT_FILE_ATTACHMENT;
    open.items.erase(entry);
    return NOERROR;
  });
}
