// The decompiler: compiled form back to canonical formula text (canonical
// spelling of @functions, keywords and operators, one blank around binary
// operators, "; " between statements and arguments, parentheses only where
// precedence needs them). Compiling its text gives the same compiled bytes.
#pragma once

#include <cstddef>
#include <string>

#include "notes/api/notes_types.h"
#include "notes/formula/compiled_form.h"

namespace notesrt::formula {

// Text of checked code. selection: a formula without SELECT has its last
// expression statement written as a SELECT statement. May throw std::bad_alloc.
std::string decompileDecoded(const DecodedFormula &formula, bool selection);

// Checks and decompiles bytes: NOERROR, ERR_FORMULA_BAD_FORM, ERR_MEMORY.
// Never throws, never reads outside the given bytes.
STATUS decompileFormula(const void *bytes, std::size_t length, bool selection, std::string &text) noexcept;

}  // namespace notesrt::formula
