// The formula compiler: source text to the compiled form of compiled_form.h,
// or a compile error with its code and the offset and length of the token in
// error. The C entry NSFFormulaCompile (formula_api.cpp) wraps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "notes/api/notes_types.h"

namespace notesrt::formula {

// Deepest nesting of parentheses, @function arguments and unary operators.
inline constexpr std::size_t kMaxNesting = 100;

struct CompileOutcome {
  STATUS error = NOERROR;        // 0, or one of the ERR_FORMULA_... compile codes
  std::size_t errorOffset = 0;   // 0-based byte offset of the token in error
  std::size_t errorLength = 0;   // its length in bytes (0 at the end of the text)
  std::vector<std::uint8_t> bytes;  // the compiled form when error is 0
};

// Compiles source. Equal formulas (up to blanks, letter case of keywords and
// @function names, parentheses that change nothing, quote style) give equal
// bytes. May throw std::bad_alloc.
CompileOutcome compileFormula(std::string_view source);

}  // namespace notesrt::formula
