// Files to import come from anywhere: each import filter refuses what would
// cost it without bound (nesting that its parser pays for with the square of
// the depth, a zip bomb, a part path out of the archive, XML with a document
// type) and reads whatever else it is given, invalid UTF-8 included, into
// valid rich text.
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/common/filter_io.h"
#include "filters/common/utf8.h"
#include "filters/docx/docx_filter.h"
#include "tests/unit/filters/filter_library.h"

namespace {

using namespace talvorin::filters;
using filtertest::FilterLibrary;
using filtertest::ScratchFolder;

// Reserving the full size first lets the 100000-fold inputs grow without reallocating; zero times
// gives an empty string.
std::string repeat(const std::string &piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A zip archive of the given parts, deflated.
std::string makeZip(const std::vector<std::pair<std::string, std::string>> &parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The archive takes over one reference to the source and zip_close drops it. This extra
  // reference keeps the buffer readable afterwards, until zip_source_free below gives it back.
  zip_source_keep(buffer);
  zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto &[name, bytes] : parts) {
    // The last argument 0 leaves the bytes with the caller: libzip points at them and reads them
    // in zip_close, so parts has to outlive that call.
    zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  // The parts are compressed and written into the buffer here, so reading it back has to come
  // after this call.
  zip_close(archive);
  std::string out;
  zip_source_open(buffer);
  char chunk[65536];
  // Signed, because zip_source_read returns 0 at the end and -1 on an error, and both end the
  // loop.
  zip_int64_t got;
  while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(got));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

const std::string kRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"TARGET\"/></Relationships>";

// Replaces the 6 characters of TARGET; the search is case-sensitive, so the attribute name Target
// stays. The target goes in unescaped and must be fit for a quoted XML attribute.
std::string rels(const std::string &target) {
  std::string out = kRels;
  out.replace(out.find("TARGET"), 6, target);
  return out;
}

// The prologue goes between the XML declaration and the root element, where XML allows a document
// type. Both arguments go in unescaped, so a case can pass markup, entity references or broken
// bytes.
std::string wordDocument(const std::string &inside, const std::string &prologue = "") {
  return "<?xml version=\"1.0\"?>" + prologue +
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + inside +
         "</w:body></w:document>";
}

// The part is stored under its usual name whatever the target says. With
// "../../word/document.xml", a filter that merely dropped the leading ".." would find the part and
// import it, and the case would fail.
std::string docx(const std::string &document, const std::string &target = "word/document.xml") {
  return makeZip({{"_rels/.rels", rels(target)}, {"word/document.xml", document}});
}

struct Refusal {
  const char *name;
  const char *library;
  const char *extension;
  std::string bytes;
};

TEST(UntrustedInput, RefusesWhatWouldCostWithoutBound) {
  const std::string entity =
      "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\"><!ENTITY a \"aaaaaaaaaa\">]>";
  // The span case leaves 2 * 300 = 600 elements open, so the refusal has to set in at that depth
  // or below. The zip bomb is 70 MiB of spaces, which deflate shrinks to a small fraction of that.
  const Refusal cases[] = {
      {"html nested 100000 deep", FILTER_htmlimp, ".html", repeat("<div>", 100000) + "deep"},
      {"html nested in spans", FILTER_htmlimp, ".html", repeat("<span><b>", 300) + "deep"},
      {"docx zip bomb", FILTER_docximp, ".docx",
       docx(wordDocument("<w:p><w:r><w:t>" + std::string(70u * 1024 * 1024, ' ') + "</w:t></w:r></w:p>"))},
      {"docx part above the archive", FILTER_docximp, ".docx", docx(wordDocument(""), "../../word/document.xml")},
      {"docx part by absolute file path", FILTER_docximp, ".docx", docx(wordDocument(""), "file:///etc/passwd")},
      {"docx with a document type", FILTER_docximp, ".docx",
       docx(wordDocument("<w:p><w:r><w:t>&x;&a;</w:t></w:r></w:p>", entity))},
      {"docx that is no zip", FILTER_docximp, ".docx", "PK\x03\x04 not really"},
      {"docx XML with invalid UTF-8 (not well-formed)", FILTER_docximp, ".docx",
       docx(wordDocument("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"\xC3\"/></w:rPr><w:t>end</w:t></w:r></w:p>"))},
      {"rtf without its header", FILTER_rtfimp, ".rtf", "{\\notrtf1 text}"},
  };
  ScratchFolder folder;
  for (const Refusal &c : cases) {
    FilterLibrary importer(c.library);
    const std::string file = folder.file(std::string("input") + c.extension);
    filtertest::writeFile(file, c.bytes);
    EXPECT_EQ(importer.importFile(file, folder.file("out.cd")), kFilterBadInput) << c.name;
    // The output path is the same for each case, so a file written by one case can make later ones
    // fail here too.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.cd"))) << c.name;
  }
}

struct Accepted {
  const char *name;
  const char *library;
  const char *extension;
  std::string bytes;
  const char *expected;  // text the import keeps
};

TEST(UntrustedInput, ReadsOddInputIntoValidRichText) {
  // In order: a lead byte without its continuation, two bytes that UTF-8 never uses, the surrogate
  // U+D800, U+110000 just past the last code point, and an overlong slash. The closing "end" shows
  // that reading went on after them.
  const std::string badUtf8 = "caf\xC3 \xFF\xFE \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF end";
  const Accepted cases[] = {
      {"html, invalid UTF-8", FILTER_htmlimp, ".html", "<p>" + badUtf8 + "</p>", "end"},
      {"html, many unclosed paragraphs", FILTER_htmlimp, ".html", repeat("<p>x", 100000) + "last", "last"},
      {"markdown, invalid UTF-8", FILTER_mdimp, ".md", "# " + badUtf8, "end"},
      {"markdown, quotes 100000 deep", FILTER_mdimp, ".md", repeat(">", 100000) + " deep", "deep"},
      {"markdown, lists 2000 deep", FILTER_mdimp, ".md", [] {
         std::string out;
         // Item i is indented by 2 * i spaces, the column where its parent's text starts, so each
         // item nests one level deeper. The blank line before "last" keeps it from continuing the
         // innermost item's paragraph.
         for (int i = 0; i < 2000; ++i) out += std::string(2 * i, ' ') + "- item\n";
         return out + "\nlast";
       }(), "last"},
      {"rtf, invalid UTF-8 and bytes", FILTER_rtfimp, ".rtf", "{\\rtf1 " + badUtf8 + "\\'zz\\u-1?\\u55296?}", "end"},
      {"rtf, groups 100000 deep", FILTER_rtfimp, ".rtf", "{\\rtf1 " + repeat("{\\b ", 100000) + "deep", "deep"},
      {"rtf, a number too long", FILTER_rtfimp, ".rtf", "{\\rtf1\\fs99999999999999999999 big\\cf99999 c}", "big"},
      {"docx, tables inside tables", FILTER_docximp, ".docx",
       docx(wordDocument(repeat("<w:tbl><w:tr><w:tc>", 60) + "<w:p><w:r><w:t>deep</w:t></w:r></w:p>" +
                         repeat("</w:tc></w:tr></w:tbl>", 60))), "deep"},
  };
  ScratchFolder folder;
  for (const Accepted &c : cases) {
    FilterLibrary importer(c.library);
    const std::string file = folder.file(std::string("input") + c.extension);
    filtertest::writeFile(file, c.bytes);
    // Stops the test on failure, since out.cd could still be the previous case's output and the
    // checks below would read that.
    ASSERT_EQ(importer.importFile(file, folder.file("out.cd")), kFilterOk) << c.name;
    std::string_view stream;
    const std::string bytes = filtertest::readFile(folder.file("out.cd"));
    ASSERT_TRUE(intermediateStream(bytes, &stream)) << c.name;
    const std::string text = plainText(readCdStream(stream));
    // Holds only if the imported text is already such that validUtf8 changes nothing in it.
    EXPECT_EQ(validUtf8(text), text) << c.name;
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.name;
  }
}

// A target is resolved against the folder of base, or against the archive root if it starts with a
// slash. From word/, one ".." reaches the root and a second would leave it, which gives the empty
// string.
TEST(UntrustedInput, PartPathsStayInsideTheArchive) {
  struct Case {
    const char *base, *target, *expected;
  } cases[] = {
      {"word/document.xml", "styles.xml", "word/styles.xml"},
      {"word/document.xml", "../customXml/item.xml", "customXml/item.xml"},
      {"word/document.xml", "/word/media/a.png", "word/media/a.png"},
      {"word/document.xml", "../../etc/passwd", ""},
      {"", "../word/document.xml", ""},
      {"word/document.xml", "file:///etc/passwd", ""},
      {"word/document.xml", "..\\..\\x", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(resolvePartPath(c.base, c.target), c.expected) << c.target;
}

TEST(CdStream, AWalkOverAnyBytesStopsAtARecordThatDoesNotFit) {
  RichDocument doc;
  appendText(doc.blocks.emplace_back().paragraph, "kept", RunStyle());
  std::string stream = writeCdStream(doc);
  const RichDocument whole = readCdStream(stream);
  // A text record that claims more than the stream holds: it and what follows are not read.
  const std::string lying = stream + std::string("\x85\xFF\xF0\x00\x00\x00\x01\x0Atext", 12);
  // The added record gives its length as F0 00, little-endian for 240, but has 12 bytes.
  EXPECT_EQ(readCdStream(lying), whole);
  // The results are dropped: what counts is that the walk ends for each proper prefix, the empty
  // one included.
  for (size_t cut = 0; cut < stream.size(); ++cut) readCdStream(std::string_view(stream).substr(0, cut));
  EXPECT_EQ(plainText(whole), "kept\n");
}

TEST(CdStream, LineBreaksAreNulBytesAsTheTextConversionMakesThem) {
  // Paragraph definition 1, a paragraph, its reference, and "one<NUL>two" in the default font.
  std::string stream = writeCdStream(RichDocument());
  // The text record's length 0F 00 is 15: 8 bytes of header and 7 of text. With 6 bytes before it
  // and one NUL after it to make the length even, that is 22. The explicit count is needed because
  // the literal contains NULs.
  stream += std::string("\x81\x02\x83\x04\x01\x00\x85\xFF\x0F\x00\x01\x00\x00\x0Aone\0two\0", 22);
  const RichDocument doc = readCdStream(stream);
  EXPECT_EQ(plainText(doc), "one\ntwo\n");
  EXPECT_NE(writeCdStream(doc).find(std::string("one\0two", 7)), std::string::npos);
  // The literal is split before "a", which would otherwise count as another hex digit of \x0A. CR
  // LF makes one line break, and so does a lone CR.
  EXPECT_EQ(plainText(readCdStream(writeCdStream(RichDocument()) + std::string("\x81\x02\x85\xFF\x0E\x00\x01\x00\x00\x0A""a\r\nb\rc", 16))),
            "a\nb\nc\n");
}

}  // namespace
