// The CD record layer without Notes: header forms, the default record of each
// builder, the builders' limits and messages, and LNRich's buffer operations
// (pad bytes, insertion, iteration, segmenting at 45000 bytes, reloading).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/core/error_context.h"
#include "package/richtext/cd_builders.h"
#include "package/richtext/cd_record.h"
#include "package/richtext/ln_rich.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;

std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// A text-run record with n bytes of text (length 8 + n, no pad), made by
// hand: the builder stops at 15000 bytes of text.
std::vector<uint8_t> textRecord(size_t n, char fill = 'x') {
  // The whole record is filled first, then bytes 0 to 3 become the header and 4 to 7 the font
  // dword, which leaves n bytes of fill as text. The header has sixteen bits for the length, so n
  // can be at most 65527. An odd length is left odd, since the pad byte is LNRich's to add.
  std::vector<uint8_t> record(8 + n, static_cast<uint8_t>(fill));
  cdWriteHeader(record.data(), SIG_CD_TEXT, CdHeaderForm::Word, static_cast<uint32_t>(record.size()));
  cdPutDword(record.data() + 4, 0x0A000001);
  return record;
}

std::unique_ptr<LNRich> emptyRich() {
  std::unique_ptr<LNRich> rich;
  EXPECT_EQ(LNRich::create("Body", nullptr, 0, 1, true, 0, &rich), 0);
  return rich;
}

class CdRecordTest : public ::testing::Test {
 protected:
  // Errors and the call's code gather in a shared context, so each test starts with a fresh one. A
  // test that checks several cases, or looks again after an expected error, makes it fresh itself.
  void SetUp() override { testing::freshErrorContext(); }
};

TEST_F(CdRecordTest, HeaderFormsGiveKindAndLength) {
  struct Case {
    std::vector<uint8_t> record;
    uint16_t kind;
    uint32_t length;
  };
  // The second byte picks the form: 0xFF means a word of length follows, 0x00 a dword, and another
  // value is the length itself. So 0xA3 0x0E is kind 0xA3 with 14 bytes, and 0x10 0x27 0x01 0x00
  // read low byte first is 0x00012710, or 75536. The word form keeps 0xFF in its kind.
  const Case cases[] = {
      {bytesOf({0x81, 0x02}), 0x81, 2},                                  // byte form
      {bytesOf({0xA3, 0x0E}), 0xA3, 14},                                 // byte form: the low byte is the kind
      {bytesOf({0x85, 0xFF, 0x0D, 0x00}), 0xFF85, 13},                   // word form
      {bytesOf({0x95, 0x00, 0x10, 0x27, 0x01, 0x00}), 0x95, 75536},      // long form
      {bytesOf({0x85, 0xFF, 0x0D}), 0, 0},                               // word header cut short
      {bytesOf({0x95, 0x00, 0x10, 0x27}), 0, 0},                         // long header cut short
      {bytesOf({0x81}), 0, 0},
  };
  for (const Case &c : cases) {
    // The size passed is how much may be read. A header that doesn't fit in it gives 0 for both
    // kind and length, so a kind of 0 means there is no whole header.
    EXPECT_EQ(cdRecordKind(c.record.data(), c.record.size()), c.kind);
    EXPECT_EQ(cdRecordLength(c.record.data(), c.record.size()), c.length);
  }
  EXPECT_EQ(cdRecordKind(nullptr, 10), 0);
  const auto odd = bytesOf({0x85, 0xFF, 0x0D, 0x00});
  // The step to the next record is the length rounded up to even: 13 bytes and a pad make 14,
  // while the length itself stays 13.
  EXPECT_EQ(cdRecordStep(odd.data(), odd.size()), 14u);
}

