/* Views of the Notes runtime: finding a view's design note by name or alias,
 * opening its collection (a persistent index kept in the database file and
 * brought up to date from the notes changed since its last update), looking
 * up keys on its sorted columns, and reading its entries with navigators.
 * The design items of a view note and the index tables are described in
 * docs/formats/views.md; key buffers use the ITEM_TABLE layout of search.h. */
#ifndef NOTESRT_API_VIEW_H
#define NOTESRT_API_VIEW_H

#include "search.h"

/* Conventions of every call below.
 *
 * A collection handle (HCOLLECTION) comes from NIFOpenCollection and stays
 * valid until NIFCloseCollection or until the database handle it was opened
 * through is closed; a bad, closed or foreign handle is refused with
 * ERR_BAD_COLLECTION, never a crash. Every call returns ERR_NOT_INITIALIZED
 * before NotesInit. Calls are thread-safe (serialised inside the runtime).
 *
 * What a view is: a note of class NOTE_CLASS_VIEW with the items
 *   $TITLE          text: the name, then aliases, separated by "|"
 *   $FORMULA        text: the selection formula (empty or missing: every document)
 *   $ColumnFormulas text list: one formula per column (a field name is a formula)
 *   $ColumnOptions  text list, one entry per column: blank-separated words
 *                   SORT_ASCENDING, SORT_DESCENDING, CATEGORIZED,
 *                   CASE_SENSITIVE, ACCENT_SENSITIVE (empty: unsorted)
 * A one-entry list may be a plain text item. The collection holds the
 * documents (NOTE_CLASS_DOCUMENT, not stubs) the selection formula selects,
 * in the order of the sorted columns from left to right (then by NOTEID), and
 * a category entry above the documents of each value of a categorized column.
 */

typedef WORD HCOLLECTION;

/* Top bit of the NOTEID of a category entry (the rest is an entry number;
 * categories have no note). */
#define NOTEID_CATEGORY 0x80000000u

/* Statuses: ERR_BAD_COLLECTION, ERR_NOT_A_VIEW, ERR_VIEW_DESIGN,
 * ERR_NO_VIEW_INDEX, ERR_BAD_KEY, ERR_BAD_NAVIGATOR, ERR_BAD_POSITION,
 * ERR_VIEW_OTHER_DATABASE (PKG_NIF, status.h; texts from OSLoadString), and
 * ERR_NOT_FOUND (1028) for a name or key that nothing matches. */

/* ---- Finding a view ----------------------------------------------------- */

/* *retNoteID receives the NOTEID of the design note of a class in
 * noteClass (NOTE_CLASS_VIEW, NOTE_CLASS_FORM, ...) whose $TITLE holds name as
 * its name or as one of its aliases (the parts of $TITLE separated by "|";
 * compared without regard to ASCII letter case and to surrounding blanks).
 * When several notes match, the one with the lowest NOTEID. ERR_NOT_FOUND
 * when none does; ERR_BAD_PARAMETER for a null or empty name. */
NOTESAPI STATUS NIFFindDesignNote(DBHANDLE db, const char *name, WORD noteClass, NOTEID *retNoteID);

/* NIFFindDesignNote with NOTE_CLASS_VIEW. */
NOTESAPI STATUS NIFFindView(DBHANDLE db, const char *name, NOTEID *retNoteID);

/* ---- Opening a collection ------------------------------------------------ */

/* Open options. */
#define OPEN_REBUILD_INDEX 0x0001 /* build the index anew from every document */
#define OPEN_NOUPDATE 0x0002      /* take the index as it is, without the changes since its last update */
#define OPEN_DO_NOT_CREATE 0x0004 /* fail with ERR_NO_VIEW_INDEX when the view has no index yet */

/* Opens the collection of view note viewNoteID. viewDb and dataDb must name
 * the same database file (two handles of it may be given);
 * ERR_VIEW_OTHER_DATABASE otherwise. unreadList must be NULLHANDLE.
 * The index kept in the file is built when the view has none (unless
 * OPEN_DO_NOT_CREATE), rebuilt when the view note was saved since the index
 * was built or OPEN_REBUILD_INDEX is given, and otherwise brought up to date
 * from the documents saved or deleted since its last update (unless
 * OPEN_NOUPDATE). Building and updating write to the file in one transaction
 * each; in a file that may only be read the index is taken as it is
 * (ERR_DB_READONLY when there is none, or it belongs to an older design).
 * On success *retCollection receives the handle (the caller closes it with
 * NIFCloseCollection); when not null, *retViewNote receives a note handle of
 * the view note (the caller closes it with NSFNoteClose) and *retViewUNID its
 * UNID; *retCollapsedList and *retSelectedList, when not null, receive
 * NULLHANDLE (this runtime keeps no such lists).
 * A handle opened through a server path needs the right to read documents
 * (the ACL refusal status otherwise).
 * Failures: ERR_INVALID_NOTE, ERR_NOTE_DELETED, ERR_NOT_A_VIEW,
 * ERR_VIEW_DESIGN (a column option that is no option, a formula that does not
 * compile), ERR_NO_VIEW_INDEX, ERR_DB_READONLY, ERR_DB_BUSY, the database
 * statuses. */
