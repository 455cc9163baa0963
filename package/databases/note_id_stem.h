// The note-ID stem: how a list of documents reaches REXX (stem.0 = the count
// in decimal, stem.i = the i-th document's NOTEID as 4 raw bytes, i from 1).
// Written by DatabaseDeletions and the searches; read by the document
// operations. Worker process only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "notes/api/database.h"

namespace talvorin {

inline constexpr size_t kNoteIdSize = 4;

// Sets stem.1 to stem.n from the NOTEIDs of notes in their order, then
// stem.0 to n. Returns 0, or 1 after the setters' texts at the first variable
// that cannot be set. The operations collect bare NOTEIDs for it (4 bytes a
// note, not a document object each), so that a list of 100,000 notes costs
// the worker 0.4 MB, not 60.
int setNoteIdStem(const char *stem, const std::vector<NOTEID> &notes);

}  // namespace talvorin
