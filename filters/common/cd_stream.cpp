// Writing and reading the CD records of a RichDocument.
#include "filters/common/cd_stream.h"

#include <cstring>
#include <map>
#include <optional>

#include "filters/common/utf8.h"
#include "package/richtext/cd_builders.h"
#include "package/richtext/cd_record.h"

namespace talvorin::filters {

namespace {

// Indexed by heading level. baseStyle checks for 1 to 6 before it looks here, so level 1 gives 18
// points and level 6 gives 9.
constexpr uint8_t kHeadingSizes[7] = {10, 18, 16, 14, 12, 10, 9};
constexpr uint8_t kFirstTableFace = 5;
// With numbering from kFirstTableFace, 250 faces take the numbers 5 to 254, which still fit the
// one-byte face number. Raising either constant can break that.
constexpr size_t kMaxFontTableFaces = 250;
constexpr uint16_t kFullWidth = 10000;  // fractional cell widths share this

// ---------------------------------------------------------------------------
// Writing

class StreamWriter {
 public:
  explicit StreamWriter(const RichDocument &document) : document_(document) {}

  // Works in two passes: collect() gives out paragraph style and face numbers, then the
  // definitions are written, then the blocks that refer to them. The font table has to come before
  // the text because StreamReader looks a face up as soon as it meets a text record. The result is
  // moved out at the end, so a writer serves for one run.
  std::string run() {
    // Plain left-aligned text takes id 1 before anything else is collected, which is also the id
    // StreamReader assumes until it meets a reference.
    pabIds_[{Align::Left, 0}] = 1;
    order_.push_back({Align::Left, 0});
    for (const Block &block : document_.blocks) collect(block);
    for (size_t i = 0; i < order_.size(); ++i) {
      CdPabDefinition pab;
      pab.setPabId(static_cast<uint16_t>(i + 1));
      pab.setJustification(static_cast<uint32_t>(order_[i].first));
      append(pab);
    }
    for (size_t i = 0; i < order_.size(); ++i) {
      // Keys without a heading get no style name; the reader leaves the heading at 0 for an id
      // that has none.
      if (order_[i].second == 0) continue;
      CdStyleName style;
      style.setPabId(static_cast<uint16_t>(i + 1));
      style.setStyleName("Heading " + std::to_string(order_[i].second));
      append(style);
    }
    if (!faces_.empty()) {
      CdFontTable table;
      for (const auto &[name, face] : faceOrder_) table.addFont(face, 0, 0, name);
      append(table);
    }
    for (const Block &block : document_.blocks) {
      if (!block.isTable) {
        paragraph(block.paragraph);
        continue;
      }
      table(block.table);
    }
    return std::move(out_);
  }

 private:
  using PabKey = std::pair<Align, uint8_t>;

  void collectParagraph(const Paragraph &p) {
    const PabKey key{p.align, p.heading};
    // The id is the position in order_ plus one, so run() can rebuild it from the index. With one
    // key stored, a new key gets id 2; a key already known keeps its id, and order_ does not grow.
    if (pabIds_.emplace(key, static_cast<uint16_t>(order_.size() + 1)).second) order_.push_back(key);
    for (const Inline &piece : p.inlines) {
      const std::string &face = piece.style.face;
      // Standard faces need no table entry. Once the table is full, further faces are left out,
      // and faceNumber() later turns them into kFaceSwiss.
      if (standardFace(face) >= 0 || faces_.count(face) || faces_.size() >= kMaxFontTableFaces) continue;
      const auto number = static_cast<uint8_t>(kFirstTableFace + faces_.size());
      faces_[face] = number;
      faceOrder_.push_back({face, number});
    }
  }

  // Has to visit each paragraph that the second pass writes, table cells included, because
  // paragraph() fetches its id with at(), which throws for a key that was not collected.
  void collect(const Block &block) {
    if (!block.isTable) return collectParagraph(block.paragraph);
    for (const auto &row : block.table.rows) {
      for (const TableCell &cell : row) {
        for (const Paragraph &p : cell.paragraphs) collectParagraph(p);
      }
    }
  }

  void append(const CdRecordBuilder &record) {
    out_.append(reinterpret_cast<const char *>(record.data()), record.length());
    // Records start at even offsets, so an odd one is followed by a padding byte that its own
    // length does not count. A 7-byte record takes 8 bytes; StreamReader::run() skips the same
    // byte.
    if (record.length() % 2 != 0) out_ += '\0';
  }

