// DOCX import: the archive opened from memory with libzip, the package
// relationships and the main part parsed with libxml2 (no network, no
// entity substitution, no DTD; a document type declaration is refused), and
// the body walked into the document model.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "filters/common/cd_stream.h"
#include "filters/common/css_values.h"
#include "filters/common/document_builder.h"
#include "filters/common/utf8.h"
#include "filters/docx/docx_filter.h"

namespace talvorin::filters {

namespace {

// Reads a DOCX held in memory into a RichDocument. importDocx opens the Archive, follows the
// package relationships to the main part, and loads the link targets and heading styles before
// BodyWalker descends the XML tree. The walker feeds a DocumentBuilder with nested begin and end
// calls for tables, rows, cells and paragraphs. All parts draw on one decompression budget, and
// the recursion has a fixed depth limit. The main part must be present and well formed, while the
// styles and link parts may be absent.
constexpr const char *kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char *kRelationshipNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Content nested deeper than this is dropped silently; the import itself still succeeds.
constexpr int kMaxElementDepth = 256;

// Discards instead of closing because the archive is only read and there is nothing to write back.
struct ZipCloser {
  void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t *file) const { zip_fclose(file); }
};
struct XmlDocFree {
  void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// Reads parts from an archive in memory. The bytes given to open are not copied, so they must
// outlive this object. The budget is shared by all reads: a main part of 40 MiB leaves 24 MiB for
// the parts read after it.
class Archive {
 public:
  bool open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) return false;
    // ZIP_CHECKCONS makes libzip refuse archives whose headers contradict each other. On success
    // the archive owns source; on failure it is still ours, hence the free below.
    archive_.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive_) {
      zip_source_free(source);
      return false;
    }
    return zip_get_num_entries(archive_.get(), 0) <= kMaxDocxEntries;
  }

  // The part's bytes; false when missing, unreadable or past the budget.
  bool read(const std::string &name, std::string *bytes) {
    // resolvePartPath answers with an empty path when a target would leave the archive, and that
    // is turned into a failed read here.
    if (name.empty()) return false;
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
    if (index < 0) return false;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) return false;
    bytes->clear();
    char buffer[65536];
    for (;;) {
      const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
      if (got < 0) return false;
      if (got == 0) break;
      // Counted as it decompresses: the sizes the archive states are not trusted.
      if (static_cast<size_t>(got) > budget_) return false;
      // The comparison above comes first, or this unsigned subtraction could wrap round to a huge
      // budget.
      budget_ -= static_cast<size_t>(got);
      bytes->append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

 private:
  std::unique_ptr<zip_t, ZipCloser> archive_;
  size_t budget_ = kMaxDocxExpandedBytes;
};

