// The notes a database search goes through, a page at a time, with only the
// items the search needs of them: those its compiled formula reads and, when
// summaries are delivered, those flagged ITEM_SUMMARY, read by the store's
// page read; selection and delivery are the caller's (the note search of
// NSFSearch).
#pragma once

#include <string>
#include <vector>

#include "notes/formula/evaluate.h"
#include "notes/store/database_file.h"

namespace notesrt::search {

// Which items of a note are read: every one, else those the filter takes.
struct ItemChoice : store::ItemFilter {
  bool everything = true;
};

// What a search with formula (null: none) needs: every item when the formula
// finds item names only while it runs; else the items it names ($REF too
// when it asks whether a note is a response) and, with summary, the summary
// items. Throws std::bad_alloc only.
ItemChoice itemsToRead(const formula::CompiledFormula *formula, bool summary);

// As DatabaseFile::changedPage (the same notes, from one snapshot, with the
// same until key), each note holding of its items those choice takes, in
// their order. Throws StoreError.
std::vector<store::NoteRecord> searchPage(store::DatabaseFile &file, WORD classMask, int64_t sinceKey,
                                          NOTEID afterId, size_t limit, const ItemChoice &choice,
                                          int64_t *untilKey);

}  // namespace notesrt::search
