// The rich-text stem operations: RichText2Stem (a CD record stream into a
// stem of elements) and Stem2RichText (a stem of elements into a stream).
// Their arguments, value forms and result codes; the layout itself is
// rich_stem.h's. Worker process only.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// RichText2Stem(rich text, stem, [value form], [conversion]). Result: 0, or
// the status of the first element variable that could not be set; 100000
// with fewer than two arguments; 300001 to 300004 for a bad argument.
int16_t opRichText2Stem(int16_t argc, RXSTRING *argv, RXSTRING *result);

// Stem2RichText(stem, variable, [value form], [conversion]). Result: 0, the
// status of the first failing element (nothing is then written), or the
// status of setting the output; 100000, 300001 to 300004 as above; 300002
// also when V.0 cannot be set in the RICH_VAR_LIST form.
int16_t opStem2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
