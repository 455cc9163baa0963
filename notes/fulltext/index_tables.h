// The tables of a full-text index inside its database file, their own format
// version, the state row (options, the change key the index is complete up
// to, the last index time, the stop words), the items' columns, and making
// and dropping them.
// Layout: docs/formats/fulltext.md. Transactions are the caller's; this layer
// runs statements on the file's connection and throws StoreError.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "notes/api/fulltext.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::fulltext {

// Format of the index tables (ft_schema.version). Format 1 kept every word
// twice in one column, plainly and under its item's name; an index of it
// counts as none and the next FTIndex makes it anew.
inline constexpr int kIndexFormat = 2;
// Columns of ft_docs that each hold the words of one item name (f0, f1, ...);
// the words of the names after them share the last column, "more", where
// they are also kept under their name.
inline constexpr int kItemColumns = 31;
// The options an index keeps (the others only steer one FTIndex run).
inline constexpr WORD kKeptOptions = FT_INDEX_CASE_SENS | FT_INDEX_STEM_INDEX | FT_INDEX_PSW;
// Sentences of one document the break table keeps apart (later ones join the last).
inline constexpr int64_t kSentencesPerDocument = 65536;

struct IndexState {
  WORD options = 0;        // kKeptOptions bits
  int64_t untilKey = -1;   // every change with a key up to this one is in the index
  TIMEDATE indexedAt{};    // when the last run ended
  std::set<std::string> stopWords;
  bool complete = false;   // false while a rebuild is under way
};

// The state of the file's index; nullopt when it has none (or one of another
// format, which counts as none and is rebuilt). Registers the tokenizer on
// the connection with the index's stop words.
std::optional<IndexState> readIndexState(store::Connection &connection);

// Inside the caller's write transaction: drops any index and makes empty
// tables for state.options (registering the tokenizer with its stop words),
// then writes state.
void makeIndexTables(store::Connection &connection, const IndexState &state);
// Inside the caller's write transaction: writes the state row.
void writeIndexState(store::Connection &connection, const IndexState &state);
// Inside the caller's write transaction: drops every index table; false when
// there was none.
bool dropIndexTables(store::Connection &connection);

// The column of each item name (folded) that has one, from ft_fields; the
// names of "more" are not in it.
using FieldColumns = std::map<std::string, int>;
FieldColumns readFieldColumns(store::Connection &connection);
// Inside the caller's write transaction: the column of name, given the next
// free one when it has none and one is left (recorded in ft_fields and in
// columns); -1 for "more".
int fieldColumn(store::Connection &connection, FieldColumns &columns, const std::string &name);
// The FTS5 column name of a column number (-1: "more").
std::string columnName(int column);

// The file's latest change key (dbheader.last_change).
int64_t lastChangeKey(store::Connection &connection);

}  // namespace notesrt::fulltext