// Returns null for malformed XML and for a document type declaration. The byte search finds the
// declaration before libxml2 parses anything, and the intSubset test catches one in an encoding
// such as UTF-16, where the bytes look different. The search also refuses a part that has the
// string only in a comment. The size limit is there because xmlReadMemory takes an int.
std::unique_ptr<xmlDoc, XmlDocFree> parseXml(const std::string &bytes) {
  if (bytes.find("<!DOCTYPE") != std::string::npos || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  xmlDoc *doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "part.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (doc != nullptr && doc->intSubset != nullptr) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  return std::unique_ptr<xmlDoc, XmlDocFree>(doc);
}

// Compares the namespace address, not the prefix, so a file may bind that namespace to any prefix.
// An element of the same name from another namespace does not match.
bool isWord(const xmlNode *node, const char *name) {
  return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
         std::strcmp(reinterpret_cast<const char *>(node->ns->href), kWordNamespace) == 0 &&
         std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// An absent attribute and an empty one both come back as an empty string. libxml2 hands out a
// copy, which must be released with xmlFree.
std::string attribute(const xmlNode *node, const char *name, const char *ns = kWordNamespace) {
  xmlChar *value = xmlGetNsProp(node, reinterpret_cast<const xmlChar *>(name), reinterpret_cast<const xmlChar *>(ns));
  if (value == nullptr) return {};
  std::string out(reinterpret_cast<const char *>(value));
  xmlFree(value);
  return out;
}

const xmlNode *child(const xmlNode *node, const char *name) {
  for (const xmlNode *c = node->children; c != nullptr; c = c->next) {
    if (isWord(c, name)) return c;
  }
  return nullptr;
}

// A toggle property (w:b, w:i...): present and not "0", "false" or "off".
bool toggle(const xmlNode *properties, const char *name, bool *value) {
  // Returning false leaves *value alone, so the run keeps what it inherited; true with *value
  // false is an explicit off. A bare element without val counts as on, and "none" means off only
  // for underline.
  const xmlNode *p = child(properties, name);
  if (p == nullptr) return false;
  const std::string v = attribute(p, "val");
  *value = !(v == "0" || v == "false" || v == "off" || (std::strcmp(name, "u") == 0 && v == "none"));
  return true;
}

// Keeps references to both maps, so they must outlive the walker. run finishes the builder, so
// each walker is used for one body.
class BodyWalker {
 public:
  BodyWalker(const std::map<std::string, std::string> &links, const std::map<std::string, int> &headingStyles)
      : links_(links), headingStyles_(headingStyles) {}

  RichDocument run(const xmlNode *body) {
    blocks(body, 0);
    return builder_.finish();
  }

 private:
  void blocks(const xmlNode *parent, int depth) {
    if (depth > kMaxElementDepth) return;
    for (const xmlNode *node = parent->children; node != nullptr; node = node->next) {
      if (isWord(node, "p")) {
        paragraph(node, depth + 1);
      } else if (isWord(node, "tbl")) {
        table(node, depth + 1);
      } else if (isWord(node, "sdt") || isWord(node, "customXml") || isWord(node, "ins")) {
        // w:sdt holds its blocks inside w:sdtContent, while the other two wrappers hold them
        // directly, hence the fallback to the node itself.
        const xmlNode *content = child(node, "sdtContent");
        blocks(content != nullptr ? content : node, depth + 1);
      }
    }
  }

  void table(const xmlNode *tbl, int depth) {
    builder_.beginTable();
    for (const xmlNode *tr = tbl->children; tr != nullptr; tr = tr->next) {
      if (!isWord(tr, "tr")) continue;
      builder_.beginRow();
      for (const xmlNode *tc = tr->children; tc != nullptr; tc = tc->next) {
        if (!isWord(tc, "tc")) continue;
        builder_.beginCell();
        // The added 2 stands for the row and cell stepped over here. One table nested in another
        // thus costs three levels, matching its tbl, tr and tc elements.
        blocks(tc, depth + 2);
        builder_.endCell();
      }
      builder_.endRow();
    }
    builder_.endTable();
  }

  void paragraph(const xmlNode *p, int depth) {
    Align align = Align::Left;
    uint8_t heading = 0;
    if (const xmlNode *pPr = child(p, "pPr")) {
      if (const xmlNode *jc = child(pPr, "jc")) {
        const std::string v = attribute(jc, "val");
        // "start", "left" and values not listed here fall through to Left.
        align = v == "center" ? Align::Center : v == "right" || v == "end" ? Align::Right
                : v == "both" || v == "distribute" ? Align::Block : Align::Left;
      }
      if (const xmlNode *style = child(pPr, "pStyle")) {
        // The key is the style's ID, not its display name; an ID not in the map leaves the
        // paragraph as body text.
        const auto found = headingStyles_.find(attribute(style, "val"));
        if (found != headingStyles_.end()) heading = static_cast<uint8_t>(found->second);
      }
    }
    builder_.beginParagraph(align, heading);
    // Runs start from the look of the heading, so a run without properties of its own still gets
    // the heading's size and face.
    inlines(p, baseStyle(heading), {}, depth);
    builder_.endParagraph();
  }

  // Wrappers hand href down unchanged, so text nested inside a hyperlink keeps its link. w:ins is
  // followed and w:del is not, so tracked insertions are read and deletions left out.
  void inlines(const xmlNode *parent, const RunStyle &base, const std::string &href, int depth) {
    if (depth > kMaxElementDepth) return;
    for (const xmlNode *node = parent->children; node != nullptr; node = node->next) {
      if (isWord(node, "r")) {
        run(node, base, href);
      } else if (isWord(node, "hyperlink")) {
        std::string target = href;
        // links_ holds external targets only. An ID not found there keeps the href from outside,
        // so the text is imported without a link of its own.
        const auto found = links_.find(attribute(node, "id", kRelationshipNamespace));
        if (found != links_.end()) target = found->second;
        inlines(node, base, target, depth + 1);
      } else if (isWord(node, "ins") || isWord(node, "smartTag") || isWord(node, "fldSimple") ||
                 isWord(node, "sdt") || isWord(node, "sdtContent") || isWord(node, "customXml")) {
        inlines(node, base, href, depth + 1);
      }
    }
  }

  // Starts from base and changes only what the run's properties state, then passes the run's
  // content on in document order.
  void run(const xmlNode *r, const RunStyle &base, const std::string &href) {
    RunStyle style = base;
    if (const xmlNode *rPr = child(r, "rPr")) {
      struct Toggle {
        const char *name;
        uint8_t bit;
      };
      for (const Toggle &t : {Toggle{"b", kBold}, Toggle{"i", kItalic}, Toggle{"u", kUnderline},
                              Toggle{"strike", kStrike}, Toggle{"dstrike", kStrike}}) {
        bool on = false;
        if (toggle(rPr, t.name, &on)) style.attributes = on ? style.attributes | t.bit : style.attributes & ~t.bit;
      }
      if (const xmlNode *v = child(rPr, "vertAlign")) {
        const std::string value = attribute(v, "val");
        // Superscript and subscript exclude each other, so both bits are cleared first; any other
        // value, such as "baseline", leaves neither set.
        style.attributes &= ~(kSuper | kSub);
        if (value == "superscript") style.attributes |= kSuper;
        if (value == "subscript") style.attributes |= kSub;
      }
      if (const xmlNode *color = child(rPr, "color")) {
        uint32_t rgb = 0;
        const std::string value = attribute(color, "val");
        // The length test keeps out "auto" and the three-digit CSS short form. The color is then
        // mapped to the nearest one in the palette.
        if (value.size() == 6 && parseCssColor("#" + value, &rgb)) style.color = nearestNotesColor(rgb);
      }
      if (const xmlNode *size = child(rPr, "sz")) {
        // w:sz counts half points. A missing or non-numeric val parses as 0 and leaves the size as
        // it was; an odd 21 rounds up, (21 + 1) / 2 giving 11 points.
        const long halfPoints = std::strtol(attribute(size, "val").c_str(), nullptr, 10);
        if (halfPoints > 0) {
          const long points = (halfPoints + 1) / 2;
          // The clamp has to come before the narrowing: 300 points becomes 72, where a bare cast
          // to uint8_t would give 44.
          style.size = static_cast<uint8_t>(points < 2 ? 2 : points > 72 ? 72 : points);
        }
      }
      if (const xmlNode *fonts = child(rPr, "rFonts")) {
        const std::string face = attribute(fonts, "ascii");
        if (!face.empty()) style.face = normalFaceName(validUtf8(face));
      }
    }
    for (const xmlNode *node = r->children; node != nullptr; node = node->next) {
      if (isWord(node, "t")) {
        xmlChar *content = xmlNodeGetContent(node);
        if (content != nullptr) {
          builder_.text(validUtf8(reinterpret_cast<const char *>(content)), style, href);
          xmlFree(content);
        }
      } else if (isWord(node, "tab")) {
        builder_.text("\t", style, href);
      } else if (isWord(node, "br") || isWord(node, "cr")) {
        builder_.text("\n", style, href);
      } else if (isWord(node, "noBreakHyphen")) {
        // These bytes are U+2011, the non-breaking hyphen, in UTF-8.
        builder_.text("\xE2\x80\x91", style, href);
      }
    }
  }

  const std::map<std::string, std::string> &links_;
  const std::map<std::string, int> &headingStyles_;
  DocumentBuilder builder_;
};

// Relationship ID to target of a relationships part.
std::map<std::string, std::string> relationships(const xmlDoc *doc, bool externalOnly) {
  // The values have two shapes. With externalOnly they are link targets, and relationships to
  // parts inside the package are skipped; otherwise they are the target, a line feed and the type,
  // which importDocx takes apart again. When an Id occurs twice, the later one wins.
  std::map<std::string, std::string> out;
  const xmlNode *root = xmlDocGetRootElement(doc);
  for (const xmlNode *node = root != nullptr ? root->children : nullptr; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char *>(node->name), "Relationship") != 0) continue;
    auto prop = [node](const char *name) {
      xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
      std::string text = value != nullptr ? reinterpret_cast<const char *>(value) : "";
      xmlFree(value);
      return text;
    };
    if (externalOnly && prop("TargetMode") != "External") continue;
    out[prop("Id")] = externalOnly ? validUtf8(prop("Target")).substr(0, 4096) : prop("Target") + '\n' + prop("Type");
  }
  return out;
}

}  // namespace