  uint8_t faceNumber(const std::string &face) const {
    const int standard = standardFace(face);
    if (standard >= 0) return static_cast<uint8_t>(standard);
    const auto found = faces_.find(face);
    return found != faces_.end() ? found->second : kFaceSwiss;
  }

  // Splits the text over as many records as it needs, each repeating the full style. Empty text
  // writes no record.
  void textRecords(const std::string &text, const RunStyle &style) {
    std::string stored(text);
    for (char &c : stored) {
      if (c == '\n') c = '\0';  // a line break inside a paragraph is a NUL byte
    }
    std::string_view rest(stored);
    while (!rest.empty()) {
      size_t cut = utf8CutLength(rest, CdText::kMaxText);
      // A cut of 0 would leave rest unchanged and the loop would not end, so in that case plain
      // bytes are taken without regard to character bounds.
      if (cut == 0) cut = std::min(rest.size(), CdText::kMaxText);
      CdText record;
      record.setFace(faceNumber(style.face));
      record.setAttributes(style.attributes);
      record.setColor(style.color);
      record.setPointSize(cdPointSizeValid(style.size) ? style.size : 10);
      record.setText(rest.substr(0, cut));
      append(record);
      rest.remove_prefix(cut);
    }
  }

  // Writes the paragraph record first and the style reference second; the reader relies on the
  // reference correcting the paragraph that is already open.
  void paragraph(const Paragraph &p) {
    append(CdParagraph());
    CdPabReference reference;
    reference.setPabId(pabIds_.at({p.align, p.heading}));
    append(reference);
    std::string openLink;
    auto closeLink = [&] {
      if (openLink.empty()) return;
      append(CdHotspotEnd());
      openLink.clear();
    };
    for (const Inline &piece : p.inlines) {
      // Neighbouring text pieces with the same address share one hotspot pair. A different
      // address, a document link or a picture ends it, and later text with the old address opens a
      // new pair.
      if (piece.kind != InlineKind::Text || piece.href != openLink) closeLink();
      switch (piece.kind) {
        case InlineKind::Text:
          if (!piece.href.empty() && openLink.empty()) {
            CdHotspotBegin begin;
            begin.setType(kUrlHotspotType);
            const std::string url = piece.href.substr(0, 4096);
            begin.setData(url.data(), url.size());
            append(begin);
            // Keeps the whole address, not the shortened copy in url. Otherwise a following piece
            // with the same long address would compare as different and split the link.
            openLink = piece.href;
          }
          textRecords(piece.text, piece.style);
          break;
        case InlineKind::DocLink: {
          CdDocLink link;
          uint8_t values[40] = {};
          // parseDocLinkUrl writes to values only on success, so an address it refuses gives a
          // link with five zero values, and the comment text is still written.
          parseDocLinkUrl(piece.href, values);
          for (int i = 0; i < 5; ++i) link.setValue(static_cast<CdDocLink::Field>(i), values + 8 * i);
          link.setComment(std::string_view(piece.text).substr(0, utf8CutLength(piece.text, 255)));
          append(link);
          break;
        }
        case InlineKind::Picture:
          // A picture cannot be made from the model: its description stands in.
          if (!piece.text.empty()) textRecords(piece.text, piece.style);
          break;
      }
    }
    closeLink();
  }

  // Rows beyond kMaxTableRows go into further tables, each numbering its rows from 0 again. Cell
  // widths come from the widest row of the whole table, so the parts line up: with three columns
  // each cell gets 10000 / 3 = 3333.
  void table(const Table &t) {
    size_t width = 1;
    for (const auto &row : t.rows) width = std::max(width, row.size());
    for (size_t first = 0; first < t.rows.size(); first += kMaxTableRows) {
      append(CdTableBegin());
      const size_t last = std::min(t.rows.size(), first + kMaxTableRows);
      for (size_t r = first; r < last; ++r) {
        for (size_t c = 0; c < t.rows[r].size(); ++c) {
          CdTableCell cell;
          cell.setRow(static_cast<uint8_t>(r - first));
          cell.setColumn(static_cast<uint8_t>(c));
          cell.setWidth(static_cast<uint16_t>(kFullWidth / width));
          cell.setBorders(1, 1, 1, 1);
          append(cell);
          for (const Paragraph &p : t.rows[r][c].paragraphs) paragraph(p);
        }
      }
      append(CdTableEnd());
    }
  }

