// The ACL rows of a database file and the two DatabaseFile methods over them.
// Entry 0 is the default entry, the others keep their list order in
// `position`; only role slots with a name have a row. A store replaces every
// row in one transaction and counts as a non-data change.
#include "notes/store/acl_tables.h"

#include <array>
#include <cstring>
#include <optional>

#include "notes/api/status.h"
#include "notes/store/database_file.h"
#include "notes/store/schema.h"
#include "notes/store/time_keys.h"

namespace notesrt::store {

namespace {

// Checks of the full check: each query returns one row per problem, with a
// number that locates it (a position or a slot).
struct AclRule {
  // The check prints this text, then ": " and the first column of a row the query returns, so an
  // unnamed entry at position 3 reads "ACL entry without a name (position): 3".
  const char *what;
  const char *sql;
};

// The last rule is an aggregate without GROUP BY, so it gives at most one row, carrying the entry
// count. On an empty table sum() is NULL and HAVING drops that row, which leaves the first rule
// alone to report the empty ACL.
constexpr AclRule kAclRules[] = {
    {"ACL without its default entry (position)", "SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM acl_entries WHERE position = 0)"},
    {"ACL entry of an unknown access level (position)", "SELECT position FROM acl_entries WHERE level NOT BETWEEN 0 AND 6"},
    {"ACL entry whose roles are not 10 bytes (position)", "SELECT position FROM acl_entries WHERE length(privileges) != 10"},
    {"ACL entry without a name (position)", "SELECT position FROM acl_entries WHERE length(name) = 0"},
    {"ACL role beyond slot 79 or without a name (slot)",
     "SELECT slot FROM acl_roles WHERE slot NOT BETWEEN 0 AND 79 OR length(name) = 0"},
    {"ACL without an entry of Manager access (entries)",
     "SELECT count(*) FROM acl_entries HAVING sum(level = 6) = 0"},
};

// Columns are taken by number: name, level, privileges, flags. The SELECT in readAclRows must keep
// that order.
acl::Entry entryOfRow(const Query &query) {
  acl::Entry entry;
  entry.name = std::string(query.blob(0));
  const int64_t level = query.integer(1);
  const std::string_view privileges = query.blob(2);
  // The level is tested as 64 bits, before the cast: 65540 cut to a WORD would pass as level 4.
  // The size test keeps the memcpy below within BitMask.
  if (level < ACL_LEVEL_NOACCESS || level > ACL_LEVEL_MANAGER || privileges.size() != sizeof entry.privileges.BitMask)
    fail(ERR_DAMAGED_DB);
  entry.level = static_cast<WORD>(level);
  std::memcpy(entry.privileges.BitMask, privileges.data(), privileges.size());
  entry.flags = static_cast<WORD>(query.integer(3));
  return entry;
}

// A file of a format before ACLs (read without upgrade) has the ACL its
// upgrade will give it; a later file without the tables is damaged.
acl::Acl aclOfFile(Connection &connection) {
  if (hasAclTables(connection)) return readAclRows(connection);
  if (schemaVersionOf(connection) < kAclTablesVersion) return acl::upgradedFileAcl();
  fail(ERR_DAMAGED_DB);
}

}  // namespace

bool hasAclTables(Connection &connection) {
  Query query(connection, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('acl_entries', 'acl_roles')");
  // One table without the other counts 1 and is treated as having no ACL tables.
  return query.step() && query.integer(0) == 2;
}

acl::Acl readAclRows(Connection &connection) {
  std::optional<acl::Entry> defaultEntry;
  std::vector<acl::Entry> others;
  {
    Query entries(connection, "SELECT name, level, privileges, flags, position FROM acl_entries ORDER BY position");
    while (entries.step()) {
      acl::Entry entry = entryOfRow(entries);
      // Only position 0 is singled out, so gaps in the later positions do no harm; the ORDER BY
      // alone fixes the list order.
      if (entries.integer(4) == 0) defaultEntry = std::move(entry);
      else others.push_back(std::move(entry));
    }
  }
  if (!defaultEntry) fail(ERR_DAMAGED_DB);
  // Slots without a row stay empty strings, the counterpart of writeAclRows skipping unnamed
  // roles.
  std::array<std::string, acl::kRoleCount> roles;
  Query query(connection, "SELECT slot, name FROM acl_roles ORDER BY slot");
  while (query.step()) {
    const int64_t slot = query.integer(0);
    if (slot < 0 || slot >= static_cast<int64_t>(acl::kRoleCount)) fail(ERR_DAMAGED_DB);
    roles[static_cast<size_t>(slot)] = std::string(query.blob(1));
  }
  return acl::Acl::fromRows(std::move(*defaultEntry), std::move(others), std::move(roles));
}

void writeAclRows(Connection &connection, const acl::Acl &acl) {
  // Old rows go first: after a five-entry ACL is replaced by one of three, positions 3 and 4 would
  // otherwise survive. Until the inserts are done the file has no ACL, hence the need for the
  // caller's transaction.
  connection.exec("DELETE FROM acl_entries; DELETE FROM acl_roles;");
  Query entry(connection,
              "INSERT INTO acl_entries (position, name, level, privileges, flags) VALUES (?1, ?2, ?3, ?4, ?5)");
  // Numbering from 0 relies on entries() giving the default entry first, since readAclRows takes
  // the row at position 0 for it.
  int64_t position = 0;
  for (const acl::Entry &e : acl.entries()) {
    entry.bind(1, position++)
        .bindBlob(2, e.name)
        .bind(3, e.level)
        .bindBlob(4, e.privileges.BitMask, sizeof e.privileges.BitMask)
        .bind(5, e.flags)
        .run();
  }
  Query role(connection, "INSERT INTO acl_roles (slot, name) VALUES (?1, ?2)");
  for (size_t slot = 0; slot < acl::kRoleCount; ++slot) {
    if (acl.roles()[slot].empty()) continue;
    role.bind(1, static_cast<int64_t>(slot)).bindBlob(2, acl.roles()[slot]).run();
  }
}

std::vector<std::string> aclProblems(Connection &connection) {
  std::vector<std::string> problems;
  // The rules query both tables, so they cannot run without them. A file older than the ACL tables
  // yields an empty list.
  if (!hasAclTables(connection)) {
    if (schemaVersionOf(connection) >= kAclTablesVersion) problems.emplace_back("ACL tables missing");
    return problems;
  }
  for (const AclRule &rule : kAclRules) {
    Query query(connection, rule.sql);
    while (query.step()) problems.push_back(std::string(rule.what) + ": " + std::to_string(query.integer(0)));
  }
  return problems;
}

acl::Acl DatabaseFile::readAcl() {
  try {
    // One read transaction covers the table test, the entries and the roles, so a store by another
    // process cannot mix two ACLs.
    Transaction transaction(*connection_, Transaction::Kind::Read);
    acl::Acl acl = aclOfFile(*connection_);
    transaction.commit();
    return acl;
  } catch (const StoreError &error) {
    // Damage met while reading sets damaged_, after which requireWritable refuses every later
    // write through this object.
    noteDamage(error);
    throw;
  }
}

void DatabaseFile::writeAcl(const acl::Acl &acl) {
  // An ACL that cannot be stored is refused before any transaction starts, and outside the try, so
  // it never marks the file as damaged.
  if (STATUS refused = acl.checkStorable()) fail(refused);
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    int64_t lastChange = 0;
    {
      // last_change is read inside the write transaction, so no other writer can take the same
      // change key.
      Query header(*connection_, "SELECT last_change FROM dbheader WHERE id = 1");
      if (!header.step()) fail(ERR_DAMAGED_DB);
      lastChange = header.integer(0);
    }
    writeAclRows(*connection_, acl);
    // The key is the later of the clock and lastChange + 1: with lastChange 1000 and a clock at
    // 990 it is 1001. The stamp is derived from the key, so the two agree.
    const int64_t change = nextChangeKey(lastChange);
    const std::string stamp = bytesOf(timeDateOfKey(change));
    Query update(*connection_, "UPDATE dbheader SET last_change = ?1, nondata_modified = ?2 WHERE id = 1");
    update.bind(1, change).bindBlob(2, stamp).run();
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

}  // namespace notesrt::store