// Works on path segments: it starts with the folder of base, pushes each piece of target and pops
// one for "..". From "word/document.xml", the target "../media/a.xml" drops "word" and gives
// "media/a.xml". A leading "/" starts from the top of the archive instead of the folder.
std::string resolvePartPath(std::string_view base, std::string_view target) {
  // A colon would mean a scheme or a drive letter, and a backslash could act as a separator on
  // some systems; neither is accepted.
  if (target.empty() || target.find(':') != std::string_view::npos || target.find('\\') != std::string_view::npos) return {};
  std::vector<std::string> parts;
  if (target.front() != '/') {
    std::string_view folder = base.substr(0, base.rfind('/') == std::string_view::npos ? 0 : base.rfind('/'));
    while (!folder.empty()) {
      const size_t slash = folder.find('/');
      parts.emplace_back(folder.substr(0, slash));
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
    }
  }
  while (!target.empty()) {
    const size_t slash = target.find('/');
    const std::string_view piece = target.substr(0, slash);
    target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
    // Skipping empty pieces also swallows the one in front of a leading "/" and those from doubled
    // slashes.
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (parts.empty()) return {};  // above the top of the archive
      parts.pop_back();
      continue;
    }
    parts.emplace_back(piece);
  }
  std::string path;
  for (const std::string &piece : parts) path += (path.empty() ? "" : "/") + piece;
  return path;
}

