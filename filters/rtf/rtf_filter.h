// RTF conversion: a small bounded reader of RTF 1.x into the document model
// (fonts, colours, sizes, attributes, paragraph alignment and heading styles,
// tables, HYPERLINK fields) and the model written as RTF.
// docs/formats/filters-formats.md lists what is kept.
#pragma once

#include <string>
#include <string_view>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

// Group depth an RTF reader follows; deeper groups share the state of the
// deepest one followed.
inline constexpr int kMaxRtfGroupDepth = 256;

// false when the input does not begin with "{\rtf".
bool importRtf(std::string_view rtf, RichDocument *document);
bool exportRtf(const RichDocument &document, std::string *rtf);

}  // namespace talvorin::filters
