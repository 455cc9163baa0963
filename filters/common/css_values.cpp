// Colour, size and alignment values of CSS and HTML attributes.
#include "filters/common/css_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace talvorin::filters {

namespace {

// Turns colour, font size and alignment text into model values. The three parsers each work on a
// trimmed, lower-case copy of the value, so the tables and comparisons need lower-case names only.
// They write the output only when they return true, so a caller's earlier value survives a
// refusal.
struct NamedColor {
  const char *name;
  uint32_t rgb;
};
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00FFFF},   {"black", 0x000000}, {"blue", 0x0000FF},    {"cyan", 0x00FFFF},
    {"fuchsia", 0xFF00FF}, {"gray", 0x808080}, {"green", 0x008000},   {"grey", 0x808080},
    {"lime", 0x00FF00},   {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"navy", 0x000080},
    {"olive", 0x808000},  {"purple", 0x800080}, {"red", 0xFF0000},    {"silver", 0xC0C0C0},
    {"teal", 0x008080},   {"white", 0xFFFFFF}, {"yellow", 0xFFFF00},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a leading run of digits and dots from the unit after it: "1.5em" gives 1.5 and "em". A
// sign is not part of the run, so "-3px" is refused.
bool parseNumber(std::string_view text, double *value, std::string_view *unit) {
  size_t i = 0;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
  // At most 16 characters keeps the number below 1e16, so even times a base of 255 it fits the
  // 64-bit long that lround returns.
  if (i == 0 || i > 16) return false;
  const std::string number(text.substr(0, i));
  char *end = nullptr;
  *value = std::strtod(number.c_str(), &end);
  // strtod stops early on "1.2.3" and converts nothing of ".", so both are refused here.
  if (end == nullptr || *end != '\0') return false;
  *unit = trimView(text.substr(i));
  return true;
}

}  // namespace

// The result points into the caller's characters and is valid only as long as they are.
std::string_view trimView(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool parseCssColor(std::string_view value, uint32_t *rgb) {
  const std::string v = lowerAscii(trimView(value));
  if (!v.empty() && v[0] == '#') {
    if (v.size() == 4 || v.size() == 7) {
      uint32_t out = 0;
      for (size_t i = 1; i < v.size(); ++i) {
        const int d = hexDigit(v[i]);
        if (d < 0) return false;
        // A short form digit stands for itself twice, and d * 17 does that: "#f80" gives 255, 136
        // and 0, the same as "#ff8800".
        out = v.size() == 4 ? (out << 8) | static_cast<uint32_t>(d * 17) : (out << 4) | static_cast<uint32_t>(d);
      }
      *rgb = out;
      return true;
    }
    return false;
  }
  if (v.rfind("rgb(", 0) == 0 && v.back() == ')') {
    // The view is made before substr so that inside points into v; substr on the string itself
    // would return a temporary and leave inside dangling.
    std::string_view inside = std::string_view(v).substr(4, v.size() - 5);
    uint32_t out = 0;
    for (int part = 0; part < 3; ++part) {
      const size_t comma = inside.find(',');
      // The first two parts need a comma after them and the third must have none, so exactly three
      // parts pass.
      if ((part < 2) != (comma != std::string_view::npos)) return false;
      const std::string_view piece = trimView(inside.substr(0, comma));
      int n = 0;
      const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
      // The number must fill the whole piece, which refuses "50%", "1.5" and an empty part.
      if (ec != std::errc() || ptr != piece.data() + piece.size() || n < 0 || n > 255) return false;
      out = (out << 8) | static_cast<uint32_t>(n);
      inside = comma == std::string_view::npos ? std::string_view() : inside.substr(comma + 1);
    }
    *rgb = out;
    return true;
  }
  for (const NamedColor &named : kNamedColors) {
    if (v == named.name) {
      *rgb = named.rgb;
      return true;
    }
  }
  return false;
}

bool parseCssFontSize(std::string_view value, uint8_t base, uint8_t *points) {
  const std::string v = lowerAscii(trimView(value));
  struct Keyword {
    const char *name;
    double points;
  };
  static constexpr Keyword kKeywords[] = {{"xx-small", 7}, {"x-small", 7.5}, {"small", 10}, {"medium", 12},
                                          {"large", 13.5}, {"x-large", 18}, {"xx-large", 24}};
  double size = -1;
  for (const Keyword &k : kKeywords) {
    if (v == k.name) size = k.points;
  }
  if (size < 0) {
    double number = 0;
    std::string_view unit;
    if (!parseNumber(v, &number, &unit)) return false;
    // A number without a unit, such as "12", matches no branch and is refused.
    if (unit == "pt") size = number;
    else if (unit == "px") size = number * 0.75;
    else if (unit == "em" || unit == "rem") size = number * base;
    else if (unit == "%") size = number * base / 100.0;
    else return false;
  }
  // Clamped before narrowing, so 300pt becomes 72 and does not wrap to 44. Halves round up here:
  // x-small, 7.5, gives 8.
  const long rounded = std::lround(size);
  *points = static_cast<uint8_t>(rounded < 2 ? 2 : rounded > 72 ? 72 : rounded);
  return true;
}

bool parseCssAlign(std::string_view value, Align *align) {
  const std::string v = lowerAscii(trimView(value));
  if (v == "left" || v == "start") *align = Align::Left;
  else if (v == "right" || v == "end") *align = Align::Right;
  else if (v == "center") *align = Align::Center;
  else if (v == "justify") *align = Align::Block;
  else return false;
  return true;
}

}  // namespace talvorin::filters
