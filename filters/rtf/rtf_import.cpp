// RTF import: one pass over the bytes with a stack of group states; never
// reads past the end, never recurses, and bounds every number and name.
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/common/css_values.h"
#include "filters/common/document_builder.h"
#include "filters/common/utf8.h"
#include "filters/rtf/rtf_filter.h"

namespace talvorin::filters {

namespace {

// Code page 1252 from 0x80 to 0x9F (0 where undefined).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F equal their Unicode values; inside, 0x80 gives U+20AC and an
// undefined byte such as 0x81 gives U+FFFD.
uint32_t cp1252(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : 0xFFFD;
  return c;
}

// Tells character() where a group's characters go: into the document, into one of the tables, into
// the field instruction, or nowhere.
enum class Destination : uint8_t { Text, FontTable, ColorTable, StyleSheet, FieldInstruction, Skip };

// Destinations whose text is not document text.
constexpr const char *kSkipped[] = {
    "author", "buptim", "category", "colorschememapping", "comment", "company", "creatim", "datastore",
    "doccomm", "footer", "footerf", "footerl", "footerr", "footnote", "generator", "header", "headerf",
    "headerl", "headerr", "info", "keywords", "latentstyles", "listoverridetable", "listtable", "listtext",
    "manager", "mmathPr", "nonshppict", "object", "operator", "pgdsctbl", "pict", "pntext", "pntxta",
    "pntxtb", "printim", "private", "revtbl", "revtim", "rsidtbl", "shp", "subject", "themedata", "title",
    "userprops", "wgrffmtfilter", "xmlnstbl"};

// Copied at an opening brace and dropped at the closing one, which is how formatting, link and
// destination end with their group.
struct GroupState {
  Destination destination = Destination::Text;
  RunStyle style;
  int font = -1;
  int color = 0;
  int halfPoints = 24;
  std::string href;
  int unicodeSkip = 1;
};

// Kept outside the group stack, so a closing brace does not undo it; \pard resets it.
struct ParagraphState {
  Align align = Align::Left;
  int style = 0;
  bool inTable = false;
};

// run() splits the input into braces, control words and characters. control() parses a word and
// word_() applies it to the innermost group state or to the tables; character() routes text by
// that group's destination. The builder is driven lazily through ensureParagraph(), so tables,
// cells and paragraphs open when content needs them. A reader serves one run.
class RtfReader {
 public:
  explicit RtfReader(std::string_view rtf) : in_(rtf) {}

  RichDocument run() {
    GroupState first;
    first.style.size = 12;
    states_.push_back(first);
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        // Groups past the limit are only counted, so that their closing braces are matched against
        // the count and do not pop states belonging to outer groups.
        if (states_.size() >= static_cast<size_t>(kMaxRtfGroupDepth)) ++overflow_;
        else states_.push_back(states_.back());
      } else if (c == '}') {
        ++pos_;
        if (overflow_ > 0) --overflow_;
        else if (states_.size() > 1) closeGroup();
        else break;  // the end of the document group
      } else if (c == '\\') {
        ++pos_;
        control();
      } else if (c == '\r' || c == '\n') {
        // Bare line ends in RTF source are not text; breaks come from control words.
        ++pos_;
      } else {
        ++pos_;
        character(cp1252(static_cast<unsigned char>(c)));
      }
    }
    if (table_) builder_.endTable();
    return builder_.finish();
  }

 private:
  GroupState &state() { return states_.back(); }

  // Compares the destination before and after the pop: a group nested inside a field instruction
  // or font table inherits its destination, so only the outermost one finishes the collected text.
  void closeGroup() {
    const Destination closing = state().destination;
    states_.pop_back();
    if (closing == Destination::FieldInstruction && state().destination != Destination::FieldInstruction) {
      fieldHref_ = hyperlinkTarget(fieldInstruction_);
      fieldInstruction_.clear();
    }
    // No further \f follows the last font, so its name is stored here.
    if (closing == Destination::FontTable && state().destination != Destination::FontTable) flushFontName();
  }

