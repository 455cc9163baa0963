// The bundled filters through their entry points: each sample imports with
// its headings, styled runs, table, link and UTF-8 text; exported in the
// same format and imported again it gives the same records; a document made
// in memory survives every export and import (less what a format cannot say).
#include <string>
#include <vector>

#include "filters/common/cd_stream.h"
#include "filters/common/filter_io.h"
#include "filters/common/utf8.h"
#include "tests/unit/filters/filter_library.h"

namespace {

using namespace talvorin::filters;
using filtertest::FilterLibrary;
using filtertest::ScratchFolder;

// One row per file format. The flags say what survives a trip through it: keepsUnderline also
// decides which document StyledDocumentTest expects back, while keepsAlignment guards the centred
// paragraph of the sample.
struct Format {
  const char *name;
  const char *importLibrary;
  const char *exportLibrary;
  const char *extension;
  bool keepsUnderline;  // and colour, size and faces
  bool keepsAlignment;
};

// The names become test name suffixes, so they may hold only letters, digits and underscores. The
// extension picks the sample file and also names the exported one.
const Format kFormats[] = {
    {"html", FILTER_htmlimp, FILTER_htmlexp, ".html", true, true},
    {"markdown", FILTER_mdimp, FILTER_mdexp, ".md", false, false},
    {"rtf", FILTER_rtfimp, FILTER_rtfexp, ".rtf", true, true},
    {"docx", FILTER_docximp, FILTER_docxexp, ".docx", true, true},
};

// The record stream an import filter writes for file (the type word checked).
std::string importStream(const FilterLibrary &filter, const std::string &file, const ScratchFolder &folder) {
  // The name is fixed, so a second import into the same folder replaces the first file. That does
  // no harm, since the stream is returned as a copy.
  const std::string intermediate = folder.file("import.cd");
  EXPECT_EQ(filter.importFile(file, intermediate), kFilterOk) << file;
  const std::string bytes = filtertest::readFile(intermediate);
  std::string_view stream;
  EXPECT_TRUE(intermediateStream(bytes, &stream)) << "item type 1 first";
  // The view does not own its characters, and bytes ends with this function, so they are copied
  // out.
  return std::string(stream);
}

std::string exportStream(const FilterLibrary &filter, const std::string &stream, const std::string &file,
                         const ScratchFolder &folder) {
  const std::string intermediate = folder.file("export.cd");
  // intermediateBytes is the counterpart of intermediateStream above: it puts back the type word
  // that the other checks and takes off.
  filtertest::writeFile(intermediate, intermediateBytes(stream));
  EXPECT_EQ(filter.exportFile(intermediate, file), kFilterOk) << file;
  return filtertest::readFile(file);
}

// Finds the first paragraph outside tables whose text begins with start, or null. The runs are
// joined first, so a match may extend over a change of style. The pointer leads into doc and is
// good only while doc lives unchanged.
const Paragraph *findParagraph(const RichDocument &doc, const std::string &start) {
  for (const Block &block : doc.blocks) {
    if (block.isTable) continue;
    std::string text;
    for (const Inline &piece : block.paragraph.inlines) text += piece.text;
    if (text.rfind(start, 0) == 0) return &block.paragraph;
  }
  return nullptr;
}

// The text must be the whole run: "bold" does not match a run "bold ". A hit therefore also shows
// that the style begins and ends exactly at the word.
const Inline *findRun(const Paragraph &p, const std::string &text) {
  for (const Inline &piece : p.inlines) {
    if (piece.text == text) return &piece;
  }
  return nullptr;
}

class SampleTest : public ::testing::TestWithParam<Format> {};

TEST_P(SampleTest, ImportsTheSampleAndExportsItBackToTheSameRecords) {
  const Format &format = GetParam();
  FilterLibrary importer(format.importLibrary), exporter(format.exportLibrary);
  ASSERT_TRUE(importer.loaded() && exporter.loaded());
  ScratchFolder folder;
  const std::string first = importStream(importer, std::string(FIXTURES_DIR) + "/sample" + format.extension, folder);
  const RichDocument doc = readCdStream(first);

  const Paragraph *title = findParagraph(doc, "Quarterly report");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->heading, 1);
  const Paragraph *details = findParagraph(doc, "Details");
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->heading, 2);
  const Paragraph *styled = findParagraph(doc, "Plain text");
  ASSERT_NE(styled, nullptr);
  ASSERT_NE(findRun(*styled, "bold"), nullptr);
  // The whole mask is compared, not one bit, so an extra attribute on the run fails as well.
  EXPECT_EQ(findRun(*styled, "bold")->style.attributes, kBold);
  EXPECT_EQ(findRun(*styled, "italic")->style.attributes, kItalic);
  EXPECT_EQ(findRun(*styled, "struck")->style.attributes, kStrike);
  if (format.keepsUnderline) {
    EXPECT_EQ(findRun(*styled, "underlined")->style.attributes, kUnderline);
    EXPECT_EQ(findRun(*styled, "red")->style.color, 2);
    EXPECT_EQ(findRun(*styled, "14 points")->style.size, 14);
  }
  const std::string text = plainText(doc);
  EXPECT_NE(text.find("Grüße aus Köln, 日本語, ☃."), std::string::npos) << text;
  EXPECT_NE(text.find(".\nSecond line."), std::string::npos) << "a line break inside the paragraph";
  if (format.keepsAlignment) {
    const Paragraph *centred = findParagraph(doc, "Centred");
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->align, Align::Center);
  }
  const Paragraph *see = findParagraph(doc, "See ");
  ASSERT_NE(see, nullptr);
  const Inline *link = findRun(*see, "the full report");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->href, "https://example.org/report?q=1&x=2");

  // With several tables the last one would be taken; with none the pointer stays null and the test
  // stops at the assertion.
  const Table *table = nullptr;
  for (const Block &block : doc.blocks) {
    if (block.isTable) table = &block.table;
  }
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows.size(), 2u);
  ASSERT_EQ(table->rows[1].size(), 2u);
  // at(0) throws when a cell has no paragraph or no run, which fails the test instead of reading
  // past the end.
  EXPECT_EQ(table->rows[0][1].paragraphs.at(0).inlines.at(0).text, "Größe");
  EXPECT_EQ(table->rows[0][1].paragraphs.at(0).inlines.at(0).style.attributes, kBold);
  EXPECT_EQ(table->rows[1][0].paragraphs.at(0).inlines.at(0).text, "Äpfel");

  const std::string exported = folder.file(std::string("again") + format.extension);
  // The exporter gets the importer's own records, not a stream rewritten from doc, so the two
  // filters are tested against each other directly.
  exportStream(exporter, first, exported, folder);
  const std::string second = importStream(importer, exported, folder);
  // Equal bytes would imply equal documents, but comparing the documents first tells a change of
  // content from one in the record encoding alone.
  EXPECT_EQ(readCdStream(second), doc);
  EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleTest, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