  const RichDocument &document_;
  std::map<PabKey, uint16_t> pabIds_;
  std::vector<PabKey> order_;
  std::map<std::string, uint8_t> faces_;
  std::vector<std::pair<std::string, uint8_t>> faceOrder_;
  std::string out_;
};

// ---------------------------------------------------------------------------
// Reading

// The text of a text record: NUL, CR LF, LF and CR are line breaks ('\n').
std::string lineBreaks(const std::string &raw) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += c == '\0' || c == '\r' ? '\n' : c;
  }
  return validUtf8(text);
}

struct ParagraphStyle {
  Align align = Align::Left;
  uint8_t heading = 0;
};

// Rebuilds a document in one pass over the records. handle() changes a small state: the open
// paragraph, the link address and the current table. Paragraphs outside tables wait in loose_ and
// move into the document before the next table is added, which keeps the block order. Alignment
// and heading are filled in at the end, so style definitions may stand anywhere in the stream.
class StreamReader {
 public:
  explicit StreamReader(std::string_view stream) : stream_(stream) {}

  RichDocument run() {
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream_.data());
    size_t at = 0;
    while (at < stream_.size()) {
      const size_t available = stream_.size() - at;
      const uint8_t *record = bytes + at;
      const uint16_t kind = cdRecordKind(record, available);
      const uint32_t length = cdRecordLength(record, available);
      const size_t header = cdHeaderSize(cdHeaderForm(cdGetWord(record)));
      // A record shorter than its own header, or longer than what is left, ends the reading;
      // everything gathered before it is still returned.
      if (available < 2 || length < header || length > available) break;
      handle(kind, record, length);
      at += length + (length % 2);
    }
    closeParagraph();
    // A stream that stops inside a table still yields that table.
    if (inTable_) closeTable();
    resolve();
    normalize(document_);
    return std::move(document_);
  }

 private:
  // The paragraphs being filled: the document's blocks or the current cell.
  std::vector<Paragraph> &target() {
    // Content that arrives in a table before its first cell record gets a row and cell made for
    // it, so back() has something to return.
    if (inTable_) {
      if (table_.rows.empty()) table_.rows.emplace_back();
      if (table_.rows.back().empty()) table_.rows.back().emplace_back();
      return table_.rows.back().back().paragraphs;
    }
    return loose_;
  }

  void flushLoose() {
    for (Paragraph &p : loose_) {
      Block block;
      block.paragraph = std::move(p);
      document_.blocks.push_back(std::move(block));
    }
    loose_.clear();
  }

  // Opens a paragraph when none is open, so text without a paragraph record before it is kept.
  // While open_ is set, target().back() must be that paragraph; call closeParagraph() before
  // anything that changes what target() returns.
  Paragraph &current() {
    if (!open_) {
      target().emplace_back();
      target().back().heading = pabMark(currentPab_);
      open_ = true;
    }
    return target().back();
  }

  // Paragraphs carry their PABID in heading until resolve() maps them.
  static uint8_t pabMark(uint16_t pab) { return static_cast<uint8_t>(pab & 0xFF); }

  // Also drops the link address, so a link does not run on into the next paragraph.
  void closeParagraph() {
    open_ = false;
    href_.clear();
  }

  // Moves the table into the document and resets the table state, leaving inTable_ false. A caller
  // that wants to go on with a new table has to set it again.
  void closeTable() {
    closeParagraph();
    while (table_.rows.size() > 1 && table_.rows.back().empty()) table_.rows.pop_back();
    Block block;
    block.isTable = true;
    block.table = std::move(table_);
    table_ = Table();
    document_.blocks.push_back(std::move(block));
    inTable_ = false;
    tableDepth_ = 0;
  }

  std::string faceName(uint8_t face) const {
    if (face == kFaceRoman) return "Times New Roman";
    if (face == kFaceTypewriter) return "Courier New";
    const auto found = tableFaces_.find(face);
    return found != tableFaces_.end() ? found->second : "Helvetica";
  }

  void handle(uint16_t kind, const uint8_t *record, uint32_t length) {
    switch (kind) {
      case SIG_CD_PARAGRAPH:
        closeParagraph();
        current();
        break;
      case SIG_CD_PABREFERENCE: {
        // The id stays current for later paragraphs that bring no reference of their own.
        currentPab_ = static_cast<uint16_t>(CdPabReference(record, length).number(CdPabReference::PabId));
        if (open_) target().back().heading = pabMark(currentPab_);
        break;
      }
      case SIG_CD_PABDEFINITION: {
        CdPabDefinition pab(record, length);
        const uint32_t justification = pab.number(CdPabDefinition::Justification);
        // Keys are cut to the low byte just as pabMark() does, so that resolveParagraph() finds
        // them. Unknown justification values become left alignment.
        styles_[pab.number(CdPabDefinition::PabId) & 0xFF].align =
            justification <= 4 ? static_cast<Align>(justification) : Align::Left;
        break;
      }
      case SIG_CD_STYLENAME: {
        CdStyleName style(record, length);
        const std::string name = style.styleName();
        // Accepts exactly "Heading 1" to "Heading 6", the form StreamWriter writes. Other names
        // leave the heading as it is.
        if (name.size() == 9 && name.compare(0, 8, "Heading ") == 0 && name[8] >= '1' && name[8] <= '6') {
          styles_[style.number(CdStyleName::PabId) & 0xFF].heading = static_cast<uint8_t>(name[8] - '0');
        }
        break;
      }
      case SIG_CD_FONTTABLE: {
        CdFontTable table(record, length);
        // The stored count is limited to the entries that fit in the record after its first 6
        // bytes, so a count that is too large does not lead past its end.
        const uint32_t count = std::min<uint32_t>(table.count(), length >= 6 ? (length - 6) / CdFontTable::kEntrySize : 0);
        for (uint32_t i = 1; i <= count; ++i) tableFaces_[table.face(i)] = normalFaceName(validUtf8(table.name(i)));
        break;
      }
      case SIG_CD_TEXT: {
        CdText text(record, length);
        RunStyle style;
        style.face = faceName(static_cast<uint8_t>(text.number(CdText::Face)));
        style.attributes = static_cast<uint8_t>(text.number(CdText::Attributes) & 0x3F);
        style.color = static_cast<uint8_t>(text.number(CdText::Color) & 0x0F);
        const uint32_t size = text.number(CdText::PointSize);
        style.size = static_cast<uint8_t>(cdPointSizeValid(size) ? size : 10);
        inPicture_ = false;
        appendText(current(), lineBreaks(text.text()), style, href_);
        break;
      }
      case SIG_CD_HOTSPOTBEGIN: {
        CdHotspotBegin begin(record, length);
        if (begin.number(CdHotspotBegin::Type) == kUrlHotspotType &&
            (begin.number(CdHotspotBegin::Flags) & 0x10) == 0) {
          std::string data = begin.data();
          // The address ends at the stated length or at the first NUL, whichever comes first.
          data.resize(std::min<size_t>(data.size(), begin.number(CdHotspotBegin::DataLength)));
          if (const size_t nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
          href_ = validUtf8(data);
        }
        break;
      }
      case SIG_CD_HOTSPOTEND:
        href_.clear();
        break;
      case SIG_CD_LINKEXPORT2: {
        CdDocLink link(record, length);
        uint8_t values[40];
        for (int i = 0; i < 5; ++i) link.value(static_cast<CdDocLink::Field>(i), values + 8 * i);
        current().inlines.push_back(Inline{InlineKind::DocLink, validUtf8(link.comment()), RunStyle(), docLinkUrl(values)});
        inPicture_ = false;
        break;
      }
      case SIG_CD_GRAPHIC:
      case SIG_CD_BITMAPHEADER:
      case SIG_CD_CGMMETA:
      case SIG_CD_PMMETAHEADER:
      case SIG_CD_WINMETAHEADER:
      case SIG_CD_MACMETAHEADER:
        // A graphic record and the picture headers after it are one picture.
        if (kind == SIG_CD_GRAPHIC || !inPicture_) current().inlines.push_back(Inline{InlineKind::Picture, "", RunStyle(), ""});
        inPicture_ = true;
        break;
      case SIG_CD_TABLEBEGIN:
        // Nested tables are just counted. Their cell records are ignored while the depth is above
        // 0, and their end records lower the depth instead of closing the outer table.
        if (inTable_) {
          ++tableDepth_;  // a table inside a cell: its text joins the cell
          break;
        }
        closeParagraph();
        flushLoose();
        inTable_ = true;
        break;
      case SIG_CD_TABLECELL: {
        if (!inTable_ || tableDepth_ > 0) break;
        closeParagraph();
        const auto row = static_cast<uint8_t>(CdTableCell(record, length).number(CdTableCell::Row));
        // A new row starts when the row number changes. The test for an empty table is needed
        // because lastRow_ may still hold a number from an earlier table, perhaps the same one.
        if (table_.rows.empty() || row != lastRow_) {
          // A table with more rows than the limit goes on as a second table block.
          if (table_.rows.size() >= kMaxTableRows) {
            closeTable();
            inTable_ = true;
          }
          table_.rows.emplace_back();
          lastRow_ = row;
        }
        // Past the column limit no cell is added, and the content that follows joins the last cell
        // of the row as new paragraphs.
        if (table_.rows.back().size() < kMaxTableColumns) table_.rows.back().emplace_back();
        break;
      }
      case SIG_CD_TABLEEND:
        if (tableDepth_ > 0) {
          --tableDepth_;
          break;
        }
        if (inTable_) closeTable();
        break;
      default:
        break;
    }
  }

  // Paragraph styles from the PABIDs noted in heading.
  void resolveParagraph(Paragraph &p) const {
    const auto found = styles_.find(p.heading);
    const ParagraphStyle style = found != styles_.end() ? found->second : ParagraphStyle();
    p.align = style.align;
    p.heading = style.heading;
  }

  void resolve() {
    flushLoose();
    for (Block &block : document_.blocks) {
      if (!block.isTable) {
        resolveParagraph(block.paragraph);
        continue;
      }
      for (auto &row : block.table.rows) {
        for (TableCell &cell : row) {
          for (Paragraph &p : cell.paragraphs) resolveParagraph(p);
        }
      }
    }
  }

  std::string_view stream_;
  RichDocument document_;
  std::vector<Paragraph> loose_;
  bool open_ = false;
  uint16_t currentPab_ = 1;
  std::map<uint16_t, ParagraphStyle> styles_;
  std::map<uint8_t, std::string> tableFaces_;
  std::string href_;
  bool inPicture_ = false;
  bool inTable_ = false;
  int tableDepth_ = 0;
  uint8_t lastRow_ = 0;
  Table table_;
};