NOTESAPI STATUS NIFOpenCollection(DBHANDLE viewDb, DBHANDLE dataDb, NOTEID viewNoteID, WORD openFlags,
                                  DHANDLE unreadList, HCOLLECTION *retCollection, NOTEHANDLE *retViewNote,
                                  UNID *retViewUNID, DHANDLE *retCollapsedList, DHANDLE *retSelectedList);

/* Closes the collection handle; it becomes stale. The index stays in the file. */
NOTESAPI STATUS NIFCloseCollection(HCOLLECTION collection);

/* Brings the index up to date with the documents saved or deleted since its
 * last update (rebuilding it when the view note changed), whatever
 * OPEN_NOUPDATE said at open. Positions handed out before stay usable. */
NOTESAPI STATUS NIFUpdateCollection(HCOLLECTION collection);

/* What an open collection holds, as of its last update. */
typedef struct {
  DWORD DocumentEntries; /* document entries (a document under two categories counts twice) */
  DWORD CategoryEntries;
  TIMEDATE Updated;      /* the time up to which the index holds every change */
  WORD Columns;
  WORD SortedColumns;    /* categorized columns included */
  WORD CategorizedColumns;
  WORD Spare;
} COLLECTIONINFO;

NOTESAPI STATUS NIFGetCollectionInfo(HCOLLECTION collection, COLLECTIONINFO *retInfo);

/* ---- Positions and key lookup ------------------------------------------- */

/* A position names one entry of a collection by its entry number, which an
 * entry keeps while it is in the index (a document saved again gets a new
 * entry). Entry 0 is the start, before the first entry: a zeroed position is
 * how a read begins at the top. Level is the entry's depth: 0 for the
 * categories of the first categorized column, one more for each categorized
 * column after it; documents have the level of the number of categorized
 * columns. A position stays usable with the collection handle that gave it
 * even when its entry has left the index meanwhile: reading then goes on from
 * where the entry was. */
typedef struct {
  DWORD Entry;
  WORD Level;
  WORD Spare;
} COLLECTIONPOSITION;

/* Key lookup options. */
#define FIND_PARTIAL 0x0001            /* a text key matches the values that begin with it */
#define FIND_CASE_INSENSITIVE 0x0002   /* texts compare without regard to letter case */
#define FIND_ACCENT_INSENSITIVE 0x0008 /* texts compare without regard to accents */

/* Finds the document entries whose sorted columns, from the left, match the
 * key values of keyBuffer: an ITEM_TABLE (search.h) whose Items values (names
 * of length 0) are matched with the first Items sorted columns in order.
 * A key of TYPE_TEXT matches texts (as findFlags say: without the flags, case
 * and accents count), TYPE_NUMBER numbers, TYPE_TIME times (the same
 * instant); a key list (TYPE_TEXT_LIST, TYPE_NUMBER_RANGE, TYPE_TIME_RANGE)
 * stands for its first value; a column holding a list is matched by its first
 * value (in a categorized column, by the category of the entry). A key of any
 * other type matches nothing. Category entries are never matched.
 * On success *retPosition names the first match in collection order and
 * *retNumMatches (may be null) receives the number of matches. ERR_NOT_FOUND
 * (1028) when nothing matches (outputs untouched); ERR_BAD_KEY when the
 * buffer's lengths do not add up or it has more values than the view has
 * sorted columns (or none). The matches follow one another in the
 * collection when the lookup ignores at least what the column ignores (a
 * column ignores case and accents unless CASE_SENSITIVE or ACCENT_SENSITIVE
 * says otherwise); a stricter lookup may meet, between its matches, entries
 * that the column counts as equal to them. */
NOTESAPI STATUS NIFFindByKey(HCOLLECTION collection, const void *keyBuffer, WORD findFlags,
                             COLLECTIONPOSITION *retPosition, DWORD *retNumMatches);

/* NIFFindByKey with one TYPE_TEXT key, the NUL-terminated name. */
NOTESAPI STATUS NIFFindByName(HCOLLECTION collection, const char *name, WORD findFlags,
                              COLLECTIONPOSITION *retPosition, DWORD *retNumMatches);

