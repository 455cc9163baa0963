// Selection formulas as searches and views run them: the compiled formula a
// memory handle holds, and whether it selects a stored note. The evaluator
// itself is notes/formula/evaluate.h; reading the notes is the caller's.
#pragma once

#include "notes/formula/evaluate.h"
#include "notes/search/note_context.h"

namespace notesrt::search {

// Loads the compiled formula held by memory handle `formula` (its length is
// the one the compiled form states; the block may be longer). NOERROR;
// ERR_SEARCH_FORMULA when the handle is no live memory handle or its block is
// too short for the form it begins; ERR_FORMULA_BAD_FORM for bytes that are no
// compiled formula; ERR_MEMORY. Never throws.
STATUS loadFormulaHandle(DHANDLE formula, formula::CompiledFormula &out) noexcept;

// Runs formula against note: *selected tells whether it selects it. A note
// whose evaluation reaches a limit of the language (ERR_FORMULA_LIMIT) is not
// selected; any other failure status is returned. Never throws.
STATUS selects(const formula::CompiledFormula &formula, const store::NoteRecord &note,
               const DatabaseFacts &facts, bool *selected) noexcept;

}  // namespace notesrt::search
