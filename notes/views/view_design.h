// A view's design as read from its view note ($TITLE, $FORMULA,
// $ColumnFormulas, $ColumnOptions; docs/formats/views.md): its names, its
// compiled selection and column formulas and the order of its columns, and
// the process-wide cache that compiles each version of a design once.
// Building and reading the index is view_index.h's.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notes/formula/evaluate.h"
#include "notes/store/database_file.h"
#include "notes/views/collation.h"

namespace notesrt::views {

// Version of the index layout this runtime writes; an index of another
// version is rebuilt.
inline constexpr int kIndexFormat = 1;

struct ViewColumn {
  std::string formulaText;
  formula::CompiledFormula formula;
  bool sorted = false;
  bool categorized = false;  // implies sorted
  ColumnOrder order;
};

struct ViewDesign {
  NOTEID noteId = 0;
  int64_t designChanged = 0;  // change key of the view note this design was read from
  std::vector<std::string> names;  // the name, then the aliases
  std::string selectionText;
  formula::CompiledFormula selection;
  std::vector<ViewColumn> columns;
  // Indexes into columns, left to right.
  std::vector<size_t> sortedColumns;
  std::vector<size_t> categorizedColumns;
};

// The names of a $TITLE value: its parts separated by "|" (each entry of a
// text list, itself split the same way), blanks around them removed, empty
// parts dropped.
std::vector<std::string> titleNames(WORD type, std::string_view value);

// Whether name (blanks around it ignored) is one of names, without regard to
// ASCII letter case.
bool nameMatches(const std::vector<std::string> &names, std::string_view name);

// Reads and compiles the design of the view note `note` (a live note of class
// NOTE_CLASS_VIEW; the caller checks). Throws StoreError(ERR_VIEW_DESIGN) for
// a column option that is no option or a formula that does not compile.
std::shared_ptr<const ViewDesign> readDesign(const store::NoteRecord &note);

// readDesign through a cache keyed by the file, the view and the view note's
// change key, so that a design is compiled once per version in a process.
std::shared_ptr<const ViewDesign> cachedDesign(const std::string &absolutePath, const store::NoteRecord &note);

}  // namespace notesrt::views
