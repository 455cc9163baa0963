// Translation of the query tree. A subtree of terms joined by AND, OR,
// ACCRUE and AND NOT is one FTS5 expression; anything else is a compound
// SELECT of note IDs whose leaves are such expressions, value look-ups and
// break-table matches. Terms reach FTS5 only as quoted strings (with the
// tokenizer's field and case markers put in front by this file).
#include "notes/fulltext/query_plan.h"

#include <cctype>
#include <optional>

#include "notes/api/status.h"
#include "notes/fulltext/tokenizer.h"

namespace notesrt::fulltext {

namespace {

// A term no index holds: what a wildcard matching no word becomes.
const std::string &nothing() {
  static const std::string term = quoteTerm(std::string(1, kRawMark) + "\x1F\x1F");
  return term;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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

class Planner {
 public:
  Planner(const PlanSettings &settings, const WildcardExpander &expand) : settings_(settings), expand_(expand) {}

  Plan plan(const QueryNode &root) {
    Plan plan;
    const std::optional<std::string> whole = expression(root);
    if (whole) {
      plan.sql =
          "SELECT ft_docs.rowid, ft_docs.rank, n.modified FROM ft_docs JOIN notes AS n ON n.noteid = ft_docs.rowid "
          "WHERE ft_docs MATCH " + bind(*whole) + " AND n.deleted = 0";
    } else {
      const std::string hits = set(root);
      std::string ranked;
      collectRanked(root, ranked);
      plan.sql = "SELECT h.id, " + std::string(ranked.empty() ? "NULL" : "r.rank") +
                 ", n.modified FROM (" + hits + ") AS h JOIN notes AS n ON n.noteid = h.id AND n.deleted = 0";
      if (!ranked.empty())
        plan.sql += " LEFT JOIN (SELECT rowid AS id, rank FROM ft_docs WHERE ft_docs MATCH " + bind(ranked) +
                    ") AS r ON r.id = h.id";
    }
    plan.values = std::move(values_);
    return plan;
  }

 private:
  std::string bind(const std::string &text) {
    PlanValue value;
    value.text = text;
    values_.push_back(std::move(value));
    return "?" + std::to_string(values_.size());
  }
  std::string bindReal(double real) {
    PlanValue value;
    value.kind = PlanValue::Kind::Real;
    value.real = real;
    values_.push_back(std::move(value));
    return "?" + std::to_string(values_.size());
  }
  std::string bindInteger(int64_t integer) {
    PlanValue value;
    value.kind = PlanValue::Kind::Integer;
    value.integer = integer;
    values_.push_back(std::move(value));
    return "?" + std::to_string(values_.size());
  }

  // The FTS5 expression of one term.
  std::string term(const QueryNode &node) {
    const bool exact = node.exact && settings_.caseSensitive;
    std::string marks;
    if (!node.field.empty()) ((marks += kFieldMark) += node.field) += kFieldEnd;
    if (exact) marks += kExactMark;
    std::string text = node.text;
    std::string expression;
    size_t stars = 0;
    while (stars < text.size() && text[text.size() - 1 - stars] == '*') ++stars;
    const std::string stem = text.substr(0, text.size() - stars);
    const bool innerWildcards = !node.phrase && stem.find_first_of("*?") != std::string::npos;
    if (innerWildcards) {
      std::string pattern;
      if (!node.field.empty()) (pattern += globEscaped(node.field)) += kFieldEnd;
      if (exact) pattern += kExactMark;
      for (char c : exact ? text : folded(text)) {
        if (c == '*' || c == '?') pattern += c;
        else pattern += globEscaped(std::string_view(&c, 1));
      }
      const std::vector<std::string> words = expand_(pattern, !node.field.empty(), exact, kMaxWildcardWords);
      if (words.size() > kMaxWildcardWords)
        throw PlanFailure{ERR_FT_TOO_MANY_TERMS, node.position, "'" + node.text + "' matches too many words"};
      if (words.empty()) {
        expression = nothing();
      } else {
        expression = "(";
        for (size_t i = 0; i < words.size(); ++i) {
          if (i) expression += " OR ";
          expression += quoteTerm(std::string(1, kRawMark) + words[i]);
        }
        expression += ")";
      }
    } else if (stars > 0 && !stem.empty()) {
      expression = quoteTerm(marks + stem) + " *";
    } else if (stars > 0) {
      throw PlanFailure{ERR_FT_QUERY_SYNTAX, node.position, "a wildcard needs at least one letter before it"};
    } else {
      expression = quoteTerm(marks + text);
    }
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
        if (positive.empty()) return std::nullopt;
        std::string out = "(" + positive + ")";
        for (const std::string &n : negative) out = "(" + out + " NOT " + n + ")";
        return out;
      }
      default: return std::nullopt;
    }
  }

