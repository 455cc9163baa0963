// The first look at a file before it is used as a database: its SQLite header,
// application ID, size against the page count its header gives, and then (on a
// read-only connection) its format version and header row. Nothing here ever
// writes to the file, so a foreign or damaged file is left as it was.
#pragma once

#include <string>

#include <sqlite3.h>

#include "notes/api/notes_types.h"

namespace notesrt::store {

enum class ProbeVerdict {
  Database,     // usable as far as the probe can tell
  NeedsRecovery // ours, but a crashed writer's log must be replayed by a writable connection
};

// Probes the regular file at absolutePath. Returns the verdict or throws
// StoreError: ERR_FILE_NOT_FOUND, ERR_ACCESS_DENIED, ERR_IS_DIRECTORY,
// ERR_NOT_NSF (not a database of this runtime), ERR_DAMAGED_DB (truncated or
// unreadable), ERR_NEWER_FORMAT.
ProbeVerdict probeDatabaseFile(const std::string &absolutePath);
// The same; with the verdict Database, *opened receives the probe's read-only
// SQLite handle (the caller closes it) instead of its being closed, so that
// the file is not opened a second time for a first read.
ProbeVerdict probeDatabaseFile(const std::string &absolutePath, sqlite3 **opened);

}  // namespace notesrt::store
