// DOCX export: a minimal WordprocessingML package (content types, package
// relationships, the main part, its
// relationships for the hyperlinks, and a styles part with the six heading
// styles), written into memory with libzip.
#include <zip.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/docx/docx_filter.h"

namespace talvorin::filters {

namespace {

// Turns a RichDocument into a DOCX package in memory. exportDocx has DocxWriter walk the blocks,
// with paragraph, table and run appending markup to one string while linkId collects the link
// targets. The relationships part is written from that collection, so document must run before
// relationships. stylesPart and run both start from baseStyle, which lets a run leave out
// formatting that its paragraph style already gives. The finished parts go into a libzip archive
// whose bytes are then read back into the caller's string.
constexpr const char *kJustification[] = {"left", "right", "both", "center", "left"};

// Serves element text and double-quoted attribute values alike; an apostrophe may pass because the
// attributes written here use double quotes. Going byte by byte does not disturb UTF-8, whose
// multi-byte sequences hold no ASCII bytes.
void escape(std::string &out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// The low four bits of color pick the palette entry, so 17 reads entry 1. The result has six hex
// digits and no leading "#", the form w:color takes.
std::string hexColor(uint8_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(notesPalette()[color & 0x0F]));
  return text;
}

// Builds the main part and gathers its links on the way. document moves out_ to the caller, while
// links_ and linkIds_ stay behind for relationships, so one writer serves one document.
class DocxWriter {
 public:
  std::string document(const RichDocument &doc) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    for (const Block &block : doc.blocks) {
      if (!block.isTable) paragraph(block.paragraph);
      else table(block.table);
    }
    // The section properties are written after the last block because WordprocessingML expects the
    // final w:sectPr as the last child of the body.
    out_ += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
            "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
            "</w:body></w:document>\n";
    return std::move(out_);
  }

  // Rebuilds each ID from the position in links_, index 0 giving rIdLink1, which must agree with
  // what linkId handed out. TargetMode External marks the target as an address outside the
  // package, not a part in it.
  std::string relationships() const {
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>";
    for (size_t i = 0; i < links_.size(); ++i) {
      rels += "<Relationship Id=\"rIdLink" + std::to_string(i + 1) +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"";
      escape(rels, links_[i]);
      rels += "\" TargetMode=\"External\"/>";
    }
    rels += "</Relationships>\n";
    return rels;
  }

 private:
  // Equal addresses share one relationship. The number is the count after the push, so links_ may
  // only grow: removing or reordering entries would point IDs already written at the wrong target.
  std::string linkId(const std::string &href) {
    const auto found = linkIds_.find(href);
    if (found != linkIds_.end()) return found->second;
    links_.push_back(href);
    const std::string id = "rIdLink" + std::to_string(links_.size());
    linkIds_[href] = id;
    return id;
  }

  // base is the look the paragraph's heading level implies; face, size, bold and italic are
  // written only where s differs from it. The schema fixes the order of the elements in w:rPr, so
  // a new property has to go in at its own place.
  void run(const std::string &text, const RunStyle &s, const RunStyle &base) {
    out_ += "<w:r><w:rPr>";
    if (s.face != base.face) {
      out_ += "<w:rFonts w:ascii=\"";
      escape(out_, s.face);
      out_ += "\" w:hAnsi=\"";
      escape(out_, s.face);
      out_ += "\" w:cs=\"";
      escape(out_, s.face);
      out_ += "\"/>";
    }
    // A bit set in both styles writes nothing. A bit set only in base needs an explicit val of 0,
    // since the heading style would otherwise keep it on: a non-bold run under a bold base gets
    // w:b switched off.
    auto toggle = [&](uint8_t bit, const char *element) {
      if ((s.attributes & bit) && !(base.attributes & bit)) out_ += std::string("<w:") + element + "/>";
      if (!(s.attributes & bit) && (base.attributes & bit)) out_ += std::string("<w:") + element + " w:val=\"0\"/>";
    };
    toggle(kBold, "b");
    toggle(kItalic, "i");
    if (s.attributes & kStrike) out_ += "<w:strike/>";
    if (s.color != 0) out_ += "<w:color w:val=\"" + hexColor(s.color) + "\"/>";
    // w:sz counts half points, so 12 points is written as 24.
    if (s.size != base.size) out_ += "<w:sz w:val=\"" + std::to_string(s.size * 2) + "\"/>";
    if (s.attributes & kUnderline) out_ += "<w:u w:val=\"single\"/>";
    if (s.attributes & kSuper) out_ += "<w:vertAlign w:val=\"superscript\"/>";
    else if (s.attributes & kSub) out_ += "<w:vertAlign w:val=\"subscript\"/>";
    out_ += "</w:rPr>";
    // Line feeds and tabs need elements of their own, so the text is cut at each one: "a\tb"
    // becomes a text, a w:tab and a text. The loop condition admits start equal to the size, so
    // text ending in a break runs one last round with an empty piece and leaves through the npos
    // test.
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find_first_of("\n\t", start);
      const std::string_view piece = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!piece.empty()) {
        // Without preserve, a reader may drop blanks at either end of the piece, joining words
        // across neighbouring runs.
        out_ += "<w:t xml:space=\"preserve\">";
        escape(out_, piece);
        out_ += "</w:t>";
      }
      if (end == std::string::npos) break;
      out_ += text[end] == '\n' ? "<w:br/>" : "<w:tab/>";
      start = end + 1;
    }
    out_ += "</w:r>";
  }

  void paragraph(const Paragraph &p) {
    out_ += "<w:p><w:pPr>";
    if (p.heading != 0) out_ += "<w:pStyle w:val=\"Heading" + std::to_string(p.heading) + "\"/>";
    // The numeric value of p.align indexes kJustification, so the table must follow the order of
    // the Align values and have an entry for each.
    out_ += std::string("<w:jc w:val=\"") + kJustification[static_cast<int>(p.align)] + "\"/></w:pPr>";
    const RunStyle base = baseStyle(p.heading);
    for (size_t i = 0; i < p.inlines.size(); ++i) {
      const Inline &piece = p.inlines[i];
      switch (piece.kind) {
        case InlineKind::Text:
          if (!piece.href.empty()) {
            out_ += "<w:hyperlink r:id=\"" + linkId(piece.href) + "\">";
            // Neighbouring text pieces with the same href go into one w:hyperlink, so a link of
            // mixed styles stays whole. The first piece matches itself, so j ends at i + 1 or
            // later, and i = j - 1 lets the outer ++i resume at the first piece not yet written.
            size_t j = i;
            for (; j < p.inlines.size() && p.inlines[j].kind == InlineKind::Text && p.inlines[j].href == piece.href; ++j) {
              run(p.inlines[j].text, p.inlines[j].style, base);
            }
            out_ += "</w:hyperlink>";
            i = j - 1;
          } else {
            run(piece.text, piece.style, base);
          }
          break;
        case InlineKind::DocLink:
          out_ += "<w:hyperlink r:id=\"" + linkId(piece.href) + "\">";
          // A link without text of its own gets a fixed label, so that there is something to show
          // and click.
          run(piece.text.empty() ? "Document link" : piece.text, base, base);
          out_ += "</w:hyperlink>";
          break;
        case InlineKind::Picture:
          // The picture's data is not exported; the placeholder marks where it stood.
          run("[picture]", base, base);
          break;
      }
    }
    out_ += "</w:p>";
  }

  void table(const Table &t) {
    // Starting at 1 keeps the division below from dividing by zero when there are no rows or only
    // empty ones. The widest row sets the count: three columns get 3000 each.
    size_t columns = 1;
    for (const auto &row : t.rows) columns = std::max(columns, row.size());
    const size_t width = 9000 / columns;
    out_ += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
      out_ += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>";
    }
    out_ += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (size_t c = 0; c < columns; ++c) out_ += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
    out_ += "</w:tblGrid>";
    for (const auto &row : t.rows) {
      out_ += "<w:tr>";
      for (const TableCell &cell : row) {
        out_ += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/></w:tcPr>";
        for (const Paragraph &p : cell.paragraphs) paragraph(p);
        if (cell.paragraphs.empty()) out_ += "<w:p/>";  // a cell holds at least one paragraph
        out_ += "</w:tc>";
      }
      out_ += "</w:tr>";
    }
    out_ += "</w:tbl>";
  }

  std::string out_;
  std::vector<std::string> links_;
  std::map<std::string, std::string> linkIds_;
};

