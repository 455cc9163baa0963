// Markdown export: CommonMark text, GFM pipe tables and ~~strike-through~~.
// What Markdown cannot say (colour, size, faces other than code, underline,
// alignment outside tables) is left out.
#include <string>

#include "filters/common/cd_stream.h"
#include "filters/markdown/markdown_filter.h"

namespace talvorin::filters {

namespace {

// Writes a document as Markdown: exportMarkdown goes through the blocks, inlines() turns a
// paragraph's pieces into text, links and placeholders, and styledRun() sets markers around each
// run and picks escapeText or codeSpan for its content. The helpers append to a string they are
// given, and escapeText looks at the end of that string to tell whether it is at a line start.
// Headings and table cells are therefore built in a string of their own and joined on afterwards.
// The inTable flag means that the text must stay on one line, which holds for headings too.
bool isSpecial(char c) {
  switch (c) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>': case '|': case '~':
    case '!': case '&':
      return true;
    default:
      return false;
  }
}

// Text escaped so that it reads back as itself; atLineStart also guards the
// characters that would open a block there.
void escapeText(std::string &out, std::string_view text, bool inTable) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool lineStart = out.empty() || out.back() == '\n';
    if (c == '\n') {
      if (inTable) out += ' ';
      else out += "\\\n";
      continue;
    }
    if (isSpecial(c) || (lineStart && (c == '#' || c == '+' || c == '-' || c == '=')) ||
        (lineStart && (c == ' ' || c == '\t'))) {
      if (c == ' ' || c == '\t') {
        // Markdown drops blanks at a line start, and enough of them would open a code block. The
        // first is written as a character reference; after it the line has begun and the next ones
        // stay plain.
        out += "&#32;";
        continue;
      }
      out += '\\';
    } else if (lineStart && c >= '0' && c <= '9') {
      // "1." or "1)" at a line start would open a list
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      // The digits are copied at once and the backslash goes before the mark: "12. x" becomes
      // "12\. x". Setting i to j - 1 lets the loop go on with the mark itself.
      if (j < text.size() && (text[j] == '.' || text[j] == ')')) {
        out.append(text.substr(i, j - i));
        out += '\\';
        i = j - 1;
        continue;
      }
    }
    out += c;
  }
}

// Backslashes do not escape inside a code span, so the fence is made one backtick longer than the
// longest run in the text: "a`b" is fenced with two.
void codeSpan(std::string &out, std::string_view text) {
  size_t longest = 0, current = 0;
  for (char c : text) {
    current = c == '`' ? current + 1 : 0;
    longest = std::max(longest, current);
  }
  const std::string fence(longest + 1, '`');
  // A backtick at either end would merge with the fence. Markdown removes one blank from each side
  // on reading, so the padding does not become text.
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`' || text.front() == ' ');
  out += fence;
  if (pad) out += ' ';
  for (char c : text) out += c == '\n' ? ' ' : c;
  if (pad) out += ' ';
  out += fence;
}

void styledRun(std::string &out, const Inline &piece, const RunStyle &base, bool inTable) {
  std::string_view text = piece.text;
  // Blanks at either end stay outside the markers, which must touch the text.
  size_t lead = 0, trail = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  while (trail < text.size() - lead && text[text.size() - 1 - trail] == ' ') ++trail;
  const std::string_view core = text.substr(lead, text.size() - lead - trail);
  escapeText(out, text.substr(0, lead), inTable);
  if (!core.empty()) {
    // Just attributes beyond the paragraph's base get markers; a heading that is bold by its base
    // style is not marked again.
    const uint8_t extra = piece.style.attributes & ~base.attributes;
    std::string open;
    if (extra & kStrike) open += "~~";
    if (extra & kBold) open += "**";
    if (extra & kItalic) open += "*";
    out += open;
    if (piece.style.face == "Courier New") codeSpan(out, core);
    else escapeText(out, core, inTable);
    // Each marker reads the same both ways, so the reversed string closes them in the right order:
    // "~~**" closes as "**~~".
    out.append(open.rbegin(), open.rend());
  }
  escapeText(out, text.substr(text.size() - trail), inTable);
}

// The form in angle brackets allows blanks and unpaired parentheses in an address, which the bare
// form does not.
void destination(std::string &out, std::string_view href) {
  out += '<';
  for (char c : href) {
    if (c == '<' || c == '>' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  out += '>';
}

void inlines(std::string &out, const Paragraph &p, bool inTable) {
  const RunStyle base = baseStyle(p.heading);
  for (size_t i = 0; i < p.inlines.size(); ++i) {
    const Inline &piece = p.inlines[i];
    switch (piece.kind) {
      case InlineKind::Text:
        if (!piece.href.empty()) {
          out += '[';
          size_t j = i;
          // Runs with the same address are gathered into one link, so a link with a bold word is
          // not split. The first run always matches itself, so j ends above i and i = j - 1
          // resumes after the last one taken.
          for (; j < p.inlines.size() && p.inlines[j].kind == InlineKind::Text && p.inlines[j].href == piece.href; ++j) {
            styledRun(out, p.inlines[j], base, inTable);
          }
          out += "](";
          destination(out, piece.href);
          out += ')';
          i = j - 1;
        } else {
          styledRun(out, piece, base, inTable);
        }
        break;
      case InlineKind::DocLink:
        out += '[';
        escapeText(out, piece.text.empty() ? std::string_view("Document link") : std::string_view(piece.text), inTable);
        out += "](";
        destination(out, piece.href);
        out += ')';
        break;
      case InlineKind::Picture:
        // The brackets are escaped so that the placeholder does not read as a link.
        out += "\\[picture\\]";
        break;
    }
  }
}

bool isEmpty(const Paragraph &p) { return p.inlines.empty(); }

}  // namespace

bool exportMarkdown(const RichDocument &document, std::string *markdown) {
  std::string &out = *markdown;
  out.clear();
  for (const Block &block : document.blocks) {
    if (!block.isTable) {
      const Paragraph &p = block.paragraph;
      // Markdown has no empty paragraph; blank lines just separate blocks.
      if (isEmpty(p)) continue;
      if (p.heading != 0) {
        out += std::string(p.heading, '#') + ' ';
        std::string line;
        inlines(line, p, true);  // a heading is one line
        out += line;
      } else {
        inlines(out, p, false);
      }
      out += "\n\n";
      continue;
    }
    const auto &rows = block.table.rows;
    if (rows.empty()) continue;
    for (size_t r = 0; r < rows.size(); ++r) {
      out += '|';
      for (const TableCell &cell : rows[r]) {
        out += ' ';
        std::string text;
        for (const Paragraph &p : cell.paragraphs) {
          if (isEmpty(p)) continue;
          // A cell is one line, so its paragraphs are joined with a blank.
          if (!text.empty()) text += ' ';
          // The document is const, so the bold attribute is cleared on a copy.
          Paragraph plain = p;
          if (r == 0) {
            for (Inline &piece : plain.inlines) piece.style.attributes &= ~kBold;  // header cells are bold already
          }
          inlines(text, plain, true);
        }
        out += text.empty() ? " " : text;
        out += " |";
      }
      out += '\n';
      // The first row serves as the header, and the delimiter line after it must have as many
      // columns: two cells give "| --- | --- |".
      if (r == 0) {
        out += '|';
        for (size_t c = 0; c < rows[0].size(); ++c) out += " --- |";
        out += '\n';
      }
    }
    // The blank line ends the table; without it the next paragraph would be read as another row.
    out += '\n';
  }
  return true;
}

}  // namespace talvorin::filters
