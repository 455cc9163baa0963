// Building and updating a view index: the documents of the file are read
// with their items, the view's selection and column formulas run against
// each, and every document entry and category entry is written with its
// sort key. Category entries count the documents below them and go when the
// last one does. Entry numbers are never given twice in one index, so that a
// position handed out before a rebuild never names another entry after it.
#include "notes/views/view_index.h"

#include <algorithm>
#include <map>

#include "notes/api/status.h"
#include "notes/search/item_values.h"
#include "notes/store/time_keys.h"

namespace notesrt::views {

namespace {

using store::Connection;
using store::Query;

// A document under more categories than this is indexed under the first ones.
constexpr size_t kMaxEntriesPerDocument = 256;
// Bytes of one column value in an entry, at most.
constexpr size_t kMaxColumnBytes = 15000;
constexpr size_t kMaxColumnsBytes = 60000;

constexpr const char *kAllDocuments =
    "SELECT n.noteid, n.unid, n.sequence, n.sequence_time, n.note_class, n.modified, n.changed, "
    "i.name, i.type, i.flags, i.value FROM notes n LEFT JOIN items i ON i.noteid = n.noteid "
    "WHERE n.deleted = 0 AND (n.note_class & 1) != 0 ORDER BY n.noteid, i.position";
constexpr const char *kOneDocument =
    "SELECT n.noteid, n.unid, n.sequence, n.sequence_time, n.note_class, n.modified, n.changed, "
    "i.name, i.type, i.flags, i.value FROM notes n LEFT JOIN items i ON i.noteid = n.noteid "
    "WHERE n.noteid = ?1 AND n.deleted = 0 ORDER BY i.position";

// Reads the notes of a query of the kAllDocuments shape (a note row joined
// with its items in item order) one note at a time.
class NoteReader {
 public:
  explicit NoteReader(Query &query) : query_(query) { more_ = query_.step(); }
  // The next note with all its items; false at the end.
  bool next(store::NoteRecord &note) {
    if (!more_) return false;
    note = store::NoteRecord{};
    note.id = static_cast<NOTEID>(query_.integer(0));
    const std::string_view unid = query_.blob(1);
    if (unid.size() != 16) store::fail(ERR_DAMAGED_DB);
    note.oid.File = store::timeDateOfBytes(unid.substr(0, 8));
    note.oid.Note = store::timeDateOfBytes(unid.substr(8, 8));
    note.oid.Sequence = static_cast<DWORD>(query_.integer(2));
    note.oid.SequenceTime = store::timeDateOfBytes(query_.blob(3));
    note.noteClass = static_cast<WORD>(query_.integer(4));
    note.modified = store::timeDateOfBytes(query_.blob(5));
    note.changed = query_.integer(6);
    do {
      if (query_.isNull(7)) continue;
      note.items.push_back(store::makeItem(query_.blob(7), static_cast<WORD>(query_.integer(9)),
                                           static_cast<WORD>(query_.integer(8)), query_.blob(10)));
    } while ((more_ = query_.step()) && static_cast<NOTEID>(query_.integer(0)) == note.id);
    return true;
  }

