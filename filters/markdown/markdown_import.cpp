// Markdown import: md4c's callbacks drive the document builder.
#include <md4c.h>

#include <string>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/common/document_builder.h"
#include "filters/common/utf8.h"
#include "filters/markdown/markdown_filter.h"

namespace talvorin::filters {

namespace {

// Builds a document from Markdown while md4c parses it: importMarkdown registers static callbacks,
// which pass each event to the walker handed over as user data. Block events open and close
// paragraphs, lists and tables in the builder, span events move counters, and text events add runs
// in the style those counters give at that moment. Enter and leave events must stay paired,
// because the style, list and depth state is undone just by the matching leave. The finished
// document is taken from the walker after the parse has succeeded.
struct Entity {
  const char *name;
  uint32_t cp;
};
// Names are stored with '&' and ';' because md4c delivers an entity whole. One that is not listed
// stays in the text as written.
constexpr Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'},
                                {"&apos;", '\''}, {"&nbsp;", 0xA0}, {"&copy;", 0xA9}, {"&reg;", 0xAE},
                                {"&euro;", 0x20AC}, {"&mdash;", 0x2014}, {"&ndash;", 0x2013}, {"&hellip;", 0x2026}};

// Turns one entity into UTF-8, by number or by name. "&#x41;" and "&#65;" both give "A".
std::string entityText(std::string_view entity) {
  std::string out;
  if (entity.size() > 3 && entity[1] == '#') {
    const bool hex = entity[2] == 'x' || entity[2] == 'X';
    uint32_t cp = 0;
    // Starts after "&#" or "&#x" and stops before the closing semicolon.
    for (size_t i = hex ? 3 : 2; i + 1 < entity.size(); ++i) {
      const char c = entity[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                   : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      // cp is checked before each multiplication, so it is at most 0x10FFFF * 16 + 15 afterwards
      // and cannot overflow 32 bits.
      if (d < 0 || cp > 0x10FFFF) return std::string(entity);
      cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    // CommonMark replaces code point zero with U+FFFD.
    appendUtf8(out, cp == 0 ? 0xFFFD : cp);
    return out;
  }
  for (const Entity &e : kEntities) {
    if (entity == e.name) {
      appendUtf8(out, e.cp);
      return out;
    }
  }
  return std::string(entity);
}

// Every callback returns 0, since another value would make md4c stop the parse.
class MarkdownWalker {
 public:
  static int enterBlock(MD_BLOCKTYPE type, void *detail, void *self) {
    return static_cast<MarkdownWalker *>(self)->enter(type, detail);
  }
  static int leaveBlock(MD_BLOCKTYPE type, void *, void *self) { return static_cast<MarkdownWalker *>(self)->leave(type); }
  static int enterSpan(MD_SPANTYPE type, void *detail, void *self) {
    return static_cast<MarkdownWalker *>(self)->span(type, detail, true);
  }
  static int leaveSpan(MD_SPANTYPE type, void *detail, void *self) {
    return static_cast<MarkdownWalker *>(self)->span(type, detail, false);
  }
  // md4c's text is not terminated by a zero, so the size has to travel with the pointer.
  static int onText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
    return static_cast<MarkdownWalker *>(self)->text(type, std::string_view(text, size));
  }

  RichDocument finish() { return builder_.finish(); }

 private:
  // Worked out anew for each run from the heading level and the open spans. Counters rather than
  // flags let the same style nest: strong text in a header cell takes strong_ to 2, and leaving it
  // keeps the cell bold.
  RunStyle style() const {
    RunStyle s = baseStyle(heading_);
    if (strong_ > 0) s.attributes |= kBold;
    if (em_ > 0) s.attributes |= kItalic;
    if (del_ > 0) s.attributes |= kStrike;
    if (code_ > 0) s.face = "Courier New";
    return s;
  }

  int enter(MD_BLOCKTYPE type, void *detail) {
    if (++depth_ > kMaxNesting) return 0;  // deeper blocks join the enclosing paragraph
    switch (type) {
      case MD_BLOCK_H:
        // The type of detail depends on the block type, so each cast belongs to its own case.
        heading_ = static_cast<uint8_t>(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
        builder_.beginParagraph(Align::Left, heading_);
        break;
      case MD_BLOCK_P:
        // In a loose list md4c opens a P inside the LI. The item's paragraph is already open and
        // holds the marker, so the first P continues it; a later P in the same item begins its
        // own.
        if (!inItemParagraph_) builder_.beginParagraph();
        inItemParagraph_ = false;
        break;
      case MD_BLOCK_CODE:
        builder_.beginParagraph();
        ++code_;
        break;
      case MD_BLOCK_UL:
        // Zero marks a bullet list; a positive entry is the number of the next item.
        lists_.push_back(0);
        break;
      case MD_BLOCK_OL:
        // Numbering follows the list's own start: a list that begins at 3 gives "3. ", then "4. ".
        lists_.push_back(static_cast<int>(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start));
        break;
      case MD_BLOCK_LI:
        builder_.beginParagraph();
        // The increment changes the entry on the stack, so the count goes on after a nested list
        // has been popped.
        if (!lists_.empty() && lists_.back() > 0) builder_.text(std::to_string(lists_.back()++) + ". ", style());
        else builder_.text("\xE2\x80\xA2 ", style());
        inItemParagraph_ = true;
        break;
      case MD_BLOCK_TABLE: builder_.beginTable(); break;
      case MD_BLOCK_TR: builder_.beginRow(); break;
      case MD_BLOCK_TH: case MD_BLOCK_TD: {
        builder_.beginCell();
        const auto align = static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align;
        // The builder takes alignment per paragraph, so the column's alignment is given to the one
        // paragraph of each cell.
        builder_.beginParagraph(align == MD_ALIGN_CENTER ? Align::Center : align == MD_ALIGN_RIGHT ? Align::Right : Align::Left);
        // Header cells are bold through the strong_ counter; exportMarkdown removes that bold
        // again from the first row.
        if (type == MD_BLOCK_TH) ++strong_;
        break;
      }
      default: break;
    }
    return 0;
  }

  int leave(MD_BLOCKTYPE type) {
    // enter() counts deeper blocks as well, so the depth drops here in all cases. Comparing before
    // the decrement gives the same value that enter() tested, so a block ignored there is ignored
    // here.
    if (depth_-- > kMaxNesting) return 0;
    switch (type) {
      case MD_BLOCK_H:
        heading_ = 0;
        builder_.endParagraph();
        break;
      case MD_BLOCK_CODE: {
        --code_;
        // The code block's last line end is not text.
        Paragraph &p = builder_.paragraph();
        // The tests cover a code block without text. This has to happen before endParagraph, while
        // the paragraph can still be changed.
        if (!p.inlines.empty() && !p.inlines.back().text.empty() && p.inlines.back().text.back() == '\n') {
          p.inlines.back().text.pop_back();
        }
        builder_.endParagraph();
        break;
      }
      // LI clears the flag too, because in a tight list there is no P to use it up.
      case MD_BLOCK_P: case MD_BLOCK_LI: inItemParagraph_ = false; builder_.endParagraph(); break;
      case MD_BLOCK_UL: case MD_BLOCK_OL: if (!lists_.empty()) lists_.pop_back(); break;
      case MD_BLOCK_TABLE: builder_.endTable(); break;
      case MD_BLOCK_TR: builder_.endRow(); break;
      case MD_BLOCK_TH: case MD_BLOCK_TD:
        if (type == MD_BLOCK_TH) --strong_;
        builder_.endCell();
        break;
      default: break;
    }
    return 0;
  }

  // md4c splits an attribute into pieces at entities: "a&amp;b" arrives as "a", "&amp;" and "b"
  // and is joined to "a&b". The last offset equals the size, so it ends the loop and reading
  // offset i + 1 stays in bounds.
  static std::string attributeText(const MD_ATTRIBUTE &a) {
    std::string out;
    for (unsigned i = 0; a.substr_offsets != nullptr && a.substr_offsets[i] < a.size; ++i) {
      const std::string_view piece(a.text + a.substr_offsets[i], a.substr_offsets[i + 1] - a.substr_offsets[i]);
      out += a.substr_types[i] == MD_TEXT_ENTITY ? entityText(piece) : std::string(piece);
    }
    return out;
  }

  int span(MD_SPANTYPE type, void *detail, bool entering) {
    const int step = entering ? 1 : -1;
    switch (type) {
      case MD_SPAN_EM: em_ += step; break;
      case MD_SPAN_STRONG: strong_ += step; break;
      case MD_SPAN_DEL: del_ += step; break;
      case MD_SPAN_CODE: code_ += step; break;
      // text() attaches href_ to each run, so the text between entering and leaving the link
      // carries the address.
      case MD_SPAN_A:
        if (entering) href_ = validUtf8(attributeText(static_cast<MD_SPAN_A_DETAIL *>(detail)->href)).substr(0, 4096);
        else href_.clear();
        break;
      case MD_SPAN_IMG: image_ += step; break;
      default: break;
    }
    return 0;
  }

  int text(MD_TEXTTYPE type, std::string_view text) {
    switch (type) {
      case MD_TEXT_BR: builder_.text("\n", style(), href_); break;
      // A line end in the source is just a blank in the paragraph; a hard break, above, keeps its
      // newline.
      case MD_TEXT_SOFTBR: builder_.text(" ", style(), href_); break;
      case MD_TEXT_NULLCHAR: builder_.text("\xEF\xBF\xBD", style(), href_); break;
      case MD_TEXT_ENTITY: builder_.text(validUtf8(entityText(text)), style(), href_); break;
      case MD_TEXT_HTML: break;  // raw HTML is not text
      default: builder_.text(validUtf8(text), style(), href_); break;
    }
    return 0;
  }

  DocumentBuilder builder_;
  // The open lists, innermost last.
  std::vector<int> lists_;
  std::string href_;
  uint8_t heading_ = 0;
  // How many spans or blocks of each kind are open now.
  int strong_ = 0, em_ = 0, del_ = 0, code_ = 0, image_ = 0;
  // Open blocks, including those past kMaxNesting that are otherwise ignored.
  int depth_ = 0;
  bool inItemParagraph_ = false;
};

}  // namespace

bool importMarkdown(std::string_view markdown, RichDocument *document) {
  MarkdownWalker walker;
  MD_PARSER parser = {};
  // With HTML blocks off, a line of tags is read as an ordinary paragraph: the tags arrive as
  // MD_TEXT_HTML and are dropped, while the words between them are kept.
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTMLBLOCKS;
  parser.enter_block = MarkdownWalker::enterBlock;
  parser.leave_block = MarkdownWalker::leaveBlock;
  parser.enter_span = MarkdownWalker::enterSpan;
  parser.leave_span = MarkdownWalker::leaveSpan;
  parser.text = MarkdownWalker::onText;
  // Held in a variable because md4c's callbacks get pointers into this buffer during the parse.
  const std::string valid = validUtf8(markdown);
  // A failed parse returns before the assignment, so the caller's document stays as it was.
  if (md_parse(valid.data(), static_cast<MD_SIZE>(valid.size()), &parser, &walker) != 0) return false;
  *document = walker.finish();
  return true;
}

}  // namespace talvorin::filters
