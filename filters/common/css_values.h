// The few CSS and HTML attribute values the filters read: colours, font
// sizes, alignments. Each parser accepts what browsers accept for the common
// forms and refuses the rest (false), so an odd value only loses that style.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

// #rgb, #rrggbb, rgb(r, g, b) and the CSS basic colour names; 0xRRGGBB.
bool parseCssColor(std::string_view value, uint32_t *rgb);
// A CSS font-size in points (pt, px, em and % of base, the keywords), clamped to 2..72.
bool parseCssFontSize(std::string_view value, uint8_t base, uint8_t *points);
// left, right, center, justify.
bool parseCssAlign(std::string_view value, Align *align);
// Calls visit(name, value) for each declaration of a style attribute; names lower case.
template <typename Visit>
void forEachDeclaration(std::string_view style, Visit visit);

std::string_view trimView(std::string_view text);
std::string lowerAscii(std::string_view text);

template <typename Visit>
void forEachDeclaration(std::string_view style, Visit visit) {
  while (!style.empty()) {
    const size_t end = style.find(';');
    std::string_view declaration = style.substr(0, end);
    style = end == std::string_view::npos ? std::string_view() : style.substr(end + 1);
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    visit(lowerAscii(trimView(declaration.substr(0, colon))), trimView(declaration.substr(colon + 1)));
  }
}

}  // namespace talvorin::filters
