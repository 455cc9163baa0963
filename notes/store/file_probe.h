// The checks a file passes before it is used as a database: its SQLite header,
// application ID and size against the page count its header gives (from the
// raw bytes, before any connection), then its format version, header row and
// tables (on the connection that will use it, or on a read-only one of the
// probe's own). Nothing here ever writes to the file, so a foreign or damaged
// file is left as it was.
#pragma once

#include <string>

#include <sqlite3.h>

#include "notes/api/notes_types.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::store {

enum class ProbeVerdict {
  Database,     // usable as far as the probe can tell
  NeedsRecovery // ours, but a crashed writer's log must be replayed by a writable connection
};

// The checks that need no SQLite connection: the regular file at absolutePath
// exists and can be read, and its first 100 bytes (read with the file's own
// read call, under SQLite's shared lock) are an SQLite header carrying this
// runtime's application ID, a valid page size and, while the file is at rest,
// a page count the file's size holds. Never writes, never makes a file beside
// it. Throws StoreError: ERR_FILE_NOT_FOUND, ERR_ACCESS_DENIED,
// ERR_IS_DIRECTORY, ERR_NOT_NSF (not a database of this runtime),
// ERR_DAMAGED_DB (truncated).
void checkFileHeader(const std::string &absolutePath);

// The checks of an open connection to a file that passed checkFileHeader:
// its format version, its header row and its tables. Returns the format
// version (at most kSchemaVersion). Throws StoreError: ERR_NEWER_FORMAT,
// ERR_DAMAGED_DB (the schema cannot be read or misses a part), or, when the
// file cannot be read now, the status of SQLite's code (ERR_DB_BUSY,
// ERR_DB_READONLY, ERR_DB_IO, ERR_MEMORY). Reads only.
int checkOpenedFile(Connection &connection);

// Both checks, the second on a read-only connection of its own. Returns the
// verdict or throws as the two do.
ProbeVerdict probeDatabaseFile(const std::string &absolutePath);
// The same; with the verdict Database, *opened receives the probe's read-only
// SQLite handle (the caller closes it) instead of its being closed, so that
// the file is not opened a second time for a first read.
ProbeVerdict probeDatabaseFile(const std::string &absolutePath, sqlite3 **opened);

}  // namespace notesrt::store
