// SQLite connection, statement and transaction ownership, how a file is
// opened for reading only, and the mapping of SQLite result codes to Notes
// statuses. What the tables hold is schema.cpp's and database_file.cpp's
// business.
#include "notes/store/sqlite_raii.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "notes/api/status.h"

namespace notesrt::store {

namespace {

std::atomic<int> busyTimeout{5000};

struct CodeStatus {
  int code;
  STATUS status;
};

// Primary SQLite result codes (extended codes are reduced to these first).
constexpr CodeStatus kCodeStatuses[] = {
    {SQLITE_OK, NOERROR},           {SQLITE_ERROR, ERR_DB_IO},
    {SQLITE_PERM, ERR_ACCESS_DENIED}, {SQLITE_BUSY, ERR_DB_BUSY},
    {SQLITE_LOCKED, ERR_DB_BUSY},   {SQLITE_NOMEM, ERR_MEMORY},
    {SQLITE_READONLY, ERR_DB_READONLY}, {SQLITE_IOERR, ERR_DB_IO},
    {SQLITE_CORRUPT, ERR_DAMAGED_DB}, {SQLITE_FULL, ERR_DISK_FULL},
    {SQLITE_CANTOPEN, ERR_DB_IO},   {SQLITE_PROTOCOL, ERR_DB_BUSY},
    {SQLITE_SCHEMA, ERR_DB_BUSY},   {SQLITE_TOOBIG, ERR_BAD_SIZE},
    {SQLITE_CONSTRAINT, ERR_DB_IO}, {SQLITE_MISMATCH, ERR_DAMAGED_DB},
    {SQLITE_AUTH, ERR_ACCESS_DENIED}, {SQLITE_RANGE, ERR_BAD_PARAMETER},
    {SQLITE_NOTADB, ERR_NOT_NSF},   {SQLITE_ROW, NOERROR},
    {SQLITE_DONE, NOERROR},
};

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The size of a file; -1 when there is none.
int64_t sizeOf(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// path as an SQLite URI naming the file as immutable.
std::string immutableUri(const std::string &path) {
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c <= 0x20 || c >= 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

int openForReading(const std::string &path, int flags, sqlite3 **db) {
  *db = nullptr;
  flags |= SQLITE_OPEN_READONLY;
  // Whoever may write the directory (root always) can make the index.
  if (access(directoryOf(path).c_str(), W_OK) == 0 || sizeOf(path + "-shm") >= 0)
    return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  if (sizeOf(path + "-wal") > 0) fail(ERR_ACCESS_DENIED);
  return sqlite3_open_v2(immutableUri(path).c_str(), db, flags | SQLITE_OPEN_URI, nullptr);
}

STATUS statusOfSqlite(int sqliteCode) {
  const int primary = sqliteCode & 0xFF;
  for (const CodeStatus &row : kCodeStatuses)
    if (row.code == primary) return row.status;
  return ERR_DB_IO;
}

int busyTimeoutMilliseconds() { return busyTimeout.load(); }
void setBusyTimeoutMilliseconds(int milliseconds) { busyTimeout.store(milliseconds); }

Connection::Connection(const std::string &path, Mode mode) : mode_(mode), path_(path) {
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
  int rc = SQLITE_OK;
  bool queryOnly = false;
  if (mode == Mode::Inspect) {
    queryOnly = access(path.c_str(), W_OK) == 0 && access(directoryOf(path).c_str(), W_OK) == 0;
    if (!queryOnly) mode = Mode::ReadOnly;
  }
  switch (mode) {
    case Mode::ReadOnly: rc = openForReading(path, flags, &db_); break;
    case Mode::Inspect: rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_READWRITE, nullptr); break;
    case Mode::ReadWrite: rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_READWRITE, nullptr); break;
    case Mode::Create:
      rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      break;
  }
  if (rc != SQLITE_OK) {
    const STATUS status = statusOfSqlite(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    fail(status);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMilliseconds());
  if (queryOnly) {
    // Set before the file is first read; reads nothing itself.
    rc = sqlite3_exec(db_, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      fail(statusOfSqlite(rc));
    }
  }
}

void Connection::closeWithoutWriting() noexcept {
  refused_ = true;
  if (db_ == nullptr || sqlite3_total_changes(db_) > 0) return;
  if (sizeOf(path_ + "-wal") > 0) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

Connection::~Connection() {
  for (auto &entry : statements_) sqlite3_finalize(entry.second);
  // As a read-only connection's close: no checkpoint, the log files stay for
  // the next connection (DatabaseFind's look before an open of the file
  // spares that open making them anew).
  if (mode_ == Mode::Inspect && !refused_ && db_ != nullptr)
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // A connection that wrote folds the write-ahead log into the file before
  // it closes, also when other connections (of this process or another) keep
  // the file open and so keep SQLite's close from doing it: the .nsf file
  // alone then holds everything written. PASSIVE: it never waits for readers.
  if (mode_ != Mode::ReadOnly && db_ != nullptr && sqlite3_total_changes(db_) > 0)
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

void Connection::raise(int sqliteCode) const { fail(statusOfSqlite(sqliteCode)); }

void Connection::exec(const char *sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(rc);
}

sqlite3_stmt *Connection::cached(const char *sql) {
  // Keyed by address: every caller passes a string literal.
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt *statement = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    raise(rc);
  }
  try {
    statements_.emplace(sql, statement);
  } catch (...) {
    sqlite3_finalize(statement);
    throw;
  }
  return statement;
}

Query::Query(Connection &connection, const char *sql)
    : connection_(connection), statement_(connection.cached(sql)) {}

Query::~Query() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

Query &Query::bind(int index, int64_t value) {
  const int rc = sqlite3_bind_int64(statement_, index, value);
  if (rc != SQLITE_OK) connection_.raise(rc);
  return *this;
}

Query &Query::bindBlob(int index, const void *data, size_t length) {
  // A zero-length blob must still be a blob, not NULL: give a valid pointer.
  static const char empty = 0;
  const int rc = sqlite3_bind_blob64(statement_, index, length ? data : &empty, length, SQLITE_STATIC);
  if (rc != SQLITE_OK) connection_.raise(rc);
  return *this;
}

Query &Query::bindNull(int index) {
  const int rc = sqlite3_bind_null(statement_, index);
  if (rc != SQLITE_OK) connection_.raise(rc);
  return *this;
}

bool Query::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_.raise(rc);
}

void Query::run() {
  while (step()) {
  }
  sqlite3_reset(statement_);
}

bool Query::runUnless(int allowed) {
  int rc;
  while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
  }
  if (rc == SQLITE_DONE || rc == allowed) {
    sqlite3_reset(statement_);
    return rc == SQLITE_DONE;
  }
  connection_.raise(rc);
}

std::string_view Query::blob(int column) const {
  const void *data = sqlite3_column_blob(statement_, column);
  const int length = sqlite3_column_bytes(statement_, column);
  return data ? std::string_view(static_cast<const char *>(data), static_cast<size_t>(length)) : std::string_view();
}

namespace {

// Steps one of the transaction statements kept prepared on the connection
// (sqlite3_exec would compile it anew on every call); the SQLite result code.
int runControl(Connection &connection, const char *sql) {
  sqlite3_stmt *statement = connection.cached(sql);
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

Transaction::Transaction(Connection &connection, Kind kind) : connection_(connection) {
  const int rc = runControl(connection_, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (rc != SQLITE_OK) connection_.raise(rc);
  open_ = true;
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    runControl(connection_, "ROLLBACK");
  } catch (...) {
    sqlite3_exec(connection_.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  const int rc = runControl(connection_, "COMMIT");
  if (rc != SQLITE_OK) connection_.raise(rc);  // destructor rolls back
  open_ = false;
}

}  // namespace notesrt::store
