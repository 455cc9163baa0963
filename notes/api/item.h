/* Items of a note held in memory, one at a time: finding the items of a name
 * through item and value blocks, deleting one, appending from a block; Notes
 * text lists; file attachments (attach from disk, extract to disk, detach);
 * and what the update flags of NSFNoteUpdate mean. Whole notes (create, open,
 * save, delete, header members, item scan) are note.h; objects are database.h;
 * the value layout of every item type is docs/formats/items.md. */
#ifndef NOTESRT_API_ITEM_H
#define NOTESRT_API_ITEM_H

#include "memory.h"
#include "note.h"

/* ---- Update flags (NSFNoteUpdate; NSFNoteDelete takes the same word) ------
 *
 * UPDATE_FORCE            Save even when the note was saved by another handle
 *                         or process since this handle read it (otherwise
 *                         ERR_CONFLICT, and nothing is written). The last
 *                         forced save wins whole; objects it refers to that the
 *                         other save freed stay missing (ERR_OBJECT_NOT_FOUND
 *                         when extracted). A note deleted meanwhile is not
 *                         brought back: ERR_NOTE_DELETED, forced or not.
 * UPDATE_NAME_KEY_WARNING Refuse the save with ERR_NEW_ITEM_NAMES when the
 *                         note holds an item name (compared without regard to
 *                         ASCII letter case) that no note saved in the database
 *                         holds yet: the save would add a new name to the
 *                         database. Nothing is written then.
 * UPDATE_DUPLICATES       Allow several items of one name. Without it a save
 *                         is refused with ERR_DUPLICATE_ITEMS when two items of
 *                         one name (ASCII case ignored) are there, unless all
 *                         items of that name are TYPE_COMPOSITE, or all are
 *                         TYPE_OBJECT, or all are TYPE_USERDATA: those types
 *                         are kept in several items of one name by design (rich
 *                         text segments, the $FILE items, user-data values).
 * UPDATE_NOREVISION       Keep the sequence number and sequence time of the
 *                         OID as they are (the modification time and the change
 *                         seen by NSFDbGetModifiedNoteTable still advance).
 * Other bits are ignored. NSFNoteDelete uses UPDATE_NOREVISION only (the
 * stub's sequence then stays); a delete never conflicts.
 *
 * Objects and saves: a save frees the objects that the previous saved version
 * of the note referred to (through TYPE_OBJECT items) and the new version no
 * longer does, unless another note refers to them; and the objects attached
 * through this handle whose items were deleted or detached before the save. */

/* ---- Statuses of this header (PKG_NSF; texts from OSLoadString) --------- */
/* ERR_BAD_BLOCKID, ERR_DUPLICATE_ITEMS, ERR_NEW_ITEM_NAMES,
 * ERR_NOT_FILE_ATTACHMENT, ERR_ATTACHMENT_DAMAGED, ERR_ATTACHMENT_TOO_LARGE,
 * ERR_COMPRESSION_UNAVAILABLE, ERR_BAD_LIST, ERR_LIST_ENTRY, ERR_LIST_FULL,
 * ERR_FILE_IO: declared in status.h. Every call below that takes a note
 * handle returns ERR_NOT_INITIALIZED before NotesInit and ERR_BAD_NOTEHANDLE
 * for a bad, closed or foreign note handle; calls are thread-safe (serialised
 * inside the runtime). */

/* ---- Blocks ------------------------------------------------------------ */

/* A block names bytes inside a pool. Two kinds of pool:
 * - a note handle: the block is an item block or a value block of one item of
 *   that note (numbers the runtime gives out; never reused within a process).
 *   Both stay valid until the item is deleted or the note handle is closed;
 *   a deleted item's blocks, or blocks of another note, give ERR_BAD_BLOCKID.
 * - a memory handle (memory.h): block is a byte offset into that memory block.
 * A null block has pool NULLHANDLE. */
typedef struct {
  DHANDLE pool;
  WORD spare; /* 0 */
  DWORD block;
} BLOCKID;

#define NULLBLOCKID_INIT {NULLHANDLE, 0, 0}
#define ISNULLBLOCKID(b) ((b).pool == NULLHANDLE)

