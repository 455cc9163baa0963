// HTML export: clean HTML5 with a small style sheet; styles that differ from
// the paragraph's own are written as elements (strong, em, u, s, sup, sub)
// and as one span style for colour, size and face.
#include <string>

#include "filters/common/cd_stream.h"
#include "filters/html/html_filter.h"

namespace talvorin::filters {

namespace {

// Writes a document as one HTML page: exportHtml puts out the head and style sheet, then sends
// each paragraph, in the body or in a table cell, through paragraph(), which opens the block and
// its links and hands each text run to run(). Output is appended to one string, so the order of
// calls is the order of the markup. A run is compared with baseStyle for its paragraph and gets
// markup just for the differences. The table below is indexed by the numeric value of Align, so
// its order must follow that enum.
constexpr const char *kAlignNames[] = {"left", "right", "justify", "center", "left"};

// A line end becomes <br> in text but a blank in an attribute value, where an element cannot
// stand. The double quote is escaped just for attributes, which are written between double quotes
// here.
void escape(std::string &out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      case '\n':
        if (attribute) out += ' ';
        else out += "<br>";
        break;
      default: out += c;
    }
  }
}

std::string cssFamily(const std::string &face) {
  if (face == "Times New Roman") return "'Times New Roman', serif";
  if (face == "Courier New") return "'Courier New', monospace";
  if (face == "Helvetica") return "Helvetica, Arial, sans-serif";
  std::string quoted = "'";
  // run() puts the name into a style attribute without calling escape(), so characters that would
  // end the CSS string, the declaration or the attribute are dropped here.
  for (char c : face) {
    if (c != '\'' && c != '"' && c != '<' && c != '>' && c != '&' && c != ';' && c != '\\') quoted += c;
  }
  return quoted + "'";
}

std::string hexColor(uint8_t color) {
  static const char kDigits[] = "0123456789abcdef";
  // The mask keeps the index within 0 to 15, so a colour of 17 reads entry 1.
  const uint32_t rgb = notesPalette()[color & 0x0F];
  std::string out = "#";
  // Takes six hex digits from the top down: 0x0080FF gives #0080ff.
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 0xF];
  return out;
}

struct AttributeTag {
  uint8_t bit;
  const char *tag;
  const char *undo;  // the declaration that turns the attribute off
};
// The order here is the nesting order of the elements in run(): strong is outermost, sub
// innermost.
constexpr AttributeTag kAttributeTags[] = {
    {kBold, "strong", "font-weight:normal"},   {kItalic, "em", "font-style:normal"},
    {kUnderline, "u", nullptr},                {kStrike, "s", nullptr},
    {kSuper, "sup", "vertical-align:baseline"}, {kSub, "sub", "vertical-align:baseline"},
};

// Differences in face, size and colour, and attributes the base has but the run lacks, go into one
// span; attributes the run adds become elements inside it. Plain text in a bold heading thus gets
// a span with font-weight:normal.
void run(std::string &out, const Inline &piece, const RunStyle &base) {
  const RunStyle &style = piece.style;
  std::string css;
  auto add = [&css](const std::string &declaration) {
    if (!css.empty()) css += ';';
    css += declaration;
  };
  if (style.face != base.face) add("font-family:" + cssFamily(style.face));
  if (style.size != base.size) add("font-size:" + std::to_string(style.size) + "pt");
  if (style.color != base.color) add("color:" + hexColor(style.color));
  for (const AttributeTag &t : kAttributeTags) {
    if ((base.attributes & t.bit) && !(style.attributes & t.bit) && t.undo != nullptr) add(t.undo);
  }
  if ((base.attributes & (kUnderline | kStrike)) & ~style.attributes) add("text-decoration:none");
  std::string close;
  if (!css.empty()) {
    out += "<span style=\"" + css + "\">";
    close = "</span>";
  }
  for (const AttributeTag &t : kAttributeTags) {
    if ((style.attributes & t.bit) && !(base.attributes & t.bit)) {
      out += '<';
      out += t.tag;
      out += '>';
      // Each end tag goes in front of those already collected, so tags close in reverse order: a
      // bold italic run opens strong, em and closes em, strong, then the span if there is one.
      close.insert(0, std::string("</") + t.tag + ">");
    }
  }
  escape(out, piece.text, false);
  out += close;
}

