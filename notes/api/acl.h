/* Access control lists of the Notes runtime: a database's ACL read into a
 * memory handle, its entries and its 80 role slots read and changed there,
 * and the ACL stored back or copied between databases. How the runtime
 * enforces the ACL on databases opened through a server path is
 * docs/guide/04-access-control.md; how it is kept in the file
 * docs/formats/acl.md. */
#ifndef NOTESRT_API_ACL_H
#define NOTESRT_API_ACL_H

#include "database.h"
#include "memory.h"
#include "names.h"

/* Access levels, lowest first. */
#define ACL_LEVEL_NOACCESS 0
#define ACL_LEVEL_DEPOSITOR 1
#define ACL_LEVEL_READER 2
#define ACL_LEVEL_AUTHOR 3
#define ACL_LEVEL_EDITOR 4
#define ACL_LEVEL_DESIGNER 5
#define ACL_LEVEL_MANAGER 6
#define ACL_LEVEL_COUNT 7 /* number of levels; not a level */

/* Entry flags. The runtime keeps every bit of the word as given; these two
 * are enforced (at every level that could otherwise create or delete). */
#define ACL_FLAG_NOCREATE 0x0001 /* may not create documents */
#define ACL_FLAG_NODELETE 0x0004 /* may not delete documents */

/* Role slots ("privileges"): slot n is bit (n mod 8) of byte n / 8. */
#define ACL_PRIVCOUNT 80
#define ACL_PRIVNAMEMAX 16 /* characters of a role name, brackets not counted */
typedef struct {
  BYTE BitMask[ACL_PRIVCOUNT / 8];
} ACL_PRIVILEGES;
#define ACL_IS_PRIV_SET(p, n) ((((p).BitMask[(n) / 8]) >> ((n) % 8)) & 1)
#define ACL_SET_PRIV(p, n) ((p).BitMask[(n) / 8] |= (BYTE)(1u << ((n) % 8)))
#define ACL_CLEAR_PRIV(p, n) ((p).BitMask[(n) / 8] &= (BYTE)~(1u << ((n) % 8)))

/* What ACLUpdateEntry changes. */
#define ACL_UPDATE_NAME 0x0001
#define ACL_UPDATE_LEVEL 0x0002
#define ACL_UPDATE_PRIVILEGES 0x0004
#define ACL_UPDATE_FLAGS 0x0008

/* The name of the default entry, which every ACL has, which cannot be deleted
 * or renamed, and which gives its access to every name without an entry of
 * its own. The empty name (or a null one) names it as well. */
#define ACL_DEFAULT_NAME "-Default-"

/* Names. An entry name is kept in canonical form (names.h): "Ann Lee/Acme"
 * is kept as "CN=Ann Lee/O=Acme". Two names are the same entry when their
 * canonical forms are equal without regard to ASCII letter case, so the
 * abbreviated and canonical forms of one name always find the same entry and
 * can never make two. Blanks around a name are ignored. A name has 1 to 255
 * bytes in canonical form and no control characters (ERR_ACL_BAD_NAME).
 *
 * A role name has 1 to ACL_PRIVNAMEMAX characters, no brackets and no control
 * characters inside (ERR_ACL_BAD_ROLE_NAME); "[Sales]" given to
 * ACLSetPrivName sets the name "Sales" (blanks and one pair of brackets
 * around it are removed). Two slots may not share a name when the ACL is
 * stored (ERR_ACL_DUPLICATE_ROLE, case ignored).
 *
 * An ACL is a memory handle (memory.h): the caller frees it with OSMemFree.
 * A handle that holds no ACL gives ERR_ACL_BAD_HANDLE. The calls on an ACL
 * handle work on memory only and need no NotesInit; they are thread-safe
 * (serialised inside the runtime). Failing calls change nothing. */

/* A new ACL: no roles, only the -Default- entry at ACL_LEVEL_NOACCESS. */
NOTESAPI STATUS ACLCreate(DHANDLE *retACL);

/* *retACL receives a new ACL handle holding a copy of the database's ACL
 * (changes to it reach the database only through NSFDbStoreACL). Any handle
 * that could open the database may read its ACL. */
NOTESAPI STATUS NSFDbReadACL(DBHANDLE db, DHANDLE *retACL);

