/* Databases of the Notes runtime: open, create, delete, compact and copy
 * database files; their information buffer, replica information, figures and
 * modification times; tables of notes changed since a time; objects; and the
 * directories of the data directory. Notes and items are note.h, searches
 * search.h, the file layout docs/formats/database.md. */
#ifndef NOTESRT_API_DATABASE_H
#define NOTESRT_API_DATABASE_H

#include "memory.h"
#include "notes_types.h"
#include "status.h"
#include "timedate.h"

/* Conventions of every call below.
 *
 * Handles: a DBHANDLE names an open database or an open directory. Handles come
 * from NSFDbOpen/NSFDbOpenExtended and stay valid until NSFDbClose; a bad,
 * closed (stale) or foreign handle (a memory or note handle) is refused with
 * ERR_BAD_DBHANDLE, never a crash. Calls that need a database refuse a
 * directory handle with ERR_DIRECTORY_HANDLE.
 *
 * Paths: relative to the data directory (absolute paths are taken as they are);
 * '/' or '\' separate components. A path that does not exist as written is
 * resolved component by component without regard to letter case.
 * "SERVER!!file.nsf" names a file on a server: the local server (NOTES.INI
 * ServerName; abbreviated or canonical, the common names compared without
 * regard to case) is reached directly, any other gives ERR_SERVER_NOT_LOCAL.
 * An empty path (or "SERVER!!") names the data directory.
 *
 * Every call that takes a handle or a path returns ERR_NOT_INITIALIZED before
 * NotesInit (NSFDbInfoParse, NSFDbInfoModify and the ID table calls work on
 * the caller's memory and need no runtime). Calls are thread-safe
 * (serialised inside the runtime). Several processes may use one database at
 * once: a database held by another process is waited for briefly (a few
 * seconds), then the call answers ERR_DB_BUSY and has changed nothing.
 * No call writes to a file that is not a database or is damaged. */

typedef DWORD NOTEID;

/* Top bit of a NOTEID in an ID table: the note is a deletion stub. NOTEIDs of
 * notes are multiples of 4, never 0, and never have this bit set. */
#define RRV_DELETED 0x80000000u

/* Note classes (masks may combine them). */
#define NOTE_CLASS_DOCUMENT 0x0001
#define NOTE_CLASS_DATA NOTE_CLASS_DOCUMENT
#define NOTE_CLASS_INFO 0x0002
#define NOTE_CLASS_FORM 0x0004
#define NOTE_CLASS_VIEW 0x0008
#define NOTE_CLASS_ICON 0x0010
#define NOTE_CLASS_DESIGN 0x0020
#define NOTE_CLASS_ACL 0x0040
#define NOTE_CLASS_HELP_INDEX 0x0080
#define NOTE_CLASS_HELP 0x0100
#define NOTE_CLASS_FILTER 0x0200
#define NOTE_CLASS_FIELD 0x0400
#define NOTE_CLASS_REPLFORMULA 0x0800
#define NOTE_CLASS_PRIVATE 0x1000
#define NOTE_CLASS_DEFAULT 0x8000 /* flag: the default note of its class */
#define NOTE_CLASS_ALL 0x7FFF
#define NOTE_CLASS_ALLNONDATA 0x7FFE
/* "Data" notes are documents (NOTE_CLASS_DOCUMENT); every other class is
 * non-data (design) for the two modification times. */

/* Database classes (NSFDbCreate, NSFDbClassGet). */
#define DBCLASS_BY_EXTENSION 0x0000 /* .ntf: template file; anything else: note file */
#define DBCLASS_NSFTESTFILE 0xFF00
#define DBCLASS_NOTEFILE 0xFF01
#define DBCLASS_DESKTOP 0xFF02
#define DBCLASS_NOTECLIPBOARD 0xFF03
#define DBCLASS_TEMPLATEFILE 0xFF04
#define DBCLASS_GIANTNOTEFILE 0xFF05
#define DBCLASS_HUGENOTEFILE 0xFF06
#define DBCLASS_ONEDOCFILE 0xFF07
#define DBCLASS_V2NOTEFILE 0xFF08
#define DBCLASS_ENCAPSMAILFILE 0xFF09