TEST_F(CdRecordTest, EveryBuilderStartsFromItsDefaultRecord) {
  struct Case {
    const char *name;
    std::string bytes;
    uint16_t kind;
    size_t length;
  };
  const Case cases[] = {
      {"paragraph", CdParagraph().bytes(), SIG_CD_PARAGRAPH, 2},
      {"paragraph reference", CdPabReference().bytes(), SIG_CD_PABREFERENCE, 4},
      {"paragraph definition", CdPabDefinition().bytes(), SIG_CD_PABDEFINITION, 70},
      {"text", CdText().bytes(), SIG_CD_TEXT, 8},
      {"header", CdHeader().bytes(), SIG_CD_HEADER, 43},
      {"document link", CdDocLink().bytes(), SIG_CD_LINKEXPORT2, 44},
      {"font table", CdFontTable().bytes(), SIG_CD_FONTTABLE, 6},
      {"link", CdLink().bytes(), SIG_CD_LINK2, 6},
      {"hotspot begin", CdHotspotBegin().bytes(), SIG_CD_HOTSPOTBEGIN, 12},
      {"hotspot end", CdHotspotEnd().bytes(), SIG_CD_HOTSPOTEND, 2},
      {"button", CdButton().bytes(), SIG_CD_BUTTON, 16},
      {"OLE begin", CdOleBegin().bytes(), SIG_CD_OLEBEGIN, 18},
      {"OLE end", CdOleEnd().bytes(), SIG_CD_OLEEND, 8},
      {"DDE begin", CdDdeBegin().bytes(), SIG_CD_DDEBEGIN, 288},
      {"DDE end", CdDdeEnd().bytes(), SIG_CD_DDEEND, 8},
      {"table begin", CdTableBegin().bytes(), SIG_CD_TABLEBEGIN, 14},
      {"table cell", CdTableCell().bytes(), SIG_CD_TABLECELL, 18},
      {"table end", CdTableEnd().bytes(), SIG_CD_TABLEEND, 6},
      {"style name", CdStyleName().bytes(), SIG_CD_STYLENAME, 44},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto *record = reinterpret_cast<const uint8_t *>(c.bytes.data());
    EXPECT_EQ(c.bytes.size(), c.length);
    EXPECT_EQ(cdRecordKind(record, c.bytes.size()), c.kind);
    EXPECT_EQ(cdRecordLength(record, c.bytes.size()), c.length);
    const size_t header = cdHeaderSize(cdKindInfo(c.kind)->form);
    // After a header of the size its form needs, each byte of a default record is zero. For a text
    // record that is 4 bytes of header and 4 of zeros; a paragraph is all header.
    EXPECT_EQ(c.bytes.substr(header), std::string(c.length - header, '\0'));
  }
  EXPECT_TRUE(errorTexts().empty());
}

TEST_F(CdRecordTest, LayoutTablesStayInsideTheDefaultRecords) {
  for (const CdRecordLayout &layout : cdRecordLayouts()) {
    const CdKindInfo *info = cdKindInfo(layout.kind);
    ASSERT_NE(info, nullptr);
    // Starts again at 0 for each layout. A field at offset 4 of width 2 would set it to 6, and the
    // next could start at 6 or later, so gaps pass and overlaps don't. The upper bound is the
    // kind's default length, so a table describes the fixed part and not the variable data after
    // it.
    uint16_t end = 0;
    for (const CdFieldLayout &field : layout.fields) {
      SCOPED_TRACE(std::string(info->name) + " " + field.name);
      EXPECT_GE(field.offset, end);  // in offset order, no overlap
      EXPECT_LE(field.offset + field.width, info->defaultLength);
      end = static_cast<uint16_t>(field.offset + field.width);
    }
  }
}

