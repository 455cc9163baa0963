// The ACL in a database file: the tables acl_entries and acl_roles
// (docs/formats/acl.md), read and written inside the caller's transaction.
// DatabaseFile::readAcl and writeAcl (acl_tables.cpp) take the transactions;
// what an ACL may hold is notes/acl's business.
#pragma once

#include <string>
#include <vector>

#include "notes/acl/acl_model.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::store {

// Whether the file has the ACL tables. Files opened for use are always of the
// current format; a file read without upgrade (DatabaseFile::ReadOnlyTag) may
// be of a version before kAclTablesVersion. Reads only.
bool hasAclTables(Connection &connection);
// The stored ACL; throws ERR_DAMAGED_DB when the rows do not make one (no
// default entry, a level beyond Manager, a role bitmap of another size).
acl::Acl readAclRows(Connection &connection);
// Replaces every ACL row by acl's; the caller's write transaction.
void writeAclRows(Connection &connection, const acl::Acl &acl);
// What the full check finds wrong in the ACL tables (their absence too, in a
// file of a format that has them).
std::vector<std::string> aclProblems(Connection &connection);

}  // namespace notesrt::store
