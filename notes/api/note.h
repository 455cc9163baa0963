/* Notes and their items, as far as saving, reading back and deleting whole
 * notes goes: create a note in memory, append items, save it (one
 * transaction), open a saved note, scan its items, read its header, delete it
 * leaving a deletion stub. Editing single items of a saved note is left to the
 * item API; databases are database.h. */
#ifndef NOTESRT_API_NOTE_H
#define NOTESRT_API_NOTE_H

#include "database.h"

/* Handles.
 * A NOTEHANDLE names a note held in memory, bound to the database handle it
 * was opened or created through; it is valid until NSFNoteClose or until that
 * database handle is closed. A bad, closed or foreign handle is refused with
 * ERR_BAD_NOTEHANDLE. Thread-safe (serialised inside the runtime). */

typedef DHANDLE NOTEHANDLE;

/* Universal ID: the same in every replica and copy of the note. */
typedef struct {
  TIMEDATE File;
  TIMEDATE Note;
} UNID;

/* Originator ID, 28 bytes: the UNID, then the sequence number (1 at the first
 * save, one more at every save) and the sequence time (the time of that save). */
typedef struct {
  TIMEDATE File;
  TIMEDATE Note;
  DWORD Sequence;
  TIMEDATE SequenceTime;
} ORIGINATORID;

/* Item data types (the value of an item is preceded by one of these as a
 * 2-byte little-endian word wherever the runtime hands out item values). */
#define TYPE_INVALID_OR_UNKNOWN 0x0000
#define TYPE_COMPOSITE 0x0001
#define TYPE_OBJECT 0x0003
#define TYPE_NOTEREF_LIST 0x0004
#define TYPE_NOTELINK_LIST 0x0007
#define TYPE_USERDATA 0x000E
#define TYPE_ERROR 0x0100
#define TYPE_UNAVAILABLE 0x0200
#define TYPE_NUMBER 0x0300
#define TYPE_NUMBER_RANGE 0x0301
#define TYPE_TIME 0x0400
#define TYPE_TIME_RANGE 0x0401
#define TYPE_TEXT 0x0500
#define TYPE_TEXT_LIST 0x0501
#define TYPE_USERID 0x0700

/* Item flags. */
#define ITEM_SIGN 0x0001
#define ITEM_SEAL 0x0002
#define ITEM_SUMMARY 0x0004
#define ITEM_READWRITERS 0x0020
#define ITEM_NAMES 0x0040
#define ITEM_PROTECTED 0x0200
#define ITEM_READERS 0x0400

/* Header members (NSFNoteGetInfo / NSFNoteSetInfo) and the size of each. */
#define _NOTE_DB 0         /* DBHANDLE, get only */
#define _NOTE_ID 1         /* NOTEID, get only (0 until the first save) */
#define _NOTE_OID 2        /* ORIGINATORID */
#define _NOTE_CLASS 3      /* WORD */
#define _NOTE_MODIFIED 4   /* TIMEDATE, get only: the last save */
#define _NOTE_PRIVILEGES 5 /* WORD */

/* Update flags (NSFNoteUpdate, NSFNoteDelete); what each means: item.h. */
#define UPDATE_FORCE 0x0001        /* save even when someone else saved the note meanwhile */
#define UPDATE_NAME_KEY_WARNING 0x0002
#define UPDATE_DUPLICATES 0x0020
#define UPDATE_NOREVISION 0x0100   /* keep the sequence number and time */

/* A new note of class NOTE_CLASS_DOCUMENT with no items and no NOTEID;
 * *retNote receives its handle. */
NOTESAPI STATUS NSFNoteCreate(DBHANDLE db, NOTEHANDLE *retNote);

/* Reads the saved note noteID with all its items into memory; *retNote
 * receives its handle. openFlags must be 0. ERR_INVALID_NOTE when there is no
 * such note, ERR_NOTE_DELETED (549) when it is a deletion stub. */
NOTESAPI STATUS NSFNoteOpen(DBHANDLE db, NOTEID noteID, WORD openFlags, NOTEHANDLE *retNote);

/* Frees the note in memory (unsaved changes are dropped). */
NOTESAPI STATUS NSFNoteClose(NOTEHANDLE note);

/* Appends an item: name of nameLength bytes (1 to 255; ERR_BAD_ITEM_NAME),
 * data type, flags, and valueLength bytes of value (without the type word;
 * copied). Several items may have one name; their order is kept. */
NOTESAPI STATUS NSFItemAppend(NOTEHANDLE note, WORD flags, const char *name, WORD nameLength, WORD type,
                              const void *value, DWORD valueLength);

/* Called once per item in item order. value points at the type word followed
 * by the value; valueLength counts both. A non-zero result stops the scan and
 * is returned by NSFItemScan. The pointers are valid during the call only. */
typedef STATUS (*NSFITEMSCANPROC)(WORD spare, WORD itemFlags, const char *name, WORD nameLength,
                                  const void *value, DWORD valueLength, void *context);
NOTESAPI STATUS NSFItemScan(NOTEHANDLE note, NSFITEMSCANPROC callback, void *context);

/* Saves the note: one transaction, whole or not at all. A new note gets its
 * NOTEID (next multiple of 4), its UNID and sequence 1; a saved one keeps them
 * and its sequence number and time advance (not with UPDATE_NOREVISION). The
 * items stored are exactly the note's items in memory. ERR_CONFLICT when
 * another handle or process saved or deleted the note since it was opened
 * (unless UPDATE_FORCE), ERR_DUPLICATE_ITEMS (without UPDATE_DUPLICATES),
 * ERR_NEW_ITEM_NAMES (with UPDATE_NAME_KEY_WARNING), ERR_DUPLICATE_UNID,
 * ERR_DB_BUSY, ERR_DB_READONLY, ERR_DISK_FULL; the database is then unchanged.
 * Objects the saved version no longer refers to are freed (item.h). */
NOTESAPI STATUS NSFNoteUpdate(NOTEHANDLE note, WORD updateFlags);

/* Header member `member` (_NOTE_) into / from *value (of that member's type).
 * ERR_BAD_PARAMETER for an unknown member or a get-only one. Setting the OID
 * takes the UNID and sequence for the next save. */
NOTESAPI STATUS NSFNoteGetInfo(NOTEHANDLE note, WORD member, void *value);
NOTESAPI STATUS NSFNoteSetInfo(NOTEHANDLE note, WORD member, const void *value);

/* Deletes the saved note noteID: its items go, a deletion stub keeps its
 * NOTEID, UNID, class and OID (sequence advanced) and is reported by
 * NSFDbGetModifiedNoteTable with RRV_DELETED. One transaction.
 * ERR_INVALID_NOTE, ERR_NOTE_DELETED (already a stub). */
NOTESAPI STATUS NSFNoteDelete(DBHANDLE db, NOTEID noteID, WORD updateFlags);

/* Header of noteID without opening it (pointers may be null). For a stub the
 * information is filled and ERR_NOTE_DELETED returned; ERR_INVALID_NOTE. */
NOTESAPI STATUS NSFDbGetNoteInfo(DBHANDLE db, NOTEID noteID, ORIGINATORID *retOID, TIMEDATE *retModified,
                                 WORD *retClass);

/* The note with this UNID: as NSFDbGetNoteInfo, plus its NOTEID. */
NOTESAPI STATUS NSFDbGetNoteInfoByUNID(DBHANDLE db, const UNID *unid, NOTEID *retNoteID, ORIGINATORID *retOID,
                                       TIMEDATE *retModified, WORD *retClass);

#endif