/* Replaces the database's ACL by the one of acl (one transaction; a non-data
 * change). Refused, with the database unchanged: ERR_ACL_NO_MANAGER when no
 * entry has ACL_LEVEL_MANAGER (the -Default- entry counts), so that no ACL
 * leaves a database that nobody may manage; ERR_ACL_DUPLICATE_ROLE;
 * ERR_NOT_AUTHORIZED_ACL through a server path without Manager access;
 * ERR_DB_READONLY, ERR_DB_BUSY. A handle opened through a server path takes
 * its access from the stored ACL from then on. */
NOTESAPI STATUS NSFDbStoreACL(DBHANDLE db, DHANDLE acl);

/* Replaces the ACL of destination by the ACL of source, as NSFDbStoreACL
 * (Manager access needed on a destination opened through a server path). The
 * same database for both changes nothing. */
NOTESAPI STATUS NSFDbCopyACL(DBHANDLE source, DBHANDLE destination);

/* Called once per entry: the -Default- entry first (under ACL_DEFAULT_NAME),
 * then the others in the order they were added. name is NUL-terminated and
 * canonical; the pointers are valid during the call only. A non-zero result
 * ends the enumeration, which returns it. The callback may use the runtime
 * (the ACL itself too): the entries enumerated are those of the call's start. */
typedef STATUS (*ACLENTRYENUMFUNC)(void *context, const char *name, WORD accessLevel,
                                   const ACL_PRIVILEGES *privileges, WORD accessFlags);
NOTESAPI STATUS ACLEnumEntries(DHANDLE acl, ACLENTRYENUMFUNC callback, void *context);

/* The entry of that name (compared as above; "" is the -Default- entry):
 * each non-null pointer receives its level, roles and flags.
 * ERR_ACL_ENTRY_NOT_FOUND, ERR_ACL_BAD_NAME. */
NOTESAPI STATUS ACLLookupEntry(DHANDLE acl, const char *name, WORD *retLevel, ACL_PRIVILEGES *retPrivileges,
                               WORD *retFlags);

/* The access the ACL gives name: its own entry, or else the -Default- entry.
 * Outputs as ACLLookupEntry; retEntryName (MAXUSERNAME bytes, may be null)
 * receives the name of the entry that gave it. ERR_ACL_BAD_NAME. */
NOTESAPI STATUS ACLLookupAccess(DHANDLE acl, const char *name, WORD *retLevel, ACL_PRIVILEGES *retPrivileges,
                                WORD *retFlags, char *retEntryName);

/* Adds an entry at the end (privileges null: no roles). ERR_ACL_ENTRY_EXISTS
 * (also for "" and ACL_DEFAULT_NAME), ERR_ACL_BAD_NAME, ERR_ACL_BAD_LEVEL. */
NOTESAPI STATUS ACLAddEntry(DHANDLE acl, const char *name, WORD accessLevel, const ACL_PRIVILEGES *privileges,
                            WORD accessFlags);

/* Changes the entry of that name: what updateFlags (ACL_UPDATE_) say, from the
 * new values (newPrivileges null with ACL_UPDATE_PRIVILEGES: no roles).
 * ERR_ACL_ENTRY_NOT_FOUND, ERR_ACL_BAD_NAME, ERR_ACL_BAD_LEVEL,
 * ERR_ACL_ENTRY_EXISTS (a new name that another entry has),
 * ERR_ACL_DEFAULT_ENTRY (renaming the -Default- entry), ERR_BAD_PARAMETER
 * (other bits in updateFlags). */
NOTESAPI STATUS ACLUpdateEntry(DHANDLE acl, const char *name, WORD updateFlags, const char *newName,
                               WORD newAccessLevel, const ACL_PRIVILEGES *newPrivileges, WORD newAccessFlags);

/* Removes the entry of that name. ERR_ACL_ENTRY_NOT_FOUND, ERR_ACL_BAD_NAME,
 * ERR_ACL_DEFAULT_ENTRY. */
NOTESAPI STATUS ACLDeleteEntry(DHANDLE acl, const char *name);

/* The name of role slot (0 to ACL_PRIVCOUNT - 1) into retName (ACL_PRIVNAMEMAX
 * + 1 bytes), without brackets. ERR_NO_SUCH_PRIVILEGE (1060) for a slot
 * without a name (retName then ""); ERR_ACL_BAD_ROLE_SLOT. */
NOTESAPI STATUS ACLGetPrivName(DHANDLE acl, WORD slot, char *retName);

/* Names role slot; null or "" leaves it without a name (the entries keep the
 * slot's bit). ERR_ACL_BAD_ROLE_SLOT, ERR_ACL_BAD_ROLE_NAME. */
NOTESAPI STATUS ACLSetPrivName(DHANDLE acl, WORD slot, const char *name);

#endif