/* Address of the bytes of a block, or NULL for a bad block.
 * - A value block of a note: the item's value, beginning with its 2-byte type
 *   word (little-endian), then the value proper; its length is what
 *   NSFItemInfo gave. The bytes may be changed in place (not their length).
 *   The address is valid until the next call that changes that note (append,
 *   delete, detach, attach, NSFNoteUpdate, NSFNoteSetInfo) or closes it.
 * - An item block of a note: NULL (lock its value block).
 * - A memory pool: OSLock(pool) plus the offset (NULL, and no lock taken,
 *   when the offset is not inside the block).
 * Every OSLockBlock that returns an address needs its OSUnlockBlock. */
NOTESAPI void *OSLockBlock(BLOCKID block);
/* Undoes one OSLockBlock; 1, or 0 for a bad block (or a memory block not
 * locked). */
NOTESAPI BOOL OSUnlockBlock(BLOCKID block);

/* ---- Finding items ----------------------------------------------------- */

/* The longest item name (bytes). */
#define MAXITEMNAME 255

/* The first item of the note named name (nameLength bytes, compared without
 * regard to ASCII letter case), in the note's item order. nameLength 0 (name
 * may then be null) finds the first item of any name; a null name with a
 * length, or a length above MAXITEMNAME, is ERR_BAD_ITEM_NAME. On success each non-null
 * pointer receives: *retItem its item block, *retType its data type (TYPE_),
 * *retValue its value block (which locks to the type word and the value),
 * *retValueLength the value's length in bytes counting the 2-byte type word.
 * ERR_ITEM_NOT_FOUND (546) when the note has no such item (outputs then
 * untouched). */
NOTESAPI STATUS NSFItemInfo(NOTEHANDLE note, const char *name, WORD nameLength, BLOCKID *retItem, WORD *retType,
                            BLOCKID *retValue, DWORD *retValueLength);

/* The next item after previousItem (an item block of this note, else
 * ERR_BAD_BLOCKID) that is named name (nameLength 0: any name), with the outputs of
 * NSFItemInfo; ERR_ITEM_NOT_FOUND when there is no further one. */
NOTESAPI STATUS NSFItemInfoNext(NOTEHANDLE note, BLOCKID previousItem, const char *name, WORD nameLength,
                                BLOCKID *retItem, WORD *retType, BLOCKID *retValue, DWORD *retValueLength);

/* Everything about one item block of this note (ERR_BAD_BLOCKID otherwise).
 * retName (may be null) receives the name NUL-terminated; nameBufferLength
 * must exceed the name's length (MAXITEMNAME + 1 is always enough), else
 * ERR_BAD_PARAMETER and nothing is written. The other outputs (each may be
 * null) as NSFItemInfo, plus *retNameLength and *retFlags (ITEM_). */
NOTESAPI STATUS NSFItemQuery(NOTEHANDLE note, BLOCKID item, char *retName, WORD nameBufferLength,
                             WORD *retNameLength, WORD *retFlags, WORD *retType, BLOCKID *retValue,
                             DWORD *retValueLength);

/* ---- Deleting and appending items ---------------------------------------- */

/* Deletes the FIRST item named name (ASCII case ignored); call it again for
 * the next one. ERR_ITEM_NOT_FOUND when there is none; ERR_BAD_ITEM_NAME for
 * an empty or null name. The item's blocks become stale. An object the item
 * referred to is freed by the next save (see above), not now. */
NOTESAPI STATUS NSFItemDelete(NOTEHANDLE note, const char *name, WORD nameLength);

/* Deletes the item of this item block. ERR_BAD_BLOCKID. */
NOTESAPI STATUS NSFItemDeleteByBLOCKID(NOTEHANDLE note, BLOCKID item);

/* Appends an item whose value lies in a block: valueLength bytes (at least 2)
 * at value, beginning with the 2-byte data type word, then the value (the
 * layout NSFItemInfo hands out). value may be a memory pool (memory handle and
 * offset; offset + valueLength must lie inside the block, else
 * ERR_BAD_PARAMETER; ERR_BAD_HANDLE) or a value block of any open note
 * (valueLength must then be that value's length; ERR_BAD_BLOCKID for a stale
 * one), which copies an item from note to note. The bytes are copied;
 * the caller keeps and frees its memory block. Name rules as NSFItemAppend
 * (ERR_BAD_ITEM_NAME). *retItem (may be null) receives the new item block. */
