// The note-ID stem: how a list of documents reaches REXX (stem.0 = the count
// in decimal, stem.i = the i-th document's NOTEID as 4 raw bytes, i from 1).
// Written by DatabaseDeletions and the searches; read by the document
// operations. Worker process only.
#pragma once

#include <cstdint>

#include "package/documents/ln_llist.h"

namespace talvorin {

inline constexpr size_t kNoteIdSize = 4;

// Sets stem.1 to stem.n from the LNDoc elements of notes in list order (the
// cursor is moved), then stem.0 to n. Returns 0, or 1 after the setters'
// texts at the first variable that cannot be set. Elements that are not
// documents are passed over.
int setNoteIdStem(const char *stem, LNLList &notes);

}  // namespace talvorin
