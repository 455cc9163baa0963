// @functions about the note, its database and the user, all answered by the
// EvalContext (@Created, @Modified, @DocumentUniqueID, @NoteID,
// @IsResponseDoc, @DbTitle, @DbName, @UserName), and @Name, which takes
// hierarchical names apart (CN=.../OU=.../O=.../C=... or their abbreviation).
#include <cstdio>

#include "notes/formula/evaluate.h"
#include "notes/formula/function_impls.h"

namespace notesrt::formula {

namespace {

// Answers questions about the current note, database and user straight from the evaluation
// context, and takes names apart for @Name. parseName splits a name into NameParts, where an
// absent part is an empty string, and nameWith joins the parts again with or without tags. The
// hierarchical flag tells nameWith whether there is anything to join. fnName checks its action
// once, then applies it to each name in the list.
struct NameParts {
  bool hierarchical = false;
  std::string cn, o, c;
  std::vector<std::string> ous;  // nearest to the common name first
};

NameParts parseName(const std::string &name) {
  std::vector<std::string> parts;
  // Yields at least one part even for an empty name, so parts.front() below is valid.
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  NameParts out;
  out.hierarchical = parts.size() > 1;
  bool tagged = false;
  for (const std::string &p : parts) {
    const std::size_t eq = p.find('=');
    // Once any part has a tag, parts without one contribute nothing.
    if (eq == std::string::npos) continue;
    const std::string tag = p.substr(0, eq), value = p.substr(eq + 1);
    tagged = true;
    // Tags match in any case. A repeated CN, O or C keeps the last value, while OU values
    // accumulate in order.
    if (equalNoCase(tag, "CN")) out.cn = value;
    else if (equalNoCase(tag, "OU")) out.ous.push_back(value);
    else if (equalNoCase(tag, "O")) out.o = value;
    else if (equalNoCase(tag, "C")) out.c = value;
  }
  if (tagged) {
    // A lone "CN=Clerk" counts as hierarchical although it has no slash.
    out.hierarchical = true;
    return out;
  }
  // Without tags, position decides: "Clerk/Sales/East/Org" gives cn Clerk, ous Sales and East, o
  // Org. The country stays empty, as the last part is taken as the organization.
  out.cn = parts.front();
  if (parts.size() > 1) {
    out.o = parts.back();
    // With exactly two parts this range is empty, so ous is too.
    out.ous.assign(parts.begin() + 1, parts.end() - 1);
  }
  return out;
}

std::string nameWith(const NameParts &n, bool tags) {
  // A flat name comes back without "CN=" even when tags are wanted.
  if (!n.hierarchical) return n.cn;
  std::string out;
  auto add = [&](const char *tag, const std::string &value) {
    // Skipping empty parts avoids doubled slashes and tags without a value.
    if (value.empty()) return;
    if (!out.empty()) out += '/';
    if (tags) out += tag;
    out += value;
  };
  // The order is fixed here, whatever order a tagged input used: Clerk, Sales and Org give
  // "CN=Clerk/OU=Sales/O=Org".
  add("CN=", n.cn);
  for (const std::string &ou : n.ous) add("OU=", ou);
  add("O=", n.o);
  add("C=", n.c);
  return out;
}

std::string hex8(DWORD value) {
  // Eight digits and the NUL; 0x1A2 becomes "000001A2".
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
  return buffer;
}

}  // namespace

Value fnCreated(FunctionCall &call) { return Value::time(call.context().created()); }
Value fnModified(FunctionCall &call) { return Value::time(call.context().modified()); }

// 32 hex digits: the database part, then the note part, each high word first.
Value fnDocumentUniqueID(FunctionCall &call) {
  const UniversalNoteId id = call.context().universalId();
  return Value::text(hex8(id.file.Innards[1]) + hex8(id.file.Innards[0]) + hex8(id.note.Innards[1]) +
                     hex8(id.note.Innards[0]));
}

Value fnNoteID(FunctionCall &call) { return Value::text("NT" + hex8(call.context().noteId())); }
Value fnIsResponseDoc(FunctionCall &call) { return Value::boolean(call.context().isResponse()); }
Value fnUserName(FunctionCall &call) { return Value::text(call.context().userName()); }
Value fnDbTitle(FunctionCall &call) { return Value::text(call.context().databaseTitle()); }

Value fnDbName(FunctionCall &call) {
  // Two elements, server then path, even if one is empty.
  return Value::textList({call.context().databaseServer(), call.context().databasePath()});
}

// @Name([action]; names): [CN], [O], [OU1]..[OU4], [C], [Abbreviate], [Canonicalize].
Value fnName(FunctionCall &call) {
  const std::uint8_t action = keywordOf(call.arguments[0]);
  const Value &names = call.arguments[1];
  if (auto e = expectKind(names, ValueKind::Text)) return *e;
  // Sorting keywords are refused, as is 0 for a non-keyword. The default branch below relies on
  // this list to receive only OU1 to OU4.
  static constexpr std::uint8_t kActions[] = {kKeywordCN,  kKeywordO,   kKeywordOU1, kKeywordOU2,         kKeywordOU3,
                                              kKeywordOU4, kKeywordC,   kKeywordAbbreviate, kKeywordCanonicalize};
  bool known = false;
  for (std::uint8_t a : kActions) known = known || a == action;
  if (!known) return Value::error(kInvalidArgument);
  return mapTexts(call, names, [action](const std::string &s) -> std::string {
    const NameParts n = parseName(s);
    switch (action) {
      case kKeywordCN: return n.cn;
      case kKeywordO: return n.o;
      case kKeywordC: return n.c;
      case kKeywordAbbreviate: return nameWith(n, false);
      case kKeywordCanonicalize: return nameWith(n, true);
      default: {
        // Needs the four OU ids to be consecutive: OU1 gives level 0, OU3 level 2. A missing level
        // yields empty text, so the result keeps one element per name.
        const std::size_t level = static_cast<std::size_t>(action - kKeywordOU1);
        return level < n.ous.size() ? n.ous[level] : std::string();
      }
    }
  });
}

}  // namespace notesrt::formula
