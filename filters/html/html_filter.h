// HTML conversion: HTML5 parsed with gumbo into the document model, and the
// model written as clean HTML5. docs/formats/filters-formats.md lists what is
// kept and the normal form.
#pragma once

#include <string>
#include <string_view>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

// Element depth beyond which an HTML file is refused (the parser's work grows
// with the square of the depth).
inline constexpr int kMaxHtmlDepth = 256;

// false when the input is nested deeper than kMaxHtmlDepth.
bool importHtml(std::string_view html, RichDocument *document);
bool exportHtml(const RichDocument &document, std::string *html);

// The estimated element depth of html: start tags of elements whose end tag
// is required, less end tags; comments and raw text skipped.
int htmlNestingEstimate(std::string_view html, int stopAbove);

}  // namespace talvorin::filters
