// Schema of database files, one migration per format version, applied in
// order. Add a version by appending a row to kMigrations and raising
// kSchemaVersion; never change a row that has shipped.
#include "notes/store/schema.h"

#include <iterator>

#include "notes/api/status.h"

namespace notesrt::store {

namespace {

struct Migration {
  int toVersion;
  const char *sql;
};

constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (0);
CREATE TABLE dbheader (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  db_class INTEGER NOT NULL,
  info BLOB NOT NULL,
  replica_id BLOB NOT NULL,
  db_id BLOB NOT NULL,
  repl_flags INTEGER NOT NULL,
  cutoff_interval INTEGER NOT NULL,
  cutoff BLOB NOT NULL,
  data_modified BLOB NOT NULL,
  nondata_modified BLOB NOT NULL,
  last_change INTEGER NOT NULL,
  next_noteid INTEGER NOT NULL,
  next_objectid INTEGER NOT NULL
);
CREATE TABLE notes (
  noteid INTEGER PRIMARY KEY,
  unid BLOB NOT NULL UNIQUE,
  sequence INTEGER NOT NULL,
  sequence_time BLOB NOT NULL,
  note_class INTEGER NOT NULL,
  privileges INTEGER NOT NULL,
  modified BLOB NOT NULL,
  changed INTEGER NOT NULL,
  deleted INTEGER NOT NULL,
  item_count INTEGER NOT NULL
);
CREATE INDEX notes_by_change ON notes (changed);
CREATE TABLE items (
  noteid INTEGER NOT NULL,
  position INTEGER NOT NULL,
  name BLOB NOT NULL,
  type INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  value BLOB NOT NULL,
  PRIMARY KEY (noteid, position)
) WITHOUT ROWID;
CREATE TABLE objects (
  objectid INTEGER PRIMARY KEY,
  object_class INTEGER NOT NULL,
  privileges INTEGER NOT NULL,
  size INTEGER NOT NULL
);
CREATE TABLE object_chunks (
  objectid INTEGER NOT NULL,
  chunk INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (objectid, chunk)
) WITHOUT ROWID;
)sql"},
    // The access control list (docs/formats/acl.md). A file made before it
    // existed gets the default entry at Manager: as open as it was.
    {2, R"sql(
CREATE TABLE acl_entries (
  position INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  level INTEGER NOT NULL,
  privileges BLOB NOT NULL,
  flags INTEGER NOT NULL
);
CREATE TABLE acl_roles (
  slot INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);
INSERT INTO acl_entries (position, name, level, privileges, flags) VALUES (0, '-Default-', 6, zeroblob(10), 0);
)sql"},
    // View indexes (notes/views, docs/formats/views.md): one state row per
    // view that has an index, its entries in collection order, and the
    // look-up of design notes by class.
    {3, R"sql(
CREATE INDEX notes_by_class ON notes (note_class, deleted);
CREATE TABLE view_index (
  view_noteid INTEGER PRIMARY KEY,
  design_changed INTEGER NOT NULL,
  index_format INTEGER NOT NULL,
  until_key INTEGER NOT NULL,
  next_entry INTEGER NOT NULL,
  documents INTEGER NOT NULL,
  categories INTEGER NOT NULL
);
CREATE TABLE view_entries (
  view_noteid INTEGER NOT NULL,
  sort_key BLOB NOT NULL,
  entry INTEGER NOT NULL,
  noteid INTEGER NOT NULL,
  level INTEGER NOT NULL,
  members INTEGER NOT NULL,
  columns BLOB NOT NULL,
  category_prefixes BLOB NOT NULL,
  PRIMARY KEY (view_noteid, sort_key)
) WITHOUT ROWID;
CREATE UNIQUE INDEX view_entries_by_entry ON view_entries (view_noteid, entry);
CREATE INDEX view_entries_by_note ON view_entries (view_noteid, noteid);
)sql"},
};

static_assert(std::size(kMigrations) == kSchemaVersion, "one migration per version");

bool tableExists(Connection &connection, const char *sql) {
  Query query(connection, sql);
  return query.step();
}

}  // namespace

bool looksLikeDatabase(Connection &connection) {
  Query id(connection, "PRAGMA application_id");
  if (!id.step() || static_cast<int32_t>(id.integer(0)) != kApplicationId) return false;
  return tableExists(connection,
                     "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'schema_version'");
}

int schemaVersionOf(Connection &connection) {
  Query query(connection, "SELECT version FROM schema_version");
  if (!query.step()) fail(ERR_DAMAGED_DB);
  return static_cast<int>(query.integer(0));
}

void migrate(Connection &connection, int fromVersion) {
  if (fromVersion > kSchemaVersion) fail(ERR_NEWER_FORMAT);
  for (const Migration &migration : kMigrations) {
    if (migration.toVersion <= fromVersion) continue;
    connection.exec(migration.sql);
    Query set(connection, "UPDATE schema_version SET version = ?1");
    set.bind(1, migration.toVersion).run();
  }
}

}  // namespace notesrt::store
