// The operations on whole databases: open, close, find and locate
// (open_close_find.cpp); create, delete, compact, copy, information,
// replica information and deletions (maintenance.cpp); and the three on their
// access control lists (acl_operations.cpp). Each is an
// OperationHandler (rexx_saa.h): it returns 0 and writes its result code.
// Worker process only; the database object is ln_database.h's.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// Arguments after the operation name, [optional]. Result codes besides 0 and
// Notes statuses: 100000 too few arguments, 3000nn argument nn bad, 2000nn the
// variable named by argument nn could not be set, 70000 before NotesInit,
// 71002 an ID that is not open, 71003 an ID closed during the call, 400000
// out of memory. docs/guide/03-databases.md gives every stem and text.

// path, name, [since], [options]: opens the database, name := its 2-byte ID,
// name.0 to name.12 its facts (11 tails; there is no name.10); 71006 for a
// directory path. The database stays open until DatabaseClose or NotesTerm.
int16_t opDatabaseOpen(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id: closes the database; 0 for an ID that is not open.
int16_t opDatabaseClose(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [directory], stem, [fileTypes]: stem.i = path, stem.i.1 = type, stem.i.2 =
// size of each file found below the directory (at most 100 characters).
int16_t opDatabaseFind(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [directory], replicaId, var: var := the path of the database with that
// replica ID below the directory.
int16_t opDatabaseLocateByReplicaId(int16_t argc, RXSTRING *argv, RXSTRING *result);

// path, [class], [force]: creates a database (not opened).
int16_t opDatabaseCreate(int16_t argc, RXSTRING *argv, RXSTRING *result);
// path: deletes the database file.
int16_t opDatabaseDelete(int16_t argc, RXSTRING *argv, RXSTRING *result);
// path: compacts the database.
int16_t opDatabaseCompact(int16_t argc, RXSTRING *argv, RXSTRING *result);
// sourceId, destinationId, [since], [classes]: copies the notes of the classes
// changed since the time.
int16_t opDatabaseCopy(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, [title], [categories], [class], [designClass]: replaces the fields given.
int16_t opDatabaseInfoSet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, stem: writes stem.1 to stem.4 as the replica information.
int16_t opDatabaseReplicaInfoSet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, [examinedVar], [deletedVar], [stem]: counts the notes and lists the
// deletion stubs of the database as a note-ID stem.
int16_t opDatabaseDeletions(int16_t argc, RXSTRING *argv, RXSTRING *result);

// The three ACL operations (acl_operations.cpp); docs/guide/04-access-control.md
// gives both stem layouts.
// id, [rolesStem], [entriesStem]: rolesStem.0 = 80 and rolesStem.k = the name
// of role slot k-1; entriesStem.0 = the count and .i.1 to .i.5 = name, level,
// CREATE/NOCREATE, DELETE/NODELETE, the 80-character role string. Codes:
// 300002 (roles), 200003 (entries).
int16_t opDatabaseACLGet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, [rolesStem], [entriesStem]: rewrites all 80 role slots from rolesStem,
// applies the entries' actions (.i.6: ADD, UPDATE, DELETE, else IGNORE), then
// stores the ACL; any failure (300002 roles, 300003 entries) stores nothing.
// The result is otherwise the store's status.
int16_t opDatabaseACLSet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// sourceId, destinationId: replaces the destination's ACL by the source's.
int16_t opDatabaseCopyACL(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
