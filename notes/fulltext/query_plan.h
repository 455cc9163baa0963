// A parsed full-text query as one SQL statement over the index tables:
// words, phrases and field terms become FTS5 expressions of quoted terms
// (several joined into one MATCH where the operators allow), value
// comparisons, proximity and NOT become set operations on note IDs, and the
// words not under NOT make the expression whose rank scores each hit.
// Everything taken from the query is a bound value; the SQL text is the
// runtime's own.
#pragma once

#include <cstdint>
#include <functional>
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

struct Plan {
  // Rows of (NOTEID, rank or NULL, modified TIMEDATE bytes) of the live
  // documents that match; parameters ?1.. are values, in order.
  std::string sql;
  std::vector<PlanValue> values;
};

struct PlanFailure {
  STATUS status;  // ERR_FT_QUERY_SYNTAX, ERR_FT_NEEDS_PSW, ERR_FT_TOO_MANY_TERMS
  size_t position;
  std::string text;
};

// The words of the index that a wildcard pattern (GLOB form, index terms'
// form) matches, at most limit + 1 of them; fieldTerms / exactTerms say which
// kind of index term the pattern is of.
using WildcardExpander =
    std::function<std::vector<std::string>(const std::string &pattern, bool fieldTerms, bool exactTerms, size_t limit)>;

// Words one wildcard may stand for, at most.
inline constexpr size_t kMaxWildcardWords = 256;

struct PlanSettings {
  bool caseSensitive = false;  // the index keeps letter case
  bool breaks = false;         // the index keeps sentences and paragraphs
};

// The plan of root; throws PlanFailure.
Plan planQuery(const QueryNode &root, const PlanSettings &settings, const WildcardExpander &expand);

}  // namespace notesrt::fulltext
