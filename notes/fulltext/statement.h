// A prepared SQLite statement owned for one use, for the SQL the full-text
// layer builds at run time (query plans, index tables of chosen options),
// which the connection's cache of literal statements cannot hold. Every value
// from outside is bound, never written into the SQL. Throws StoreError.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "notes/store/sqlite_raii.h"

namespace notesrt::fulltext {

class Statement {
 public:
  Statement(store::Connection &connection, const std::string &sql) : connection_(connection) {
    const int rc = sqlite3_prepare_v2(connection.raw(), sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(statement_);
      connection.raise(rc);
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &text(int index, std::string_view value) {
    check(sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
  }
  Statement &integer(int index, int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement &real(int index, double value) {
    check(sqlite3_bind_double(statement_, index, value));
    return *this;
  }
  // true while a row is there.
  bool step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_.raise(rc);
  }
  // Runs a statement that returns no row, then resets it for the next use.
  void run() {
    while (step()) {
    }
    sqlite3_reset(statement_);
  }
  // Ends the statement's run and clears its values, for the next use.
  void reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  sqlite3_stmt *raw() const { return statement_; }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) connection_.raise(rc);
  }
  store::Connection &connection_;
  sqlite3_stmt *statement_ = nullptr;
};

}  // namespace notesrt::fulltext