/* Open options (NSFDbOpenExtended). DBOPEN_FORCE_FIXUP makes the open check
 * the whole file (slow for large files) and answer ERR_DAMAGED_DB when any page
 * is damaged; the other options are accepted and change nothing here. */
#define DBOPEN_WITH_SCAN_LOCK 0x0001
#define DBOPEN_PURGE 0x0002
#define DBOPEN_NO_USERINFO 0x0004
#define DBOPEN_FORCE_FIXUP 0x0008
#define DBOPEN_FIXUP_FULL_DOC_SCAN 0x0010
#define DBOPEN_FIXUP_NO_DOC_DELETE 0x0020
#define DBOPEN_FIXUP_NO_DOC_SCAN 0x0000
#define DBOPEN_NOLOG 0x0200

/* Modes of a handle (NSFDbModeGet). */
#define DB_LOADED 1    /* a database */
#define DB_DIRECTORY 2 /* a directory */

/* Statuses: ERR_ names of the PKG_NSF range in status.h. */

/* ---- Open and close ---------------------------------------------------- */

/* Opens the database or directory at path; *retHandle receives the handle (0 on
 * failure). The handle belongs to the caller, who closes it with NSFDbClose.
 * Failures: ERR_BAD_PARAMETER (null pointer), ERR_FILE_NOT_FOUND,
 * ERR_PATH_TOO_LONG, ERR_ACCESS_DENIED, ERR_NOT_NSF (any file that is not a
 * database of this runtime, an empty file included), ERR_DAMAGED_DB,
 * ERR_NEWER_FORMAT, ERR_DB_BUSY, ERR_SERVER_NOT_LOCAL, ERR_TOO_MANY_HANDLES.
 * A file that cannot be written opens for reading (changes: ERR_DB_READONLY).
 * Opening never writes to a damaged or foreign file. */
NOTESAPI STATUS NSFDbOpen(const char *path, DBHANDLE *retHandle);

/* NSFDbOpen with options (DBOPEN_ flags), an optional names list (must be
 * NULLHANDLE; reserved), and an optional since-time (may be null; accepted,
 * it changes nothing). On success, when not null, *retDataModified and
 * *retNonDataModified receive the two modification times (as
 * NSFDbModifiedTime; zeros for a directory). */
NOTESAPI STATUS NSFDbOpenExtended(const char *path, WORD options, DHANDLE namesList, const TIMEDATE *sinceTime,
                                  DBHANDLE *retHandle, TIMEDATE *retDataModified, TIMEDATE *retNonDataModified);

/* Closes the handle; it becomes stale. Note handles opened through it are
 * closed too (their unsaved changes are dropped). ERR_BAD_DBHANDLE. */
NOTESAPI STATUS NSFDbClose(DBHANDLE handle);

/* *retMode: DB_LOADED for a database, DB_DIRECTORY for a directory. */
NOTESAPI STATUS NSFDbModeGet(DBHANDLE handle, WORD *retMode);

/* The handle's path, NUL-terminated, into buffers of MAXPATH bytes (either may
 * be null): canonical = as resolved relative to the data directory (with the
 * server prefix when it was opened by one; the empty string for the data
 * directory itself; the absolute path for a file outside it), expanded = the
 * absolute file-system path. Directory handles too. */
NOTESAPI STATUS NSFDbPathGet(DBHANDLE handle, char *retCanonicalPath, char *retExpandedPath);

/* ---- Whole-database calls by path ------------------------------------- */

