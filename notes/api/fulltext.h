/* Full-text indexes and searches of the Notes runtime: build or bring up to
 * date the full-text index kept inside a database file, read its last index
 * time, delete it, and run full-text queries against it through a search
 * context. The query language and the index's tables are
 * docs/formats/fulltext.md; databases are database.h, ID tables database.h. */
#ifndef NOTESRT_API_FULLTEXT_H
#define NOTESRT_API_FULLTEXT_H

#include "database.h"

/* Index options (FTIndex). */
#define FT_INDEX_REINDEX 0x0002     /* rebuild the index from nothing */
#define FT_INDEX_CASE_SENS 0x0004   /* keep the letter case of words: EXACTCASE queries possible */
#define FT_INDEX_STEM_INDEX 0x0008  /* index and search English word stems ("running" finds "run") */
#define FT_INDEX_PSW 0x0010         /* keep sentence and paragraph breaks: SENTENCE, PARAGRAPH */
#define FT_INDEX_AUTOOPTIONS 0x0100 /* keep the options of the existing index (none for a new one) */

/* Search options (FTSearch). */
#define FT_SEARCH_SET_COLL 0x0001    /* accepted, no effect (no collections are refined here) */
#define FT_SEARCH_NUMDOCS_ONLY 0x0002 /* count only: *retResults gets NULLHANDLE */
#define FT_SEARCH_REFINE 0x0004      /* confine the search to the IDs of idTable */
#define FT_SEARCH_SCORES 0x0008      /* give a relevance score per hit */
#define FT_SEARCH_RET_IDTABLE 0x0010 /* accepted, no effect (results always come as FT_SEARCH_RESULTS) */
#define FT_SEARCH_SORT_DATE 0x0020   /* order by the documents' last change, newest first */
#define FT_SEARCH_SORT_ASCEND 0x0040 /* order by the documents' last change, oldest first */
#define FT_SEARCH_TOP_SCORES 0x0080  /* accepted, no effect */
#define FT_SEARCH_STEM_WORDS 0x0200  /* accepted: a stemmed index always searches stems */

/* The four counts of one FTIndex run (docs/formats/fulltext.md). */
typedef struct {
  DWORD DocsAdded;    /* documents indexed that were not in the index before */
  DWORD DocsUpdated;  /* documents indexed again because they changed */
  DWORD DocsDeleted;  /* documents taken out of the index (deleted, or no longer documents) */
  DWORD BytesIndexed; /* bytes of text given to the index in this run (clamped to 0xFFFFFFFF) */
} FT_INDEX_STATS;

/* The results buffer of FTSearch, little-endian and packed: this header, then
 * NumHits NOTEIDs (4 bytes each), then, when Flags has FT_RESULTS_SCORES, one
 * score byte (0 to 255) per hit in the same order. */
typedef struct {
  DWORD NumHits;
  WORD Flags;
  WORD Reserved;
} FT_SEARCH_RESULTS;
#define FT_RESULTS_SCORES 0x0001

/* Statuses: ERR_FT_ names of the PKG_FT range in status.h. */

/* Builds the database's full-text index, or brings it up to date: only the
 * documents saved or deleted since the last index time are read, in one
 * transaction per batch, and the new index time is recorded at the end. A
 * new index, FT_INDEX_REINDEX, other options than the index has (without
 * FT_INDEX_AUTOOPTIONS) or another stop-word list rebuild it from every
 * document. stopFile (may be null or empty: no stop words) names a file of
 * words not to index, one a line, '#' beginning a comment; a relative name is
 * taken relative to the data directory; ERR_FT_STOP_FILE when it cannot be
 * read. *retStats (may be null) receives the counts of this run.
 * ERR_BAD_DBHANDLE, ERR_DIRECTORY_HANDLE, ERR_DB_READONLY, ERR_DB_BUSY;
 * through a server path the current ID needs Reader access
 * (ERR_NOT_AUTHORIZED_READ). Documents saved meanwhile by other processes are
 * in this run or the next. */
NOTESAPI STATUS FTIndex(DBHANDLE db, WORD options, const char *stopFile, FT_INDEX_STATS *retStats);