TEST_F(CdRecordTest, FieldsLandAtTheirOffsets) {
  CdText text;
  text.setFontId(0x0A000101);
  ASSERT_TRUE(text.setPointSize(12));
  ASSERT_TRUE(text.setText("Hi"));
  // The point size is the top byte of the font dword: of 0x0A000101, stored low byte first, the
  // 0x0A gives way to 12 (0x0C) because the size is set after the font. The length word has grown
  // to 10 with the two characters.
  EXPECT_EQ(text.bytes(), std::string("\x85\xFF\x0A\x00\x01\x01\x00\x0C" "Hi", 10));

  CdHeader header;
  header.setPitchAndFamily(0x20, 0x02);
  ASSERT_TRUE(header.setFontName("Helv"));
  ASSERT_TRUE(header.setPointSize(9));
  const std::string h = header.bytes();
  EXPECT_EQ(static_cast<uint8_t>(h[4]), 0x22);
  EXPECT_EQ(h.substr(5, 5), std::string("Helv\0", 5));
  EXPECT_EQ(h[40], 9);

  CdPabDefinition pab;
  ASSERT_TRUE(pab.setJustification(3));
  ASSERT_TRUE(pab.setLineSpacing(1.5));
  ASSERT_TRUE(pab.setSpacingAfter(2.0));
  ASSERT_TRUE(pab.setTabCount(2));
  ASSERT_TRUE(pab.setTab(1, 720));
  ASSERT_TRUE(pab.setTab(20, 1440));
  // Spacing is stored as the half lines above single, so 1.5 becomes 1 and 2.0 becomes 2. Tab n is
  // the word at 20 + 2 * n: tab 1 at 22, tab 20 at 60. setTab doesn't look at the tab count, since
  // tab 20 can be set and read with a count of 2.
  const uint8_t *p = pab.data();
  EXPECT_EQ(cdGetWord(p + 6), 3);
  EXPECT_EQ(cdGetWord(p + 8), 1);
  EXPECT_EQ(cdGetWord(p + 12), 2);
  EXPECT_EQ(cdGetWord(p + 20), 2);
  EXPECT_EQ(cdGetWord(p + 22), 720);
  EXPECT_EQ(cdGetWord(p + 60), 1440);
  EXPECT_EQ(pab.tab(20), 1440);
  EXPECT_EQ(pab.lineSpacing(), 1.5);

  CdTableCell cell;
  cell.setRow(2);
  cell.setColumn(3);
  cell.setBorders(1, 2, 3, 0);
  EXPECT_EQ(cell.data()[2], 2);
  EXPECT_EQ(cell.data()[3], 3);
  // Each border takes two bits, the first lowest: 1 + 8 + 48 is 57. The fourth is 0 and adds
  // nothing.
  EXPECT_EQ(cell.data()[10], 1 | (2 << 2) | (3 << 4));

  CdOleBegin ole;
  ole.setName("Sheet");
  EXPECT_EQ(ole.length(), 18u + 6u);
  EXPECT_EQ(ole.bytes().substr(18), std::string("Sheet\0", 6));

  CdDdeBegin dde;
  dde.setEmbeddedCount(7);
  // The count is stored as a yes or no: 7 is kept as 1.
  EXPECT_EQ(cdGetWord(dde.data() + 284), 1);
  dde.setEmbeddedCount(0);
  EXPECT_EQ(cdGetWord(dde.data() + 284), 0);
  EXPECT_TRUE(errorTexts().empty());
}

// One builder limit: the setter run with a value, accepted or refused with the message.
struct LimitCase {
  const char *what;
  // A lambda that captures nothing converts to this plain function pointer. Each run makes a
  // builder of its own, so no case sees what another one set.
  bool (*run)();
  bool accepted;
  const char *message;
};

