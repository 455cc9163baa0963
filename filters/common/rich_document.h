// The document model the bundled filters convert through: paragraphs of
// styled runs (text, web links, document links, pictures) and tables of such
// paragraphs. Every import filter parses its format into a RichDocument and
// writes it as CD records (cd_stream.h); every export filter reads the CD
// records into a RichDocument and writes its format. What the model cannot
// hold is the filters' normal form, described in docs/formats/filters-formats.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace talvorin::filters {

// FONTID attribute bits (the ATTRIB names).
inline constexpr uint8_t kBold = 1;
inline constexpr uint8_t kItalic = 2;
inline constexpr uint8_t kUnderline = 4;
inline constexpr uint8_t kStrike = 8;
inline constexpr uint8_t kSuper = 0x10;
inline constexpr uint8_t kSub = 0x20;

// The three standard faces of a FONTID; faces from 5 on come from the font table.
inline constexpr uint8_t kFaceRoman = 0;
inline constexpr uint8_t kFaceSwiss = 1;
inline constexpr uint8_t kFaceTypewriter = 4;

// Paragraph justification (the JUSTIFY values).
enum class Align : uint8_t { Left = 0, Right = 1, Block = 2, Center = 3, None = 4 };

// The font of a run. face is a font name: "Helvetica", "Times New Roman",
// "Courier New" for the standard faces, any other name for a font-table face.
struct RunStyle {
  std::string face = "Helvetica";
  uint8_t attributes = 0;
  uint8_t color = 0;  // Notes colour number 0 to 15 (the COLOR names)
  uint8_t size = 10;  // points, 2 to 72
  bool operator==(const RunStyle &) const = default;
};

enum class InlineKind : uint8_t {
  Text,     // text (a '\n' in it is a line break inside the paragraph)
  DocLink,  // a document link: href is its notes:/// URL, text its comment
  Picture,  // a picture: text is its description (may be empty)
};

// One piece of a paragraph. A Text run with an href lies inside a web link;
// consecutive runs with the same href form one link.
struct Inline {
  InlineKind kind = InlineKind::Text;
  std::string text;
  RunStyle style;
  std::string href;
  bool operator==(const Inline &) const = default;
};

struct Paragraph {
  Align align = Align::Left;
  uint8_t heading = 0;  // 0 body text, 1 to 6 a heading of that level
  std::vector<Inline> inlines;
  bool operator==(const Paragraph &) const = default;
};

struct TableCell {
  std::vector<Paragraph> paragraphs;
  bool operator==(const TableCell &) const = default;
};

struct Table {
  std::vector<std::vector<TableCell>> rows;
  bool operator==(const Table &) const = default;
};

// One block: a paragraph, or a table when isTable.
struct Block {
  bool isTable = false;
  Paragraph paragraph;
  Table table;
  bool operator==(const Block &) const = default;
};

struct RichDocument {
  std::vector<Block> blocks;
  bool operator==(const RichDocument &) const = default;
};

// Limits every filter keeps to, whatever its input (docs/formats/filters-formats.md).
inline constexpr size_t kMaxInputBytes = 64u * 1024 * 1024;  // a foreign file or an intermediate file
inline constexpr int kMaxNesting = 64;                       // element depth followed in a parse
inline constexpr size_t kMaxTableRows = 255;                 // rows of one table (more start a new table)
inline constexpr size_t kMaxTableColumns = 64;               // cells of one row (more join the last)

// The Notes colour numbers as RGB, index 0 to 15.
const std::array<uint32_t, 16> &notesPalette();
// The colour number nearest to an RGB value (0xRRGGBB).
uint8_t nearestNotesColor(uint32_t rgb);

// The standard face or font-table name a font name stands for: the family
// names of the standard faces (serif, Times..., sans-serif, Arial, Helvetica...,
// monospace, Courier...) give the standard face's name; others stay as they
// are, trimmed and cut to 31 bytes. An empty name gives "Helvetica".
std::string normalFaceName(const std::string &name);
// The standard face number of a name (after normalFaceName), or -1 for a font-table face.
int standardFace(const std::string &normalName);

// Appends text to the paragraph, joining it to the last inline when that is a
// Text run of the same style and link.
void appendText(Paragraph &paragraph, const std::string &text, const RunStyle &style, const std::string &href = {});

// The document brought to its normal form: empty runs dropped, adjacent runs
// of one style and link joined, every table row as wide as the widest row,
// every cell holding at least one paragraph. Import filters and comparisons
// use it.
void normalize(RichDocument &document);

// The text of a document, paragraphs and cells separated by '\n' (for tests).
std::string plainText(const RichDocument &document);

}  // namespace talvorin::filters