  // Takes the first quoted string after the keyword, passing over switches in between; HYPERLINK
  // "a" gives a. A missing keyword or quote gives an empty target. The cut at 4096 bytes can split
  // a character, hence validUtf8 afterwards.
  static std::string hyperlinkTarget(const std::string &instruction) {
    const size_t at = instruction.find("HYPERLINK");
    if (at == std::string::npos) return {};
    const size_t open = instruction.find('"', at);
    if (open == std::string::npos) return {};
    const size_t close = instruction.find('"', open + 1);
    if (close == std::string::npos) return {};
    return validUtf8(instruction.substr(open + 1, std::min<size_t>(close - open - 1, 4096)));
  }

  // Called with pos_ just after the backslash. Symbols are dealt with at once; a word is read with
  // its number and delimiter, then handed to word_().
  void control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      switch (c) {
        case '\'': {
          int value = 0, digits = 0;
          while (digits < 2 && pos_ < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[pos_]))) {
            const char h = in_[pos_++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : std::tolower(h) - 'a' + 10);
            ++digits;
          }
          if (pendingSkip_ > 0) --pendingSkip_;
          else character(cp1252(static_cast<unsigned char>(value)));
          return;
        }
        case '~': character(0xA0); return;
        case '_': character(0x2011); return;
        // Remembered until the next control word, which control() tells about it.
        case '*': starred_ = true; return;
        case '\\': case '{': case '}': character(static_cast<unsigned char>(c)); return;
        case '\n': case '\r': paragraphEnd(); return;
        default: return;  // \- and the others are not text
      }
    }
    // At most 32 letters are kept for comparison; the rest are stepped over so they don't turn up
    // as text.
    size_t end = pos_;
    while (end < in_.size() && end - pos_ < 32 && std::isalpha(static_cast<unsigned char>(in_[end]))) ++end;
    const std::string word(in_.substr(pos_, end - pos_));
    while (end < in_.size() && std::isalpha(static_cast<unsigned char>(in_[end]))) ++end;  // overlong names
    pos_ = end;
    bool hasParameter = false;
    long parameter = 0;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
      // Nine digits keep the value below 1,000,000,000, which fits an int; further digits are
      // consumed but ignored.
      if (digits++ < 9) parameter = parameter * 10 + (in_[pos_] - '0');
      hasParameter = true;
      ++pos_;
    }
    if (negative) parameter = -parameter;
    // One space after a control word is its delimiter; a second one is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    const bool starred = starred_;
    starred_ = false;
    word_(word, hasParameter, parameter, starred);
  }

  // A bare word or a nonzero number switches the attribute on, zero switches it off: \b and \b1
  // set bold, \b0 clears it.
  void setAttribute(uint8_t bit, bool hasParameter, long parameter) {
    if (!hasParameter || parameter != 0) state().style.attributes |= bit;
    else state().style.attributes &= static_cast<uint8_t>(~bit);
  }

  // The order of tests matters: destination words come first, then the words of the table being
  // read, and formatting only for document text. Otherwise an \f or \s inside a table definition
  // would change the document.
  void word_(const std::string &w, bool hasParameter, long p, bool starred) {
    GroupState &s = state();
    if (s.destination == Destination::Skip) return;
    if (w == "fonttbl") return void(s.destination = Destination::FontTable);
    if (w == "colortbl") {
      s.destination = Destination::ColorTable;
      colors_.clear();
      colorPending_ = 0;
      return;
    }
    if (w == "stylesheet") return void(s.destination = Destination::StyleSheet);
    if (w == "fldinst") {
      s.destination = Destination::FieldInstruction;
      fieldInstruction_.clear();
      return;
    }
    if (w == "fldrslt") {
      // The link goes into the group state, so runs inside the result group carry it and it ends
      // with that group. The instruction group must have closed before this.
      s.href = fieldHref_;
      return;
    }
    if (w == "field") {
      // Without this a field that is no hyperlink would take over the target of the one before.
      fieldHref_.clear();
      return;
    }
    for (const char *skipped : kSkipped) {
      if (w == skipped) return void(s.destination = Destination::Skip);
    }
    if (starred) return void(s.destination = Destination::Skip);  // an optional destination not known here
    if (s.destination == Destination::ColorTable) {
      // Each component replaces its own byte and leaves the other two: \red255\green128\blue0
      // gives 0xFF8000.
      if (w == "red") colorPending_ = (colorPending_ & 0x00FFFF) | (static_cast<uint32_t>(p & 0xFF) << 16);
      if (w == "green") colorPending_ = (colorPending_ & 0xFF00FF) | (static_cast<uint32_t>(p & 0xFF) << 8);
      if (w == "blue") colorPending_ = (colorPending_ & 0xFFFF00) | static_cast<uint32_t>(p & 0xFF);
      return;
    }
    if (s.destination == Destination::FontTable) {
      if (w == "f") {
        // A new \f means the previous entry's name is complete, so it is stored before the number
        // changes.
        flushFontName();
        fontNumber_ = static_cast<int>(p);
      }
      return;
    }
    if (s.destination == Destination::StyleSheet) {
      if (w == "s") styleNumber_ = static_cast<int>(p);
      return;
    }
    if (s.destination != Destination::Text) return;
    if (w == "par" || w == "sect" || w == "page") return paragraphEnd();
    if (w == "pard") {
      paragraph_ = ParagraphState();
      return;
    }
    if (w == "plain") {
      // Link, fallback count and destination are not character formatting, so they survive the
      // reset; the face returns to the default font.
      const std::string href = s.href;
      const int skip = s.unicodeSkip;
      const Destination d = s.destination;
      s = GroupState();
      s.style.size = 12;
      s.href = href;
      s.unicodeSkip = skip;
      s.destination = d;
      s.style.face = fontName(defaultFont_);
      return;
    }
    if (w == "ql") return align(Align::Left);
    if (w == "qr") return align(Align::Right);
    if (w == "qc") return align(Align::Center);
    if (w == "qj") return align(Align::Block);
    if (w == "s") {
      paragraph_.style = static_cast<int>(p);
      // The style may be named after the paragraph's text has begun, so an open paragraph is
      // updated as well.
      if (builder_.inParagraph()) builder_.paragraph().heading = headingOf(paragraph_.style);
      return;
    }
    if (w == "intbl") return void(paragraph_.inTable = true);
    if (w == "cell") return cellEnd();
    if (w == "row") return rowEnd();
    // Nested tables are flattened: their cells and rows become paragraphs of the outer cell.
    if (w == "nestcell" || w == "nestrow") return paragraphEnd();
    if (w == "deff") return void(defaultFont_ = static_cast<int>(p));
    if (w == "b") return setAttribute(kBold, hasParameter, p);
    if (w == "i") return setAttribute(kItalic, hasParameter, p);
    if (w == "strike" || w == "striked") return setAttribute(kStrike, hasParameter, p);
    if (w == "ulnone") return void(s.style.attributes &= static_cast<uint8_t>(~kUnderline));
    if (w.size() >= 2 && w.compare(0, 2, "ul") == 0 && w != "ulc") return setAttribute(kUnderline, hasParameter, p);
    if (w == "super") return void(s.style.attributes = (s.style.attributes & ~kSub) | kSuper);
    if (w == "sub") return void(s.style.attributes = (s.style.attributes & ~kSuper) | kSub);
    if (w == "nosupersub") return void(s.style.attributes &= static_cast<uint8_t>(~(kSuper | kSub)));
    if (w == "fs") {
      // Half points are rounded up, so \fs23 gives 12, and held between 2 and 72.
      const long points = (p + 1) / 2;
      s.style.size = static_cast<uint8_t>(points < 2 ? 2 : points > 72 ? 72 : points);
      return;
    }
    if (w == "f") return void(s.style.face = fontName(static_cast<int>(p)));
    if (w == "cf") {
      // Colours are reduced to the nearest Notes colour; a number outside the table gives 0.
      s.style.color = p >= 0 && static_cast<size_t>(p) < colors_.size() ? nearestNotesColor(colors_[static_cast<size_t>(p)]) : 0;
      return;
    }
    if (w == "uc") return void(s.unicodeSkip = static_cast<int>(p < 0 ? 0 : p > 8 ? 8 : p));
    if (w == "u") {
      // The number is signed 16-bit: -10179 becomes 0xD83D, a high surrogate that is held, and a
      // following -8704 becomes 0xDE00, which completes U+1F600.
      long cp = p < 0 ? p + 65536 : p;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        highSurrogate_ = static_cast<uint32_t>(cp);
      } else if (cp >= 0xDC00 && cp <= 0xDFFF && highSurrogate_ != 0) {
        character(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (static_cast<uint32_t>(cp) - 0xDC00));
        highSurrogate_ = 0;
      } else {
        character(static_cast<uint32_t>(cp));
      }
      // Set after character() has run, since that method would otherwise swallow the very
      // character just decoded. A held high surrogate has its fallback skipped too.
      pendingSkip_ = s.unicodeSkip;
      return;
    }
    if (w == "line") return character('\n');
    if (w == "tab") return character('\t');
    if (w == "emdash") return character(0x2014);
    if (w == "endash") return character(0x2013);
    if (w == "bullet") return character(0x2022);
    if (w == "lquote") return character(0x2018);
    if (w == "rquote") return character(0x2019);
    if (w == "ldblquote") return character(0x201C);
    if (w == "rdblquote") return character(0x201D);
  }

  // Goes by the style's name, as style numbers are the writing program's choice: "Heading 3" gives
  // 3 in any case of letters, while "heading 7", "heading 10" or an unknown number give 0.
  uint8_t headingOf(int style) const {
    const auto found = styleNames_.find(style);
    if (found == styleNames_.end()) return 0;
    std::string lower(trimView(found->second));
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() == 9 && lower.compare(0, 8, "heading ") == 0 && lower[8] >= '1' && lower[8] <= '6') {
      return static_cast<uint8_t>(lower[8] - '0');
    }
    return 0;
  }

  std::string fontName(int number) const {
    const auto found = fonts_.find(number);
    return found != fonts_.end() ? found->second : "Helvetica";
  }

  // Stores the collected name, up to its semicolon, under the pending number. With no number
  // pending (-1), only the collected text is cleared.
  void flushFontName() {
    if (fontNumber_ >= 0 && fonts_.size() < 1024) {
      std::string name = destinationText_;
      if (const size_t semicolon = name.find(';'); semicolon != std::string::npos) name.resize(semicolon);
      fonts_[fontNumber_] = normalFaceName(validUtf8(name));
      if (fontNumber_ == defaultFont_) state().style.face = fonts_[fontNumber_];
    }
    fontNumber_ = -1;
    destinationText_.clear();
  }

  // Sets the alignment for paragraphs to come and for the one already open, as the word may follow
  // its first text.
  void align(Align a) {
    paragraph_.align = a;
    if (builder_.inParagraph()) builder_.paragraph().align = a;
  }

  // The paragraph the next text belongs to, begun with the paragraph state.
  void ensureParagraph() {
    // Opens whatever is absent from the outside in: table, row, cell. Content without \intbl
    // closes a table still open.
    if (paragraph_.inTable) {
      if (!table_) {
        builder_.beginTable();
        table_ = true;
      }
      if (!rowOpen_) {
        builder_.beginRow();
        rowOpen_ = true;
      }
      if (!cellOpen_) {
        builder_.beginCell();
        cellOpen_ = true;
      }
    } else if (table_) {
      builder_.endTable();
      table_ = rowOpen_ = cellOpen_ = false;
    }
    if (!builder_.inParagraph()) builder_.beginParagraph(paragraph_.align, headingOf(paragraph_.style));
  }

  void paragraphEnd() {
    // Makes an empty \par yield an empty paragraph.
    ensureParagraph();
    builder_.endParagraph();
  }

  void cellEnd() {
    // A \cell counts as table content even where \intbl was left out.
    paragraph_.inTable = true;
    // An unopened cell is opened here, so empty cells keep their column. If \par has already ended
    // the last paragraph, no extra one is begun.
    if (!cellOpen_ || builder_.inParagraph()) ensureParagraph();
    builder_.endCell();
    cellOpen_ = false;
  }

  // The table stays open so that the next row joins it; ensureParagraph() or the end of run()
  // closes it.
  void rowEnd() {
    if (table_) builder_.endRow();
    rowOpen_ = cellOpen_ = false;
  }

  void character(uint32_t cp) {
    GroupState &s = state();
    switch (s.destination) {
      case Destination::Skip:
        return;
      case Destination::ColorTable:
        // A semicolon ends an entry even if it named no components, so an empty first entry is
        // stored as 0 and \cf numbers keep their positions.
        if (cp == ';') {
          if (colors_.size() < 1024) colors_.push_back(colorPending_);
          colorPending_ = 0;
        }
        return;
      case Destination::FontTable:
        if (destinationText_.size() < 256) appendUtf8(destinationText_, cp);
        return;
      case Destination::StyleSheet:
        // In {\s1 heading 1;} the name is stored under 1. The number then falls back to 0, which a
        // style without \s gets.
        if (cp == ';') {
          if (styleNames_.size() < 1024) styleNames_[styleNumber_] = destinationText_;
          destinationText_.clear();
          styleNumber_ = 0;
        } else if (destinationText_.size() < 256) {
          appendUtf8(destinationText_, cp);
        }
        return;
      case Destination::FieldInstruction:
        if (fieldInstruction_.size() < 8192) appendUtf8(fieldInstruction_, cp);
        return;
      case Destination::Text:
        break;
    }
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (cp < 0x20 && cp != '\t' && cp != '\n') return;  // control characters are not text
    ensureParagraph();
    std::string text;
    appendUtf8(text, cp == 0 ? 0xFFFD : cp);
    builder_.text(text, s.style, s.href);
  }

  // A view only: the input must outlive the reader.
  std::string_view in_;
  size_t pos_ = 0;
  std::vector<GroupState> states_;
  int overflow_ = 0;
  bool starred_ = false;
  int pendingSkip_ = 0;
  uint32_t highSurrogate_ = 0;
  std::map<int, std::string> fonts_;
  int fontNumber_ = -1;
  int defaultFont_ = 0;
  std::string destinationText_;
  std::vector<uint32_t> colors_;
  uint32_t colorPending_ = 0;
  std::map<int, std::string> styleNames_;
  int styleNumber_ = 0;
  std::string fieldInstruction_;
  std::string fieldHref_;
  ParagraphState paragraph_;
  // Mirror what has been opened in the builder; an open cell implies an open row, and that an open
  // table.
  bool table_ = false, rowOpen_ = false, cellOpen_ = false;
  DocumentBuilder builder_;
};

}  // namespace

// On false the document is left untouched. The first brace is cut off, so the reader's bottom
// state stands for the document group and its closing brace ends the reading; bytes after it are
// ignored.
bool importRtf(std::string_view rtf, RichDocument *document) {
  if (rtf.substr(0, 5) != "{\\rtf") return false;
  RtfReader reader(rtf.substr(1));
  *document = reader.run();
  return true;
}

}  // namespace talvorin::filters
