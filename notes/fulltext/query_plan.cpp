// Translation of the query tree. A subtree of terms joined by AND, OR,
// ACCRUE and AND NOT is one FTS5 expression; anything else is a compound
// SELECT of note IDs whose leaves are such expressions, value look-ups and
// break-table matches. Terms reach FTS5 only as quoted strings (with the
// tokenizer's field and case markers put in front by this file).
#include "notes/fulltext/query_plan.h"

#include <cctype>
#include <optional>

#include "notes/api/status.h"
#include "notes/fulltext/index_tables.h"
#include "notes/fulltext/tokenizer.h"

namespace notesrt::fulltext {

namespace {

// A term no index holds: what a wildcard matching no word becomes.
const std::string &nothing() {
  // Built once and used where a pattern matches no word, since an empty pair of brackets would not
  // be a valid FTS5 expression.
  static const std::string term = quoteTerm(std::string(1, kRawMark) + "\x1F\x1F");
  return term;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Puts each GLOB character into a set of its own, so that it matches only itself: a*b becomes
// a[*]b. Used for field names and for the plain letters of a term, which leaves just the wildcards
// the query meant as live ones.
std::string globEscaped(std::string_view literal) {
  std::string out;
  for (char c : literal) {
    if (c == '[') out += "[[]";
    else if (c == ']') out += "[]]";
    else if (c == '*') out += "[*]";
    else if (c == '?') out += "[?]";
    else out += c;
  }
  return out;
}

// Turns the tree into a Plan by trying expression() first and falling back to set(). One subtree
// may be translated several times, for the whole, for a set and for the ranking, so the expander
// can be asked the same pattern again.
class Planner {
 public:
  Planner(const PlanSettings &settings, const WildcardExpander &expand) : settings_(settings), expand_(expand) {}

  Plan plan(const QueryNode &root) {
    Plan plan;
    // With budget AND [year] > 2020 the comparison has no FTS5 form, so there is no whole: hits
    // becomes an AllOf of two statements and ranking holds budget alone.
    if (const std::optional<std::string> whole = expression(root)) {
      plan.single = true;
      plan.whole = step(
          "SELECT ft_docs.rowid, ft_docs.rank, n.modified FROM ft_docs JOIN notes AS n ON n.noteid = ft_docs.rowid "
          "WHERE ft_docs MATCH ?1 AND n.deleted = 0",
          {text(*whole)});
      return plan;
    }
    plan.hits = set(root);
    std::string ranked;
    collectRanked(root, ranked);
    // Empty when the query has only comparisons or negated terms; ranked then stays false.
    if (!ranked.empty()) {
      plan.ranked = true;
      plan.ranking = step("SELECT rowid, rank FROM ft_docs WHERE ft_docs MATCH ?1", {text(ranked)});
    }
    return plan;
  }

 private:
  static PlanValue text(std::string value) {
    PlanValue made;
    made.text = std::move(value);
    return made;
  }
  static SqlStep step(std::string sql, std::vector<PlanValue> values) { return SqlStep{std::move(sql), std::move(values)}; }
  static PlanNode rows(SqlStep statement) {
    PlanNode node;
    node.step = std::move(statement);
    return node;
  }
  static PlanNode all() {
    PlanNode node;
    node.kind = PlanNode::Kind::All;
    return node;
  }

  // The FTS5 expression of one term.
  std::string term(const QueryNode &node) {
    // EXACTCASE has an effect only when the index keeps letter case; otherwise the term is matched
    // as an ordinary one.
    const bool exact = node.exact && settings_.caseSensitive;
    // A field with a column of its own is a column filter; any other field
    // (and every field in the break table, which keeps no items) is the
    // field form of the term.
    int column = -1;
    if (!node.field.empty() && !inBreaks_)
      if (auto found = settings_.columns.find(node.field); found != settings_.columns.end()) column = found->second;
    const bool fieldForm = !node.field.empty() && column < 0;
    const std::string filter = column < 0 ? std::string() : columnName(column) + " : ";
    std::string marks;
    // The field part comes before the case mark, the same order as in the wildcard pattern below.
    if (fieldForm) ((marks += kFieldMark) += node.field) += kFieldEnd;
    if (exact) marks += kExactMark;
    std::string text = node.text;
    std::string expression;
    size_t stars = 0;
    while (stars < text.size() && text[text.size() - 1 - stars] == '*') ++stars;
    const std::string stem = text.substr(0, text.size() - stars);
    const bool innerWildcards = !node.phrase && stem.find_first_of("*?") != std::string::npos;
    if (innerWildcards) {
      std::string pattern;
      if (fieldForm) (pattern += globEscaped(node.field)) += kFieldEnd;
      if (exact) pattern += kExactMark;
      // GLOB tells upper from lower case, so the pattern is lowered unless the term is exact. It
      // is built from the whole text, trailing stars included: "b*t*" keeps both.
      for (char c : exact ? text : folded(text)) {
        if (c == '*' || c == '?') pattern += c;
        else pattern += globEscaped(std::string_view(&c, 1));
      }
      const std::vector<std::string> words = expand_(pattern, fieldForm, exact, kMaxWildcardWords, column);
      // The expander returns one word more than the limit when there are too many, which is how
      // this test can tell. The query fails then, instead of searching for part of the words.
      if (words.size() > kMaxWildcardWords)
        throw PlanFailure{ERR_FT_TOO_MANY_TERMS, node.position, "'" + node.text + "' matches too many words"};
      if (words.empty()) {
        expression = nothing();
      } else {
        // The brackets keep the OR list together when it is repeated for a weight or joined by AND
        // or NOT.
        expression = "(";
        for (size_t i = 0; i < words.size(); ++i) {
          if (i) expression += " OR ";
          expression += filter + quoteTerm(std::string(1, kRawMark) + words[i]);
        }
        expression += ")";
      }
    } else if (stars > 0 && !stem.empty()) {
      // The star has to stand outside the quotes; inside them FTS5 would take it as part of the
      // text.
      expression = filter + quoteTerm(marks + stem) + " *";
    } else if (stars > 0) {
      throw PlanFailure{ERR_FT_QUERY_SYNTAX, node.position, "a wildcard needs at least one letter before it"};
    } else {
      expression = filter + quoteTerm(marks + text);
    }
    // Weight is expressed by repeating the term, since each occurrence adds to the rank: up to 33
    // gives one, 34 to 66 two, 67 to 99 three and 100 four. Joining the copies with AND leaves the
    // set of matching documents as it is.
    const int repeats = node.weight < 0 ? 1 : 1 + node.weight * 3 / 100;
    if (repeats == 1) return expression;
    std::string weighted = "(";
    for (int i = 0; i < repeats; ++i) {
      if (i) weighted += " AND ";
      weighted += expression;
    }
    return weighted + ")";
  }

  // The FTS5 expression of a subtree, when it has one.
  std::optional<std::string> expression(const QueryNode &node) {
    switch (node.kind) {
      case NodeKind::Term: return term(node);
      case NodeKind::Or:
      case NodeKind::Accrue: {
        std::string out = "(";
        for (size_t i = 0; i < node.children.size(); ++i) {
          std::optional<std::string> child = expression(*node.children[i]);
          if (!child) return std::nullopt;
          if (i) out += " OR ";
          out += *child;
        }
        return out + ")";
      }
      case NodeKind::And: {
        std::string positive;
        std::vector<std::string> negative;
        for (const auto &child : node.children) {
          // Negated children are set aside, because the NOT of FTS5 needs an expression on its
          // left: the positive ones have to be joined first, wherever they stand in the query.
          if (child->kind == NodeKind::Not) {
            std::optional<std::string> inner = expression(*child->children.front());
            if (!inner) return std::nullopt;
            negative.push_back(*inner);
            continue;
          }
          std::optional<std::string> inner = expression(*child);
          if (!inner) return std::nullopt;
          if (!positive.empty()) positive += " AND ";
          positive += *inner;
        }
        // Only negated children: there is nothing to subtract from here, so set() starts from all
        // documents instead.
        if (positive.empty()) return std::nullopt;
        std::string out = "(" + positive + ")";
        // Wraps once for each negated child: a AND NOT b AND NOT c gives (((a) NOT b) NOT c).
        for (const std::string &n : negative) out = "(" + out + " NOT " + n + ")";
        return out;
      }
      default: return std::nullopt;
    }
  }

  // The set of note IDs of a subtree.
  PlanNode set(const QueryNode &node) {
    if (node.kind != NodeKind::Not)
      if (std::optional<std::string> whole = expression(node))
        return rows(step("SELECT rowid FROM ft_docs WHERE ft_docs MATCH ?1", {text(*whole)}));
    switch (node.kind) {
      case NodeKind::Not: {
        // NOT NOT x is x.
        if (node.children.front()->kind == NodeKind::Not) return set(*node.children.front()->children.front());
        PlanNode out;
        out.kind = PlanNode::Kind::AllOf;
        // A set can only be taken away from another, so a lone NOT starts from every indexed
        // document.
        out.children.push_back(all());
        out.without.push_back(set(*node.children.front()));
        return out;
      }
      case NodeKind::Or:
      case NodeKind::Accrue: {
        PlanNode out;
        out.kind = PlanNode::Kind::AnyOf;
        for (const auto &child : node.children) out.children.push_back(set(*child));
        return out;
      }
      case NodeKind::And: {
        PlanNode out;
        out.kind = PlanNode::Kind::AllOf;
        for (const auto &child : node.children) {
          // A double negation is not a subtraction: it goes to set(), which reduces it to its
          // inner operand and adds that to the intersected sets.
          if (child->kind == NodeKind::Not && child->children.front()->kind != NodeKind::Not)
            out.without.push_back(set(*child->children.front()));
          else
            out.children.push_back(set(*child));
        }
        // For "NOT a NOT b" both operands went to without, and the intersection needs a set to
        // start from.
        if (out.children.empty()) out.children.push_back(all());
        return out;
      }
      case NodeKind::Compare: return rows(comparison(node));
      case NodeKind::Sentence:
      case NodeKind::Paragraph: return proximity(node);
      case NodeKind::Term: break;
    }
    return all();  // not reached: a term always has an expression
  }

  SqlStep comparison(const QueryNode &node) {
    // Indexed by the value of CompareOp, so the order must follow that enum. The operator is
    // written into the SQL from this table, while the field and the value are bound.
    static constexpr const char *kOperators[] = {"=", "<", ">", "<=", ">="};
    const std::string op = kOperators[static_cast<int>(node.op)];
    PlanValue value;
    if (node.isDate) {
      value.kind = PlanValue::Kind::Integer;
      value.integer = node.day;
      // A date is compared with the day column and a number with the number column. A note can
      // have several values under one field and matches when one of them fits, hence the DISTINCT.
      return step("SELECT DISTINCT noteid FROM ft_values WHERE field = ?1 AND day " + op + " ?2",
                  {text(node.field), value});
    }
    value.kind = PlanValue::Kind::Real;
    value.real = node.number;
    return step("SELECT DISTINCT noteid FROM ft_values WHERE field = ?1 AND number " + op + " ?2",
                {text(node.field), value});
  }

  PlanNode proximity(const QueryNode &node) {
    const char *name = node.kind == NodeKind::Sentence ? "SENTENCE" : "PARAGRAPH";
    if (!settings_.breaks)
      throw PlanFailure{ERR_FT_NEEDS_PSW, node.position, std::string(name) + " needs an index made with FT_INDEX_PSW"};
    std::vector<std::string> parts;
    for (const auto &child : node.children) {
      std::optional<std::string> inner;
      // A bare NOT is refused as an operand, but "a SENTENCE (b AND NOT c)" works, as the
      // bracketed part has an expression of its own.
      if (child->kind != NodeKind::Not) {
        // Makes term() use the field form and not a column filter while the operand is translated;
        // it has to be reset before other terms are.
        inBreaks_ = true;  // a failure ends the whole plan
        inner = expression(*child);
        inBreaks_ = false;
      }
      if (!inner)
        throw PlanFailure{ERR_FT_QUERY_SYNTAX, child->position,
                          std::string(name) + " joins words, phrases and their AND, OR and NOT only"};
      parts.push_back(*inner);
    }
    if (parts.size() > kMaxProximityOperands)
      throw PlanFailure{ERR_FT_QUERY_SYNTAX, node.position,
                        std::string(name) + " joins at most " + std::to_string(kMaxProximityOperands) + " operands"};
    if (node.kind == NodeKind::Sentence) {
      std::string every;
      for (const std::string &part : parts) {
        if (!every.empty()) every += " AND ";
        every += part;
      }
      // The note ID sits above the low 16 bits of the rowid. Several sentences of one note can
      // match, hence the DISTINCT.
      return rows(step("SELECT DISTINCT rowid >> 16 FROM ft_breaks WHERE ft_breaks MATCH ?1", {text(every)}));
    }
    // One paragraph holding every part: a compound of as many plain
    // statements as the operator has operands, never nested.
    std::string sql;
    std::vector<PlanValue> values;
    for (const std::string &part : parts) {
      if (!sql.empty()) sql += " INTERSECT ";
      // Pushed before the number is written, so the first part is bound to ?1. INTERSECT compares
      // pairs of note and paragraph, which lets the parts stand in different sentences of one
      // paragraph.
      values.push_back(text(part));
      sql += "SELECT rowid >> 16, paragraph FROM ft_breaks WHERE ft_breaks MATCH ?" + std::to_string(values.size());
    }
    return rows(step(sql, std::move(values)));
  }

  // The terms that count for relevance: every term not under NOT.
  void collectRanked(const QueryNode &node, std::string &out) {
    // Stops at a Not without looking below it, so the terms of a double negation do not score
    // either.
    if (node.kind == NodeKind::Not || node.kind == NodeKind::Compare) return;
    if (node.kind == NodeKind::Term) {
      // Joined by OR, so a document gets a rank from whichever of the terms it holds; which
      // documents are hits is decided by the sets alone.
      if (!out.empty()) out += " OR ";
      out += term(node);
      return;
    }
    for (const auto &child : node.children) collectRanked(*child, out);
  }

  // Both are references, so the settings and the expander must outlive the planner; planQuery()
  // keeps it only for the length of one call.
  const PlanSettings &settings_;
  const WildcardExpander &expand_;
  bool inBreaks_ = false;  // terms for the break table
};

}  // namespace

Plan planQuery(const QueryNode &root, const PlanSettings &settings, const WildcardExpander &expand) {
  Planner planner(settings, expand);
  return planner.plan(root);
}

}  // namespace notesrt::fulltext