/* ---- Reading entries ---------------------------------------------------- */

/* Navigators: how one step moves from an entry. */
#define NAVIGATE_CURRENT 0          /* stays (as return navigator: only one entry is returned) */
#define NAVIGATE_NEXT 1             /* the next entry in collection order */
#define NAVIGATE_PREV 2             /* the previous entry */
#define NAVIGATE_NEXT_PEER 3        /* the next entry of the same level under the same category */
#define NAVIGATE_PREV_PEER 4
#define NAVIGATE_PARENT 5           /* the category the entry lies in */
#define NAVIGATE_CHILD 6            /* the first entry in the category (nothing for a document) */
#define NAVIGATE_NEXT_CATEGORY 7    /* the next category entry */
#define NAVIGATE_PREV_CATEGORY 8
#define NAVIGATE_NEXT_NONCATEGORY 9 /* the next document entry */
#define NAVIGATE_PREV_NONCATEGORY 10

/* What each entry returned brings, in this order (bit order of the mask),
 * packed, little-endian, entries one after another:
 *   READ_MASK_NOTEID        NOTEID (DWORD; NOTEID_CATEGORY set for a category)
 *   READ_MASK_NOTECLASS     WORD: NOTE_CLASS_DOCUMENT, 0 for a category
 *   READ_MASK_INDEXPOSITION COLLECTIONPOSITION of the entry
 *   READ_MASK_INDENTLEVELS  WORD: the entry's level
 *   READ_MASK_INDEXCHILDREN DWORD: documents below a category entry, 0 for a document
 *   READ_MASK_SUMMARYVALUES the column values as an ITEM_VALUE_TABLE (below) */
#define READ_MASK_NOTEID 0x00000001u
#define READ_MASK_NOTECLASS 0x00000004u
#define READ_MASK_INDEXPOSITION 0x00000040u
#define READ_MASK_INDENTLEVELS 0x00000080u
#define READ_MASK_INDEXCHILDREN 0x00000100u
#define READ_MASK_SUMMARYVALUES 0x00002000u

/* Column values of one entry: ITEM_VALUE_TABLE, then Items value lengths
 * (WORD each), then the values, each its type word followed by its data (the
 * item forms of note.h: TYPE_TEXT, TYPE_TEXT_LIST, TYPE_NUMBER,
 * TYPE_NUMBER_RANGE, TYPE_TIME, TYPE_TIME_RANGE, TYPE_ERROR with the error's
 * message). Length counts the whole table. A category entry holds its value
 * in its own column and empty texts in the others; a document entry under a
 * category holds that category in the categorized column. */
typedef struct {
  WORD Length;
  WORD Items;
} ITEM_VALUE_TABLE;

/* Signal flags. */
#define SIGNAL_MORE_TO_DO 0x0020 /* the buffer was full: more entries remain to be read */

/* Most bytes one NIFReadEntries returns. */
#define MAXREADENTRIESBUFFER 64000u

/* Reads entries. From *position, skipCount steps of skipNavigator are taken
 * (from the start, NAVIGATE_NEXT and NAVIGATE_CURRENT both reach the first
 * entry); the entry reached is the first returned, then steps of
 * returnNavigator give the next ones, up to returnCount entries (0xFFFFFFFF:
 * no limit) and as many as fit MAXREADENTRIESBUFFER bytes. *position is
 * updated to the last entry returned (or reached by skipping). On success
 * *retBuffer receives a memory handle (memory.h) holding the entries as
 * returnMask says, *retBufferLength its length (the caller frees it with
 * OSMemFree), or NULLHANDLE when no entry was returned;
 * *retNumEntriesSkipped the steps skipped, *retNumEntriesReturned the entries
 * returned, *retSignalFlags SIGNAL_MORE_TO_DO when the buffer ran full before
 * returnCount entries and more remain. Every ret pointer may be null except
 * retBuffer. Each call reads one snapshot of the index.
 * Failures: ERR_BAD_NAVIGATOR, ERR_BAD_POSITION, ERR_BAD_PARAMETER (a mask
 * with no known bit), ERR_MEMORY, the database statuses. */
NOTESAPI STATUS NIFReadEntries(HCOLLECTION collection, COLLECTIONPOSITION *position, WORD skipNavigator,
                               DWORD skipCount, WORD returnNavigator, DWORD returnCount, DWORD returnMask,
                               DHANDLE *retBuffer, WORD *retBufferLength, DWORD *retNumEntriesSkipped,
                               DWORD *retNumEntriesReturned, WORD *retSignalFlags);

#endif
