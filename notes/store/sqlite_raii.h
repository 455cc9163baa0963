// Owning wrappers of SQLite for the storage engine: a connection with its
// cache of prepared statements, a scoped use of one statement, and read and
// write transactions that roll back unless committed. SQLite failures become
// StoreErrors carrying a Notes status; notes/db turns them into call results.
// Not thread-safe: the API serialises its calls.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "notes/api/notes_types.h"

namespace notesrt::store {

// A failure inside the storage engine, as the Notes status the caller gets.
struct StoreError {
  STATUS status;
};

[[noreturn]] inline void fail(STATUS status) { throw StoreError{status}; }

// The Notes status an SQLite result code stands for (0 for SQLITE_OK/ROW/DONE).
STATUS statusOfSqlite(int sqliteCode);

// How long a connection waits for another process's write lock before the
// call gives up with ERR_DB_BUSY. Process-wide; tests shorten it.
int busyTimeoutMilliseconds();
void setBusyTimeoutMilliseconds(int milliseconds);

// Opens an SQLite handle on path for reading only, with flags (SQLITE_OPEN_
// flags besides SQLITE_OPEN_READONLY), the way every read-only connection of
// the runtime is opened; the SQLite result code. *db must be closed by the
// caller whatever the result. SQLite reads a database of WAL mode through a
// shared-memory index beside it (path-shm) that it makes on first use; in a
// directory this process may not write it cannot be made. There, when no log
// holding changes (path-wal) lies beside the file either, the file is all there
// is and is opened as immutable: SQLite then takes no locks and assumes that
// nobody changes the file while it is open. With such a log the file cannot be
// read as it is: throws StoreError(ERR_ACCESS_DENIED).
int openForReading(const std::string &path, int flags, sqlite3 **db);

class Connection {
 public:
  enum class Mode {
    ReadOnly,
    ReadWrite,
    Create,
    // Reads only, as ReadOnly (readOnly() is true, every write statement
    // fails, the close never moves a log into the file and leaves the log
    // files beside it as they are), but opened for writing where the file and
    // its directory may be written, so that after closeWithoutWriting the
    // log files the open made are removed, which a read-only connection
    // cannot do.
    Inspect
  };

  // Opens path; throws StoreError (ERR_NOT_NSF, ERR_DB_IO, ERR_ACCESS_DENIED...).
  // ReadOnly and Inspect never write to the file (nor create it).
  Connection(const std::string &path, Mode mode);
  // Takes over an open handle (closed by the connection from now on).
  struct Adopt {};
  Connection(sqlite3 *db, Mode mode, Adopt) : db_(db), mode_(mode) {}
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  sqlite3 *raw() const { return db_; }
  bool readOnly() const { return mode_ == Mode::ReadOnly || mode_ == Mode::Inspect; }
  // Before the close of a connection to a file that was refused: the close
  // must not write to it. A log beside it that holds changes (a crashed
  // writer's) is left for a writer to replay instead of being moved into the
  // file; with no such log the close of the last connection of the file
  // removes the log files the open made (not on a ReadOnly connection).
  void closeWithoutWriting() noexcept;

  // Runs one or more statements without results; throws on failure.
  void exec(const char *sql);
  // The prepared statement for sql, made once per connection and kept.
  sqlite3_stmt *cached(const char *sql);
  // Throws the status of a failed SQLite call made on this connection.
  [[noreturn]] void raise(int sqliteCode) const;

 private:
  sqlite3 *db_ = nullptr;
  Mode mode_;
  std::string path_;
  bool refused_ = false;
  std::unordered_map<const char *, sqlite3_stmt *> statements_;
};

// One use of a cached statement: binds, steps, reads columns, and resets the
// statement (ending its read) when it goes out of scope.
class Query {
 public:
  Query(Connection &connection, const char *sql);
  ~Query();
  Query(const Query &) = delete;
  Query &operator=(const Query &) = delete;

  Query &bind(int index, int64_t value);
  Query &bindBlob(int index, const void *data, size_t length);
  Query &bindBlob(int index, std::string_view bytes) { return bindBlob(index, bytes.data(), bytes.size()); }
  Query &bindNull(int index);

  // true while a row is there; false when done. Throws on failure.
  bool step();
  // Steps a statement that returns no row, then resets it (bindings kept) so
  // that it may be bound and run again.
  void run();
  // As run, but a failure of the extended SQLite result code `allowed` (a
  // constraint the caller answers itself) returns false instead of throwing;
  // the statement's change is then undone, the transaction goes on.
  bool runUnless(int allowed);

  int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string_view blob(int column) const;
  bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

 private:
  Connection &connection_;
  sqlite3_stmt *statement_;
};

// BEGIN IMMEDIATE (write) or BEGIN (a read snapshot) ... COMMIT; rolls back
// when destroyed uncommitted. A write transaction takes the write lock at once,
// waiting out other writers up to the busy timeout.
class Transaction {
 public:
  enum class Kind { Read, Write };
  Transaction(Connection &connection, Kind kind);
  ~Transaction();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  void commit();

 private:
  Connection &connection_;
  bool open_ = false;
};

}  // namespace notesrt::store
