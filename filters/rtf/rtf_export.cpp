// RTF export: a font table of the faces used, the 16 Notes colours as the
// colour table, heading styles, paragraphs with their alignment, runs in
// groups of their own, tables as rows of cells, links as HYPERLINK fields.
#include <map>
#include <string>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/common/utf8.h"
#include "filters/rtf/rtf_filter.h"

namespace talvorin::filters {

namespace {

// Indexed by the numeric value of a paragraph's Align, so the entries follow the order of that
// enum and a new alignment needs a word here.
constexpr const char *kAlign[] = {"\\ql", "\\qr", "\\qj", "\\qc", "\\ql"};

// Works in two passes: run() first numbers the faces, then appends header and body to out_. The
// writing methods share that one string, so the order of calls is the order of the output.
class RtfWriter {
 public:
  explicit RtfWriter(const RichDocument &document) : document_(document) {}

  std::string run() {
    // These three take numbers 0 to 2 ahead of the document's own faces, which makes \deff0 mean
    // Helvetica.
    fontNumber("Helvetica");
    fontNumber("Times New Roman");
    fontNumber("Courier New");
    for (const Block &block : document_.blocks) {
      // The font table precedes the body, so a face first met while writing the body would get a
      // number with no table entry.
      if (!block.isTable) collect(block.paragraph);
      for (const auto &row : block.table.rows) {
        for (const TableCell &cell : row) {
          for (const Paragraph &p : cell.paragraphs) collect(p);
        }
      }
    }
    out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (size_t i = 0; i < faces_.size(); ++i) {
      const std::string &face = faces_[i];
      const char *family = face == "Times New Roman" ? "\\froman" : face == "Courier New" ? "\\fmodern"
                           : face == "Helvetica" ? "\\fswiss" : "\\fnil";
      out_ += "{\\f" + std::to_string(i) + family + ' ';
      text(face, false);
      out_ += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, so Notes colour n stands at n + 1.
    out_ += "}\n{\\colortbl;";
    for (uint32_t rgb : notesPalette()) {
      out_ += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) +
              "\\blue" + std::to_string(rgb & 0xFF) + ';';
    }
    out_ += "}\n{\\stylesheet{\\s0 Normal;}";
    // The style number equals the heading level, so a paragraph's heading serves directly as its
    // \s number, 0 being Normal.
    for (int level = 1; level <= 6; ++level) {
      out_ += "{\\s" + std::to_string(level) + "\\sbasedon0\\snext0 heading " + std::to_string(level) + ";}";
    }
    out_ += "}\n";
    for (const Block &block : document_.blocks) {
      if (!block.isTable) {
        paragraph(block.paragraph, false);
        out_ += "\\par\n";
      } else {
        table(block.table);
      }
    }
    out_ += "}\n";
    return std::move(out_);
  }

 private:
  void collect(const Paragraph &p) {
    for (const Inline &piece : p.inlines) fontNumber(piece.style.face);
  }

  // A face's number is its index in faces_, which is also its place in the font table; a new face
  // takes the next one.
  size_t fontNumber(const std::string &face) {
    const auto found = fontNumbers_.find(face);
    if (found != fontNumbers_.end()) return found->second;
    fontNumbers_[face] = faces_.size();
    faces_.push_back(face);
    return faces_.size() - 1;
  }

  // Escapes UTF-8 for RTF. With breaks set a newline becomes \line, otherwise a space; other
  // control characters below 0x20 are dropped.
  void text(std::string_view utf8, bool breaks) {
    size_t i = 0;
    while (i < utf8.size()) {
      const uint32_t cp = nextCodePoint(utf8, i);
      if (cp == '\\' || cp == '{' || cp == '}') {
        out_ += '\\';
        out_ += static_cast<char>(cp);
      } else if (cp == '\n') {
        out_ += breaks ? "\\line " : " ";
      } else if (cp == '\t') {
        out_ += "\\tab ";
      } else if (cp >= 0x20 && cp < 0x80) {
        out_ += static_cast<char>(cp);
      } else if (cp >= 0x80) {
        auto unicode = [this](uint32_t unit) {
          out_ += "\\u" + std::to_string(unit >= 0x8000 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit)) + '?';
        };
        if (cp >= 0x10000) {
          unicode(0xD800 + ((cp - 0x10000) >> 10));
          unicode(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          unicode(cp);
        }
      }
    }
  }

