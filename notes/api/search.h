/* Searches: the file-type search over a directory (the databases and other
 * files below it, with summary items $Path, $Type, $Length, $Title, $Info,
 * $Modified) and the note search of a database by class, change time and
 * selection formula (compiled by NSFFormulaCompile, formula.h). The layout of
 * summary buffers (ITEM_TABLE) is declared here; views are view.h. */
#ifndef NOTESRT_API_SEARCH_H
#define NOTESRT_API_SEARCH_H

#include "note.h"

/* Search options. */
#define SEARCH_SUMMARY 0x0002  /* deliver the summary items of every match */
#define SEARCH_FILETYPE 0x0004 /* handle is a directory; noteClassMask holds FILE_ flags */

/* File-type search: the file type in the low byte, modifiers above. */
#define FILE_ANY 0x0000      /* every file (not directories) */
#define FILE_DBANY 0x0004    /* databases: .nsf, .ntf (files of other names are never databases here) */
#define FILE_FTANY 0x0005    /* full-text index files (.ft) */
#define FILE_MDMTYPE 0x0006  /* modem command files (.mdm) */
#define FILE_DIRSONLY 0x0007 /* directories only */
#define FILE_VPCTYPE 0x0008  /* .vpc files */
#define FILE_TYPEMASK 0x00FF
#define FILE_RECURSE 0x2000  /* descend into subdirectories */
#define FILE_NOUPDIRS 0x4000 /* no entry for the parent directory (never given here anyway) */
#define FILE_DIRS 0x8000     /* list the directories met as well */

/* A summary buffer: ITEM_TABLE, then Items ITEM descriptors, then for each
 * item in the same order its name (NameLength bytes, no NUL) immediately
 * followed by its value (ValueLength bytes: the type word, then the data).
 * Length is the size of the whole buffer. Little-endian, packed. */
typedef struct {
  WORD Length;
  WORD Items;
} ITEM_TABLE;
typedef struct {
  WORD NameLength;
  WORD ValueLength;
} ITEM;

#define SE_FNOMATCH 0x00 /* changed since the time given, but the formula does not select it */
#define SE_FMATCH 0x01   /* the note matches */

/* One match. For a file-type search ID is 0 and OriginatorID zeros. */
typedef struct {
  NOTEID ID;
  ORIGINATORID OriginatorID;
  WORD NoteClass;
  BYTE SERetFlags;
  BYTE Privileges;
  WORD SummaryLength;
} SEARCH_MATCH;

/* Called once per match; summary is null without SEARCH_SUMMARY. A non-zero
 * result ends the search, which then returns it. The pointers are valid during
 * the call only. */
typedef STATUS (*NSFSEARCHPROC)(void *context, const SEARCH_MATCH *match, const ITEM_TABLE *summary);

/* Runs a search and calls callback for each match, in order.
 * - With SEARCH_FILETYPE, handle is a directory handle (else ERR_SEARCH_FLAGS)
 *   and noteClassMask holds FILE_ flags: one match per file (or directory) of
 *   the type asked, in byte order of the paths, below that directory
 *   (subdirectories too with FILE_RECURSE). Summary items: $Path (TYPE_TEXT,
 *   the path relative to the data directory), $Type (TYPE_TEXT: "$NOTEFILE" for
 *   a database, "$DIR" for a directory, "$FILE" for any other file), $Length
 *   (TYPE_NUMBER, the size in bytes), $Modified (TYPE_TIME), and for databases
 *   that can be read $Title and $Info (TYPE_TEXT: the title, the whole
 *   information buffer). formula, since and retUntil are not used.
 * - Otherwise handle is a database handle (ERR_DIRECTORY_HANDLE) and the
 *   matches are the notes (not stubs) of a class in noteClassMask changed after
 *   *since (null, wildcard or zero: all), in NOTEID order, with SE_FMATCH;
 *   their summary holds their items flagged ITEM_SUMMARY. formula is
 *   NULLHANDLE (every such note matches) or a memory handle holding a
 *   compiled formula (NSFFormulaCompile; the caller keeps and frees it): then
 *   only the notes it selects match (the truth of its last SELECT, or of its
 *   value when it has none; a note whose evaluation reaches a limit of the
 *   language is not selected). With a since-time that is not null, wildcard
 *   or zero, the notes it does not select are delivered too, with
 *   SE_FNOMATCH. ERR_SEARCH_FORMULA when formula is no memory handle, or its
 *   block is shorter than the compiled form; ERR_FORMULA_BAD_FORM when it
 *   holds no compiled formula. *retUntil (may be null) receives the time as
 *   NSFDbGetModifiedNoteTable gives it.
 * viewTitle is not used (may be null). */
NOTESAPI STATUS NSFSearch(DBHANDLE handle, DHANDLE formula, const char *viewTitle, WORD searchFlags,
                          WORD noteClassMask, const TIMEDATE *since, NSFSEARCHPROC callback, void *context,
                          TIMEDATE *retUntil);

#endif