// A document with every style the model holds.
RichDocument styledDocument() {
  RichDocument doc;
  // The reference returned leads into doc.blocks, and adding a block may move the others. Work on
  // one paragraph is therefore finished before the next block is added.
  auto paragraph = [&doc](Align align, uint8_t heading) -> Paragraph & {
    Block &block = doc.blocks.emplace_back();
    block.paragraph.align = align;
    block.paragraph.heading = heading;
    return block.paragraph;
  };
  appendText(paragraph(Align::Left, 1), "Title", baseStyle(1));
  Paragraph &p = paragraph(Align::Center, 0);
  RunStyle plain;
  appendText(p, "plain ", plain);
  // Each attribute stands alone in its run, with plain spaces between, so a lost or leaking style
  // can be traced to one bit. The bit's number in the text tells the runs apart.
  for (uint8_t bit : {kBold, kItalic, kStrike, kUnderline, kSuper}) {
    RunStyle s;
    s.attributes = bit;
    appendText(p, "attribute " + std::to_string(bit), s);
    appendText(p, " ", plain);
  }
  RunStyle coloured;
  coloured.color = 4;
  coloured.size = 16;
  coloured.face = "Garamond";
  appendText(p, "blue Garamond 16", coloured);
  RunStyle code;
  code.face = "Courier New";
  appendText(p, " ", plain);
  appendText(p, "code()", code);
  Paragraph &links = paragraph(Align::Right, 0);
  // The parentheses matter for Markdown, where a closing one can end the link target too early.
  appendText(links, "a link", plain, "https://example.org/a(b)");
  appendText(links, " and ", plain);
  uint8_t values[40];
  // Forty different bytes: the products wrap at 256, so the last, 39 * 7 = 273, is stored as 17.
  for (int i = 0; i < 40; ++i) values[i] = static_cast<uint8_t>(i * 7);
  // Added directly, because this piece needs a kind other than plain text.
  links.inlines.push_back(Inline{InlineKind::DocLink, "linked document", RunStyle(), docLinkUrl(values)});
  Block table;
  table.isTable = true;
  table.table.rows.resize(2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      TableCell cell;
      appendText(cell.paragraphs.emplace_back(), "cell " + std::to_string(r) + std::to_string(c) + " ✓", plain);
      table.table.rows[r].push_back(cell);
    }
  }
  doc.blocks.push_back(table);
  // Characters that mean a list, emphasis, a table bar, an escape, a tag or a heading in some
  // format; they must come back as ordinary text.
  appendText(paragraph(Align::Left, 0), "1. not a list * [x] | \\ <b> #", plain);
  normalize(doc);
  return doc;
}

