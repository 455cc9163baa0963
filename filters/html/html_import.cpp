// HTML import: a quick nesting check, then gumbo's HTML5 tree walked without
// recursion into paragraphs, runs, links and tables.
#include <gumbo.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/common/css_values.h"
#include "filters/common/document_builder.h"
#include "filters/common/utf8.h"
#include "filters/html/html_filter.h"

namespace talvorin::filters {

namespace {

// Elements whose end tag may be left out, and void elements: not counted.
constexpr const char *kUncounted[] = {
    "area", "base", "body", "br", "caption", "col", "colgroup", "dd", "dt", "embed", "head", "hr", "html",
    "img", "input", "li", "link", "meta", "option", "optgroup", "p", "param", "rb", "rp", "rt", "rtc",
    "source", "tbody", "td", "tfoot", "th", "thead", "tr", "track", "wbr"};
// Elements whose content is not markup; htmlNestingEstimate skips to their end tag so that a '<'
// in a script is not taken for a tag.
constexpr const char *kRawText[] = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                                    "plaintext"};

// The comparison is exact and the lists are in lower case, so the caller lowers the name first.
bool inList(const std::string &name, const char *const *list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (name == list[i]) return true;
  }
  return false;
}

// One open node of the walk. enter() copies the parent's frame, so style, href and pre pass down
// to children and vanish when the frame is popped; next, block, list and item start afresh for
// each element.
struct Frame {
  const GumboNode *node;
  unsigned next = 0;  // next child to visit
  RunStyle style;
  std::string href;
  bool pre = false;
  bool block = false;
  int list = 0;  // 0 none, 1 bullets, 2 numbers (for the li children)
  int item = 0;  // items met in this list
};

// Null when the element lacks the attribute. The text belongs to gumbo's tree and lasts as long as
// the parse output does.
const char *attribute(const GumboElement &e, const char *name) {
  const GumboAttribute *a = gumbo_get_attribute(&e.attributes, name);
  return a != nullptr ? a->value : nullptr;
}

// Table, row and cell tags are absent because enter() and leave() handle them by name. Lists are
// included, though enter() just ends the open paragraph for them.
bool isBlock(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_LI: case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE: case GUMBO_TAG_ADDRESS: case GUMBO_TAG_CENTER: case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_NAV: case GUMBO_TAG_MAIN: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_DL:
    case GUMBO_TAG_HR: case GUMBO_TAG_CAPTION: case GUMBO_TAG_FORM: case GUMBO_TAG_FIELDSET:
      return true;
    default:
      return false;
  }
}

// enter() returns before pushing a frame for these, so their whole subtree is left out.
bool isSkipped(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_HEAD: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TITLE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_IFRAME: case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_SVG: case GUMBO_TAG_MATH:
      return true;
    default:
      return false;
  }
}

// Point sizes indexed by the digit of a font element's size attribute: size 5 gives 18. Entry 0 is
// not reached, as enter() accepts 1 to 7.
constexpr uint8_t kHtmlFontSizes[8] = {10, 8, 10, 12, 14, 18, 24, 36};

// Walks the tree depth first with its own stack in place of recursion. enter() works out an
// element's style and opens its paragraph, row or cell in the builder; text() adds runs in the
// style of the top frame; leave() closes what enter() opened once the children are done. A walker
// serves one document, since its state is not reset.
class HtmlWalker {
 public:
  RichDocument run(const GumboNode *root) {
    Frame top;
    top.node = root;
    stack_.push_back(top);
    while (!stack_.empty()) {
      Frame &frame = stack_.back();
      const GumboNode *node = frame.node;
      const GumboVector *children = node->type == GUMBO_NODE_ELEMENT ? &node->v.element.children
                                    : node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
                                                                         : nullptr;
      if (children != nullptr && frame.next < children->length) {
        // next moves on before visit() is called: visit() may push a frame and make the vector
        // reallocate, after which the frame reference is no longer valid.
        const auto *child = static_cast<const GumboNode *>(children->data[frame.next++]);
        visit(child);
        continue;
      }
      // All children are done, so the element is closed while its frame is still on the stack.
      leave(stack_.back());
      stack_.pop_back();
    }
    return builder_.finish();
  }