/* Creates a new, empty database file at path, of the class given (DBCLASS_;
 * DBCLASS_BY_EXTENSION picks by extension), with a new replica ID and database
 * ID and an empty information buffer. Missing directories on the way are made.
 * An existing file of that name (found without regard to case) gives
 * ERR_FILE_EXISTS unless force is non-zero, in which case an existing database
 * is replaced (a file that is not a database is never replaced: ERR_NOT_NSF).
 * ERR_IS_DIRECTORY, ERR_BAD_DBCLASS, ERR_PATH_TOO_LONG, ERR_ACCESS_DENIED,
 * ERR_DISK_FULL. The database is not opened. Another process never sees a
 * half-made database. Replacing refuses, as NSFDbDelete does, a database that
 * this or another process has open (ERR_DB_IN_USE) and, through a server
 * path, one whose ACL does not give the current ID Manager access
 * (ERR_NOT_AUTHORIZED_DBDELETE); a new database may be created through a
 * server path by any ID, which becomes its Manager. */
NOTESAPI STATUS NSFDbCreate(const char *path, WORD dbClass, BOOL force);

/* Deletes the database file at path. ERR_FILE_NOT_FOUND, ERR_IS_DIRECTORY,
 * ERR_NOT_NSF (a file that is not a database is left alone; a damaged database
 * may be deleted), ERR_DB_IN_USE (this or another process has it open),
 * ERR_ACCESS_DENIED. Through a server path the current ID needs Manager access
 * (ERR_NOT_AUTHORIZED_DBDELETE). */
NOTESAPI STATUS NSFDbDelete(const char *path);

/* Compacts the database at path: rebuilds the file so that the space of
 * deleted notes and items is given back to the file system. options must be 0.
 * *retStats (may be null) receives the bytes given back (the file's shrinkage,
 * clamped to 0xFFFFFFFF). The database may be open meanwhile, in this or other
 * processes; ERR_DB_BUSY when another process keeps writing beyond the wait. */
NOTESAPI STATUS NSFDbCompact(const char *path, WORD options, DWORD *retStats);

/* ---- Copy ------------------------------------------------------------- */

/* Copies into the destination every note of the source whose class is in
 * noteClassMask and that changed in the source after since (a wildcard or zero
 * TIMEDATE: every note), keeping its UNID, OID, class, privileges,
 * modification time and items, objects included. A note whose UNID the
 * destination holds already replaces that note (it keeps its NOTEID there);
 * other notes get new NOTEIDs. Deletion stubs are copied as stubs. One
 * transaction in the destination: all or nothing. Source and destination may be
 * the same database (nothing changes then). */
NOTESAPI STATUS NSFDbCopy(DBHANDLE source, DBHANDLE destination, TIMEDATE since, WORD noteClassMask);

/* ---- Information buffer ----------------------------------------------- */

#define NSF_INFO_SIZE 128
#define INFOPARSE_TITLE 0
#define INFOPARSE_CATEGORIES 1
#define INFOPARSE_CLASS 2        /* the template name of a template file */
#define INFOPARSE_DESIGN_CLASS 3 /* the name of the template it inherits from */

/* The information buffer holds four fields: title, categories, class, design
 * class, separated by line ends ('\n'), NUL-terminated, at most 127 bytes.
 * NSFDbInfoGet fills buffer (NSF_INFO_SIZE bytes); NSFDbInfoSet stores one
 * (ERR_DBINFO_TOO_LONG when it has no NUL within NSF_INFO_SIZE bytes; text after
 * a fourth line end is dropped). A set counts as a non-data change. */
NOTESAPI STATUS NSFDbInfoGet(DBHANDLE handle, char *buffer);
NOTESAPI STATUS NSFDbInfoSet(DBHANDLE handle, const char *buffer);

/* Copies field `what` (INFOPARSE_) of info into buffer, NUL-terminated, cut to
 * bufferLength - 1 bytes (an unknown field gives the empty string). */
NOTESAPI void NSFDbInfoParse(const char *info, WORD what, char *buffer, WORD bufferLength);

