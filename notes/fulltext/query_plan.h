// A parsed full-text query as one SQL statement over the index tables:
// words, phrases and field terms become FTS5 expressions of quoted terms
// (a field term restricted to its item's column)
// (several joined into one MATCH where the operators allow), value
// comparisons, proximity and NOT become set operations on note IDs, and the
// words not under NOT make the expression whose rank scores each hit.
// Everything taken from the query is a bound value; the SQL text is the
// runtime's own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "notes/api/notes_types.h"
#include "notes/fulltext/query_parser.h"

namespace notesrt::fulltext {

struct PlanValue {
  enum class Kind { Text, Real, Integer } kind = Kind::Text;
  std::string text;
  double real = 0;
  int64_t integer = 0;
};

// One statement of a plan: its SQL (the runtime's own text) and the values
// bound to ?1.. in order.
struct SqlStep {
  std::string sql;
  std::vector<PlanValue> values;
};

// A set of note IDs: the rows of one statement (first column), every
// indexed document, or the intersection, union or difference of others.
// The sets are combined by the caller, so that no query nests SQL.
struct PlanNode {
  enum class Kind { Rows, All, AllOf, AnyOf } kind = Kind::Rows;
  SqlStep step;                   // Rows
  std::vector<PlanNode> children;  // AllOf (intersected), AnyOf (joined)
  std::vector<PlanNode> without;   // AllOf: taken away afterwards
};

struct Plan {
  // A query that is one FTS5 expression: whole gives (NOTEID, rank,
  // modified) of the live documents it matches.
  bool single = false;
  SqlStep whole;
  // Otherwise the set of hits, and (when the query has words not under NOT)
  // ranking, which gives (NOTEID, rank) of the documents those words match.
  PlanNode hits;
  bool ranked = false;
  SqlStep ranking;
};

struct PlanFailure {
  STATUS status;  // ERR_FT_QUERY_SYNTAX, ERR_FT_NEEDS_PSW, ERR_FT_TOO_MANY_TERMS
  size_t position;
  std::string text;
};

// The words of the index that a wildcard pattern (GLOB form, index terms'
// form) matches, at most limit + 1 of them; fieldTerms / exactTerms say which
// kind of index term the pattern is of; column is an item's column (its words
// only) or -1 (every column).
using WildcardExpander = std::function<std::vector<std::string>(const std::string &pattern, bool fieldTerms,
                                                                bool exactTerms, size_t limit, int column)>;

// Operands of one SENTENCE or PARAGRAPH chain, at most.
inline constexpr size_t kMaxProximityOperands = 32;
// Words one wildcard may stand for, at most.
inline constexpr size_t kMaxWildcardWords = 256;

struct PlanSettings {
  bool caseSensitive = false;  // the index keeps letter case
  bool breaks = false;         // the index keeps sentences and paragraphs
  // The column of each item name (folded) that has one; the words of other
  // names are kept under their name.
  std::map<std::string, int> columns;
};

// The plan of root; throws PlanFailure.
Plan planQuery(const QueryNode &root, const PlanSettings &settings, const WildcardExpander &expand);

}  // namespace notesrt::fulltext