  void run(const Inline &piece) {
    const RunStyle &s = piece.style;
    // \fs counts half points, so size 12 becomes \fs24. The enclosing group ends the formatting
    // with the run.
    out_ += "{\\plain\\f" + std::to_string(fontNumber(s.face)) + "\\fs" + std::to_string(s.size * 2) + "\\cf" +
            std::to_string(s.color + 1);
    if (s.attributes & kBold) out_ += "\\b";
    if (s.attributes & kItalic) out_ += "\\i";
    if (s.attributes & kUnderline) out_ += "\\ul";
    if (s.attributes & kStrike) out_ += "\\strike";
    if (s.attributes & kSuper) out_ += "\\super";
    if (s.attributes & kSub) out_ += "\\sub";
    // This space ends the last control word; without it text beginning with a letter or digit
    // would be read as part of that word.
    out_ += ' ';
    text(piece.text, true);
    out_ += '}';
  }

  // Leaves three groups open for the link's visible runs; the caller closes them with three
  // braces. Quotes are dropped from the target because a quote would end it early.
  void field(const std::string &href) {
    out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
    std::string cleaned;
    for (char c : href) {
      if (c != '"') cleaned += c;
    }
    text(cleaned, false);
    out_ += "\"}}{\\fldrslt{";
  }

  void paragraph(const Paragraph &p, bool inTable) {
    out_ += "\\pard";
    if (inTable) out_ += "\\intbl";
    out_ += "\\s" + std::to_string(p.heading);
    out_ += kAlign[static_cast<int>(p.align)];
    out_ += ' ';
    for (size_t i = 0; i < p.inlines.size(); ++i) {
      const Inline &piece = p.inlines[i];
      switch (piece.kind) {
        case InlineKind::Text:
          if (!piece.href.empty()) {
            field(piece.href);
            // Neighbouring text runs with the same target share one field, so a link with mixed
            // formatting stays one link.
            size_t j = i;
            for (; j < p.inlines.size() && p.inlines[j].kind == InlineKind::Text && p.inlines[j].href == piece.href; ++j) {
              run(p.inlines[j]);
            }
            out_ += "}}}";
            i = j - 1;
          } else {
            run(piece);
          }
          break;
        case InlineKind::DocLink: {
          field(piece.href);
          Inline shown = piece;
          shown.kind = InlineKind::Text;
          if (shown.text.empty()) shown.text = "Document link";
          run(shown);
          out_ += "}}}";
          break;
        }
        case InlineKind::Picture: {
          Inline shown = piece;
          shown.text = "[picture]";
          run(shown);
          break;
        }
      }
    }
  }

  void table(const Table &t) {
    for (const auto &row : t.rows) {
      out_ += "\\trowd\\trgaph108";
      const size_t columns = std::max<size_t>(row.size(), 1);
      for (size_t c = 0; c < row.size(); ++c) {
        // \cellx is a cell's right edge, not its width: three columns give 3000, 6000 and 9000.
        out_ += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                std::to_string((c + 1) * (9000 / columns));
      }
      out_ += '\n';
      for (const TableCell &cell : row) {
        for (size_t i = 0; i < cell.paragraphs.size(); ++i) {
          paragraph(cell.paragraphs[i], true);
          // \cell itself ends the last paragraph of a cell; a \par there would add an empty one.
          out_ += i + 1 < cell.paragraphs.size() ? "\\par\n" : "\\cell\n";
        }
        // An empty cell still writes its \cell, so the row has as many cells as \cellx edges.
        if (cell.paragraphs.empty()) out_ += "\\pard\\intbl\\cell\n";
      }
      out_ += "\\row\n";
    }
    out_ += "\\pard\n";
  }

  const RichDocument &document_;
  std::map<std::string, size_t> fontNumbers_;
  std::vector<std::string> faces_;
  std::string out_;
};

}  // namespace

bool exportRtf(const RichDocument &document, std::string *rtf) {
  *rtf = RtfWriter(document).run();
  return true;
}

}  // namespace talvorin::filters
