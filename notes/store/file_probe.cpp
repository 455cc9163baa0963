// Read-only checks of a would-be database file: the raw header bytes first
// (without SQLite, so that any file can be looked at safely), then SQLite on a
// read-only connection for the format version and header row. Opening for
// writing is database_file.cpp's business, after this probe has passed.
#include "notes/store/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "notes/api/status.h"
#include "notes/store/schema.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::store {

namespace {

constexpr size_t kHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its NUL

uint32_t bigEndian(const unsigned char *p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

STATUS statusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERR_ACCESS_DENIED;
    case EISDIR: return ERR_IS_DIRECTORY;
    case ENAMETOOLONG: return ERR_PATH_TOO_LONG;
    default: return ERR_DB_IO;
  }
}

// The header bytes: foreign files are ERR_NOT_NSF, ours cut short ERR_DAMAGED_DB.
void checkRawHeader(const std::string &path) {
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail(statusOfErrno(errno));
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) fail(statusOfErrno(errno));
  if (S_ISDIR(info.st_mode)) fail(ERR_IS_DIRECTORY);
  if (!S_ISREG(info.st_mode)) fail(ERR_NOT_NSF);
  unsigned char header[kHeaderSize];
  size_t have = 0;
  while (have < kHeaderSize) {
    const ssize_t got = pread(fd.get(), header + have, kHeaderSize - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(ERR_DB_IO);
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  const bool magic = have >= sizeof kSqliteMagic && std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) == 0;
  if (!magic) fail(ERR_NOT_NSF);
  if (have < kHeaderSize) fail(ERR_DAMAGED_DB);
  if (static_cast<int32_t>(bigEndian(header + 68, 4)) != kApplicationId) fail(ERR_NOT_NSF);
  uint32_t pageSize = bigEndian(header + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) fail(ERR_DAMAGED_DB);
  // The page count in the header is valid when its "valid for" counter equals
  // the change counter. A checkpoint writes pages before the header and cuts
  // the file after, so the file is never legitimately shorter than that.
  const uint32_t changeCounter = bigEndian(header + 24, 4);
  const uint32_t pageCount = bigEndian(header + 28, 4);
  const uint32_t validFor = bigEndian(header + 92, 4);
  if (validFor == changeCounter && pageCount > 0 &&
      static_cast<uint64_t>(info.st_size) < static_cast<uint64_t>(pageCount) * pageSize)
    fail(ERR_DAMAGED_DB);
  if (info.st_size % pageSize != 0) fail(ERR_DAMAGED_DB);
}

bool isRecoveryCode(int code) {
  return code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTINIT || (code & 0xFF) == SQLITE_CANTOPEN ||
         (code & 0xFF) == SQLITE_BUSY;
}

}  // namespace

ProbeVerdict probeDatabaseFile(const std::string &absolutePath) {
  checkRawHeader(absolutePath);
  // SQLite on a read-only connection: the schema, the version, the header row.
  sqlite3 *raw = nullptr;
  const int openCode =
      sqlite3_open_v2(absolutePath.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  struct Closer {
    sqlite3 *db;
    ~Closer() { sqlite3_close_v2(db); }
  } closer{raw};
  if (openCode != SQLITE_OK) {
    if (isRecoveryCode(openCode)) return ProbeVerdict::NeedsRecovery;
    fail(statusOfSqlite(openCode) == ERR_NOT_NSF ? ERR_NOT_NSF : ERR_DAMAGED_DB);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, busyTimeoutMilliseconds());
  const char *checks =
      "SELECT (SELECT version FROM schema_version), "
      "(SELECT count(*) FROM dbheader WHERE id = 1), "
      "(SELECT count(*) FROM sqlite_schema WHERE name IN ('notes', 'items', 'objects', 'object_chunks'))";
  sqlite3_stmt *statement = nullptr;
  int code = sqlite3_prepare_v2(raw, checks, -1, &statement, nullptr);
  int version = 0, headerRows = 0, tables = 0;
  if (code == SQLITE_OK) {
    code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
      version = sqlite3_column_int(statement, 0);
      headerRows = sqlite3_column_int(statement, 1);
      tables = sqlite3_column_int(statement, 2);
      code = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_OK) {
    if (isRecoveryCode(code)) return ProbeVerdict::NeedsRecovery;
    fail(ERR_DAMAGED_DB);  // ours by its header, yet its schema cannot be read
  }
  if (version > kSchemaVersion) fail(ERR_NEWER_FORMAT);
  if (version < 1 || headerRows != 1 || tables != 4) fail(ERR_DAMAGED_DB);
  return ProbeVerdict::Database;
}

}  // namespace notesrt::store
