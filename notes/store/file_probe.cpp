// Read-only checks of a would-be database file: the raw header bytes first
// (through SQLite's file layer only, never its database engine, so that any
// file can be looked at safely), then SQLite on a connection for the format
// version, header row and tables. Opening for writing is database_file.cpp's
// business, after the header check has passed.
#include "notes/store/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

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

// A file opened through SQLite's own file layer and closed with it. SQLite's
// close keeps the descriptor open while other connections of this process
// hold locks on the file: POSIX locks belong to the process, and a plain
// close() of any descriptor of the file would drop every one of them, so that
// other processes could checkpoint and reset the log under those connections.
class SqliteFile {
 public:
  explicit SqliteFile(const std::string &path)
      : vfs_(sqlite3_vfs_find(nullptr)),
        name_(sqlite3_create_filename(path.c_str(), "", "", 0, nullptr)),
        bytes_(new char[vfs_->szOsFile]()) {
    if (name_ == nullptr) fail(ERR_MEMORY);
    int outFlags = 0;
    opened_ = vfs_->xOpen(vfs_, name_, file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outFlags);
  }
  ~SqliteFile() {
    if (locked_) file()->pMethods->xUnlock(file(), SQLITE_LOCK_NONE);
    if (file()->pMethods != nullptr) file()->pMethods->xClose(file());
    sqlite3_free_filename(name_);
  }
  SqliteFile(const SqliteFile &) = delete;
  SqliteFile &operator=(const SqliteFile &) = delete;
  bool ok() const { return opened_ == SQLITE_OK && file()->pMethods != nullptr; }
  // The shared lock every connection of the file holds while it is open.
  // While it is held no connection can take the exclusive lock with which the
  // last one to close moves the log into the file and deletes the log.
  // false when it cannot be had at once.
  bool lockShared() {
    locked_ = file()->pMethods->xLock(file(), SQLITE_LOCK_SHARED) == SQLITE_OK;
    return locked_;
  }
  int64_t size() {
    sqlite3_int64 bytes = 0;
    if (file()->pMethods->xFileSize(file(), &bytes) != SQLITE_OK) fail(ERR_DB_IO);
    return bytes;
  }
  // Reads up to size bytes from offset 0; the number read.
  size_t readHeader(unsigned char *buffer, size_t size, int64_t fileSize) {
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(fileSize, static_cast<int64_t>(size)));
    if (wanted == 0) return 0;
    const int code = file()->pMethods->xRead(file(), buffer, static_cast<int>(wanted), 0);
    // A short read fills the rest with zeros: the file shrank meanwhile.
    if (code != SQLITE_OK && code != SQLITE_IOERR_SHORT_READ) fail(ERR_DB_IO);
    return wanted;
  }

 private:
  sqlite3_file *file() const { return reinterpret_cast<sqlite3_file *>(bytes_.get()); }

  sqlite3_vfs *vfs_;
  sqlite3_filename name_;
  std::unique_ptr<char[]> bytes_;
  int opened_ = SQLITE_CANTOPEN;
  bool locked_ = false;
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

bool exists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

// The header bytes: foreign files are ERR_NOT_NSF, ours cut short ERR_DAMAGED_DB.
void checkFileHeader(const std::string &path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) fail(statusOfErrno(errno));
  if (S_ISDIR(info.st_mode)) fail(ERR_IS_DIRECTORY);
  if (!S_ISREG(info.st_mode)) fail(ERR_NOT_NSF);
  if (access(path.c_str(), R_OK) != 0) fail(statusOfErrno(errno));
  SqliteFile file(path);
  if (!file.ok()) fail(ERR_DB_IO);
  // The size is judged only while the file is at rest: under the shared lock,
  // with no log beside it once the header and the size have been read. While
  // a log is there, a checkpoint may be writing pages past the end of the file
  // after the header that counts them, and the file is not yet as long as its
  // header says; SQLite's own reads then judge the pages.
  const bool locked = file.lockShared();
  const int64_t fileSize = file.size();
  unsigned char header[kHeaderSize];
  const size_t have = file.readHeader(header, kHeaderSize, fileSize);
  const bool atRest = locked && !exists(path + "-wal");
  const bool magic = have >= sizeof kSqliteMagic && std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) == 0;
  if (!magic) fail(ERR_NOT_NSF);
  if (have < kHeaderSize) fail(ERR_DAMAGED_DB);
  if (static_cast<int32_t>(bigEndian(header + 68, 4)) != kApplicationId) fail(ERR_NOT_NSF);
  uint32_t pageSize = bigEndian(header + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) fail(ERR_DAMAGED_DB);
  if (!atRest) return;
  // The page count in the header is valid when its "valid for" counter equals
  // the change counter.
  const uint32_t changeCounter = bigEndian(header + 24, 4);
  const uint32_t pageCount = bigEndian(header + 28, 4);
  const uint32_t validFor = bigEndian(header + 92, 4);
  if (validFor == changeCounter && pageCount > 0 &&
      static_cast<uint64_t>(fileSize) < static_cast<uint64_t>(pageCount) * pageSize)
    fail(ERR_DAMAGED_DB);
  if (fileSize % pageSize != 0) fail(ERR_DAMAGED_DB);
}