// Where a limit has two cases they sit on either side of it, such as 15000 and 15001 bytes of
// text. To move a limit, go by these values: the message is fixed text and doesn't follow the
// check.
const LimitCase kLimits[] = {
    {"text 15000", [] { return CdText().setText(std::string(15000, 'a')); }, true, nullptr},
    {"text 15001", [] { return CdText().setText(std::string(15001, 'a')); }, false,
     "Text length may not be greater than 15,000"},
    {"point size 2", [] { return CdText().setPointSize(2); }, true, nullptr},
    {"point size 1", [] { return CdText().setPointSize(1); }, false, "Font sizes must be between 2 and 72"},
    {"point size 73", [] { return CdButton().setPointSize(73); }, false, "Font sizes must be between 2 and 72"},
    {"header text 255", [] { return CdHeader().setText(std::string(255, 'h')); }, true, nullptr},
    {"header text 256", [] { return CdHeader().setText(std::string(256, 'h')); }, false,
     "Header's text may not be longer than 255 characters"},
    {"header font 31", [] { return CdHeader().setFontName(std::string(31, 'f')); }, true, nullptr},
    {"header font 32", [] { return CdHeader().setFontName(std::string(32, 'f')); }, false,
     "Header's FontName length may not be longer than 32 characters"},
    {"link text 255", [] { return CdLink().setText(std::string(255, 'l')); }, true, nullptr},
    {"link text 256", [] { return CdLink().setText(std::string(256, 'l')); }, false,
     "Text length must be 0 - 254 characters long"},
    {"doclink comment 256", [] { return CdDocLink().setComment(std::string(256, 'c')); }, false,
     "Text length must be 0 - 254 characters long"},
    {"button text 512", [] { return CdButton().setText(std::string(512, 'b')); }, true, nullptr},
    {"button text 513", [] { return CdButton().setText(std::string(513, 'b')); }, false,
     "Text length must be 0 - 254 characters long"},
    {"font face 5", [] { return CdFontTable().addFont(5, 0x20, 2, "Arial"); }, true, nullptr},
    {"font face 4", [] { return CdFontTable().addFont(4, 0x20, 2, "Arial"); }, false,
     "FontTable FaceNumbers must be greater than 5"},
    {"font name 32", [] { return CdFontTable().addFont(9, 0, 0, std::string(32, 'n')); }, false,
     "FontTable's FontName length may not be longer than 32 characters"},
    {"server 31", [] { return CdDdeBegin().setServerName(std::string(31, 's')); }, true, nullptr},
    {"server 32", [] { return CdDdeBegin().setServerName(std::string(32, 's')); }, false,
     "Server name can not exceed 31 characters"},
    {"topic 100", [] { return CdDdeBegin().setTopic(std::string(100, 't')); }, false,
     "Topic name can not exceed 99 characters"},
    {"item 64", [] { return CdDdeBegin().setItemName(std::string(64, 'i')); }, false,
     "Item name can not exceed 63 characters"},
    {"embedded 80", [] { return CdDdeBegin().setEmbeddedDocumentName(std::string(80, 'e')); }, false,
     "Past Embed Doc name can not exceed 79 characters"},
    {"style 35", [] { return CdStyleName().setStyleName(std::string(35, 'y')); }, true, nullptr},
    {"style 36", [] { return CdStyleName().setStyleName(std::string(36, 'y')); }, false,
     "Style Name can not exceed 35 characters"},
    {"justify 4", [] { return CdPabDefinition().setJustification(4); }, true, nullptr},
    {"justify 5", [] { return CdPabDefinition().setJustification(5); }, false,
     "Justify number has to be in the range of: 0 - 4"},
    {"line spacing 1.25", [] { return CdPabDefinition().setLineSpacing(1.25); }, false,
     "Valid LineSpacing values are: 1.0, 1.5, 2.0"},
    {"spacing before 3", [] { return CdPabDefinition().setSpacingBefore(3.0); }, false,
     "Valid ParagraphSpacingBefore values are: 1.0, 1.5, 2.0"},
    {"spacing after 0", [] { return CdPabDefinition().setSpacingAfter(0.0); }, false,
     "Valid ParagraphSpacingAfter values are: 1.0, 1.5, 2.0"},
    {"tab count 20", [] { return CdPabDefinition().setTabCount(20); }, true, nullptr},
    {"tab count 21", [] { return CdPabDefinition().setTabCount(21); }, false,
     "TAB number has to be in the range of: 1 - 20"},
    // Tab 0 would overwrite the tab count at offset 20.
    {"tab 0", [] { return CdPabDefinition().setTab(0, 1); }, false, "TAB number has to be in the range of: 1 - 20"},
    {"tab 21", [] { return CdPabDefinition().setTab(21, 1); }, false, "TAB number has to be in the range of: 1 - 20"},
};

TEST_F(CdRecordTest, BuilderLimitsAndMessages) {
  for (const LimitCase &c : kLimits) {
    SCOPED_TRACE(c.what);
    testing::freshErrorContext();
    EXPECT_EQ(c.run(), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(errorTexts().empty());
      EXPECT_EQ(callErrorCode(), 0);
    } else {
      EXPECT_EQ(errorTexts(), std::vector<std::string>{c.message});
      EXPECT_EQ(callErrorCode(), kCdBuilderFailure);
    }
  }
}

