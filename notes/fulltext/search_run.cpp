// Running a full-text query. The plan's statement is read in one snapshot;
// wildcards are looked up in the index's own vocabulary (an fts5vocab table
// in the connection's temporary schema, so nothing is added to the file).
#include "notes/fulltext/search_run.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include "notes/api/status.h"
#include "notes/db/access_checks.h"
#include "notes/fulltext/index_tables.h"
#include "notes/fulltext/query_parser.h"
#include "notes/fulltext/query_plan.h"
#include "notes/fulltext/statement.h"
#include "notes/fulltext/tokenizer.h"
#include "notes/store/time_keys.h"

namespace notesrt::fulltext {

namespace {

using store::Transaction;

// Both the parser's and the planner's failures go through here, so a caller sees one message
// format whichever stage rejected the query.
std::string queryErrorText(size_t position, const std::string &text) {
  return "Full-text query error at position " + std::to_string(position) + ": " + text;
}

// A negative column searches the vocabulary of the whole index; otherwise only words found in that
// column count. The two cases use separate temporary tables because fts5vocab fixes its layout
// when the table is created.
std::vector<std::string> expandWildcard(store::Connection &connection, const std::string &pattern, bool fieldTerms,
                                        bool exactTerms, size_t limit, int column) {
  if (column < 0)
    connection.exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.ft_vocab USING fts5vocab(main, ft_docs, row)");
  else
    connection.exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.ft_vocab_col USING fts5vocab(main, ft_docs, col)");
  // The literal part before the first wildcard bounds the scan.
  std::string prefix;
  // Collects literal characters up to the first real wildcard. For ab[*]c* the bracket adds the
  // star itself, i jumps to the closing bracket, c is added and the last star stops the loop,
  // leaving the prefix ab*c.
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*' || c == '?') break;
    if (c == '[') {  // an escaped character: "[x]"
      if (i + 2 < pattern.size()) prefix += pattern[i + 1];
      i += 2;
      continue;
    }
    prefix += c;
  }
  // An item's column: its words once each (the col table lists a term once
  // per column).
  std::string sql = column < 0 ? "SELECT term FROM temp.ft_vocab WHERE term GLOB ?1"
                               : "SELECT term FROM temp.ft_vocab_col WHERE col = ?4 AND term GLOB ?1";
  // char(31) is kFieldEnd, which joins item name and word in a field term. Unless field terms are
  // wanted, they must be left out, or a pattern such as *budget would also return the item-name
  // forms of the same word.
  if (!fieldTerms) sql += " AND instr(term, char(31)) = 0";
  // char(29) is kExactMark, so this drops the forms kept in their own letter case.
  if (!exactTerms) sql += " AND instr(term, char(29)) = 0";
  // A word that matches the pattern starts with the prefix and so sorts at or after it. This is
  // only a lower bound; GLOB still decides what matches.
  if (!prefix.empty()) sql += " AND term >= ?2";
  sql += " LIMIT ?3";
  Statement query(connection, sql);
  query.text(1, pattern);
  if (!prefix.empty()) query.text(2, prefix);
  // One row more than the limit is asked for, so the caller can tell a full list from one that was
  // cut: with a limit of 100, 101 words mean too many.
  query.integer(3, static_cast<int64_t>(limit + 1));
  // ?4 occurs only in the per-column SQL. Binding it to the other statement would be out of range
  // and make Statement throw.
  if (column >= 0) query.text(4, columnName(column));
  std::vector<std::string> words;
  while (query.step()) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query.raw(), 0));
    words.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(query.raw(), 0)));
  }
  return words;
}