/* Replaces field `what` of info (an NSF_INFO_SIZE buffer) with text, keeping
 * the other fields. ERR_DBINFO_TOO_LONG when the four fields would not fit in
 * 127 bytes, ERR_DBINFO_BAD_TEXT when text holds a line end, ERR_BAD_PARAMETER
 * for an unknown field: info is then unchanged. */
NOTESAPI STATUS NSFDbInfoModify(char *info, WORD what, const char *text);

/* ---- Replica information ---------------------------------------------- */

#define REPLFLG_DISABLE 0x0004
#define REPLFLG_IGNORE_DELETES 0x0010
#define REPLFLG_HIDDEN_DESIGN 0x0020
#define REPLFLG_DO_NOT_CATALOG 0x0040
#define REPLFLG_CUTOFF_DELETE 0x0080
#define REPLFLG_NEVER_REPLICATE 0x0100
#define REPLFLG_ABSTRACT 0x0200
#define REPLFLG_DO_NOT_BROWSE 0x0400
#define REPLFLG_NO_CHRONOS 0x0800
#define REPLFLG_PRIORITY_LOW 0xC000
#define REPLFLG_PRIORITY_MED 0x0000
#define REPLFLG_PRIORITY_HI 0x4000

/* 20 bytes: replica ID, flags, cutoff interval in days, cutoff time. */
typedef struct {
  TIMEDATE ID;
  WORD Flags;
  WORD CutoffInterval;
  TIMEDATE Cutoff;
} DBREPLICAINFO;

/* Reads / writes the whole record. A set stores every field as given (the
 * replica ID too: giving another database's ID makes this file its replica) and
 * counts as a non-data change. */
NOTESAPI STATUS NSFDbReplicaInfoGet(DBHANDLE handle, DBREPLICAINFO *retInfo);
NOTESAPI STATUS NSFDbReplicaInfoSet(DBHANDLE handle, const DBREPLICAINFO *info);

/* ---- Figures ---------------------------------------------------------- */

/* The database ID: the TIMEDATE the file was created at (unique per file;
 * a copy or replica gets its own). */
NOTESAPI STATUS NSFDbIDGet(DBHANDLE handle, TIMEDATE *retDbID);

/* The database class given at creation (DBCLASS_). */
NOTESAPI STATUS NSFDbClassGet(DBHANDLE handle, WORD *retClass);

/* The version of the file format the database is in (1 and up). */
NOTESAPI STATUS NSFDbGetBuildVersion(DBHANDLE handle, WORD *retVersion);

/* Bytes of the file in use and bytes free inside it (given back by
 * NSFDbCompact). Either pointer may be null. */
NOTESAPI STATUS NSFDbSpaceUsage(DBHANDLE handle, DWORD *retAllocatedBytes, DWORD *retFreeBytes);

/* The last change of a data note (document) and of a non-data note or the
 * database's information; the creation time while there has been none. Read
 * from the file at each call, so changes of other processes show. */
NOTESAPI STATUS NSFDbModifiedTime(DBHANDLE handle, TIMEDATE *retDataModified, TIMEDATE *retNonDataModified);

/* ---- Notes changed since a time ---------------------------------------- */

/* *retIDTable receives a new ID table (below; the caller frees it with
 * IDDestroyTable) of the notes of a class in noteClassMask that changed in this
 * file after since (wildcard or zero: since the beginning); deletion stubs
 * carry RRV_DELETED (so IDScan, which goes in ascending order of the values,
 * gives them after the live notes). *retUntil receives the time up to
 * which the table is complete: passing it as the next since gives exactly the
 * changes made after this call's view of the database, none twice and none
 * missed, whatever other processes write meanwhile. Change times in one file
 * are strictly increasing. When no note changed: ERR_NO_MODIFIED_NOTES, with
 * *retUntil set and *retIDTable NULLHANDLE. */
NOTESAPI STATUS NSFDbGetModifiedNoteTable(DBHANDLE handle, WORD noteClassMask, TIMEDATE since, TIMEDATE *retUntil,
                                          DHANDLE *retIDTable);