TEST_F(CdRecordTest, RefusedSetterLeavesTheRecord) {
  CdText text;
  ASSERT_TRUE(text.setText("keep"));
  // A copy taken before the refused calls. A setter checks its value before it writes, so the
  // text, its length word and the point size are all as they were.
  const std::string before = text.bytes();
  EXPECT_FALSE(text.setText(std::string(15001, 'z')));
  EXPECT_FALSE(text.setPointSize(100));
  EXPECT_EQ(text.bytes(), before);
}

TEST_F(CdRecordTest, BuilderFromARecordOfAnotherKindUsesTheDefault) {
  const CdParagraph paragraph;
  // The kind is checked as the record is taken in. A wrong one is reported, yet the object is
  // still a usable text record; a constructor has no status to return, so the caller has to look
  // at the error context.
  const CdText fromParagraph(paragraph.data(), paragraph.length());
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"CD must be type: SIG_CD_TEXT"});
  EXPECT_EQ(callErrorCode(), kCdBuilderFailure);
  EXPECT_EQ(fromParagraph.bytes(), CdText().bytes());

  testing::freshErrorContext();
  CdText original;
  original.setText("copied");
  const CdText copy(original.data(), original.length());
  EXPECT_TRUE(errorTexts().empty());
  EXPECT_EQ(copy.text(), "copied");
  // A record shorter than its kind's fixed part is widened, never read beyond.
  const auto shortText = bytesOf({0x85, 0xFF, 0x05, 0x00, 0x01});
  const CdText widened(shortText.data(), shortText.size());
  // The record claims 5 bytes where a text record has at least 8. It is filled out to 8 and its
  // length word is rewritten to match, so the fixed fields lie inside the record.
  EXPECT_EQ(widened.length(), 8u);
  EXPECT_EQ(cdRecordLength(widened.data(), widened.length()), 8u);
}

TEST_F(CdRecordTest, FontTableGrowsByOneEntryPerFont) {
  CdFontTable table;
  ASSERT_TRUE(table.addFont(5, 0x25, 0x01, "Courier"));
  ASSERT_TRUE(table.addFont(6, 0x10, 0x02, "Times"));
  EXPECT_EQ(table.count(), 2u);
  // Each entry takes 34 bytes whatever the name's length, so two fonts make 6 + 68 = 74, and
  // addFont brings the header's length up with them.
  EXPECT_EQ(table.length(), 6u + 2 * 34u);
  EXPECT_EQ(cdRecordLength(table.data(), table.length()), 6u + 2 * 34u);
  EXPECT_EQ(table.face(2), 6);
  EXPECT_EQ(table.family(1), 0x20);
  EXPECT_EQ(table.pitch(1), 0x01);
  EXPECT_EQ(table.name(2), "Times");
  EXPECT_TRUE(errorTexts().empty());
  // Fonts are numbered from 1, so with two in the table both 3 and 0 are out of range. Each gives
  // an empty value and the same error text.
  EXPECT_EQ(table.face(3), 0);
  EXPECT_EQ(table.name(0), "");
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"FontNumbers is too large", "FontNumbers is too large"}));
}

TEST_F(CdRecordTest, OddRecordsArePaddedToEvenOffsets) {
  auto rich = emptyRich();
  const auto odd = textRecord(5);     // length 13
  const auto even = textRecord(4);    // length 12
  rich->appendRecord(odd.data(), odd.size());
  rich->appendRecord(even.data(), even.size());
  EXPECT_EQ(rich->totalLength(), 14u + 12u);
  const uint8_t *first = rich->firstRecord();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[13], 0);  // the pad byte
  const uint8_t *second = rich->nextRecord();
  // The first record still says 13, and the walk steps 14 to pass the pad. Both pointers lead into
  // the one working buffer, which is why they can be compared.
  ASSERT_EQ(second, first + 14);
  EXPECT_EQ(cdRecordLength(second, 12), 12u);
  EXPECT_EQ(rich->nextRecord(), nullptr);
  EXPECT_EQ(rich->nextRecord(), nullptr);
}