// A document with Readers items may be read only by the names they (or its
// author items) hold.
bool readersAdmit(const store::NoteRecord &note, const acl::Access &access) {
  // Stays false when no item is flagged ITEM_READERS, and such a document is open to everyone.
  bool restricted = false;
  for (const store::StoredItem &item : note.items) {
    if (!(item.flags & (ITEM_READERS | ITEM_READWRITERS))) continue;
    // Only ITEM_READERS restricts. An ITEM_READWRITERS item can let a name in but does not close
    // the document by itself, while a readers item without any entries closes it to everyone not
    // named elsewhere.
    if (item.flags & ITEM_READERS) restricted = true;
    for (std::string_view entry : db::nameEntries(item))
      if (acl::namesAccess(access, entry)) return true;
  }
  return !restricted;
}

// Values are bound by position, values[0] to ?1, so their order must match the parameter numbers
// in the plan's SQL.
void bindValues(Statement &statement, const std::vector<PlanValue> &values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const PlanValue &value = values[i];
    const int index = static_cast<int>(i + 1);
    if (value.kind == PlanValue::Kind::Text) statement.text(index, value.text);
    else if (value.kind == PlanValue::Kind::Real) statement.real(index, value.real);
    else statement.integer(index, value.integer);
  }
}

// The sorted, distinct note IDs of a plan node.
std::vector<NOTEID> evaluate(store::Connection &connection, const PlanNode &node) {
  // Each branch must hand back its IDs in ascending order without duplicates, because the set
  // algorithms that combine child results require sorted input.
  std::vector<NOTEID> ids;
  switch (node.kind) {
    case PlanNode::Kind::Rows:
    case PlanNode::Kind::All: {
      // The All statement has no parameters, so an All node must carry no step values; binding one
      // would throw.
      Statement statement(connection, node.kind == PlanNode::Kind::All ? "SELECT rowid FROM ft_docs" : node.step.sql);
      bindValues(statement, node.step.values);
      while (statement.step()) ids.push_back(static_cast<NOTEID>(sqlite3_column_int64(statement.raw(), 0)));
      // Sorting has to come first: std::unique removes only neighbouring duplicates.
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      return ids;
    }
    case PlanNode::Kind::AnyOf:
      // Merges one child at a time: {1,3} and {3,5} become {1,3,5}. A node without children yields
      // no hits.
      for (const PlanNode &child : node.children) {
        const std::vector<NOTEID> more = evaluate(connection, child);
        std::vector<NOTEID> joined;
        std::set_union(ids.begin(), ids.end(), more.begin(), more.end(), std::back_inserter(joined));
        ids.swap(joined);
      }
      return ids;
    case PlanNode::Kind::AllOf:
      for (size_t i = 0; i < node.children.size(); ++i) {
        std::vector<NOTEID> more = evaluate(connection, node.children[i]);
        // The first child seeds the result. Intersecting it with the initially empty list would
        // leave nothing.
        if (i == 0) {
          ids.swap(more);
        } else {
          std::vector<NOTEID> common;
          std::set_intersection(ids.begin(), ids.end(), more.begin(), more.end(), std::back_inserter(common));
          ids.swap(common);
        }
        // Nothing can be added any more, so the remaining children and exclusions need not be
        // queried.
        if (ids.empty()) return ids;
      }
      // Exclusions only subtract: {1,2,4} without {2} leaves {1,4}. A node with exclusions but no
      // children stays empty, so a pure negation needs a positive child, such as an All node, to
      // subtract from.
      for (const PlanNode &away : node.without) {
        const std::vector<NOTEID> less = evaluate(connection, away);
        std::vector<NOTEID> rest;
        std::set_difference(ids.begin(), ids.end(), less.begin(), less.end(), std::back_inserter(rest));
        ids.swap(rest);
        if (ids.empty()) return ids;
      }
      return ids;
  }
  return ids;
}

// NULL or a value that is not exactly 8 bytes long gives key 0 instead of an error, so the hit is
// kept and merely sorts by that key.
int64_t changeOf(sqlite3_stmt *statement, int column) {
  const void *bytes = sqlite3_column_blob(statement, column);
  if (bytes == nullptr || sqlite3_column_bytes(statement, column) != 8) return 0;
  return store::keyOf(store::timeDateOfBytes(std::string_view(static_cast<const char *>(bytes), 8)));
}

