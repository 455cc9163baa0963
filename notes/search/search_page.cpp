// A search's page of notes read with the items it needs alone: the note rows
// by the store's query, their items by one scan of the NOTEID range of the
// page (or per note when the page is sparse in that range), each item's value
// copied only when the search takes it. A failure is left to the store's own
// page read, which also records a damaged file.
#include "notes/search/search_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "notes/api/status.h"
#include "notes/formula/value.h"
#include "notes/store/time_keys.h"

namespace notesrt::search {

namespace {

using store::Query;

constexpr const char *kPageNotes =
    "SELECT noteid, unid, sequence, sequence_time, note_class, privileges, modified, changed FROM notes "
    "WHERE changed > ?1 AND (note_class & ?2) != 0 AND deleted = 0 AND noteid > ?3 ORDER BY noteid LIMIT ?4";
// Items of a range of notes, and of one note (a range of one).
constexpr const char *kRangeItems =
    "SELECT noteid, name, flags, type, value FROM items WHERE noteid BETWEEN ?1 AND ?2 ORDER BY noteid, position";

// The same taking only the rows of n names (1 to kNamedSlots; ?4 to ?(n+3),
// compared as SQLite's NOCASE does: it folds ASCII letters alone, as the
// formula language does, and takes all that it takes) or of the flags in ?3,
// so that the rows left out never leave SQLite; takes() picks the rows out
// again. One statement text per count, made once (the connection keeps its
// statements by the text's address).
constexpr size_t kNamedSlots = 8;
const char *namedRangeItems(size_t names) {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> made;
    for (size_t n = 1; n <= kNamedSlots; ++n) {
      std::string sql =
          "SELECT noteid, name, flags, type, value FROM items WHERE noteid BETWEEN ?1 AND ?2 AND "
          "((flags & ?3) != 0 OR CAST(name AS TEXT) COLLATE NOCASE IN (";
      for (size_t i = 0; i < n; ++i) sql += (i ? ", CAST(?" : "CAST(?") + std::to_string(4 + i) + " AS TEXT)";
      made.push_back(sql + ")) ORDER BY noteid, position");
    }
    return made;
  }();
  return statements[names - 1].c_str();
}

// NOTEIDs in the range a page spans per note of the page, at most, for one
// scan of the range (the store reads its pages the same way).
constexpr NOTEID kDenseEnough = 2;

bool takes(const ItemChoice &choice, std::string_view name, WORD flags) {
  if (choice.summary && (flags & ITEM_SUMMARY)) return true;
  for (const std::string &wanted : choice.names)
    if (formula::equalNoCase(wanted, name)) return true;
  return false;
}

// The items choice takes of the rows of query (NOTEID, name, flags, type,
// value in note and item order) into the notes of page they belong to.
void collectItems(Query &query, const ItemChoice &choice, std::vector<store::NoteRecord> &page, size_t &at) {
  while (query.step()) {
    const NOTEID id = static_cast<NOTEID>(query.integer(0));
    while (at < page.size() && page[at].id < id) ++at;
    if (at == page.size()) return;
    if (page[at].id != id) continue;  // a note of the range that is not in the page
    const std::string_view name = query.blob(1);
    const WORD flags = static_cast<WORD>(query.integer(2));
    if (!takes(choice, name, flags)) continue;
    page[at].items.push_back(store::makeItem(name, flags, static_cast<WORD>(query.integer(3)), query.blob(4)));
  }
}

std::vector<store::NoteRecord> readPage(store::DatabaseFile &file, WORD classMask, int64_t sinceKey, NOTEID afterId,
                                        size_t limit, const ItemChoice &choice, int64_t *untilKey) {
  store::Connection &connection = file.connection();
  std::vector<store::NoteRecord> page;
  store::Transaction transaction(connection, store::Transaction::Kind::Read);
  int64_t lastChange = 0;
  {
    Query header(connection, "SELECT last_change FROM dbheader WHERE id = 1");
    if (!header.step()) store::fail(ERR_DAMAGED_DB);
    lastChange = header.integer(0);
  }
  {
    Query notes(connection, kPageNotes);
    notes.bind(1, sinceKey).bind(2, classMask).bind(3, afterId).bind(4, static_cast<int64_t>(limit));
    while (notes.step()) {
      store::NoteRecord note;
      note.id = static_cast<NOTEID>(notes.integer(0));
      const std::string_view unid = notes.blob(1);
      if (unid.size() != 16) store::fail(ERR_DAMAGED_DB);
      note.oid.File = store::timeDateOfBytes(unid.substr(0, 8));
      note.oid.Note = store::timeDateOfBytes(unid.substr(8, 8));
      note.oid.Sequence = static_cast<DWORD>(notes.integer(2));
      note.oid.SequenceTime = store::timeDateOfBytes(notes.blob(3));
      note.noteClass = static_cast<WORD>(notes.integer(4));
      note.privileges = static_cast<WORD>(notes.integer(5));
      note.modified = store::timeDateOfBytes(notes.blob(6));
      note.changed = notes.integer(7);
      page.push_back(std::move(note));
    }
  }
  if (!page.empty() && (!choice.names.empty() || choice.summary)) {
    const NOTEID first = page.front().id, last = page.back().id;
    const bool named = !choice.names.empty() && choice.names.size() <= kNamedSlots;
    const char *sql = named ? namedRangeItems(choice.names.size()) : kRangeItems;
    const auto read = [&](NOTEID from, NOTEID to, size_t at) {
      Query items(connection, sql);
      items.bind(1, from).bind(2, to);
      if (named) {
        items.bind(3, choice.summary ? ITEM_SUMMARY : 0);
        for (size_t i = 0; i < choice.names.size(); ++i) items.bindBlob(static_cast<int>(4 + i), choice.names[i]);
      }
      collectItems(items, choice, page, at);
    };
    if ((last - first) / store::kNoteIdStep + 1 <= kDenseEnough * page.size()) {
      read(first, last, 0);
    } else {
      for (size_t at = 0; at < page.size(); ++at) read(page[at].id, page[at].id, at);
    }
  }
  transaction.commit();
  if (untilKey) *untilKey = std::max(lastChange, sinceKey);
  return page;
}

}  // namespace

ItemChoice itemsToRead(const formula::CompiledFormula *formula, bool summary) {
  ItemChoice choice;
  choice.summary = summary;
  if (formula == nullptr) {
    choice.everything = false;
    return choice;
  }
  formula::ItemReferences references = formula->itemReferences();
  if (references.computed) return choice;
  choice.everything = false;
  choice.names = std::move(references.names);
  if (references.response) choice.names.push_back("$REF");
  return choice;
}

std::vector<store::NoteRecord> searchPage(store::DatabaseFile &file, WORD classMask, int64_t sinceKey,
                                          NOTEID afterId, size_t limit, const ItemChoice &choice,
                                          int64_t *untilKey) {
  if (choice.everything) return file.changedPage(classMask, sinceKey, afterId, limit, untilKey);
  try {
    return readPage(file, classMask, sinceKey, afterId, limit, choice, untilKey);
  } catch (const store::StoreError &) {
    return file.changedPage(classMask, sinceKey, afterId, limit, untilKey);
  }
}

}  // namespace notesrt::search