 private:
  const Frame &top() const { return stack_.back(); }

  void visit(const GumboNode *node) {
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        text(node->v.text.text);
        return;
      case GUMBO_NODE_ELEMENT:
        enter(node);
        return;
      default:
        return;
    }
  }

  // Outside pre, each run of white space becomes one blank, also across text nodes: "a " followed
  // by " b" in a bold element gives "a " and "b", because lastWasSpace_ remembers the blank that
  // ended the first node.
  void text(const char *raw) {
    const Frame &frame = top();
    std::string cleaned = validUtf8(raw);
    if (!frame.pre) {
      std::string collapsed;
      for (char c : cleaned) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
        if (space) {
          if (!collapsed.empty() && collapsed.back() == ' ') continue;
          // A blank at the start of a node is dropped after another blank and where no paragraph
          // is open, so indentation between block tags does not start a paragraph.
          if (collapsed.empty() && (lastWasSpace_ || !builder_.inParagraph())) continue;
          collapsed += ' ';
        } else {
          collapsed += c;
        }
      }
      cleaned = std::move(collapsed);
      // Returning here keeps lastWasSpace_ as it was and avoids back() on an empty string.
      if (cleaned.empty()) return;
      lastWasSpace_ = cleaned.back() == ' ';
    } else {
      lastWasSpace_ = false;
    }
    if (builder_.tableDepth() > 0 && !builder_.inParagraph() && cleaned == " ") return;
    builder_.text(cleaned, frame.style, frame.href);
  }

  // Called after the tag's own effect, so a declaration wins over it: a b element with
  // font-weight:normal is not bold. Values that are not recognised for colour leave the inherited
  // one in place.
  void applyStyleAttribute(const char *style, Frame &frame, Align *align) {
    forEachDeclaration(style != nullptr ? std::string_view(style) : std::string_view(),
                       [&](const std::string &name, std::string_view value) {
                         const std::string v = lowerAscii(value);
                         uint32_t rgb = 0;
                         if (name == "font-weight") {
                           // Three-digit weights are compared as text, which orders them as
                           // numbers: 700 is bold, 400 is not.
                           const bool bold = v == "bold" || v == "bolder" || (v.size() == 3 && v >= "600");
                           frame.style.attributes = bold ? frame.style.attributes | kBold : frame.style.attributes & ~kBold;
                         } else if (name == "font-style") {
                           frame.style.attributes = v == "italic" || v == "oblique" ? frame.style.attributes | kItalic
                                                                                     : frame.style.attributes & ~kItalic;
                         } else if (name == "text-decoration" || name == "text-decoration-line") {
                           // none clears both line attributes first; underline and line-through
                           // then add to whatever is left.
                           if (v.find("none") != std::string::npos) frame.style.attributes &= ~(kUnderline | kStrike);
                           if (v.find("underline") != std::string::npos) frame.style.attributes |= kUnderline;
                           if (v.find("line-through") != std::string::npos) frame.style.attributes |= kStrike;
                         } else if (name == "color" && parseCssColor(value, &rgb)) {
                           frame.style.color = nearestNotesColor(rgb);
                         } else if (name == "font-size") {
                           parseCssFontSize(value, frame.style.size, &frame.style.size);
                         } else if (name == "font-family") {
                           // Just the first face of the list is used; without a comma, find
                           // returns npos and substr takes the whole value.
                           frame.style.face = normalFaceName(validUtf8(std::string(value.substr(0, value.find(',')))));
                         } else if (name == "vertical-align") {
                           // Superscript and subscript exclude each other, so setting one clears
                           // the other.
                           if (v == "super") frame.style.attributes = (frame.style.attributes & ~kSub) | kSuper;
                           if (v == "sub") frame.style.attributes = (frame.style.attributes & ~kSuper) | kSub;
                         } else if (name == "text-align" && align != nullptr) {
                           parseCssAlign(value, align);
                         }
                       });
  }

  // Starts from a copy of the parent's frame, applies the tag, then its style attribute, and then
  // opens the matching structure in the builder. A frame is pushed at the very end, so elements
  // that return early get no leave() call.
  void enter(const GumboNode *node) {
    const GumboElement &e = node->v.element;
    if (isSkipped(e.tag)) return;
    Frame frame = top();
    frame.node = node;
    frame.next = 0;
    frame.block = false;
    frame.list = 0;
    frame.item = 0;
    RunStyle &style = frame.style;
    // Alignment is not part of the frame: each element starts at left and takes its own align
    // attribute, tag or text-align, in that order.
    Align align = Align::Left;
    if (const char *a = attribute(e, "align")) parseCssAlign(a, &align);
    uint8_t heading = 0;
    switch (e.tag) {
      case GUMBO_TAG_B: case GUMBO_TAG_STRONG: style.attributes |= kBold; break;
      case GUMBO_TAG_I: case GUMBO_TAG_EM: case GUMBO_TAG_CITE: case GUMBO_TAG_VAR: case GUMBO_TAG_DFN:
        style.attributes |= kItalic; break;
      case GUMBO_TAG_U: case GUMBO_TAG_INS: style.attributes |= kUnderline; break;
      case GUMBO_TAG_S: case GUMBO_TAG_STRIKE: case GUMBO_TAG_DEL: style.attributes |= kStrike; break;
      case GUMBO_TAG_SUP: style.attributes = (style.attributes & ~kSub) | kSuper; break;
      case GUMBO_TAG_SUB: style.attributes = (style.attributes & ~kSuper) | kSub; break;
      case GUMBO_TAG_CODE: case GUMBO_TAG_TT: case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: style.face = "Courier New"; break;
      case GUMBO_TAG_PRE: style.face = "Courier New"; frame.pre = true; break;
      case GUMBO_TAG_CENTER: align = Align::Center; break;
      case GUMBO_TAG_TH: style.attributes |= kBold; break;
      case GUMBO_TAG_FONT: {
        uint32_t rgb = 0;
        if (const char *c = attribute(e, "color"); c != nullptr && parseCssColor(c, &rgb)) style.color = nearestNotesColor(rgb);
        if (const char *f = attribute(e, "face")) style.face = normalFaceName(validUtf8(std::string(f).substr(0, std::string(f).find(','))));
        // Accepts exactly one digit from 1 to 7; values such as "+1" or "10" leave the size alone.
        if (const char *s = attribute(e, "size"); s != nullptr && s[0] >= '1' && s[0] <= '7' && s[1] == '\0') style.size = kHtmlFontSizes[s[0] - '0'];
        break;
      }
      case GUMBO_TAG_A:
        // The address is cut to 4096 bytes before validUtf8, so a character split by the cut still
        // passes through that call.
        if (const char *href = attribute(e, "href")) frame.href = validUtf8(std::string(trimView(href)).substr(0, 4096));
        break;
      case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
        // Relies on gumbo numbering H1 to H6 in sequence: H3 gives 1 + 2 = 3.
        heading = static_cast<uint8_t>(1 + (e.tag - GUMBO_TAG_H1));
        // The heading's base style replaces what was inherited, so bold or colour from an
        // enclosing element does not reach it; its own style attribute still applies afterwards.
        style = baseStyle(heading);
        break;
      case GUMBO_TAG_UL: frame.list = 1; break;
      case GUMBO_TAG_OL: frame.list = 2; break;
      default: break;
    }
    applyStyleAttribute(attribute(e, "style"), frame, &align);

    // A line break is a newline inside the current paragraph, and blanks after it are dropped
    // because lastWasSpace_ is set.
    if (e.tag == GUMBO_TAG_BR) {
      builder_.text("\n", frame.style, frame.href);
      lastWasSpace_ = true;
      return;
    }
    if (e.tag == GUMBO_TAG_IMG) {
      if (const char *alt = attribute(e, "alt"); alt != nullptr && alt[0] != '\0') {
        builder_.text(validUtf8(alt), frame.style, frame.href);
      }
      return;
    }
    switch (e.tag) {
      case GUMBO_TAG_TABLE: builder_.beginTable(); break;
      case GUMBO_TAG_TR: builder_.beginRow(); break;
      case GUMBO_TAG_TD: case GUMBO_TAG_TH: builder_.beginCell(); break;
      default:
        // For ul, ol and dl the open paragraph is ended but block stays false; their items or
        // terms open what they need.
        if (isBlock(e.tag) && e.tag != GUMBO_TAG_UL && e.tag != GUMBO_TAG_OL && e.tag != GUMBO_TAG_DL) {
          frame.block = true;
          // p, headings and li begin a paragraph even if it stays empty. Other blocks, such as
          // div, just end the one before them.
          const bool explicitParagraph = e.tag == GUMBO_TAG_P || heading != 0 || e.tag == GUMBO_TAG_LI;
          if (explicitParagraph) builder_.beginParagraph(align, heading);
          else builder_.endParagraph();
          if (!explicitParagraph) pendingAlign_ = align;
          else pendingAlign_ = Align::Left;
          lastWasSpace_ = true;
          // The marker comes after beginParagraph so that it is the first text of the item.
          // lastWasSpace_ is still true, so blanks after the li tag do not add to the one in the
          // marker.
          if (e.tag == GUMBO_TAG_LI) listItem(frame);
        } else if (isBlock(e.tag)) {
          builder_.endParagraph();
        }
        break;
    }
    // A div or similar block with an alignment other than left opens its paragraph at once, so
    // that the text directly inside it gets that alignment.
    if (!builder_.inParagraph() && pendingAlign_ != Align::Left && frame.block) {
      builder_.beginParagraph(pendingAlign_, 0);
      pendingAlign_ = Align::Left;
    }
    stack_.push_back(std::move(frame));
  }

  // Searches the stack from the innermost frame outwards. The counter sits in the list's own
  // frame, so a nested list counts from 1 and the outer one resumes after it: the third li of an
  // ol gets "3. ". An li outside a list gets a bullet.
  void listItem(const Frame &frame) {
    // The list the item belongs to: the nearest ul or ol.
    for (size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].list == 0) continue;
      const int number = ++stack_[i].item;
      builder_.text(stack_[i].list == 1 ? "\xE2\x80\xA2 " : std::to_string(number) + ". ", frame.style);
      return;
    }
    builder_.text("\xE2\x80\xA2 ", frame.style);
  }

  // Blanks at the end of a paragraph are layout, not text (outside pre).
  void trimParagraphEnd() {
    if (!builder_.inParagraph()) return;
    auto &inlines = builder_.paragraph().inlines;
    // Works back over text runs, since a bold "a" may be followed by a run that is just a blank. A
    // run emptied this way is removed and the one before it is looked at; a document link, a
    // picture or another character stops it.
    while (!inlines.empty() && inlines.back().kind == InlineKind::Text) {
      std::string &t = inlines.back().text;
      if (t.empty() || t.back() != ' ') break;
      t.pop_back();
      if (t.empty()) inlines.pop_back();
    }
  }

  // Trimming comes first, because it needs the paragraph that endParagraph or endCell is about to
  // close. The document node at the bottom of the stack opened nothing and is passed over.
  void leave(const Frame &frame) {
    if (frame.node->type != GUMBO_NODE_ELEMENT) return;
    // Cells and body have block false but can hold text directly, so they are named here. In pre,
    // blanks at the end are kept.
    if (!frame.pre && (frame.block || frame.node->v.element.tag == GUMBO_TAG_TD ||
                       frame.node->v.element.tag == GUMBO_TAG_TH || frame.node->v.element.tag == GUMBO_TAG_BODY)) {
      trimParagraphEnd();
    }
    const GumboTag tag = frame.node->v.element.tag;
    switch (tag) {
      case GUMBO_TAG_TABLE: builder_.endTable(); break;
      case GUMBO_TAG_TR: builder_.endRow(); break;
      case GUMBO_TAG_TD: case GUMBO_TAG_TH: builder_.endCell(); break;
      default:
        if (frame.block) builder_.endParagraph();
        break;
    }
    // Blanks between this block and whatever follows are layout and get dropped.
    if (frame.block) lastWasSpace_ = true;
  }

  DocumentBuilder builder_;
  std::vector<Frame> stack_;
  // True when a blank at the start of the next text would be surplus; it starts true so that
  // leading blanks of the document are dropped.
  bool lastWasSpace_ = true;
  // Set and used within enter(); Left means there is nothing to apply.
  Align pendingAlign_ = Align::Left;
};

