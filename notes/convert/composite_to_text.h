// Composite data (and plain text) to wrapped plain text: which records give
// text, where paragraphs, table rows and cells end. The wrapping itself is
// text_wrapper.h's; the C entry point is convert_api.cpp's ConvertItemToText,
// whose contract is notes/api/convert.h. Bytes in, bytes out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace notesrt::convert {

struct TextLayout {
  std::string_view lineDelimiter;  // empty: LF
  size_t lineLength = 0;           // 0: no wrapping
  bool expandTabs = true;
};

// The text of a CD record stream (no type word).
std::string compositeToText(std::string_view records, const TextLayout &layout);

// A plain text's lines, each wrapped and ended with the delimiter.
std::string plainTextToText(std::string_view text, const TextLayout &layout);

}  // namespace notesrt::convert