/* *retTime receives the time of the last completed FTIndex run.
 * ERR_FT_NOT_INDEXED (and *retTime zeros) when the database has no index. */
NOTESAPI STATUS FTGetLastIndexTime(DBHANDLE db, TIMEDATE *retTime);

/* Deletes the database's full-text index; its space is given back at the next
 * NSFDbCompact. ERR_FT_NOT_INDEXED when there is none; through a server path
 * the current ID needs Designer access (ERR_NOT_AUTHORIZED_DESIGN). */
NOTESAPI STATUS FTDeleteIndex(DBHANDLE db);

/* A search context: *retSearch receives its handle (a memory handle the
 * caller closes with FTCloseSearch). It keeps the text of the last query
 * error (FTGetQueryError). ERR_MEMORY, ERR_TOO_MANY_HANDLES. */
NOTESAPI STATUS FTOpenSearch(DHANDLE *retSearch);
/* Closes a search context. ERR_FT_BAD_SEARCH for a handle that is none. */
NOTESAPI STATUS FTCloseSearch(DHANDLE search);

/* Runs query against the database's index.
 * - search: the search context (FTOpenSearch); collection must be NULLHANDLE.
 * - options: FT_SEARCH_ flags. With FT_SEARCH_REFINE and an idTable (an ID
 *   table, database.h) only the documents whose NOTEIDs it holds can be hits
 *   (an empty table: none); idTable is otherwise ignored and may be
 *   NULLHANDLE. The caller keeps the table.
 * - limit: at most this many hits (0: all), the best ones in the order asked.
 * - *retNumDocs receives the number of hits; *retResults (may be null with
 *   FT_SEARCH_NUMDOCS_ONLY) a new memory block laid out as FT_SEARCH_RESULTS,
 *   which the caller frees with OSMemFree, or NULLHANDLE when there is no hit
 *   or with FT_SEARCH_NUMDOCS_ONLY.
 * Order: relevance, best first (ties by NOTEID), unless FT_SEARCH_SORT_DATE
 * or FT_SEARCH_SORT_ASCEND. Scores (with FT_SEARCH_SCORES): 1 to 255 for a
 * hit that holds a searched word, the best hit 255, a better match never
 * lower; 0 for a hit found only by a value comparison or NOT. Deletion stubs
 * are never hits. Through a server path the hits are the documents the
 * current ID may read: none with Depositor or No Access, and none whose
 * Readers items do not name it.
 * Failures: ERR_FT_NOT_INDEXED, ERR_FT_QUERY_SYNTAX (the search context's
 * FTGetQueryError names the position), ERR_FT_NEEDS_PSW (SENTENCE or
 * PARAGRAPH on an index without FT_INDEX_PSW), ERR_FT_TOO_MANY_TERMS (a
 * wildcard that matches too many words), ERR_FT_BAD_SEARCH, ERR_BAD_IDTABLE,
 * ERR_BAD_PARAMETER (a null query or retNumDocs, a collection given). */
NOTESAPI STATUS FTSearch(DBHANDLE db, DHANDLE search, DHANDLE collection, const char *query, DWORD options,
                         WORD limit, DHANDLE idTable, DWORD *retNumDocs, DHANDLE *retResults);

/* The text of the last failed query of the search context, NUL-terminated,
 * cut to bufferLength - 1 bytes, for example "Full-text query error at
 * position 7: ')' expected"; the empty string when the last search of the
 * context did not fail on its query. Returns the text's length (0 for a bad
 * handle). */
NOTESAPI WORD FTGetQueryError(DHANDLE search, char *buffer, WORD bufferLength);

/* A new ID table holding the count NOTEIDs of ids (in any order; repeats are
 * kept once), for FTSearch's restriction; the caller frees it with
 * IDDestroyTable. count 0 gives an empty table. ERR_BAD_PARAMETER (ids null
 * with a count), ERR_MEMORY, ERR_BAD_SIZE, ERR_TOO_MANY_HANDLES. */
NOTESAPI STATUS IDCreateTableOf(const NOTEID *ids, DWORD count, DHANDLE *retTable);

#endif
