// A RichDocument as a CD record stream and back. The writer composes the
// records with the package's record builders (package/richtext); the reader
// walks any bytes without ever reading past their end and keeps what the
// model holds. docs/formats/filters-formats.md gives the records written and
// the normal form of what is read.
#pragma once

#include <string>
#include <string_view>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

// Hotspot type of a web link (HOTREGION); its data is the URL.
inline constexpr uint16_t kUrlHotspotType = 2;

// The style a heading level's text has unless a run says otherwise (level 0:
// body text, Helvetica 10 points, plain, black).
RunStyle baseStyle(uint8_t heading);

// The records of document: paragraph definition 1 (left aligned, body text)
// first, the other paragraph definitions and the heading style names, the
// font table when a run uses a face beyond the standard three, then the
// paragraphs and tables in order.
std::string writeCdStream(const RichDocument &document);

// A '\n' of a text run is written as the NUL byte that is a line break in a
// text record, and NUL, CR LF, LF and CR read back as '\n'.
// The document the records of stream describe (normalized). Records of kinds
// the model does not hold are skipped; the walk stops at a record whose
// length does not fit the bytes left.
RichDocument readCdStream(std::string_view stream);

// The notes:/// URL of a document link's five 8-byte values (40 bytes), and
// back: true and the 40 bytes when url is such a URL.
std::string docLinkUrl(const uint8_t values[40]);
bool parseDocLinkUrl(std::string_view url, uint8_t values[40]);
bool isDocLinkUrl(std::string_view url);

}  // namespace talvorin::filters
