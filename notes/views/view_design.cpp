// Reading a view note's design items into a ViewDesign: names from $TITLE,
// the selection formula, one column per column formula with the words of
// its options, every formula compiled once. The cache keeps the designs of
// the views opened lately, each for the version of its note it was read from.
#include "notes/views/view_design.h"

#include <list>
#include <mutex>

#include "notes/api/note.h"
#include "notes/api/status.h"
#include "notes/formula/compiler.h"
#include "notes/formula/value.h"
#include "notes/search/item_values.h"
#include "notes/core/text.h"

namespace notesrt::views {

namespace {

constexpr const char *kTitleItem = "$TITLE";
constexpr const char *kFormulaItem = "$FORMULA";
constexpr const char *kColumnFormulasItem = "$ColumnFormulas";
constexpr const char *kColumnOptionsItem = "$ColumnOptions";

// What the words of $ColumnOptions do to their column.
struct OptionWord {
  const char *word;
  void (*apply)(ViewColumn &column);
};
constexpr OptionWord kOptionWords[] = {
    {"ACCENT_SENSITIVE", [](ViewColumn &c) { c.order.accentSensitive = true; }},
    {"CASE_SENSITIVE", [](ViewColumn &c) { c.order.caseSensitive = true; }},
    {"CATEGORIZED", [](ViewColumn &c) { c.categorized = c.sorted = true; }},
    {"SORT_ASCENDING", [](ViewColumn &c) { c.sorted = true; c.order.descending = false; }},
    {"SORT_DESCENDING", [](ViewColumn &c) { c.sorted = true; c.order.descending = true; }},
};

const store::StoredItem *findItem(const store::NoteRecord &note, std::string_view name) {
  for (const store::StoredItem &item : note.items)
    if (formula::equalNoCase(item.name, name)) return &item;
  return nullptr;
}

// The texts of an item (a text or a text list); none when it is missing.
std::vector<std::string> textsOf(const store::NoteRecord &note, std::string_view name) {
  const store::StoredItem *item = findItem(note, name);
  if (item == nullptr || (item->type() != TYPE_TEXT && item->type() != TYPE_TEXT_LIST)) return {};
  return search::valueOfItem(item->type(), item->value()).texts();
}

formula::CompiledFormula compile(const std::string &text) {
  const formula::CompileOutcome outcome = formula::compileFormula(text);
  if (outcome.error != NOERROR) store::fail(ERR_VIEW_DESIGN);
  formula::CompiledFormula compiled;
  if (compiled.load(outcome.bytes.data(), outcome.bytes.size()) != NOERROR) store::fail(ERR_VIEW_DESIGN);
  return compiled;
}

void applyOptions(ViewColumn &column, std::string_view options) {
  for (size_t at = 0; at < options.size();) {
    while (at < options.size() && (options[at] == ' ' || options[at] == '\t')) ++at;
    size_t end = at;
    while (end < options.size() && options[end] != ' ' && options[end] != '\t') ++end;
    if (end == at) break;
    const std::string_view word = options.substr(at, end - at);
    const OptionWord *found = nullptr;
    for (const OptionWord &option : kOptionWords)
      if (formula::equalNoCase(option.word, word)) found = &option;
    if (found == nullptr) store::fail(ERR_VIEW_DESIGN);
    found->apply(column);
    at = end;
  }
}

struct CacheEntry {
  std::string path;
  NOTEID noteId;
  int64_t changed;
  std::shared_ptr<const ViewDesign> design;
};
constexpr size_t kCacheSize = 32;

}  // namespace

std::vector<std::string> titleNames(WORD type, std::string_view value) {
  std::vector<std::string> names;
  const formula::Value title = search::valueOfItem(type, value);
  for (const std::string &entry : title.texts()) {
    for (size_t start = 0;;) {
      const size_t bar = entry.find('|', start);
      std::string name(trimBlanks(std::string_view(entry).substr(start, bar == std::string::npos ? std::string::npos
                                                                                              : bar - start)));
      if (!name.empty()) names.push_back(std::move(name));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  return names;
}

bool nameMatches(const std::vector<std::string> &names, std::string_view name) {
  const std::string wanted(trimBlanks(name));
  for (const std::string &candidate : names)
    if (formula::equalNoCase(candidate, wanted)) return true;
  return false;
}

std::shared_ptr<const ViewDesign> readDesign(const store::NoteRecord &note) {
  auto design = std::make_shared<ViewDesign>();
  design->noteId = note.id;
  design->designChanged = note.changed;
  if (const store::StoredItem *title = findItem(note, kTitleItem))
    design->names = titleNames(title->type(), title->value());
  const std::vector<std::string> selection = textsOf(note, kFormulaItem);
  design->selectionText = selection.empty() ? std::string() : selection.front();
  design->selection = compile(trimBlanks(design->selectionText).empty() ? "@All" : design->selectionText);
  const std::vector<std::string> formulas = textsOf(note, kColumnFormulasItem);
  const std::vector<std::string> options = textsOf(note, kColumnOptionsItem);
  for (size_t i = 0; i < formulas.size(); ++i) {
    ViewColumn column;
    column.formulaText = formulas[i];
    column.formula = compile(trimBlanks(formulas[i]).empty() ? "\"\"" : formulas[i]);
    if (i < options.size()) applyOptions(column, options[i]);
    if (column.sorted) design->sortedColumns.push_back(i);
    if (column.categorized) design->categorizedColumns.push_back(i);
    design->columns.push_back(std::move(column));
  }
  return design;
}

std::shared_ptr<const ViewDesign> cachedDesign(const std::string &absolutePath, const store::NoteRecord &note) {
  static std::mutex mutex;
  static std::list<CacheEntry> cache;  // most recently used first
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->path != absolutePath || it->noteId != note.id) continue;
      if (it->changed == note.changed) {
        cache.splice(cache.begin(), cache, it);
        return cache.front().design;
      }
      cache.erase(it);
      break;
    }
  }
  std::shared_ptr<const ViewDesign> design = readDesign(note);
  std::lock_guard<std::mutex> lock(mutex);
  cache.push_front(CacheEntry{absolutePath, note.id, note.changed, design});
  if (cache.size() > kCacheSize) cache.pop_back();
  return design;
}

}  // namespace notesrt::views