TEST_F(CdRecordTest, InsertAtCursorNeedsACursor) {
  auto rich = emptyRich();
  const CdParagraph paragraph;
  EXPECT_EQ(rich->insertRecordAtCursor(paragraph.data(), paragraph.length()), kRichNoData);
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"LNRich: Failure due to lack of data to work with"});
  EXPECT_EQ(callErrorCode(), kRichNoData);

  const auto text = textRecord(3);
  rich->appendRecord(text.data(), text.size());
  rich->appendRecord(text.data(), text.size());
  rich->firstRecord();
  // The cursor is now on the second text record, and the insert goes in front of it: text,
  // paragraph, text. Each text is 8 + 3 = 11 bytes, padded to 12, so the total is 12 + 2 + 12.
  rich->nextRecord();
  testing::freshErrorContext();
  ASSERT_EQ(rich->insertRecordAtCursor(paragraph.data(), paragraph.length()), 0);
  EXPECT_EQ(rich->totalLength(), 12u + 2u + 12u);
  std::vector<uint16_t> kinds;
  for (const uint8_t *r = rich->firstRecord(); r != nullptr; r = rich->nextRecord()) kinds.push_back(cdRecordKind(r, 4));
  EXPECT_EQ(kinds, (std::vector<uint16_t>{SIG_CD_TEXT, SIG_CD_PARAGRAPH, SIG_CD_TEXT}));
}

TEST_F(CdRecordTest, MalformedRecordsEndTheWalk) {
  // A record claiming length 0 would never advance; one claiming more than
  // there is takes what remains.
  const auto zero = bytesOf({0x85, 0xFF, 0x00, 0x00, 0x81, 0x02});
  std::unique_ptr<LNRich> rich;
  ASSERT_EQ(LNRich::create("Body", zero.data(), zero.size(), 1, true, 0, &rich), 0);
  EXPECT_NE(rich->firstRecord(), nullptr);
  EXPECT_EQ(rich->nextRecord(), nullptr);
  EXPECT_EQ(rich->valueCount(), 1u);
  // The walk ends, but the bytes after the bad record aren't lost: the paragraph behind it stays
  // in the same value, which holds all 6 bytes.
  EXPECT_EQ(*rich->value(1), std::string(zero.begin(), zero.end()));

  const auto tooLong = bytesOf({0x85, 0xFF, 0x40, 0x00, 'a', 'b'});
  ASSERT_EQ(LNRich::create("Body", tooLong.data(), tooLong.size(), 1, true, 0, &rich), 0);
  EXPECT_EQ(rich->valueCount(), 1u);
  // The record claims 0x40, or 64, bytes and has 6, so the value is cut to the 6 there are.
  EXPECT_EQ(rich->valueLength(1), tooLong.size());
}

// Segment sizes of a stream of records of the given lengths.
std::vector<size_t> segmentsOf(const std::vector<size_t> &textLengths) {
  auto rich = emptyRich();
  for (size_t n : textLengths) {
    const auto record = textRecord(n);
    rich->appendRecord(record.data(), record.size());
  }
  std::vector<size_t> sizes;
  for (uint32_t i = 1; i <= rich->valueCount(); ++i) sizes.push_back(rich->valueLength(i));
  return sizes;
}