namespace {

bool isRecoveryCode(int code) {
  return code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTINIT || (code & 0xFF) == SQLITE_CANTOPEN ||
         (code & 0xFF) == SQLITE_BUSY;
}

struct SchemaFacts {
  int version = 0, headerRows = 0, tables = 0;
};

// One statement reads what the checks need; the SQLite result code.
int readSchemaFacts(sqlite3_stmt *statement, SchemaFacts *facts) {
  int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) {
    facts->version = sqlite3_column_int(statement, 0);
    facts->headerRows = sqlite3_column_int(statement, 1);
    facts->tables = sqlite3_column_int(statement, 2);
    code = SQLITE_OK;
  }
  sqlite3_reset(statement);
  return code;
}

constexpr const char *kSchemaChecks =
    "SELECT (SELECT version FROM schema_version), "
    "(SELECT count(*) FROM dbheader WHERE id = 1), "
    "(SELECT count(*) FROM sqlite_schema WHERE name IN ('notes', 'items', 'objects', 'object_chunks'))";

void judge(const SchemaFacts &facts) {
  if (facts.version > kSchemaVersion) fail(ERR_NEWER_FORMAT);
  if (facts.version < 1 || facts.headerRows != 1 || facts.tables != 4) fail(ERR_DAMAGED_DB);
}

}  // namespace

int checkOpenedFile(Connection &connection) {
  sqlite3_stmt *statement = nullptr;
  int code = sqlite3_prepare_v2(connection.raw(), kSchemaChecks, -1, &statement, nullptr);
  SchemaFacts facts;
  if (code == SQLITE_OK) code = readSchemaFacts(statement, &facts);
  sqlite3_finalize(statement);
  if (code != SQLITE_OK) {
    // A file that cannot be read now (another process recovering it, a log
    // that cannot be opened, a read-only file whose log needs replaying) is
    // told as such; anything else means that the schema cannot be read.
    if (isRecoveryCode(code) || (code & 0xFF) == SQLITE_READONLY || (code & 0xFF) == SQLITE_NOMEM ||
        (code & 0xFF) == SQLITE_LOCKED)
      connection.raise(code);
    fail(ERR_DAMAGED_DB);  // ours by its header, yet its schema cannot be read
  }
  judge(facts);
  return facts.version;
}

ProbeVerdict probeDatabaseFile(const std::string &absolutePath) { return probeDatabaseFile(absolutePath, nullptr); }

ProbeVerdict probeDatabaseFile(const std::string &absolutePath, sqlite3 **opened) {
  if (opened != nullptr) *opened = nullptr;
  checkFileHeader(absolutePath);
  // SQLite on a read-only connection: the schema, the version, the header row.
  sqlite3 *raw = nullptr;
  struct Closer {
    sqlite3 *&db;
    ~Closer() { sqlite3_close_v2(db); }
  } closer{raw};
  const int openCode = openForReading(absolutePath, SQLITE_OPEN_NOMUTEX, &raw);
  if (openCode != SQLITE_OK) {
    if (isRecoveryCode(openCode)) return ProbeVerdict::NeedsRecovery;
    fail(statusOfSqlite(openCode) == ERR_NOT_NSF ? ERR_NOT_NSF : ERR_DAMAGED_DB);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, busyTimeoutMilliseconds());
  sqlite3_stmt *statement = nullptr;
  int code = sqlite3_prepare_v2(raw, kSchemaChecks, -1, &statement, nullptr);
  SchemaFacts facts;
  if (code == SQLITE_OK) code = readSchemaFacts(statement, &facts);
  sqlite3_finalize(statement);
  if (code != SQLITE_OK) {
    if (isRecoveryCode(code)) return ProbeVerdict::NeedsRecovery;
    fail(ERR_DAMAGED_DB);  // ours by its header, yet its schema cannot be read
  }
  judge(facts);
  if (opened != nullptr) std::swap(*opened, raw);  // the closer now closes nothing
  return ProbeVerdict::Database;
}

}  // namespace notesrt::store
