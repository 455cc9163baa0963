// Making, reading and dropping the tables of a full-text index. The FTS5
// tables' tokenizer arguments come from the kept option bits alone; the stop
// words live in the state row and are handed to the tokenizer of the
// connection before any index table is touched.
#include "notes/fulltext/index_tables.h"

#include "notes/api/status.h"
#include "notes/fulltext/statement.h"
#include "notes/fulltext/tokenizer.h"
#include "notes/store/time_keys.h"

namespace notesrt::fulltext {

namespace {

using store::Connection;
using store::Query;

// SQLite lists virtual tables in sqlite_schema with type 'table' too. readIndexState asks here
// first because preparing a query on a table that does not exist is an error, not an empty result.
bool tableExists(Connection &connection, const char *name) {
  Statement text(connection, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  text.text(1, name);
  return text.step();
}

// Each word is followed by a newline, the last one too: {"a", "the"} becomes "a\nthe\n", and an
// empty set an empty string. The set's order makes equal sets give equal bytes.
std::string joinedStopWords(const std::set<std::string> &words) {
  std::string joined;
  for (const std::string &word : words) (joined += word) += '\n';
  return joined;
}

// porter is a wrapper: it stems what the tokenizer named after it yields, so talvorin must come
// second and "case" is handed on to it. The result is pasted between single quotes in SQL and must
// contain none.
const char *tokenizerOf(WORD options) {
  const bool stem = options & FT_INDEX_STEM_INDEX, exact = options & FT_INDEX_CASE_SENS;
  if (stem) return exact ? "porter talvorin case" : "porter talvorin";
  return exact ? "talvorin case" : "talvorin";
}

// A tokenizer belongs to the connection and is not stored in the file, so each connection needs
// this before it uses ft_docs or ft_breaks. A nonzero SQLite code goes to raise.
void registerOn(Connection &connection, const std::set<std::string> &stopWords) {
  if (int rc = registerTokenizer(connection.raw(), stopWords)) connection.raise(rc);
}

}  // namespace

int64_t lastChangeKey(Connection &connection) {
  Query query(connection, "SELECT last_change FROM dbheader WHERE id = 1");
  if (!query.step()) store::fail(ERR_DAMAGED_DB);
  return query.integer(0);
}

std::optional<IndexState> readIndexState(Connection &connection) {
  if (!tableExists(connection, "ft_schema")) return std::nullopt;
  {
    // The version is checked before ft_state is queried, since another format's state table need
    // not have the columns named below.
    Query version(connection, "SELECT version FROM ft_schema");
    if (!version.step() || version.integer(0) != kIndexFormat) return std::nullopt;
  }
  Query query(connection, "SELECT options, until_key, indexed_at, stop_words, complete FROM ft_state WHERE id = 1");
  if (!query.step()) return std::nullopt;
  IndexState state;
  // Masking drops stored bits outside kKeptOptions, so the comparison with the wanted options in
  // updateFullTextIndex sees kept bits only.
  state.options = static_cast<WORD>(query.integer(0)) & kKeptOptions;
  state.untilKey = query.integer(1);
  state.indexedAt = store::timeDateOfBytes(query.blob(2));
  state.stopWords = parseStopWords(query.blob(3));
  state.complete = query.integer(4) != 0;
  // After this the caller can query the index on this connection at once. The paths above that
  // return nullopt register nothing.
  registerOn(connection, state.stopWords);
  return state;
}

bool dropIndexTables(Connection &connection) {
  // Asked before the drop, and of ft_schema alone, which stands for the whole set of tables.
  const bool had = tableExists(connection, "ft_schema");
  // Dropping an FTS5 table connects to it first, which needs the tokenizer.
  registerOn(connection, {});
  connection.exec(
      "DROP TABLE IF EXISTS ft_docs; DROP TABLE IF EXISTS ft_breaks; DROP TABLE IF EXISTS ft_values; "
      "DROP TABLE IF EXISTS ft_fields; DROP TABLE IF EXISTS ft_state; DROP TABLE IF EXISTS ft_schema;");
  return had;
}

// Every step relies on the caller's transaction: a failure halfway would otherwise leave a partial
// set of tables.
void makeIndexTables(Connection &connection, const IndexState &state) {
  dropIndexTables(connection);
  // dropIndexTables has just registered the tokenizer with no stop words, so the real ones must be
  // registered after it and before CREATE VIRTUAL TABLE, which sets the tokenizer up.
  registerOn(connection, state.stopWords);
  const std::string tokenizer = tokenizerOf(state.options);
  // The CHECK holds ft_state to one row, and UNIQUE on col keeps two names from sharing a column.
  // The partial indexes leave out rows whose number or day is NULL; each value row fills just one
  // of the two.
  connection.exec(
      "CREATE TABLE ft_schema (version INTEGER NOT NULL);"
      "CREATE TABLE ft_state (id INTEGER PRIMARY KEY CHECK (id = 1), options INTEGER NOT NULL, "
      "until_key INTEGER NOT NULL, indexed_at BLOB NOT NULL, stop_words BLOB NOT NULL, complete INTEGER NOT NULL);"
      "CREATE TABLE ft_values (noteid INTEGER NOT NULL, field TEXT NOT NULL, number REAL, day INTEGER);"
      "CREATE INDEX ft_values_by_number ON ft_values (field, number) WHERE number IS NOT NULL;"
      "CREATE INDEX ft_values_by_day ON ft_values (field, day) WHERE day IS NOT NULL;"
      "CREATE INDEX ft_values_by_note ON ft_values (noteid);"
      "CREATE TABLE ft_fields (name TEXT PRIMARY KEY, col INTEGER NOT NULL UNIQUE) WITHOUT ROWID;");
  {
    Statement version(connection, "INSERT INTO ft_schema (version) VALUES (?1)");
    version.integer(1, kIndexFormat).run();
  }
  std::string columns;
  // Column names cannot be bound as parameters, so they are built into the SQL from columnName: f0
  // to f30, then "more", 32 in all.
  for (int column = 0; column < kItemColumns; ++column) columns += columnName(column) + ", ";
  Statement(connection, "CREATE VIRTUAL TABLE ft_docs USING fts5(" + columns + columnName(-1) + ", tokenize = '" +
                            tokenizer + "')")
      .run();
  // The break table exists only with FT_INDEX_PSW, so writers must test that bit first. It shares
  // the tokenizer of ft_docs so that both cut words alike.
  if (state.options & FT_INDEX_PSW)
    Statement(connection, "CREATE VIRTUAL TABLE ft_breaks USING fts5(body, paragraph UNINDEXED, tokenize = '" +
                              tokenizer + "')")
        .run();
  writeIndexState(connection, state);
}

std::string columnName(int column) { return column < 0 ? "more" : "f" + std::to_string(column); }

FieldColumns readFieldColumns(Connection &connection) {
  FieldColumns columns;
  Query query(connection, "SELECT name, col FROM ft_fields");
  while (query.step()) columns.emplace(std::string(query.blob(0)), static_cast<int>(query.integer(1)));
  return columns;
}

// Column numbers are handed out without gaps from 0, so the map's size is the next free one: with
// three names known, a new name gets 3, which is f3. This needs columns to hold all of ft_fields.
// With 31 names the answer is -1 and nothing is recorded.
int fieldColumn(Connection &connection, FieldColumns &columns, const std::string &name) {
  if (auto found = columns.find(name); found != columns.end()) return found->second;
  if (columns.size() >= static_cast<size_t>(kItemColumns)) return -1;
  const int column = static_cast<int>(columns.size());
  Statement insert(connection, "INSERT INTO ft_fields (name, col) VALUES (?1, ?2)");
  insert.text(1, name).integer(2, column).run();
  // Added only once the row is in. After a rollback the map would be ahead of ft_fields, so it
  // must not outlive the transaction; IndexWriter reads it anew for each batch.
  columns.emplace(name, column);
  return column;
}

// The whole row is replaced, so a field left at its default overwrites the stored value. To change
// one field, start from the state readIndexState gave.
void writeIndexState(Connection &connection, const IndexState &state) {
  Query query(connection,
              "INSERT OR REPLACE INTO ft_state (id, options, until_key, indexed_at, stop_words, complete) "
              "VALUES (1, ?1, ?2, ?3, ?4, ?5)");
  query.bind(1, state.options & kKeptOptions)
      .bind(2, state.untilKey)
      .bindBlob(3, store::bytesOf(state.indexedAt))
      .bindBlob(4, joinedStopWords(state.stopWords))
      .bind(5, state.complete ? 1 : 0)
      .run();
}

}  // namespace notesrt::fulltext