/* ---- ID tables --------------------------------------------------------- */
/* An ID table is a memory handle (memory.h) holding a sorted set of NOTEIDs
 * (with their RRV_DELETED bit). ERR_BAD_IDTABLE for a handle that is no ID
 * table. The runtime makes them (NSFDbGetModifiedNoteTable); one table may not
 * be scanned by several threads at once. */

/* Frees the table. ERR_BAD_IDTABLE. */
NOTESAPI STATUS IDDestroyTable(DHANDLE table);
/* Number of IDs; 0 for a bad handle. */
NOTESAPI DWORD IDEntries(DHANDLE table);
/* Whether id is in the table. */
NOTESAPI BOOL IDIsPresent(DHANDLE table, NOTEID id);
/* Enumerates in ascending order: first = 1 gives the first ID, first = 0 the
 * one after the previous IDScan's. Returns 1 with *retID set, or 0 at the end
 * (and for a bad handle). */
NOTESAPI BOOL IDScan(DHANDLE table, BOOL first, NOTEID *retID);

/* ---- Objects (attachment data) ---------------------------------------- */
/* An object is a byte string of any size kept in the database, named by a
 * 32-bit object ID, written and read in pieces so that it is never whole in
 * memory. */

#define OBJECT_READ_ALL 0xFFFFFFFFu /* NSFDbReadObject length: the rest, up to OBJECT_READ_PIECE */
#define OBJECT_READ_PIECE 0x100000u

/* Allocates an object of size bytes (zeros) of the given class and privileges;
 * *retObjectID receives its ID (never 0). */
NOTESAPI STATUS NSFDbAllocObject(DBHANDLE handle, DWORD size, WORD objectClass, WORD privileges, DWORD *retObjectID);
/* Writes length bytes of the memory block buffer (memory.h; length at most its
 * size) at offset; the object grows when the write goes beyond its end.
 * ERR_OBJECT_NOT_FOUND, ERR_BAD_HANDLE. One transaction. */
NOTESAPI STATUS NSFDbWriteObject(DBHANDLE handle, DWORD objectID, DHANDLE buffer, DWORD offset, DWORD length);
/* Reads length bytes from offset into a new memory block *retBuffer (the caller
 * frees it; its size is the bytes read). length OBJECT_READ_ALL reads what
 * remains, at most OBJECT_READ_PIECE bytes: loop until the offset reaches the
 * size. A read beyond the end, or of no bytes at all (length 0, or
 * OBJECT_READ_ALL at the end), gives ERR_BAD_PARAMETER. */
NOTESAPI STATUS NSFDbReadObject(DBHANDLE handle, DWORD objectID, DWORD offset, DWORD length, DHANDLE *retBuffer);
/* Size, class and privileges (each pointer may be null). */
NOTESAPI STATUS NSFDbGetObjectSize(DBHANDLE handle, DWORD objectID, DWORD *retSize, WORD *retClass,
                                   WORD *retPrivileges);
/* Removes the object. ERR_OBJECT_NOT_FOUND. */
NOTESAPI STATUS NSFDbFreeObject(DBHANDLE handle, DWORD objectID);

/* ---- Directories ------------------------------------------------------- */

/* Looks for the database whose replica ID is *replicaID below the directory of
 * handle (a directory handle: that directory; a database handle: the directory
 * holding it), subdirectories included, in byte order of the paths; the first
 * found wins. Its path (relative to the data directory, as NSFDbPathGet gives
 * it) is written NUL-terminated into retPath; ERR_PATH_TOO_LONG (retPath
 * empty) when it needs more than pathMaxLength bytes, since a cut path would
 * name another file. ERR_REPLICA_NOT_FOUND when there is none. Files that are not databases or are
 * damaged are passed over. */
NOTESAPI STATUS NSFDbLocateByReplicaID(DBHANDLE handle, const TIMEDATE *replicaID, char *retPath,
                                       WORD pathMaxLength);

#endif