 private:
  Query &query_;
  bool more_ = false;
};

void putWord(std::string &out, size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Element index of value as a value of its own (a category, or the value
// a sorted column is ordered by).
formula::Value elementValue(const formula::Value &value, size_t index) {
  switch (value.kind()) {
    case formula::ValueKind::Number: return formula::Value::number(value.numbers()[index]);
    case formula::ValueKind::Time: return formula::Value::timeList({value.times()[index]});
    case formula::ValueKind::Text: return formula::Value::text(value.texts()[index]);
    case formula::ValueKind::Error: return value;
  }
  return value;
}

std::string valueTable(const std::vector<formula::Value> &values) {
  const size_t budget =
      values.empty() ? 0 : std::min(kMaxColumnBytes, (kMaxColumnsBytes - 4 - 4 * values.size()) / values.size());
  std::vector<std::string> data(values.size());
  std::vector<WORD> types(values.size());
  size_t length = 4 + 2 * values.size();
  for (size_t i = 0; i < values.size(); ++i) {
    data[i] = search::itemOfValue(values[i], &types[i], budget);
    length += 2 + data[i].size();
  }
  std::string table;
  table.reserve(length);
  putWord(table, length);
  putWord(table, values.size());
  for (const std::string &d : data) putWord(table, 2 + d.size());
  for (size_t i = 0; i < values.size(); ++i) {
    putWord(table, types[i]);
    table += data[i];
  }
  return table;
}

struct PendingCategory {
  std::string key;
  uint16_t level = 0;
  std::string columns;
};

struct PendingEntry {
  std::string key;
  std::string columns;
  std::string prefixes;  // WORD lengths of the key's category prefixes
  std::vector<PendingCategory> categories;
};

// Runs one formula; a limit of the language gives an error value, any other
// failure throws.
formula::FormulaResult run(const formula::CompiledFormula &formula, search::StoredNoteContext &context) {
  formula::FormulaResult result;
  const STATUS status = formula.evaluate(context, result);
  if (status == ERR_FORMULA_LIMIT) {
    result = formula::FormulaResult{};
    result.value = formula::Value::error("The formula reached a limit of the language");
  } else if (status != NOERROR) {
    store::fail(status);
  }
  return result;
}

// The entries of note in the view: none when the selection does not select
// it; otherwise one for each combination of its categories.
std::vector<PendingEntry> entriesOf(const ViewDesign &design, const store::NoteRecord &note,
                                    const search::DatabaseFacts &facts) {
  search::StoredNoteContext context(note, facts);
  if (!run(design.selection, context).selected) return {};
  std::vector<formula::Value> values;
  values.reserve(design.columns.size());
  for (const ViewColumn &column : design.columns) values.push_back(run(column.formula, context).value);

  // The distinct elements of each categorized column, by their key bytes.
  std::vector<std::vector<size_t>> choices;
  for (size_t c : design.categorizedColumns) {
    std::vector<size_t> distinct;
    std::vector<std::string> seen;
    for (size_t i = 0; i < values[c].size(); ++i) {
      std::string bytes;
      appendElementKey(bytes, elementOf(values[c], i), design.columns[c].order);
      bool again = false;
      for (const std::string &s : seen) again = again || s == bytes;
      if (again) continue;
      seen.push_back(std::move(bytes));
      distinct.push_back(i);
    }
    choices.push_back(std::move(distinct));
  }

  std::vector<PendingEntry> entries;
  std::vector<size_t> pick(choices.size(), 0);
  for (;;) {
    PendingEntry entry;
    std::vector<formula::Value> shown = values;
    for (size_t d = 0; d < choices.size(); ++d) {
      const size_t c = design.categorizedColumns[d];
      shown[c] = elementValue(values[c], choices[d][pick[d]]);
    }
    size_t level = 0;
    for (size_t c : design.sortedColumns) {
      const ViewColumn &column = design.columns[c];
      appendElementKey(entry.key, elementOf(shown[c], 0), column.order);
      if (!column.categorized) continue;
      putWord(entry.prefixes, entry.key.size());
      PendingCategory category;
      category.key = entry.key + kCategoryMark;
      category.level = static_cast<uint16_t>(level++);
      std::vector<formula::Value> only(design.columns.size());
      only[c] = shown[c];
      category.columns = valueTable(only);
      entry.categories.push_back(std::move(category));
    }
    appendDocumentEnd(entry.key, note.id);
    entry.columns = valueTable(shown);
    entries.push_back(std::move(entry));
    if (entries.size() >= kMaxEntriesPerDocument) break;
    // The next combination, the last categorized column turning fastest.
    size_t d = choices.size();
    while (d > 0 && ++pick[d - 1] == choices[d - 1].size()) pick[--d] = 0;
    if (d == 0) break;
  }
  return entries;
}

// Writes the entries of one index.
class EntryWriter {
 public:
  EntryWriter(Connection &connection, NOTEID view, IndexState &state)
      : connection_(connection), view_(view), state_(state) {}

  void insertDocument(const PendingEntry &entry, NOTEID noteId) {
    insertRow(entry.key, noteId, static_cast<uint16_t>(entry.categories.size()), 0, entry.columns, entry.prefixes);
    ++state_.documents;
  }

  void insertCategory(const PendingCategory &category, uint32_t members) {
    const uint32_t number = static_cast<uint32_t>(state_.nextEntry);
    insertRow(category.key, NOTEID_CATEGORY | number, category.level, members, category.columns, std::string());
    ++state_.categories;
  }

  // One more document below the category (made when it is new).
  void addToCategory(const PendingCategory &category) {
    Query bump(connection_,
               "UPDATE view_entries SET members = members + 1 WHERE view_noteid = ?1 AND sort_key = ?2");
    bump.bind(1, view_).bindBlob(2, category.key).run();
    if (sqlite3_changes(connection_.raw()) == 0) insertCategory(category, 1);
  }

  // Removes every entry of the document, and the categories left empty.
  void removeDocument(NOTEID noteId) {
    std::vector<std::pair<std::string, std::string>> rows;  // key, prefixes
    {
      // By the index of documents: the planner left alone may walk the whole view.
      Query find(connection_,
                 "SELECT sort_key, category_prefixes FROM view_entries INDEXED BY view_entries_by_note "
                 "WHERE view_noteid = ?1 AND noteid = ?2");
      find.bind(1, view_).bind(2, noteId);
      while (find.step()) rows.emplace_back(std::string(find.blob(0)), std::string(find.blob(1)));
    }
    for (const auto &[key, prefixes] : rows) {
      deleteRow(key);
      --state_.documents;
      for (size_t at = 0; at + 1 < prefixes.size(); at += 2) {
        const size_t length = static_cast<unsigned char>(prefixes[at]) |
                              (static_cast<unsigned char>(prefixes[at + 1]) << 8);
        const std::string categoryKey = key.substr(0, length) + kCategoryMark;
        Query drop(connection_,
                   "UPDATE view_entries SET members = members - 1 WHERE view_noteid = ?1 AND sort_key = ?2");
        drop.bind(1, view_).bindBlob(2, categoryKey).run();
        Query empty(connection_,
                    "DELETE FROM view_entries WHERE view_noteid = ?1 AND sort_key = ?2 AND members <= 0");
        empty.bind(1, view_).bindBlob(2, categoryKey).run();
        state_.categories -= sqlite3_changes(connection_.raw());
      }
    }
  }

 private:
  void insertRow(const std::string &key, uint32_t noteId, uint16_t level, uint32_t members,
                 const std::string &columns, const std::string &prefixes) {
    Query insert(connection_,
                 "INSERT INTO view_entries (view_noteid, sort_key, entry, noteid, level, members, columns, "
                 "category_prefixes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, view_)
        .bindBlob(2, key)
        .bind(3, state_.nextEntry++)
        .bind(4, noteId)
        .bind(5, level)
        .bind(6, members)
        .bindBlob(7, columns)
        .bindBlob(8, prefixes)
        .run();
  }
  void deleteRow(const std::string &key) {
    Query remove(connection_, "DELETE FROM view_entries WHERE view_noteid = ?1 AND sort_key = ?2");
    remove.bind(1, view_).bindBlob(2, key).run();
  }

  Connection &connection_;
  NOTEID view_;
  IndexState &state_;
};

void writeState(Connection &connection, NOTEID view, const IndexState &state) {
  Query write(connection,
              "INSERT OR REPLACE INTO view_index (view_noteid, design_changed, index_format, until_key, next_entry, "
              "documents, categories) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  write.bind(1, view)
      .bind(2, state.designChanged)
      .bind(3, state.format)
      .bind(4, state.untilKey)
      .bind(5, state.nextEntry)
      .bind(6, state.documents)
      .bind(7, state.categories)
      .run();
}

EntryRow rowOf(const Query &query) {
  EntryRow row;
  row.sortKey = std::string(query.blob(0));
  row.entry = static_cast<uint32_t>(query.integer(1));
  row.noteId = static_cast<uint32_t>(query.integer(2));
  row.level = static_cast<uint16_t>(query.integer(3));
  row.members = static_cast<uint32_t>(query.integer(4));
  row.columns = std::string(query.blob(5));
  return row;
}

const char *scanSql(EntryScan::Direction direction, bool after) {
  static constexpr const char *kSql[2][2] = {
      {"SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
       "ORDER BY sort_key",
       "SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
       "AND sort_key > ?2 ORDER BY sort_key"},
      {"SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
       "ORDER BY sort_key DESC",
       "SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
       "AND sort_key < ?2 ORDER BY sort_key DESC"},
  };
  return kSql[direction == EntryScan::Direction::Backward][after];
}

const char *prefixSql(bool bounded) {
  return bounded ? "SELECT sort_key, entry, noteid, level, members, columns, category_prefixes FROM view_entries "
                   "WHERE view_noteid = ?1 AND sort_key >= ?2 AND sort_key < ?3 AND noteid < 2147483648 "
                   "ORDER BY sort_key"
                 : "SELECT sort_key, entry, noteid, level, members, columns, category_prefixes FROM view_entries "
                   "WHERE view_noteid = ?1 AND sort_key >= ?2 AND noteid < 2147483648 ORDER BY sort_key";
}

}  // namespace

IndexState readIndexState(Connection &connection, NOTEID view) {
  IndexState state;
  Query query(connection,
              "SELECT design_changed, index_format, until_key, next_entry, documents, categories FROM view_index "
              "WHERE view_noteid = ?1");
  query.bind(1, view);
  if (!query.step()) return state;
  state.exists = true;
  state.designChanged = query.integer(0);
  state.format = static_cast<int>(query.integer(1));
  state.untilKey = query.integer(2);
  state.nextEntry = query.integer(3);
  state.documents = query.integer(4);
  state.categories = query.integer(5);
  return state;
}

int64_t lastChangeOf(Connection &connection) {
  Query query(connection, "SELECT last_change FROM dbheader WHERE id = 1");
  if (!query.step()) store::fail(ERR_DAMAGED_DB);
  return query.integer(0);
}

void rebuildIndex(Connection &connection, const ViewDesign &design, const search::DatabaseFacts &facts) {
  IndexState state = readIndexState(connection, design.noteId);
  {
    Query clear(connection, "DELETE FROM view_entries WHERE view_noteid = ?1");
    clear.bind(1, design.noteId).run();
  }
  state.exists = true;
  state.designChanged = design.designChanged;
  state.format = kIndexFormat;
  state.documents = state.categories = 0;
  state.untilKey = lastChangeOf(connection);
  EntryWriter writer(connection, design.noteId, state);
  struct Category {
    PendingCategory pending;
    uint32_t members = 0;
  };
  std::map<std::string, Category> categories;
  {
    Query query(connection, kAllDocuments);
    NoteReader reader(query);
    store::NoteRecord note;
    while (reader.next(note)) {
      for (const PendingEntry &entry : entriesOf(design, note, facts)) {
        writer.insertDocument(entry, note.id);
        for (const PendingCategory &category : entry.categories) {
          Category &counted = categories[category.key];
          if (counted.members++ == 0) counted.pending = category;
        }
      }
    }
  }
  for (const auto &[key, category] : categories) writer.insertCategory(category.pending, category.members);
  writeState(connection, design.noteId, state);
}

void updateIndex(Connection &connection, const ViewDesign &design, const search::DatabaseFacts &facts,
                 const IndexState &current) {
  IndexState state = current;
  const int64_t until = lastChangeOf(connection);
  std::vector<std::pair<NOTEID, bool>> changed;  // NOTEID, deleted
  {
    // Through the index of change keys (ordering by NOTEID would walk every note).
    Query query(connection, "SELECT noteid, deleted FROM notes WHERE changed > ?1 AND (note_class & 1) != 0");
    query.bind(1, state.untilKey);
    while (query.step()) changed.emplace_back(static_cast<NOTEID>(query.integer(0)), query.integer(1) != 0);
  }
  std::sort(changed.begin(), changed.end());
  EntryWriter writer(connection, design.noteId, state);
  for (const auto &[id, deleted] : changed) {
    writer.removeDocument(id);
    if (deleted) continue;
    store::NoteRecord note;
    bool found = false;
    {
      Query query(connection, kOneDocument);
      query.bind(1, id);
      NoteReader reader(query);
      found = reader.next(note);
    }
    if (!found) continue;
    for (const PendingEntry &entry : entriesOf(design, note, facts)) {
      writer.insertDocument(entry, id);
      for (const PendingCategory &category : entry.categories) writer.addToCategory(category);
    }
  }
  state.untilKey = std::max(until, state.untilKey);
  writeState(connection, design.noteId, state);
}

void dropOrphanIndexes(Connection &connection) {
  connection.exec(
      "DELETE FROM view_entries WHERE view_noteid IN (SELECT v.view_noteid FROM view_index v WHERE NOT EXISTS "
      "(SELECT 1 FROM notes n WHERE n.noteid = v.view_noteid AND n.deleted = 0));"
      "DELETE FROM view_index WHERE NOT EXISTS "
      "(SELECT 1 FROM notes n WHERE n.noteid = view_index.view_noteid AND n.deleted = 0);");
}

std::optional<EntryRow> entryByNumber(Connection &connection, NOTEID view, uint32_t entry) {
  Query query(connection,
              "SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
              "AND entry = ?2");
  query.bind(1, view).bind(2, entry);
  if (!query.step()) return std::nullopt;
  return rowOf(query);
}

std::optional<EntryRow> entryByKey(Connection &connection, NOTEID view, const std::string &sortKey) {
  Query query(connection,
              "SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
              "AND sort_key = ?2");
  query.bind(1, view).bindBlob(2, sortKey);
  if (!query.step()) return std::nullopt;
  return rowOf(query);
}

std::string categoryKeyOf(const EntryRow &document, size_t categorized) {
  const std::string &prefixes = document.categoryPrefixes;
  const size_t at = 2 * categorized;
  if (at + 1 >= prefixes.size()) return std::string();
  const size_t length =
      static_cast<unsigned char>(prefixes[at]) | (static_cast<size_t>(static_cast<unsigned char>(prefixes[at + 1])) << 8);
  if (length > document.sortKey.size()) return std::string();
  return document.sortKey.substr(0, length) + kCategoryMark;
}

EntryScan::EntryScan(Connection &connection, NOTEID view, Direction direction, const std::string *after)
    : after_(after != nullptr ? *after : std::string()), query_(connection, scanSql(direction, after != nullptr)) {
  query_.bind(1, view);
  if (after != nullptr) query_.bindBlob(2, after_);
}

EntryScan::EntryScan(Connection &connection, NOTEID view, FromKey, const std::string &key)
    : after_(key),
      query_(connection,
             "SELECT sort_key, entry, noteid, level, members, columns FROM view_entries WHERE view_noteid = ?1 "
             "AND sort_key >= ?2 ORDER BY sort_key") {
  query_.bind(1, view).bindBlob(2, after_);
}

std::optional<EntryRow> EntryScan::next() {
  if (!query_.step()) return std::nullopt;
  return rowOf(query_);
}

PrefixScan::PrefixScan(Connection &connection, NOTEID view, const std::string &prefix)
    : prefix_(prefix), end_(prefixEnd(prefix)), query_(connection, prefixSql(!end_.empty())) {
  query_.bind(1, view).bindBlob(2, prefix_);
  if (!end_.empty()) query_.bindBlob(3, end_);
}

std::optional<EntryRow> PrefixScan::next() {
  if (!query_.step()) return std::nullopt;
  EntryRow row = rowOf(query_);
  row.categoryPrefixes = std::string(query_.blob(6));
  return row;
}

std::vector<ColumnValue> columnValues(std::string_view table) {
  const auto word = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(table[at]) | (static_cast<unsigned char>(table[at + 1]) << 8));
  };
  if (table.size() < 4 || word(0) != table.size()) return {};
  const size_t items = word(2);
  size_t at = 4 + 2 * items;
  if (at > table.size()) return {};
  std::vector<ColumnValue> values;
  for (size_t i = 0; i < items; ++i) {
    const size_t length = word(4 + 2 * i);
    if (length < 2 || at + length > table.size()) return {};
    values.push_back(ColumnValue{static_cast<WORD>(word(at)), table.substr(at + 2, length - 2)});
    at += length;
  }
  return values;
}

}  // namespace notesrt::views