// One hit before scoring. rank stays empty when the ranking query gave the note none, and changed
// stays 0 unless sorting by date was asked for.
struct Row {
  NOTEID id;
  std::optional<double> rank;
  int64_t changed;
};

}  // namespace

std::vector<BYTE> scoresOf(const std::vector<std::optional<double>> &ranks) {
  // The flag any lets the first ranked value replace the initial 0; without it a set of only
  // positive ranks would keep 0 as its best.
  double best = 0;
  bool any = false;
  for (const std::optional<double> &rank : ranks)
    if (rank && (!any || *rank < best)) best = *rank, any = true;
  std::vector<BYTE> scores;
  scores.reserve(ranks.size());
  for (const std::optional<double> &rank : ranks) {
    if (!rank) {
      // With a best rank of 0 or above, the ratio below would divide by zero or favour the worse
      // ranks, so all ranked hits count as equally good.
      scores.push_back(0);
    } else if (best >= 0 || !std::isfinite(*rank)) {
      scores.push_back(255);
    } else {
      // Ranks are normally negative, so the quotient is the share of the best: with ranks -4 and
      // -1 the scores are 255 and 64 (63.75 rounded). A positive rank beside a negative best is
      // clamped to 0.
      const double ratio = std::clamp(*rank / best, 0.0, 1.0);
      // The lower bound of 1 keeps a weak ranked hit apart from an unranked one, which scores 0.
      scores.push_back(static_cast<BYTE>(std::clamp(std::lround(255.0 * ratio), 1L, 255L)));
    }
  }
  return scores;
}