TEST_F(CdRecordTest, SegmentsHoldWholeRecordsOfAtMost45000Bytes) {
  struct Case {
    const char *what;
    std::vector<size_t> textLengths;  // each record is 8 + n (+ pad)
    std::vector<size_t> segments;
  };
  // Records are packed in order until the next wouldn't fit. 22492 + 8 is 22500, and two make
  // exactly 45000; with 22493 the second is 22501, padded to 22502, and starts a segment. A record
  // is not split, so one of 50008 gets a segment to itself above the limit. Pads count, the last
  // one too: 14 + 14 is 28.
  const Case cases[] = {
      {"empty stream", {}, {}},
      {"exactly 45000", {22492, 22492}, {45000}},
      {"one byte over", {22492, 22493}, {22500, 22502}},
      {"45000 then 2 more", {44992, 0}, {45000, 8}},
      {"one long record alone", {50000}, {50008}},
      {"long record after a short one", {10, 50000, 10}, {18, 50008, 18}},
      {"odd record padded inside a segment", {5, 5}, {28}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(segmentsOf(c.textLengths), c.segments);
  }
}

TEST_F(CdRecordTest, ExactlyFullSegmentThenOneParagraph) {
  auto rich = emptyRich();
  const auto full = textRecord(44992);
  const CdParagraph paragraph;
  rich->appendRecord(full.data(), full.size());
  EXPECT_EQ(rich->valueCount(), 1u);
  // The values are joined into the stream again, so that the append goes on after the 45000 bytes.
  // The paragraph's two bytes don't fit in the full segment and make a second.
  rich->loadWorkingBuffer();
  rich->appendRecord(paragraph.data(), paragraph.length());
  EXPECT_EQ(rich->valueCount(), 2u);
  EXPECT_EQ(rich->valueLength(2), 2u);
}

TEST_F(CdRecordTest, ReloadingArbitraryChunksGivesTheStreamBack) {
  std::string stream;
  for (size_t n : {3u, 40000u, 7u, 20000u}) {
    const auto record = textRecord(n, static_cast<char>('a' + n % 26));
    stream.append(reinterpret_cast<const char *>(record.data()), record.size());
    // Pads an odd record by hand as appendRecord would. The record lengths 11, 40008, 15 and 20008
    // become 12, 40008, 16 and 20008, or 60044 in all.
    if (record.size() % 2) stream.push_back('\0');
  }
  std::unique_ptr<LNRich> rich;
  ASSERT_EQ(LNRich::create("Body", nullptr, 0, 1, false, 0, &rich), 0);
  // The chunks end inside records and at odd offsets: values appended this way needn't hold whole
  // records, as long as together they make the stream.
  for (size_t at = 0; at < stream.size(); at += 7777) rich->appendValue(stream.substr(at, 7777));
  EXPECT_EQ(rich->totalLength(), stream.size());
  rich->loadWorkingBuffer();
  ASSERT_EQ(rich->totalLength(), stream.size());
  EXPECT_EQ(std::memcmp(rich->start(), stream.data(), stream.size()), 0);
  std::string segmented;
  for (uint32_t i = 1; i <= rich->valueCount(); ++i) segmented += *rich->value(i);
  EXPECT_EQ(segmented, stream);
  // The first three padded records make 12 + 40008 + 16 = 40036 bytes and fit in one segment; the
  // last would bring it to 60044, so it starts the second.
  EXPECT_EQ(rich->valueCount(), 2u);  // 3 + 40000 records, then 7 + 20000
}

TEST_F(CdRecordTest, RichTextKeepsOnlySignSealAndProtected) {
  auto rich = emptyRich();
  // 0x0004 is dropped and 0x0001 stays. The four setters that follow change nothing; setProtected
  // and setSeal add 0x0202 between them, for 0x0203.
  rich->setFlags(0x0004 | 0x0001);
  EXPECT_EQ(rich->flags(), 0x0001);
  rich->setSummary();
  rich->setNames();
  rich->setReaders();
  rich->setReadWriters();
  EXPECT_EQ(rich->flags(), 0x0001);
  rich->setProtected();
  rich->setSeal();
  EXPECT_EQ(rich->flags(), 0x0203);
  std::unique_ptr<LNRich> named;
  EXPECT_EQ(LNRich::create(std::string(33, 'n'), nullptr, 0, 1, true, 0, &named), kFieldNameTooLong);
  EXPECT_EQ(named, nullptr);
}

TEST_F(CdRecordTest, GrowthIsIn45000ByteSteps) {
  auto rich = emptyRich();
  EXPECT_EQ(rich->capacity(), 0u);
  const CdParagraph paragraph;
  rich->appendRecord(paragraph.data(), paragraph.length());
  EXPECT_EQ(rich->capacity(), 45000u);
  const auto big = textRecord(60000);
  rich->appendRecord(big.data(), big.size());
  // The total of 2 + 60008 = 60010 bytes is over one step and under two, so the capacity goes to
  // 90000 and not to the size needed.
  EXPECT_EQ(rich->capacity(), 90000u);
}

}  // namespace
}  // namespace talvorin
