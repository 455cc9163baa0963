// Text2RichText, RichText2ASCII and Text2ASCII: plain text into a rich-text
// value, and a rich-text or text value into plain text wrapped at a line
// length. The conversions themselves are the runtime's (notes/api/convert.h),
// reached through LNRich. Worker process only; docs/guide/10-rich-text.md
// gives every argument, code and text.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// text, variable, [line delimiter], [font], [paragraph delimiter], [point
// size], [colour], [attributes], [face], [style name]: the CD record stream of
// the text into the variable.
int16_t opText2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result);
// rich text, variable, [line delimiter], [line length], [flag]: the text of
// the stream, wrapped, into the variable.
int16_t opRichText2ASCII(int16_t argc, RXSTRING *argv, RXSTRING *result);
// text, variable, [line delimiter], [line length], [flag]: the text wrapped.
int16_t opText2ASCII(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
