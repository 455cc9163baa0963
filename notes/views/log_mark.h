// Whether anything was committed to a database file since a moment, told
// without a transaction: the header of the write-ahead log's index, which
// every commit rewrites (its change counter, last frame and salts) and which
// SQLite keeps in shared memory beside the file (the -shm file, whose layout
// is fixed so that every process and SQLite version reads it alike). Used to
// let a read take what a lookup just read; transactions stay the only way to
// read the index itself.
#pragma once

#include <array>
#include <optional>

#include "notes/store/sqlite_raii.h"

namespace notesrt::views {

// The first copy of the log index's header, as it stood.
using LogMark = std::array<unsigned char, 48>;

// Whether marks can be taken on connection: it may write (a connection that
// may only read can be reading the file without a shared index) and its file
// is in WAL mode. Runs one statement; never throws.
bool logMarksWork(store::Connection &connection) noexcept;

// The mark of connection's file now (connection one logMarksWork accepted);
// nullopt when the header is being rewritten this instant (its two copies
// differ) or the shared memory is not mapped. Two equal marks taken from one
// connection mean that nothing was committed to the file between them, by
// any connection or process. Never throws.
std::optional<LogMark> logMarkOf(store::Connection &connection) noexcept;

}  // namespace notesrt::views
