// The persistent index of a view inside its database file: the state row
// (design version, the change key it is complete up to, counters) and the
// entries in collection order, built from every document or brought up to
// date from the documents changed since. Tables: docs/formats/views.md.
// Transactions are the caller's (collection_calls.cpp); this layer only runs
// statements on the file's connection and throws StoreError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "notes/api/view.h"
#include "notes/search/note_context.h"
#include "notes/store/sqlite_raii.h"
#include "notes/views/view_design.h"

namespace notesrt::views {

struct IndexState {
  bool exists = false;
  int64_t designChanged = 0;
  int format = 0;
  int64_t untilKey = 0;   // every change with a key up to this one is in the index
  int64_t nextEntry = 1;  // entry number of the next entry made
  int64_t documents = 0;  // document entries
  int64_t categories = 0;
  // Whether the index was built from design (else it must be rebuilt).
  bool follows(const ViewDesign &design) const {
    return exists && designChanged == design.designChanged && format == kIndexFormat;
  }
};

struct EntryRow {
  std::string sortKey;
  uint32_t entry = 0;
  uint32_t noteId = 0;  // NOTEID_CATEGORY set for a category
  uint16_t level = 0;
  uint32_t members = 0;  // documents below a category
  std::string columns;   // the entry's column values as an ITEM_VALUE_TABLE
  // A document's: the WORD lengths of the key prefixes of its categories, one
  // per categorized column (read by PrefixScan only).
  std::string categoryPrefixes;
  bool isCategory() const { return (noteId & NOTEID_CATEGORY) != 0; }
};

IndexState readIndexState(store::Connection &connection, NOTEID view);
// The file's latest change key (dbheader.last_change).
int64_t lastChangeOf(store::Connection &connection);

// Inside the caller's write transaction: the index of design made anew from
// every document of the file, complete up to the file's latest change.
void rebuildIndex(store::Connection &connection, const ViewDesign &design, const search::DatabaseFacts &facts);
// Inside the caller's write transaction: the documents saved or deleted since
// state.untilKey brought into the index (state read in that transaction).
void updateIndex(store::Connection &connection, const ViewDesign &design, const search::DatabaseFacts &facts,
                 const IndexState &state);
// Removes the indexes of views whose notes are deleted or gone.
void dropOrphanIndexes(store::Connection &connection);

// The entry of this number; nullopt when there is none.
std::optional<EntryRow> entryByNumber(store::Connection &connection, NOTEID view, uint32_t entry);
// The entry of this sort key; nullopt when there is none.
std::optional<EntryRow> entryByKey(store::Connection &connection, NOTEID view, const std::string &sortKey);
// The sort key of the category entry above document at a categorized column
// (0 for the first categorized column of the view); empty when the document
// row holds no such prefix.
std::string categoryKeyOf(const EntryRow &document, size_t categorized);

// Entries of one view in collection order (forward) or against it, strictly
// after (before) a key, or from the first (last) entry when none is given.
// One scan per direction may be open at a time on a connection.
class EntryScan {
 public:
  enum class Direction { Forward, Backward };
  EntryScan(store::Connection &connection, NOTEID view, Direction direction, const std::string *after);
  // Forward from the entry of key itself (or the first after it).
  struct FromKey {};
  EntryScan(store::Connection &connection, NOTEID view, FromKey, const std::string &key);
  EntryScan(const EntryScan &) = delete;
  EntryScan &operator=(const EntryScan &) = delete;
  // The next entry of the scan; nullopt at the end.
  std::optional<EntryRow> next();

 private:
  std::string after_;  // bound to the statement: it lives as long as the scan
  store::Query query_;
};

// Document entries whose keys begin with prefix, in collection order, with
// their category prefixes.
class PrefixScan {
 public:
  PrefixScan(store::Connection &connection, NOTEID view, const std::string &prefix);
  PrefixScan(const PrefixScan &) = delete;
  PrefixScan &operator=(const PrefixScan &) = delete;
  std::optional<EntryRow> next();

 private:
  std::string prefix_, end_;  // bound to the statement
  store::Query query_;
};

// The column values of an ITEM_VALUE_TABLE: (type, data) per column; empty
// when the table is not well formed.
struct ColumnValue {
  WORD type = TYPE_TEXT;
  std::string_view data;
};
std::vector<ColumnValue> columnValues(std::string_view table);

}  // namespace notesrt::views