// The query is parsed before the database is touched, so a syntax error is reported even when
// there is no index. Planning and matching then share one read transaction, while the reader
// check, scoring and ordering work on the collected rows after it.
std::vector<Hit> runSearch(store::DatabaseFile &file, const SearchRequest &request) {
  const ParseResult parsed = parseQuery(request.query);
  if (!parsed.root) throw SearchFailure{ERR_FT_QUERY_SYNTAX, queryErrorText(parsed.errorPosition, parsed.errorText)};
  store::Connection &connection = file.connection();
  std::vector<Row> rows;
  {
    Transaction read(connection, Transaction::Kind::Read);
    const std::optional<IndexState> state = readIndexState(connection);
    if (!state) store::fail(ERR_FT_NOT_INDEXED);
    PlanSettings settings;
    settings.caseSensitive = (state->options & FT_INDEX_CASE_SENS) != 0;
    settings.breaks = (state->options & FT_INDEX_PSW) != 0;
    settings.columns = readFieldColumns(connection);
    const bool byDate = (request.options & (FT_SEARCH_SORT_DATE | FT_SEARCH_SORT_ASCEND)) != 0;
    Plan plan;
    try {
      plan = planQuery(*parsed.root, settings,
                       [&](const std::string &pattern, bool fieldTerms, bool exactTerms, size_t limit, int column) {
                         return expandWildcard(connection, pattern, fieldTerms, exactTerms, limit, column);
                       });
    } catch (const PlanFailure &failure) {
      throw SearchFailure{failure.status, queryErrorText(failure.position, failure.text)};
    }
    // A single plan is answered by one statement whose columns are note ID, rank and, when sorting
    // by date, the modification time. Other plans are evaluated as a tree of ID sets and ranked
    // separately.
    if (plan.single) {
      Statement statement(connection, plan.whole.sql);
      bindValues(statement, plan.whole.values);
      while (statement.step()) {
        const NOTEID id = static_cast<NOTEID>(sqlite3_column_int64(statement.raw(), 0));
        // The binary search relies on request.only being sorted.
        if (request.only && !std::binary_search(request.only->begin(), request.only->end(), id)) continue;
        Row row{id, sqlite3_column_double(statement.raw(), 1), 0};
        if (byDate) row.changed = changeOf(statement.raw(), 2);
        rows.push_back(row);
      }
    } else {
      std::vector<NOTEID> ids = evaluate(connection, plan.hits);
      // Narrowing before the ranking and the per-note lookups saves a query for each ID the caller
      // did not ask about.
      if (request.only) {
        std::vector<NOTEID> kept;
        std::set_intersection(ids.begin(), ids.end(), request.only->begin(), request.only->end(),
                              std::back_inserter(kept));
        ids.swap(kept);
      }
      std::unordered_map<NOTEID, double> ranks;
      if (plan.ranked && !ids.empty()) {
        Statement ranking(connection, plan.ranking.sql);
        bindValues(ranking, plan.ranking.values);
        // The ranking may also return notes that are not hits; they are ignored, since ranks is
        // only looked up by the IDs kept above.
        while (ranking.step())
          ranks.emplace(static_cast<NOTEID>(sqlite3_column_int64(ranking.raw(), 0)),
                        sqlite3_column_double(ranking.raw(), 1));
      }
      for (NOTEID id : ids) {
        // An indexed ID may belong to a note that is gone or marked deleted; such a note gives no
        // row and is skipped.
        store::Query live(connection, "SELECT modified FROM notes WHERE noteid = ?1 AND deleted = 0");
        live.bind(1, id);
        if (!live.step()) continue;
        Row row{id, std::nullopt, 0};
        if (byDate) row.changed = store::keyOf(store::timeDateOfBytes(live.blob(0)));
        if (auto rank = ranks.find(id); rank != ranks.end()) row.rank = rank->second;
        rows.push_back(row);
      }
    }
    read.commit();
  }
  // Without an access object no reader check is made. Notes are loaded after the read transaction
  // has ended, so one may have vanished in between.
  if (request.access) {
    std::vector<Row> readable;
    for (const Row &row : rows) {
      try {
        if (readersAdmit(file.loadNote(row.id), *request.access)) readable.push_back(row);
      } catch (const store::StoreError &error) {
        // Deleted since the snapshot: no longer a hit.
        if (error.status != ERR_INVALID_NOTE && error.status != ERR_NOTE_DELETED) throw;
      }
    }
    rows.swap(readable);
  }
  // Scoring follows the reader check, so 255 goes to the best hit the caller may read and withheld
  // documents do not shift the scale.
  std::vector<std::optional<double>> ranks;
  ranks.reserve(rows.size());
  for (const Row &row : rows) ranks.push_back(row.rank);
  const std::vector<BYTE> scores = scoresOf(ranks);
  // Indices are sorted instead of rows, so rows and scores keep matching positions.
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (request.options & (FT_SEARCH_SORT_DATE | FT_SEARCH_SORT_ASCEND)) {
    // Ascending wins when both date flags are set.
    const bool ascending = (request.options & FT_SEARCH_SORT_ASCEND) != 0;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (rows[a].changed != rows[b].changed)
        return ascending ? rows[a].changed < rows[b].changed : rows[a].changed > rows[b].changed;
      return rows[a].id < rows[b].id;
    });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      // Ranked hits come before unranked ones. The raw ranks are compared, not the scores, because
      // rounding to a byte can make different ranks equal; the note ID settles ties.
      const bool ra = rows[a].rank.has_value(), rb = rows[b].rank.has_value();
      if (ra != rb) return ra;
      if (ra && *rows[a].rank != *rows[b].rank) return *rows[a].rank < *rows[b].rank;
      return rows[a].id < rows[b].id;
    });
  }
  // The cut comes after sorting, so the limit keeps the first hits in the requested order.
  if (request.limit != 0 && order.size() > request.limit) order.resize(request.limit);
  std::vector<Hit> hits;
  hits.reserve(order.size());
  for (size_t i : order) hits.push_back({rows[i].id, scores[i]});
  return hits;
}

}  // namespace notesrt::fulltext