// Frees with the default options. The parse uses a copy of them that differs just in max_errors,
// so the same allocator both makes and frees the tree.
struct OutputDeleter {
  void operator()(GumboOutput *output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

}  // namespace

// Scans from tag to tag without building anything: a counted start tag raises the depth, an end
// tag lowers it, and the highest value is returned. "<div><p><b>" gives 2, as p is not counted. An
// unfinished tag or comment ends the scan with the value so far.
int htmlNestingEstimate(std::string_view html, int stopAbove) {
  int depth = 0, deepest = 0;
  size_t i = 0;
  const size_t n = html.size();
  while (i < n) {
    const size_t lt = html.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= n) break;
    i = lt + 1;
    if (html.compare(i, 3, "!--") == 0) {
      const size_t end = html.find("-->", i + 3);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    const bool closing = html[i] == '/';
    if (closing) ++i;
    size_t nameEnd = i;
    while (nameEnd < n && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
    // No name after '<', as in "a < b" or a doctype: the scan goes on from the next character.
    if (nameEnd == i) continue;
    const std::string name = lowerAscii(html.substr(i, nameEnd - i));
    const size_t gt = html.find('>', nameEnd);
    if (gt == std::string_view::npos) break;
    const bool selfClosing = html[gt - 1] == '/';
    i = gt + 1;
    if (inList(name, kUncounted, std::size(kUncounted))) continue;
    if (closing) {
      // A stray end tag must not take the depth below zero, or later start tags would count for
      // too little.
      if (depth > 0) --depth;
      continue;
    }
    if (selfClosing) continue;
    if (inList(name, kRawText, std::size(kRawText))) {
      // The end tag is searched for without regard to case, and each miss moves past its "</" so
      // that the loop advances.
      const std::string endTag = "</" + name;
      size_t at = i;
      for (;;) {
        at = html.find("</", at);
        if (at == std::string_view::npos || lowerAscii(html.substr(at, endTag.size())) == endTag) break;
        at += 2;
      }
      if (at == std::string_view::npos) break;
      i = at;
      continue;
    }
    if (++depth > deepest) {
      deepest = depth;
      // Stops at the first level over the limit, so with 256 the answer is at most 257 and the
      // rest of the input is not read.
      if (deepest > stopAbove) return deepest;
    }
  }
  return deepest;
}

bool importHtml(std::string_view html, RichDocument *document) {
  // The estimate runs before gumbo so that a deeply nested input is refused before the costly
  // parse. On false the document is left untouched.
  if (htmlNestingEstimate(html, kMaxHtmlDepth) > kMaxHtmlDepth) return false;
  GumboOptions options = kGumboDefaultOptions;
  // No parse errors are collected, because nothing here reads them.
  options.max_errors = 0;
  // The output must outlive run(), since the walker's frames point into its tree.
  std::unique_ptr<GumboOutput, OutputDeleter> output(
      gumbo_parse_with_options(&options, html.data(), html.size()));
  if (!output) return false;
  *document = HtmlWalker().run(output->document);
  return true;
}

}  // namespace talvorin::filters
