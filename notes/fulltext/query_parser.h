// The full-text query language as a tree: words, phrases, wildcards, the
// boolean operators, field and value conditions, TERMWEIGHT, EXACTCASE and
// the proximity operators (docs/formats/fulltext.md). Parsing only: what the
// tree becomes in SQL and FTS5 is query_plan.h's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace notesrt::fulltext {

enum class NodeKind {
  Term,       // a word or a phrase, perhaps of one item, perhaps with wildcards
  And,        // all children (Not children: none of those)
  Or,         // any child
  Accrue,     // any child; relevance adds up
  Not,        // one child: documents without it
  Sentence,   // every child within one sentence
  Paragraph,  // every child within one paragraph
  Compare,    // [field] op value on number and time items
};

enum class CompareOp { Equal, Less, Greater, LessOrEqual, GreaterOrEqual };

struct QueryNode {
  NodeKind kind = NodeKind::Term;
  size_t position = 0;  // 1-based position in the query where it begins
  // Term.
  std::string text;      // the word or the phrase's text, as written
  bool phrase = false;   // written in double quotes
  std::string field;     // "" or the item name (folded to lower case)
  bool exact = false;    // EXACTCASE
  int weight = -1;       // TERMWEIGHT n (0..100), -1 when not given
  // Compare.
  CompareOp op = CompareOp::Equal;
  bool isDate = false;
  double number = 0;
  int64_t day = 0;  // Julian day number of a date
  std::vector<std::unique_ptr<QueryNode>> children;
};

struct ParseResult {
  std::unique_ptr<QueryNode> root;  // null on failure
  size_t errorPosition = 0;         // 1-based, on failure
  std::string errorText;            // what was expected, on failure
};

// Limits that keep a query's work bounded.
inline constexpr size_t kMaxQueryBytes = 16384;
inline constexpr int kMaxQueryDepth = 64;
inline constexpr size_t kMaxQueryTerms = 512;

// Parses query. Never throws for any bytes given (std::bad_alloc aside).
ParseResult parseQuery(std::string_view query);

// The Julian day number of a civil date (proleptic Gregorian).
int64_t julianDayOf(int year, int month, int day);

}  // namespace notesrt::fulltext
