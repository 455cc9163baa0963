// What a search's page of notes reads of each note.
#include "notes/search/search_page.h"

#include <utility>

namespace notesrt::search {

ItemChoice itemsToRead(const formula::CompiledFormula *formula, bool summary) {
  ItemChoice choice;
  choice.summary = summary;
  // With no formula to evaluate, no item is needed by name; only the summary flag can let items
  // through.
  if (formula == nullptr) {
    choice.everything = false;
    return choice;
  }
  formula::ItemReferences references = formula->itemReferences();
  // Names put together at run time cannot be listed beforehand, so everything keeps its default of
  // true.
  if (references.computed) return choice;
  choice.everything = false;
  choice.names = std::move(references.names);
  if (references.response) choice.names.push_back("$REF");
  return choice;
}

std::vector<store::NoteRecord> searchPage(store::DatabaseFile &file, WORD classMask, int64_t sinceKey,
                                          NOTEID afterId, size_t limit, const ItemChoice &choice,
                                          int64_t *untilKey) {
  // The store knows only the ItemFilter base and cannot see everything, so that flag is turned
  // into a null filter here.
  return file.changedPage(classMask, sinceKey, afterId, limit, untilKey, choice.everything ? nullptr : &choice);
}

}  // namespace notesrt::search
