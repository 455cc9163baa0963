// Text to composite data: the lines of a plain text gathered into paragraphs
// by the PARADELIM_ flags and written as a CD record stream. The C entry
// point is convert_api.cpp's ConvertItemToComposite; its contract is
// notes/api/convert.h. No Notes memory here: bytes in, bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace notesrt::convert {

// The longest text of one SIG_CD_TEXT run the conversion writes.
inline constexpr size_t kMaxTextRun = 15000;

struct CompositeLayout {
  uint32_t fontId = 0x0A000001;
  std::string_view lineDelimiter;  // empty: CR LF, LF and CR
  uint16_t paraDelimiter = 1;      // PARADELIM_ flags
  std::string_view styleName;      // empty: no style record
};

// The record stream (no type word) of text; empty for an empty text.
std::string textToComposite(std::string_view text, const CompositeLayout &layout);

}  // namespace notesrt::convert