// What Markdown keeps of a document: no alignment, underline, superscript,
// colour, size or faces other than code; header cells bold.
RichDocument markdownForm(RichDocument doc) {
  auto strip = [](Paragraph &p) {
    p.align = Align::Left;
    // Stripped runs fall back to the base style of their paragraph, not to plain, so a heading
    // keeps its own size, face and attributes. In a body paragraph "blue Garamond 16" loses its
    // colour, size and face, while "code()" keeps Courier New.
    const RunStyle base = baseStyle(p.heading);
    for (Inline &piece : p.inlines) {
      // Document links keep their style as it is.
      if (piece.kind != InlineKind::Text) continue;
      piece.style.attributes &= kBold | kItalic | kStrike;
      piece.style.attributes |= base.attributes;
      piece.style.color = 0;
      piece.style.size = base.size;
      if (piece.style.face != "Courier New") piece.style.face = base.face;
    }
  };
  for (Block &block : doc.blocks) {
    if (!block.isTable) {
      strip(block.paragraph);
      continue;
    }
    for (size_t r = 0; r < block.table.rows.size(); ++r) {
      for (TableCell &cell : block.table.rows[r]) {
        for (Paragraph &p : cell.paragraphs) {
          strip(p);
          if (r == 0) {
            for (Inline &piece : p.inlines) piece.style.attributes |= kBold;
          }
        }
      }
    }
  }
  // Stripping can leave neighbours styled alike, such as the formerly underlined run and the
  // spaces round it, so the document is normalized again before it is compared.
  normalize(doc);
  return doc;
}

class StyledDocumentTest : public ::testing::TestWithParam<Format> {};

TEST_P(StyledDocumentTest, ExportsAndImportsBackWithItsTextAndStyles) {
  const Format &format = GetParam();
  FilterLibrary importer(format.importLibrary), exporter(format.exportLibrary);
  ASSERT_TRUE(importer.loaded() && exporter.loaded());
  ScratchFolder folder;
  const RichDocument doc = styledDocument();
  const std::string file = folder.file(std::string("styled") + format.extension);
  exportStream(exporter, writeCdStream(doc), file, folder);
  const RichDocument back = readCdStream(importStream(importer, file, folder));
  // keepsUnderline stands for all the character styles here: formats that have it must return the
  // document unchanged, the other one its reduced form.
  const RichDocument expected = format.keepsUnderline ? doc : markdownForm(doc);
  // The text is compared first, so a failure shows whether words were lost or just styles.
  EXPECT_EQ(plainText(back), plainText(expected));
  EXPECT_EQ(back, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, StyledDocumentTest, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FilterEntry, FailuresLeaveNoFileBehind) {
  FilterLibrary importer(FILTER_htmlimp), exporter(FILTER_htmlexp);
  ScratchFolder folder;
  EXPECT_EQ(importer.importFile(folder.file("missing.html"), folder.file("out.cd")), kFilterReadFailed);
  EXPECT_FALSE(std::filesystem::exists(folder.file("out.cd")));
  // The length is given because the literal contains a zero byte, at which the string would
  // otherwise end. The type word here is 5, not the 1 that a rich text stream starts with.
  filtertest::writeFile(folder.file("wrong.cd"), std::string("\x05\x00text", 6));
  EXPECT_EQ(exporter.exportFile(folder.file("wrong.cd"), folder.file("out.html")), kFilterBadInput);
  EXPECT_FALSE(std::filesystem::exists(folder.file("out.html")));
  // An empty stream is valid input, so the export gets as far as writing and fails there, on a
  // folder that does not exist.
  filtertest::writeFile(folder.file("empty.cd"), intermediateBytes(""));
  EXPECT_EQ(exporter.exportFile(folder.file("empty.cd"), folder.file("no/such/folder.html")), kFilterWriteFailed);
}

}  // namespace