void paragraph(std::string &out, const Paragraph &p) {
  const std::string tag = p.heading != 0 ? "h" + std::to_string(p.heading) : "p";
  out += '<' + tag;
  if (p.align != Align::Left && p.align != Align::None) {
    out += " style=\"text-align:";
    out += kAlignNames[static_cast<int>(p.align)];
    out += '"';
  }
  out += '>';
  const RunStyle base = baseStyle(p.heading);
  std::string openHref;
  for (size_t i = 0; i < p.inlines.size(); ++i) {
    const Inline &piece = p.inlines[i];
    // Neighbouring runs with the same address share one a element, so a link with a bold word in
    // it stays one link. It is closed before a run with another address or none, and before a
    // document link or picture, since a elements must not nest.
    if (!openHref.empty() && (piece.kind != InlineKind::Text || piece.href != openHref)) {
      out += "</a>";
      openHref.clear();
    }
    switch (piece.kind) {
      case InlineKind::Text:
        if (!piece.href.empty() && openHref.empty()) {
          out += "<a href=\"";
          escape(out, piece.href, true);
          out += "\">";
          openHref = piece.href;
        }
        run(out, piece, base);
        break;
      case InlineKind::DocLink:
        out += "<a class=\"doclink\" href=\"";
        escape(out, piece.href, true);
        out += "\">";
        escape(out, piece.text.empty() ? std::string_view("Document link") : std::string_view(piece.text), false);
        out += "</a>";
        break;
      case InlineKind::Picture:
        out += "<span class=\"picture\" role=\"img\" aria-label=\"picture\">[picture]</span>";
        break;
    }
  }
  // A link that reaches the end of the paragraph has no later piece to close it in the loop.
  if (!openHref.empty()) out += "</a>";
  out += "</" + tag + ">\n";
}

}  // namespace

bool exportHtml(const RichDocument &document, std::string *html) {
  std::string &out = *html;
  // Assignment replaces whatever the string held. The sizes and weights in the style sheet stand
  // for what run() leaves unsaid, so they have to agree with baseStyle: change one and the other
  // must follow.
  out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Document</title>\n<style>\n"
      "body{font-family:Helvetica,Arial,sans-serif;font-size:10pt;color:#000000}\n"
      "p,h1,h2,h3,h4,h5,h6{margin:0 0 0.4em 0;font-weight:normal}\n"
      "h1,h2,h3,h4,h5,h6{font-weight:bold}\n"
      "h1{font-size:18pt}h2{font-size:16pt}h3{font-size:14pt}h4{font-size:12pt}h5{font-size:10pt}h6{font-size:9pt}\n"
      "table{border-collapse:collapse;margin:0 0 0.4em 0}\n"
      "td{border:1px solid #808080;padding:2pt 4pt;vertical-align:top}\n"
      ".picture{display:inline-block;border:1px dashed #808080;padding:0 2pt;color:#808080}\n"
      "</style>\n</head>\n<body>\n";
  for (const Block &block : document.blocks) {
    if (!block.isTable) {
      paragraph(out, block.paragraph);
      continue;
    }
    out += "<table>\n";
    for (const auto &row : block.table.rows) {
      out += "<tr>";
      for (const TableCell &cell : row) {
        out += "<td>";
        for (const Paragraph &p : cell.paragraphs) paragraph(out, p);
        out += "</td>";
      }
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  out += "</body>\n</html>\n";
  return true;
}

}  // namespace talvorin::filters