  static const char *universe() { return "SELECT rowid AS id FROM ft_docs"; }

  // A compound SELECT of the note IDs of a subtree (column id).
  std::string set(const QueryNode &node) {
    if (node.kind != NodeKind::Not)
      if (std::optional<std::string> whole = expression(node))
        return "SELECT rowid AS id FROM ft_docs WHERE ft_docs MATCH " + bind(*whole);
    switch (node.kind) {
      case NodeKind::Not:
        return std::string(universe()) + " EXCEPT SELECT id FROM (" + set(*node.children.front()) + ")";
      case NodeKind::Or:
      case NodeKind::Accrue: {
        std::string out;
        for (const auto &child : node.children) {
          if (!out.empty()) out += " UNION ";
          out += "SELECT id FROM (" + set(*child) + ")";
        }
        return out;
      }
      case NodeKind::And: {
        std::string out;
        for (const auto &child : node.children) {
          if (child->kind == NodeKind::Not) continue;
          if (!out.empty()) out += " INTERSECT ";
          out += "SELECT id FROM (" + set(*child) + ")";
        }
        if (out.empty()) out = universe();
        for (const auto &child : node.children)
          if (child->kind == NodeKind::Not) out += " EXCEPT SELECT id FROM (" + set(*child->children.front()) + ")";
        return out;
      }
      case NodeKind::Compare: return comparison(node);
      case NodeKind::Sentence:
      case NodeKind::Paragraph: return proximity(node);
      case NodeKind::Term: break;
    }
    return universe();  // not reached: a term always has an expression
  }

  std::string comparison(const QueryNode &node) {
    static constexpr const char *kOperators[] = {"=", "<", ">", "<=", ">="};
    const char *op = kOperators[static_cast<int>(node.op)];
    const std::string field = bind(node.field);
    if (node.isDate)
      return "SELECT DISTINCT noteid AS id FROM ft_values WHERE field = " + field + " AND day " + op + " " +
             bindInteger(node.day);
    return "SELECT DISTINCT noteid AS id FROM ft_values WHERE field = " + field + " AND number " + op + " " +
           bindReal(node.number);
  }

  std::string proximity(const QueryNode &node) {
    const char *name = node.kind == NodeKind::Sentence ? "SENTENCE" : "PARAGRAPH";
    if (!settings_.breaks)
      throw PlanFailure{ERR_FT_NEEDS_PSW, node.position, std::string(name) + " needs an index made with FT_INDEX_PSW"};
    std::vector<std::string> parts;
    for (const auto &child : node.children) {
      std::optional<std::string> inner = child->kind == NodeKind::Not ? std::nullopt : expression(*child);
      if (!inner)
        throw PlanFailure{ERR_FT_QUERY_SYNTAX, child->position,
                          std::string(name) + " joins words, phrases and their AND, OR and NOT only"};
      parts.push_back(*inner);
    }
    if (node.kind == NodeKind::Sentence) {
      std::string all;
      for (const std::string &part : parts) {
        if (!all.empty()) all += " AND ";
        all += part;
      }
      return "SELECT DISTINCT rowid >> 16 AS id FROM ft_breaks WHERE ft_breaks MATCH " + bind(all);
    }
    std::string out;
    for (const std::string &part : parts) {
      if (!out.empty()) out += " INTERSECT ";
      out += "SELECT rowid >> 16 AS id, paragraph FROM ft_breaks WHERE ft_breaks MATCH " + bind(part);
    }
    return "SELECT DISTINCT id FROM (" + out + ")";
  }

  // The terms that count for relevance: every term not under NOT.
  void collectRanked(const QueryNode &node, std::string &out) {
    if (node.kind == NodeKind::Not || node.kind == NodeKind::Compare) return;
    if (node.kind == NodeKind::Term) {
      if (!out.empty()) out += " OR ";
      out += term(node);
      return;
    }
    for (const auto &child : node.children) collectRanked(*child, out);
  }

  const PlanSettings &settings_;
  const WildcardExpander &expand_;
  std::vector<PlanValue> values_;
};

}  // namespace

Plan planQuery(const QueryNode &root, const PlanSettings &settings, const WildcardExpander &expand) {
  Planner planner(settings, expand);
  return planner.plan(root);
}

}  // namespace notesrt::fulltext
