// The four operations that select documents and hand their note IDs to REXX:
// DatabaseSearch (formula, classes, since-time) and DatabaseSearchByUNID
// (searches.cpp), DatabaseView and DatabaseSearchByView (view_searches.cpp).
// Each is an OperationHandler (rexx_saa.h): it returns 0 and writes its
// result code. Worker process only; docs/guide/06-searches-and-views.md gives
// every argument, stem, code and text.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// Result codes besides 0 and Notes statuses: 100000 too few arguments,
// 3000nn argument nn bad, 2000nn the variable named by argument nn could not
// be set, 70000 before NotesInit, 71002 an ID that is not open, 400000 out of
// memory.

// id, stem, [formula], [since], [classes]: stem := the note IDs of the notes
// of the classes (DOC_CLASS_DOCUMENT) changed since the time (all) that the
// formula (every note) selects. 300003 after the compile texts.
int16_t opDatabaseSearch(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, unidFirst8, unidLast8, var: var := the note ID of the document with
// that UNID. 71003 (after 71002's text) for an ID that is not open.
int16_t opDatabaseSearchByUnid(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, view, stem, [openOptions], [keyStem], [positionVar], [countVar],
// [findOptions]: stem := every document of the view in view order; with a key
// stem, positionVar := the index in stem of the first match, countVar := the
// number of matches. 71007 for a position variable without a key, 71008 for
// a key beyond 60000 bytes.
int16_t opDatabaseView(int16_t argc, RXSTRING *argv, RXSTRING *result);
// id, view, keyStem, var, [countVar], [findOptions], [openOptions]: var :=
// the note ID of the first document matching the key, countVar := the number
// of matches; 1028 (no variable set) when none does.
int16_t opDatabaseSearchByView(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