NOTESAPI STATUS NSFItemAppendByBLOCKID(NOTEHANDLE note, WORD flags, const char *name, WORD nameLength,
                                       BLOCKID value, DWORD valueLength, BLOCKID *retItem);

/* ---- Text lists ---------------------------------------------------------- */

/* A text list (the value of a TYPE_TEXT_LIST item) is, little-endian and
 * packed: the entry count (WORD), one length (WORD) per entry, then the
 * entries' bytes one after another (no terminators, no padding). With a
 * prefix (prefixDataType non-zero) the list is preceded by the type word
 * TYPE_TEXT_LIST, as item values are handed out; all sizes below then include
 * those 2 bytes. Entries are numbered from 0. A list is at most 65535 bytes. */

/* Entry count of the list at list (the first word after the prefix); 0 for a
 * null pointer. Reads only those 2 (or 4) bytes. */
NOTESAPI WORD ListGetNumEntries(const void *list, BOOL prefixDataType);

/* Entry entryNumber of the list of listLength bytes at list: *retText points
 * at its first byte inside the list (not terminated), *retTextLength gets its
 * length. ERR_LIST_ENTRY when entryNumber is not below the count; ERR_BAD_LIST
 * when the count, lengths and entries do not fit listLength (or the prefix is
 * not TYPE_TEXT_LIST). */
NOTESAPI STATUS ListGetText(const void *list, DWORD listLength, BOOL prefixDataType, WORD entryNumber,
                            const char **retText, WORD *retTextLength);

/* A new memory block of capacity bytes (at least 2, or 4 with the prefix;
 * at most 65535; else ERR_BAD_SIZE) holding an empty list (with its prefix
 * when asked). *retList receives the handle (the caller frees it with
 * OSMemFree), *retListSize the bytes the empty list takes (2 or 4). */
NOTESAPI STATUS ListAllocate(DWORD capacity, BOOL prefixDataType, DHANDLE *retList, WORD *retListSize);

/* Inserts text (textLength bytes) as entry entryNumber (0 to the count; the
 * count appends) into the list held at the start of the memory block list,
 * whose current size in bytes is *listSize; *listSize then grows by
 * textLength + 2. ERR_LIST_FULL when the grown list would not fit the memory
 * block or exceed 65535 bytes or 65535 entries; ERR_LIST_ENTRY when
 * entryNumber exceeds the count; ERR_BAD_LIST when the block does not hold a
 * list of *listSize bytes; ERR_BAD_HANDLE. On failure the list is unchanged. */
NOTESAPI STATUS ListAddEntry(DHANDLE list, BOOL prefixDataType, WORD *listSize, WORD entryNumber,
                             const char *text, WORD textLength);

/* ---- File attachments ---------------------------------------------------- */

/* The value of a TYPE_OBJECT item (after its type word) begins with an object
 * descriptor. Little-endian and packed: copy it out with memcpy, do not take
 * the address of a member. */
typedef struct __attribute__((packed)) {
  WORD ObjectType; /* low 14 bits: the kind (OBJECT_FILE ...); bits 14, 15: flags */
  DWORD ObjectID;  /* the object in the database (database.h) */
} OBJECT_DESCRIPTOR;

#define OBJECT_FILE 0x0000      /* an attached file: the value is a FILE_OBJECT */
#define OBJECT_KIND_MASK 0x3FFF /* the kind bits of ObjectType */

/* An attached file: the descriptor, then FileNameLength bytes of the file name
 * (not terminated). 36 bytes before the name. */
typedef struct __attribute__((packed)) {
  OBJECT_DESCRIPTOR Header;
  WORD FileNameLength;
  WORD HostType;       /* HOST_ */
  WORD Compression;    /* COMPRESS_: how the object's bytes are stored */
  WORD FileAttributes; /* ATTRIB_ */
  WORD Flags;          /* 0 */
  DWORD FileSize;      /* bytes of the file (the object holds them, compressed or not) */
  TIMEDATE FileCreated;
  TIMEDATE FileModified;
} FILE_OBJECT;

#define FILE_OBJECT_SIZE 36

