// The four operations on the full-text index of an open database
// (fulltext_operations.cpp): build or bring it up to date, its last index
// time, delete it, and the full-text search whose hits come back as a
// note-ID stem with one relevance score per document. Each is an
// OperationHandler (rexx_saa.h): it returns 0 and writes its result code.
// Worker process only; docs/guide/08-full-text-search.md gives every
// argument, stem, code and text.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// Result codes besides 0 and Notes statuses: 100000 too few arguments,
// 3000nn argument nn bad, 2000nn the variable named by argument nn could not
// be set (or, for the restriction stem, read), 70000 before NotesInit, 71002
// an ID that is not open, 400000 out of memory.

// id, [options], [stopFile], [statsStem]: builds or updates the index with
// the FT_INDEX_ options (FT_INDEX_AUTOOPTIONS when omitted); statsStem.0 = 4,
// .1 to .4 = documents added, updated, deleted, bytes indexed.
int16_t opDatabaseFTIndex(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, var: var := the time of the last index update as 8 raw bytes.
int16_t opDatabaseFTIndexTime(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id: deletes the index.
int16_t opDatabaseFTIndexDelete(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, query, stem, [options], [restrictionStem]: stem.0 = the number of hits,
// stem.i = the i-th hit's note ID (4 raw bytes), stem.i.1 = its score (0 to
// 255); with a restriction stem (.0 = count, .i = note IDs) only those
// documents can be hits.
int16_t opDatabaseFTSearch(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