// Writes the upper four bytes first, each half as a number in the machine's byte order. On a
// little-endian machine the bytes 01 02 03 04 05 06 07 08 give "0807060504030201".
void putHex(std::string &out, const uint8_t *eight) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int word : {1, 0}) {
    uint32_t value = 0;
    std::memcpy(&value, eight + 4 * word, 4);
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
  }
}

// The reverse of putHex, also accepting lower-case digits. On failure in the second half, the
// first half has already been stored, so callers should pass a scratch buffer.
bool getHex(std::string_view text, uint8_t *eight) {
  if (text.size() != 16) return false;
  for (int word : {1, 0}) {
    uint32_t value = 0;
    for (int k = 0; k < 8; ++k) {
      const char c = text[(1 - word) * 8 + k];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
    std::memcpy(eight + 4 * word, &value, 4);
  }
  return true;
}

}  // namespace

RunStyle baseStyle(uint8_t heading) {
  RunStyle style;
  if (heading >= 1 && heading <= 6) {
    style.attributes = kBold;
    style.size = kHeadingSizes[heading];
  }
  return style;
}

std::string writeCdStream(const RichDocument &document) { return StreamWriter(document).run(); }

RichDocument readCdStream(std::string_view stream) { return StreamReader(stream).run(); }

// Joins five 8-byte values as 16, 32 and 32 hex digits with slashes between them, 91 characters
// with the prefix. parseDocLinkUrl checks for exactly this layout, so the two must change
// together.
std::string docLinkUrl(const uint8_t values[40]) {
  std::string url = "notes:///";
  putHex(url, values);
  url += '/';
  putHex(url, values + 8);
  putHex(url, values + 16);
  url += '/';
  putHex(url, values + 24);
  putHex(url, values + 32);
  return url;
}

bool parseDocLinkUrl(std::string_view url, uint8_t values[40]) {
  constexpr std::string_view kPrefix = "notes:///";
  if (url.size() != kPrefix.size() + 16 + 1 + 32 + 1 + 32 || url.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view rest = url.substr(kPrefix.size());
  // After the prefix, the first group fills 0 to 15 and the second 17 to 48, which puts the
  // slashes at 16 and 49.
  if (rest[16] != '/' || rest[49] != '/') return false;
  uint8_t parsed[40];
  if (!getHex(rest.substr(0, 16), parsed) || !getHex(rest.substr(17, 16), parsed + 8) ||
      !getHex(rest.substr(33, 16), parsed + 16) || !getHex(rest.substr(50, 16), parsed + 24) ||
      !getHex(rest.substr(66, 16), parsed + 32)) {
    return false;
  }
  // Copied once all five values have parsed, so a refused address leaves the caller's values
  // untouched.
  std::memcpy(values, parsed, 40);
  return true;
}

bool isDocLinkUrl(std::string_view url) {
  uint8_t values[40];
  return parseDocLinkUrl(url, values);
}

}  // namespace talvorin::filters