// The two Word parts need overrides because the default for the xml extension would declare them
// as plain XML. A new part with a type of its own needs an entry here too.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>\n";

// Readers start here and find the main part by its relationship type, so Target must match the
// name under which exportDocx stores that part.
const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>\n";

// The IDs Heading1 to Heading6 are those paragraph refers to. Because run omits whatever equals
// its base, the defaults and the fixed w:b here must agree with baseStyle, or omitted formatting
// would show differently. Outline levels count from 0, so heading 1 writes 0.
std::string stylesPart() {
  std::string styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Helvetica\" w:hAnsi=\"Helvetica\" w:cs=\"Helvetica\"/>"
      "<w:sz w:val=\"20\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
  for (int level = 1; level <= 6; ++level) {
    const RunStyle base = baseStyle(static_cast<uint8_t>(level));
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + std::to_string(level) + "\"><w:name w:val=\"heading " +
              std::to_string(level) + "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"" +
              std::to_string(level - 1) + "\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"" + std::to_string(base.size * 2) +
              "\"/></w:rPr></w:style>";
  }
  styles += "</w:styles>\n";
  return styles;
}

struct SourceFree {
  void operator()(zip_source_t *source) const { zip_source_free(source); }
};

}  // namespace

// Returns false when a libzip step fails. *docx keeps its old content until the finished archive
// is opened for reading; a read error after that leaves it partly filled.
bool exportDocx(const RichDocument &document, std::string *docx) {
  DocxWriter writer;
  const std::string main = writer.document(document);
  const std::string mainRels = writer.relationships();
  const std::string styles = stylesPart();
  // The entries are views into main, mainRels and styles. libzip reads those bytes only when
  // zip_close writes the archive, so the strings must live and stay unchanged until then.
  const std::pair<const char *, std::string_view> parts[] = {
      {"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kPackageRels}, {"word/document.xml", main},
      {"word/_rels/document.xml.rels", mainRels}, {"word/styles.xml", styles}};

  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return false;
  // The opened archive takes over one reference to the source and drops it on closing. This extra
  // one keeps the buffer alive so that the result can be read back.
  zip_source_keep(buffer.get());
  zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    return false;
  }
  for (const auto &[name, bytes] : parts) {
    zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = source != nullptr ? zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) : -1;
    // A source that was not added still belongs to this function and is freed here; once added, it
    // belongs to the archive.
    if (index < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    // The fastest deflate level: markup compresses well at any level.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  // The parts are compressed and written only now. A failed close leaves the archive open, so it
  // still has to be discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  if (zip_source_open(buffer.get()) != 0) return false;
  docx->clear();
  char chunk[65536];
  for (;;) {
    const zip_int64_t got = zip_source_read(buffer.get(), chunk, sizeof chunk);
    if (got < 0) {
      zip_source_close(buffer.get());
      return false;
    }
    if (got == 0) break;
    docx->append(chunk, static_cast<size_t>(got));
  }
  zip_source_close(buffer.get());
  return true;
}

}  // namespace talvorin::filters
