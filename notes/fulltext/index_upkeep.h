// FTIndex's work on one open database file: deciding between a rebuild and
// an update, reading the documents saved or deleted since the index's until
// key through the storage engine's change reads, and writing them into the
// index tables in one transaction per batch. The C API's checks (handles,
// access) are fulltext_calls.cpp's.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "notes/api/fulltext.h"
#include "notes/store/database_file.h"

namespace notesrt::fulltext {

// Documents written into the index per transaction.
inline constexpr size_t kIndexBatch = 500;

// Builds or updates the index of file with options (FT_INDEX_ flags);
// stopWords: the words of a stop-word file given to this run, nullopt when
// none was (an existing index keeps its own). Throws StoreError.
FT_INDEX_STATS updateFullTextIndex(store::DatabaseFile &file, WORD options,
                                   const std::optional<std::set<std::string>> &stopWords);

}  // namespace notesrt::fulltext
