// DOCX conversion: the WordprocessingML main part read through libzip and
// libxml2 (paragraphs, runs, tables, hyperlinks) into the document model, and
// the model written as a DOCX package. docs/formats/filters-formats.md lists
// what is kept and the limits.
#pragma once

#include <string>
#include <string_view>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

// The most bytes the parts read from one DOCX may decompress to, together.
inline constexpr size_t kMaxDocxExpandedBytes = 64u * 1024 * 1024;
// The most entries a DOCX archive may list.
inline constexpr int64_t kMaxDocxEntries = 10000;

// false for an archive that is not a readable DOCX, a part path that leaves
// the archive, parts decompressing past kMaxDocxExpandedBytes, or XML with a
// document type declaration.
bool importDocx(std::string_view docx, RichDocument *document);
bool exportDocx(const RichDocument &document, std::string *docx);

// The archive path of target relative to the part at base ("word/document.xml"),
// or "" when it would leave the archive (absolute, a scheme, ".." above the top).
std::string resolvePartPath(std::string_view base, std::string_view target);

}  // namespace talvorin::filters
