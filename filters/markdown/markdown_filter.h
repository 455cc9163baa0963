// Markdown conversion: CommonMark (with the table and strike-through
// extensions) parsed with md4c into the document model, and the model
// written as CommonMark. docs/formats/filters-formats.md lists what is kept.
#pragma once

#include <string>
#include <string_view>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

bool importMarkdown(std::string_view markdown, RichDocument *document);
bool exportMarkdown(const RichDocument &document, std::string *markdown);

}  // namespace talvorin::filters