#define COMPRESS_NONE 0 /* stored as they are */
#define COMPRESS_HUFF 1 /* Huffman coding only (a zlib stream) */
#define COMPRESS_LZ1 2  /* LZ77 and Huffman coding (a zlib stream) */

#define HOST_UNIX 0x000C /* the file came from a POSIX file system */

#define ATTRIB_READONLY 0x0001 /* the file had no write permission for its owner */
#define ATTRIB_PRIVATE 0x0002

/* The default item name of an attachment. */
#define ATTACHMENT_ITEM_NAME "$FILE"

/* Reads the file at pathName (absolute, or relative to the current directory)
 * into a new object of the note's database, in pieces (the file is never
 * whole in memory), compressed when compression is COMPRESS_HUFF or
 * COMPRESS_LZ1, and appends a TYPE_OBJECT item (flags ITEM_SUMMARY) holding a
 * FILE_OBJECT: the file name recorded is the last component of
 * originalPathName (of pathName when that is null or ends in a separator;
 * '/' and '\' both separate), HostType HOST_UNIX,
 * FileSize the bytes read (files of 4 GB and more: ERR_ATTACHMENT_TOO_LARGE),
 * FileModified the file's modification time, FileCreated its birth time (its
 * modification time where the file system keeps none), ATTRIB_READONLY when the
 * owner may not write it. The item is named itemName (itemNameLength 0:
 * ATTACHMENT_ITEM_NAME; a null name with a length: ERR_BAD_ITEM_NAME). When
 * compression is not available the bytes are stored uncompressed and
 * Compression says COMPRESS_NONE.
 * *retItem (may be null) receives the new item block.
 * Failures: ERR_FILE_NOT_FOUND (also for an empty path), ERR_IS_DIRECTORY,
 * ERR_ACCESS_DENIED, ERR_FILE_IO (reading), ERR_BAD_PARAMETER (unknown
 * compression, null path), ERR_BAD_ITEM_NAME, ERR_DB_READONLY, ERR_DISK_FULL,
 * ERR_DB_BUSY; the object is freed again and the note is unchanged.
 * The object exists in the database from this call on; it belongs to the note
 * once the note is saved, and is freed when the handle is closed unsaved. */
NOTESAPI STATUS NSFNoteAttachFile(NOTEHANDLE note, const char *itemName, WORD itemNameLength, const char *pathName,
                                  const char *originalPathName, WORD compression, BLOCKID *retItem);

/* Writes the attached file of item (an item block of this note whose value is
 * a FILE_OBJECT, else ERR_BAD_BLOCKID / ERR_NOT_FILE_ATTACHMENT) to fileName
 * (absolute, or relative to the current directory), in pieces,
 * decompressing as its Compression says. The file is written under a
 * temporary name in the same directory and renamed over fileName only when it
 * is complete and has FileSize bytes, so a failed extraction leaves no
 * partial file and an existing file untouched. The new file gets the
 * permissions 0666 less the umask (less the write bits with ATTRIB_READONLY)
 * and FileModified as its modification time. decryptionKey is accepted and
 * not used (may be null): this runtime keeps sealed attachments unencrypted.
 * Failures: ERR_OBJECT_NOT_FOUND, ERR_ATTACHMENT_DAMAGED (the object does not
 * decompress to FileSize bytes), ERR_COMPRESSION_UNAVAILABLE, ERR_BAD_PARAMETER
 * (null fileName), ERR_FILE_NOT_FOUND (empty fileName, no such directory),
 * ERR_IS_DIRECTORY, ERR_ACCESS_DENIED, ERR_DISK_FULL, ERR_FILE_IO. */
NOTESAPI STATUS NSFNoteExtractFile(NOTEHANDLE note, BLOCKID item, const char *fileName, const void *decryptionKey);

/* Removes the attachment item of this item block (its value must be a
 * FILE_OBJECT: ERR_NOT_FILE_ATTACHMENT) from the note. Its object is freed
 * by the next successful save of the note (until then other handles can still
 * extract it); closing the note unsaved keeps the attachment. ERR_BAD_BLOCKID. */
NOTESAPI STATUS NSFNoteDetachFile(NOTEHANDLE note, BLOCKID item);

#endif