// *document is assigned only in the last step, so a refused file leaves the caller's document as
// it was.
bool importDocx(std::string_view docx, RichDocument *document) {
  Archive archive;
  if (!archive.open(docx)) return false;
  std::string bytes;
  if (!archive.read("_rels/.rels", &bytes)) return false;
  auto packageRels = parseXml(bytes);
  if (!packageRels) return false;
  std::string mainPart;
  for (const auto &[id, value] : relationships(packageRels.get(), false)) {
    const size_t newline = value.find('\n');
    // The type is the last piece of the value, so comparing its end, 15 characters long, is
    // enough. The size test keeps the unsigned subtraction from wrapping on a short value.
    if (value.size() >= 15 && value.compare(value.size() - 15, 15, "/officeDocument") == 0) {
      mainPart = resolvePartPath("", value.substr(0, newline));
      if (mainPart.empty()) return false;  // a main part outside the archive
    }
  }
  if (mainPart.empty() || !archive.read(mainPart, &bytes)) return false;
  auto main = parseXml(bytes);
  if (!main) return false;

  std::map<std::string, std::string> links;
  // Relationships sit in a _rels folder beside their part: "word/document.xml" has
  // "word/_rels/document.xml.rels".
  const size_t slash = mainPart.rfind('/');
  const std::string relsPath = (slash == std::string::npos ? "" : mainPart.substr(0, slash + 1)) + "_rels/" +
                               mainPart.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
  // A relationships part that cannot be read only costs the links, but one that is read and does
  // not parse fails the import.
  if (archive.read(relsPath, &bytes)) {
    auto rels = parseXml(bytes);
    if (!rels) return false;
    links = relationships(rels.get(), true);
    // The styles part: which paragraph styles are headings.
  }
  std::map<std::string, int> headingStyles;
  // These defaults give headings to a file whose styles part is absent. The styles part then adds
  // other IDs by name: an ID "Titre2" whose style is named "heading 2" maps to level 2.
  for (int level = 1; level <= 6; ++level) headingStyles["Heading" + std::to_string(level)] = level;
  const std::string stylesPath = resolvePartPath(mainPart, "styles.xml");
  if (archive.read(stylesPath, &bytes)) {
    auto styles = parseXml(bytes);
    if (!styles) return false;
    const xmlNode *root = xmlDocGetRootElement(styles.get());
    for (const xmlNode *style = root != nullptr ? root->children : nullptr; style != nullptr; style = style->next) {
      if (!isWord(style, "style")) continue;
      const xmlNode *name = child(style, "name");
      if (name == nullptr) continue;
      const std::string lower = lowerAscii(attribute(name, "val"));
      // Eight characters of "heading " and one digit make nine. Levels 7 to 9 add no entry, as the
      // model is given six.
      if (lower.size() == 9 && lower.compare(0, 8, "heading ") == 0 && lower[8] >= '1' && lower[8] <= '6') {
        headingStyles[attribute(style, "styleId")] = lower[8] - '0';
      }
    }
  }
  const xmlNode *root = xmlDocGetRootElement(main.get());
  // isWord checks the namespace as well, so a root called "document" in another vocabulary is
  // refused.
  if (root == nullptr || !isWord(root, "document")) return false;
  const xmlNode *body = child(root, "body");
  if (body == nullptr) return false;
  *document = BodyWalker(links, headingStyles).run(body);
  return true;
}

}  // namespace talvorin::filters
