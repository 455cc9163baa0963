// The tables of a database file and how a file of an older format is brought
// to the current one. A new file is made by running every migration from
// version 0, so the one path that builds files is the one that upgrades them.
// The layout is documented in docs/formats/database.md; what the rows mean is
// database_file.cpp's business.
#pragma once

#include <cstdint>

#include "notes/store/sqlite_raii.h"
#include "talvorin/version.h"

namespace notesrt::store {

// Format version of files this runtime writes (schema_version.version), set
// in the top-level CMakeLists.txt.
inline constexpr int kSchemaVersion = TALVORIN_DATABASE_FORMAT_VERSION;
// The format version that brought the ACL tables (acl_tables.h).
inline constexpr int kAclTablesVersion = 2;
// PRAGMA application_id of every database file: "NSFR".
inline constexpr int32_t kApplicationId = 0x4E534652;

// Whether the open connection's file carries the application ID and a
// schema_version table; reads only.
bool looksLikeDatabase(Connection &connection);

// The file's format version; throws ERR_DAMAGED_DB when the version table
// is unreadable. Reads only.
int schemaVersionOf(Connection &connection);

// Runs the migrations from the file's version up to kSchemaVersion inside the
// caller's write transaction (a file of version 0 is an empty file being made).
// Throws ERR_NEWER_FORMAT for a file newer than this runtime.
void migrate(Connection &connection, int fromVersion);

}  // namespace notesrt::store
