// The document model's helpers: the colour palette, face names, run joining
// and the normal form.
#include "filters/common/rich_document.h"

#include "filters/common/cd_stream.h"
#include "filters/common/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace talvorin::filters {

namespace {

// Brings documents to one normal form and maps colours and font names to what the model holds.
// normalize visits the paragraphs of the body and of table cells, where runs are joined and links
// to document URLs become DocLink pieces, and it evens out the tables. A colour number is an index
// into this palette, so the order of the entries matters.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFF00, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x800080, 0x808000, 0x008080, 0x808080, 0xC0C0C0};

struct FaceAlias {
  const char *alias;  // lower case
  const char *name;
};
// Each name on the right must be one that standardFace knows, or the alias would end as a
// font-table face.
constexpr FaceAlias kFaceAliases[] = {
    {"arial", "Helvetica"},          {"courier", "Courier New"},  {"courier new", "Courier New"},
    {"helvetica", "Helvetica"},      {"monospace", "Courier New"}, {"roman", "Times New Roman"},
    {"sans-serif", "Helvetica"},     {"serif", "Times New Roman"}, {"swiss", "Helvetica"},
    {"times", "Times New Roman"},    {"times new roman", "Times New Roman"},
    {"typewriter", "Courier New"},
};

// Works in two passes: the first gathers the pieces into joined, the second finishes the document
// links once their comments are complete.
void normalizeParagraph(Paragraph &paragraph) {
  std::vector<Inline> joined;
  for (Inline &piece : paragraph.inlines) {
    // A web link to a notes:/// URL is a document link; its text the comment.
    if (piece.kind == InlineKind::Text && !piece.href.empty() && isDocLinkUrl(piece.href)) {
      // Size 0 lies outside the 2 to 72 points of a run, so it marks a link gathered in this pass.
      // Runs "Bud" and "get" with the same URL become one link "Budget", while a default-styled
      // DocLink already in the input is not extended.
      if (!joined.empty() && joined.back().kind == InlineKind::DocLink && joined.back().href == piece.href &&
          joined.back().style.size == 0) {
        joined.back().text += piece.text;
      } else {
        joined.push_back(Inline{InlineKind::DocLink, piece.text, RunStyle(), piece.href});
        joined.back().style.size = 0;  // marks a comment still being gathered
      }
      continue;
    }
    // This comes after the link case, so a document link with no text is kept, with an empty
    // comment.
    if (piece.kind == InlineKind::Text && piece.text.empty()) continue;
    if (piece.kind == InlineKind::Text && !joined.empty() && joined.back().kind == InlineKind::Text &&
        joined.back().style == piece.style && joined.back().href == piece.href) {
      joined.back().text += piece.text;
      continue;
    }
    joined.push_back(std::move(piece));
  }
  for (Inline &piece : joined) {
    if (piece.kind != InlineKind::DocLink) continue;
    // Takes the size 0 mark away again, so a later normalize does not join further text to this
    // link.
    piece.style = RunStyle();
    piece.text.resize(utf8CutLength(piece.text, 255));
  }
  paragraph.inlines = std::move(joined);
}

}  // namespace

const std::array<uint32_t, 16> &notesPalette() { return kPalette; }

// Compares squared distances in RGB, which order the colours as the true distances would, without
// a square root.
uint8_t nearestNotesColor(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  uint8_t best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < kPalette.size(); ++i) {
    const int pr = (kPalette[i] >> 16) & 0xFF, pg = (kPalette[i] >> 8) & 0xFF, pb = kPalette[i] & 0xFF;
    const long distance = long(r - pr) * (r - pr) + long(g - pg) * (g - pg) + long(b - pb) * (b - pb);
    // On a tie the lower number wins: 0xFF8000 is 16129 away from both yellow (6) and 0x808000
    // (12), and gives 6.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

std::string normalFaceName(const std::string &name) {
  // Quotes and blanks around the name go, then it is cut to 31 bytes between
  // characters, until neither changes it (so the result is its own normal form).
  std::string face = name;
  // The cut can leave a blank or quote at the new end, so another round strips it.
  for (std::string previous; face != previous;) {
    previous = face;
    size_t begin = 0, end = face.size();
    auto strippable = [](char c) { return c == '"' || c == '\'' || std::isspace(static_cast<unsigned char>(c)); };
    while (begin < end && strippable(face[begin])) ++begin;
    while (end > begin && strippable(face[end - 1])) --end;
    face = face.substr(begin, end - begin);
    if (face.size() > 31) {
      // face[31] is the first byte to go. If it continues a character, the cut moves back to that
      // character's start: a two-byte character at 30 and 31 leaves 30 bytes.
      size_t cut = 31;
      while (cut > 0 && (static_cast<unsigned char>(face[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      face.resize(cut);
    }
  }
  if (face.empty()) return "Helvetica";
  // Only the comparison ignores case; a name without an alias is returned in its own spelling.
  std::string lower(face);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const FaceAlias &alias : kFaceAliases) {
    if (lower == alias.alias) return alias.name;
  }
  return face;
}

// The match is exact, so "arial" gives -1 unless normalFaceName has turned it into "Helvetica".
int standardFace(const std::string &normalName) {
  if (normalName == "Times New Roman") return kFaceRoman;
  if (normalName == "Helvetica") return kFaceSwiss;
  if (normalName == "Courier New") return kFaceTypewriter;
  return -1;
}

void appendText(Paragraph &paragraph, const std::string &text, const RunStyle &style, const std::string &href) {
  if (text.empty()) return;
  if (!paragraph.inlines.empty()) {
    Inline &last = paragraph.inlines.back();
    // Only the last inline is looked at, so a picture or document link between two equal runs
    // keeps them apart.
    if (last.kind == InlineKind::Text && last.style == style && last.href == href) {
      last.text += text;
      return;
    }
  }
  paragraph.inlines.push_back(Inline{InlineKind::Text, text, style, href});
}

void normalize(RichDocument &document) {
  for (Block &block : document.blocks) {
    if (!block.isTable) {
      normalizeParagraph(block.paragraph);
      continue;
    }
    // The widest row is found before any row is padded: rows of 2 and 3 cells both end with 3.
    size_t width = 0;
    for (auto &row : block.table.rows) width = std::max(width, row.size());
    for (auto &row : block.table.rows) {
      row.resize(width);
      for (TableCell &cell : row) {
        for (Paragraph &p : cell.paragraphs) normalizeParagraph(p);
        // This also fills the cells that resize has just added, which start without paragraphs.
        if (cell.paragraphs.empty()) cell.paragraphs.emplace_back();
      }
    }
  }
}

std::string plainText(const RichDocument &document) {
  std::string out;
  auto addParagraph = [&out](const Paragraph &p) {
    // Link comments and picture descriptions are included, as they are kept in text too.
    for (const Inline &piece : p.inlines) out += piece.text;
    out += '\n';
  };
  for (const Block &block : document.blocks) {
    if (!block.isTable) {
      addParagraph(block.paragraph);
      continue;
    }
    for (const auto &row : block.table.rows) {
      for (const TableCell &cell : row) {
        for (const Paragraph &p : cell.paragraphs) addParagraph(p);
      }
    }
  }
  return out;
}

}  // namespace talvorin::filters
