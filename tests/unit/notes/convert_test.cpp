// The runtime's text and composite-data conversions: the records made of a
// text under each paragraph-delimiter flag, the text made of records and of
// plain text (wrapping by characters, delimiters, tabs, tables), the C API's
// memory blocks and statuses, and a seeded round trip over generated texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "notes/api/convert.h"
#include "notes/api/status.h"
#include "notes/convert/cd_stream.h"
#include "notes/convert/composite_to_text.h"
#include "notes/convert/text_to_composite.h"
#include "notes/core/memory_handles.h"

namespace {

using namespace notesrt::convert;

// Takes numbers so that NUL and bytes above 0x7F can be written plainly; a string made from a
// literal would end at its first NUL.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The records of a stream in short: DEF, STYLE(name), P, REF, T[text] with
// NUL shown as |, and the kind in hex for the others.
std::string describe(std::string_view stream) {
  std::string out;
  CdRecordView record;
  // Records start at even offsets. The pad byte after a record of odd length is not part of its
  // length, so a text record of 13 bytes moves the walk on by 14. The walk ends at the first
  // record that cdRecordAt refuses.
  for (size_t at = 0; at < stream.size() && cdRecordAt(stream, at, &record); at += record.length + (record.length & 1)) {
    const std::string_view body = stream.substr(at, record.length);
    if (!out.empty()) out += ' ';
    switch (record.kind) {
      case kCdPabDefinition: out += "DEF"; break;
      // The name begins eight bytes into the record and is filled up with NULs, so it is cut at
      // the first one.
      case kCdStyleName: out += "STYLE(" + std::string(body.substr(8).substr(0, body.substr(8).find('\0'))) + ")"; break;
      case kCdParagraph: out += "P"; break;
      case kCdPabReference: out += "REF"; break;
      case kCdText: {
        // Four bytes of kind and length and four of font stand before the characters of a text
        // run.
        std::string text(body.substr(8));
        for (char &c : text)
          if (c == '\0') c = '|';
        out += "T[" + text + "]";
        break;
      }
      default: out += std::to_string(record.kind);
    }
  }
  return out;
}

// Only the paragraphs: [text of its runs] per paragraph.
std::string paragraphs(std::string_view stream) {
  std::string out;
  CdRecordView record;
  for (size_t at = 0; at < stream.size() && cdRecordAt(stream, at, &record); at += record.length + (record.length & 1)) {
    // A paragraph record closes the paragraph before it and opens the next, so a paragraph without
    // any text shows as [] and several runs of one paragraph are joined in one pair of brackets.
    if (record.kind == kCdParagraph) out += out.empty() ? "[" : "][";
    if (record.kind == kCdText) {
      std::string text(stream.substr(at + 8, record.length - 8));
      for (char &c : text)
        if (c == '\0') c = '|';
      out += text;
    }
  }
  return out.empty() ? out : out + "]";
}

CompositeLayout flags(uint16_t paraDelimiter, std::string_view lineDelimiter = {}) {
  CompositeLayout layout;
  layout.paraDelimiter = paraDelimiter;
  layout.lineDelimiter = lineDelimiter;
  return layout;
}

TEST(TextToComposite, DefaultRecordsByteForByte) {
  const std::string stream = textToComposite("Hello", CompositeLayout{});
  // Words are stored low byte first. The definition is 70 bytes long, six given here and 64 zeros,
  // and carries the number 1 that the reference record repeats.
  std::string expected = bytes({0x82, 0xFF, 70, 0, 1, 0});
  expected.append(64, '\0');
  // The text record's length of 13 is eight bytes of header and font plus the five of Hello; the
  // last NUL is the pad byte that it leaves out.
  expected += bytes({0x81, 2, 0x83, 4, 1, 0, 0x85, 0xFF, 13, 0, 0x01, 0x00, 0x00, 0x0A}) + "Hello" + bytes({0});
  EXPECT_EQ(stream, expected);
  // An empty text gives no records at all, not a definition with an empty paragraph.
  EXPECT_EQ(textToComposite("", CompositeLayout{}), "");
}

TEST(TextToComposite, EachParagraphDelimiterFlag) {
  struct Case {
    uint16_t flags;
    const char *text;
    const char *expected;
  };
  // LF, CR LF and a lone CR each end a line here. The line after five holds one space, which tells
  // the flags apart: it is no paragraph break for BLANKLINE, it is one for ANYBLANKLINE, and for
  // INDENTEDLINE it counts as an indented line.
  const std::string text = "one\ntwo\n\n  three\nfour:\nfive\n \nsix\r\nseven\rend";
  // An empty line that divides paragraphs becomes an empty paragraph of its own, hence the []
  // after two. Where it divides nothing it stays as a line, seen as || in the first row. COLON
  // starts a new paragraph after a line that ends in a colon, and flags given together each have
  // their effect.
  const Case cases[] = {
      {0, "", "[one|two||  three|four:|five| |six|seven|end]"},
      {PARADELIM_BLANKLINE, "", "[one|two][][  three|four:|five| |six|seven|end]"},
      {PARADELIM_INDENTEDLINE, "", "[one|two|][  three|four:|five][ |six|seven|end]"},
      {PARADELIM_ANYBLANKLINE, "", "[one|two][][  three|four:|five][ ][six|seven|end]"},
      {PARADELIM_ANYLINE, "", "[one][two][][  three][four:][five][ ][six][seven][end]"},
      {PARADELIM_COLON, "", "[one|two||  three|four:][five| |six|seven|end]"},
      {PARADELIM_BLANKLINE | PARADELIM_COLON, "", "[one|two][][  three|four:][five| |six|seven|end]"},
  };
  for (const Case &c : cases) EXPECT_EQ(paragraphs(textToComposite(text, flags(c.flags))), c.expected) << c.flags;
}

TEST(TextToComposite, GivenLineDelimiterOnlyEndsLines) {
  // With CR LF given as the delimiter, the lone LF between b and c is an ordinary character and
  // stays in the text.
  const std::string stream = textToComposite("a\r\nb\nc\r\n\r\nd", flags(PARADELIM_BLANKLINE, "\r\n"));
  EXPECT_EQ(paragraphs(stream), "[a|b\nc][][d]");
  // A line end at the very end adds no empty line; a second one does.
  EXPECT_EQ(paragraphs(textToComposite("a\n", flags(PARADELIM_BLANKLINE))), "[a]");
  // The first line end closes the line of a, the second closes an empty line, which becomes the
  // empty paragraph.
  EXPECT_EQ(paragraphs(textToComposite("a\n\n", flags(PARADELIM_BLANKLINE))), "[a][]");
}

TEST(TextToComposite, FontAndStyle) {
  CompositeLayout layout = flags(PARADELIM_ANYLINE);
  layout.fontId = 0x48020304;  // face 4, attributes 3, colour 2, 72 points
  layout.styleName = "Body Text";
  const std::string stream = textToComposite("x\ny", layout);
  // Definition and style name come once at the start, and only the first paragraph has a
  // reference; the second goes on without one.
  EXPECT_EQ(describe(stream), "DEF STYLE(Body Text) P REF T[x] P T[y]");
  const size_t run = stream.find(bytes({0x85, 0xFF}));
  // The font follows the four bytes of kind and length and is stored low byte first, so 0x48020304
  // reads 4, 3, 2, 0x48.
  EXPECT_EQ(stream.substr(run + 4, 4), bytes({4, 3, 2, 0x48}));
  // The definition record before the style takes up 70 bytes, so the style record begins at this
  // offset.
  const size_t style = 70;
  // The style record is 44 bytes long, which leaves 36 bytes for the name after these eight.
  EXPECT_EQ(stream.substr(style, 8), bytes({0xA6, 44, 0, 0, 0, 0, 1, 0}));
}

TEST(TextToComposite, LongParagraphInRunsOfAtMost15000BytesCutBetweenCharacters) {
  // The loop adds five bytes at a time and ends at 40001, too much for two runs of 15000. The
  // character that starts at offset 14998 takes three bytes and would be split by a cut at 15000,
  // so the first run has to end before it.
  std::string text = "a";  // so that 15000 falls inside a character
  while (text.size() < 40000) text += "\xC3\xA9\xE4\xB8\xAD";  // é and a CJK character
  const std::string stream = textToComposite(text, CompositeLayout{});
  CdRecordView record;
  std::string joined;
  int runs = 0;
  for (size_t at = 0; at < stream.size() && cdRecordAt(stream, at, &record); at += record.length + (record.length & 1)) {
    if (record.kind != kCdText) continue;
    ++runs;
    const std::string_view run = std::string_view(stream).substr(at + 8, record.length - 8);
    EXPECT_LE(run.size(), kMaxTextRun);
    // In UTF-8 a byte whose top two bits are 10 continues a character, so a run may not begin with
    // one.
    EXPECT_NE(static_cast<unsigned char>(run.front()) & 0xC0, 0x80) << "run begins inside a character";
    joined += run;
  }
  EXPECT_EQ(runs, 3);
  // The runs put together must be the text again: no byte is lost, doubled or added where it was
  // cut.
  EXPECT_EQ(joined, text);
}

// A line length of 0 means no wrapping, and an empty delimiter stands for LF.
TextLayout wrap(size_t lineLength, std::string_view delimiter = {}, bool expandTabs = true) {
  return TextLayout{delimiter, lineLength, expandTabs};
}

TEST(PlainTextToText, WrapsByCharactersAtBlanksAndBreaksLongWords) {
  struct Case {
    const char *text;
    size_t lineLength;
    const char *delimiter;
    bool expandTabs;
    const char *expected;
  };
  // The quick has nine characters, so it fills a line of 9 and also one of 10, where the blank at
  // the break is dropped. An expanded tab goes on to the next multiple of eight, so a and a tab
  // make eight columns; kept as it is, a tab counts one character, so ab, tab, c just fits into 4.
  // Blanks that begin a line are kept, and the word after them is cut at 8. Trailing blanks stay
  // while the line still fits, as with abc and two blanks at 5.
  const Case cases[] = {
      {"the quick brown fox", 0, "", true, "the quick brown fox\n"},
      {"the quick brown fox", 10, "", true, "the quick\nbrown fox\n"},
      {"the quick brown fox", 9, "", true, "the quick\nbrown fox\n"},
      {"the quick brown fox", 5, "|", true, "the|quick|brown|fox|"},
      {"abcdefghij klm", 4, "", true, "abcd\nefgh\nij\nklm\n"},
      {"ab cd", 1, "", true, "a\nb\nc\nd\n"},
      {"a  b", 2, "", true, "a\nb\n"},
      {"line one\nline two\r\n\r\nend\n", 0, "\r\n", true, "line one\r\nline two\r\n\r\nend\r\n"},
      // Characters, not bytes: each accented or CJK character counts one.
      {"caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", 11, "", true,
       "caf\xC3\xA9 cr\xC3\xA8me\nbr\xC3\xBBl\xC3\xA9" "e\n"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99", 2, "", true,
       "\xE6\x97\xA5\xE6\x9C\xAC\n\xE8\xAA\x9E\xE3\x81\xA7\n\xE3\x81\x99\n"},
      // Bytes that are no UTF-8 pass through, one character each.
      {"\xFF\xFE\xC3 x", 2, "", true, "\xFF\xFE\n\xC3\n" "x\n"},
      {"a\tb", 0, "", true, "a       b\n"},
      {"a\tb", 0, "", false, "a\tb\n"},
      {"ab\tc", 4, "", false, "ab\tc\n"},
      {"ab\tcd", 4, "", false, "ab\ncd\n"},
      {"    indented text", 8, "", true, "    inde\nnted\ntext\n"},
      // Blanks at a break are dropped, also at the end of a line.
      {"abc      ", 5, "", true, "abc\n"},
      {"abc  ", 5, "", true, "abc  \n"},
      {"        ", 3, "", false, "   \n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(plainTextToText(c.text, wrap(c.lineLength, c.delimiter, c.expandTabs)), c.expected)
        << c.text << " at " << c.lineLength;
  // An empty text gives nothing, not a lone line end.
  EXPECT_EQ(plainTextToText("", wrap(80)), "");
}

// Records by hand: a byte-form record of kind and the given body bytes.
std::string byteRecord(int kind, std::string body) { return bytes({kind, static_cast<int>(body.size() + 2)}) + body; }
// The word form: kind and length take two bytes each, low byte first. The length counts these four
// bytes and the body but not the pad byte added to reach an even size.
std::string wordRecord(int kind, std::string body) {
  std::string record = bytes({kind & 0xFF, kind >> 8, static_cast<int>((body.size() + 4) & 0xFF),
                              static_cast<int>((body.size() + 4) >> 8)}) + body;
  if (record.size() & 1) record.push_back('\0');
  return record;
}
// The four bytes before the text are the font, so textRun("Before") has a length of 4 + 4 + 6 =
// 14.
std::string textRun(std::string text) { return wordRecord(0xFF85, bytes({1, 0, 0, 10}) + text); }
std::string para() { return bytes({0x81, 2}); }
// Row and column come first in the body, and the zeros fill the record up to 18 bytes.
std::string cell(int row, int column) { return byteRecord(0xA4, bytes({row, column}) + std::string(14, '\0')); }

TEST(CompositeToText, TablesHotspotsAndObjects) {
  // The zero in the second byte marks the long form, where the length follows in four bytes. The
  // picture adds no text, but a wrong length would lose the records after it.
  const std::string picture = bytes({0x95, 0, 10, 0, 0, 0, 1, 2, 3, 4});  // long form, 10 bytes
  const std::string stream =
      para() + textRun("Before") + byteRecord(0xA3, std::string(12, '\0')) + cell(0, 0) + para() + textRun("a1") +
      cell(0, 1) + para() + textRun("b1") + para() + textRun("more") + cell(1, 0) + textRun("a2") + cell(1, 1) +
      textRun("b2") + byteRecord(0xA5, std::string(4, '\0')) + para() + textRun("Press ") +
      wordRecord(0xFFA9, std::string(8, '\0')) + textRun("here") + byteRecord(0xAA, "") + picture +
      wordRecord(0xFFAB, std::string(12, '\0') + "OK") + para() + wordRecord(0xFF91, bytes({1, 0}) + "link") +
      wordRecord(0xFF92, std::string(40, '\0') + "a comment");
  // Cells of a row are divided by a tab and a new row starts a new line. A second paragraph inside
  // a cell is joined with a blank, as in b1 more, so that a row stays on one line. OK and link are
  // taken from the ends of the records 0xFFAB and 0xFF91, while the text in 0xFF92 is left out.
  EXPECT_EQ(compositeToText(stream, wrap(0, "", false)), "Before\na1\tb1 more\na2\tb2\nPress hereOK\nlink\n");
  // The substring starts after Before and its line end. With tabs expanded, a1 is filled up with
  // six blanks and b1 begins at column 8.
  EXPECT_EQ(compositeToText(stream, wrap(0, "", true)).substr(7, 12), "a1      b1 m");
}

TEST(CompositeToText, DamagedRecordEndsTheWalk) {
  // The last record claims 64 bytes where only nine are left; what came before it is still given.
  const std::string stream = para() + textRun("kept") + bytes({0x85, 0xFF, 0x40, 0}) + "short";
  EXPECT_EQ(compositeToText(stream, wrap(0)), "kept\n");
  // A length of 2 is less than the four bytes of kind and length, so the record cannot be valid.
  EXPECT_EQ(compositeToText(bytes({0x85, 0xFF, 2, 0}), wrap(0)), "");
}

// A stream converted item by item, cut between any two records, gives the
// text of the whole stream.
TEST(CompositeToText, CutBetweenAnyRecordsGivesTheSameText) {
  // A paragraph of many lines fills several text runs; blank lines and an
  // empty line inside a paragraph on either side of the runs' ends.
  std::string text = "first paragraph\nstill first\n\nsecond\n\n\nafter two blank lines\nlast\n\n";
  for (int i = 0; i < 40; ++i) text += std::string(997, 'a' + i % 26) + (i == 14 ? "\n\n" : "\n");
  text += "end";
  for (const uint16_t paraDelimiter : {PARADELIM_BLANKLINE, PARADELIM_INDENTEDLINE}) {
    const std::string stream = textToComposite(text, flags(paraDelimiter));
    const std::string whole = compositeToText(stream, wrap(0));
    // The whole must be right first, or both sides of the comparison below could be wrong in the
    // same way.
    ASSERT_EQ(whole, text + "\n");
    CdRecordView record;
    for (size_t at = 0; at < stream.size() && cdRecordAt(stream, at, &record);) {
      // Moving on before the cut puts it after the record just read, so the last round cuts at the
      // end of the stream and converts an empty second part.
      at += record.length + (record.length & 1);
      // A converted part ends with a line end, as kept does above, so the sum can equal the whole
      // only if the runs of this long paragraph divide between lines.
      const std::string cut = compositeToText(std::string_view(stream).substr(0, at), wrap(0)) +
                              compositeToText(std::string_view(stream).substr(at), wrap(0));
      EXPECT_EQ(cut, whole) << "cut at " << at << " flags " << paraDelimiter;
    }
  }
}

// Text to rich text to text, not wrapped, gives the text back with its line
// ends as the delimiter (LF) and a line end after its last line.
TEST(ConvertRoundTrip, GeneratedTextsComeBack) {
  // The fixed seed makes the same texts on each run, so a round named in a failure can be
  // repeated.
  std::mt19937 random(20261225);
  // Separate CR and LF pieces may land side by side and then make one line end, and 0xFF puts a
  // byte that is no UTF-8 into the text.
  const std::vector<std::string> pieces = {"a",  "word", " ",  "  ",        "\t", "\n",           "\r\n", "\r",
                                           ":",  "\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xFF", "x:", "longerword"};
  // The last value sets the five lowest bits at once, to have the rules work together.
  const uint16_t flagSets[] = {0, PARADELIM_BLANKLINE, PARADELIM_INDENTEDLINE, PARADELIM_ANYBLANKLINE,
                               PARADELIM_ANYLINE, PARADELIM_COLON, 0x1F};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    // One unbroken word longer than a run must come back without a line end where the runs meet.
    // Rounds 0, 50, 100 and so on up to 450 go through the seven flag sets in turn, so each set
    // gets such a text.
    if (round % 50 == 0) text.append(16000 + random() % 3000, 'z');  // beyond one text run
    std::string expected;
    for (size_t i = 0; i < text.size(); ++i) {
      // Builds the expected text apart from the code under test: a CR takes the LF after it along,
      // so a, CR LF, CR, b becomes a, an empty line and b.
      if (text[i] == '\r') {
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        expected += '\n';
      } else {
        expected += text[i];
      }
    }
    // A text that already ends in a line end gets no second one, and an empty text stays empty.
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    const uint16_t paraDelimiter = flagSets[round % std::size(flagSets)];
    const std::string stream = textToComposite(text, flags(paraDelimiter));
    EXPECT_EQ(compositeToText(stream, wrap(0, "", false)), expected) << "round " << round << " flags " << paraDelimiter;
  }
}

// ---- The C API -------------------------------------------------------------

DHANDLE valueBlock(WORD type, std::string_view value) {
  DHANDLE handle = NULLHANDLE;
  // A value in memory is its type word, low byte first, and then the data. The text x therefore
  // takes three bytes, and the lengths given to the conversions count the type word too. The
  // caller frees the block.
  EXPECT_EQ(OSMemAlloc(0, static_cast<DWORD>(value.size() + 2), &handle), NOERROR);
  auto *at = static_cast<char *>(OSLock(handle));
  at[0] = static_cast<char>(type & 0xFF);
  at[1] = static_cast<char>(type >> 8);
  std::copy(value.begin(), value.end(), at + 2);
  OSUnlock(handle);
  return handle;
}

// Copies the bytes out while the block is locked and then frees it, so a result can be taken only
// once. No handle gives an empty string, as a conversion of nothing does.
std::string takeBlock(DHANDLE handle, DWORD length) {
  if (handle == NULLHANDLE) return {};
  const std::string out(static_cast<const char *>(OSLock(handle)), length);
  OSUnlock(handle);
  EXPECT_EQ(OSMemFree(handle), NOERROR);
  return out;
}

TEST(ConvertApi, TextToCompositeAndBackThroughMemoryBlocks) {
  // Compared again at the end: once the test has freed its own blocks and the results, the
  // conversions may have left none behind.
  const size_t before = notesrt::memoryHandlesInUse();
  const DHANDLE text = valueBlock(TYPE_TEXT, "one\ntwo\n\nthree");
  // Values that no good result has, so an output that was never written shows up.
  DHANDLE result = 0xFFFF;
  DWORD length = 99;
  // The 16 bytes are the type word and the fourteen characters of the text.
  ASSERT_EQ(ConvertItemToComposite(BLOCKID{text, 0, 0}, 16, 0x0A000001, "", PARADELIM_BLANKLINE, &result, &length, 1,
                                   "Plain", 0, 0),
            NOERROR);
  OSMemFree(text);
  const std::string composite = takeBlock(result, length);
  ASSERT_GE(composite.size(), 2u);
  // The result begins with its own type word, which has to come off before the records can be
  // walked.
  EXPECT_EQ(composite.substr(0, 2), bytes({1, 0}));
  EXPECT_EQ(describe(std::string_view(composite).substr(2)), "DEF STYLE(Plain) P REF T[one|two] P T[] P T[three]");

  // valueBlock puts a type word in front again, so the one in the result is cut off here and the
  // full size is right for the call below.
  const DHANDLE rich = valueBlock(TYPE_COMPOSITE, std::string_view(composite).substr(2));
  ASSERT_EQ(ConvertItemToText(BLOCKID{rich, 0, 0}, static_cast<DWORD>(composite.size()), "\r\n", 0, &result, &length,
                              1),
            NOERROR);
  OSMemFree(rich);
  EXPECT_EQ(takeBlock(result, length), "one\r\ntwo\r\n\r\nthree\r\n");
  EXPECT_EQ(notesrt::memoryHandlesInUse(), before);
}

TEST(ConvertApi, StatusesAndEmptyResults) {
  DHANDLE result = 0xFFFF;
  DWORD length = 99;
  const DHANDLE empty = valueBlock(TYPE_TEXT, "");
  // A length of 2 is the type word alone, a valid value without text: the call succeeds, and no
  // handle is given to free.
  EXPECT_EQ(ConvertItemToComposite(BLOCKID{empty, 0, 0}, 2, 0x0A000001, nullptr, 1, &result, &length, 0, nullptr, 0, 0),
            NOERROR);
  EXPECT_EQ(result, NULLHANDLE);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(ConvertItemToText(BLOCKID{empty, 0, 0}, 2, nullptr, 80, &result, &length, 1), NOERROR);
  EXPECT_EQ(result, NULLHANDLE);
  // Beyond the block, below the type word, a foreign type, no memory handle,
  // no output, a style name too long.
  EXPECT_EQ(ConvertItemToText(BLOCKID{empty, 0, 0}, 3, nullptr, 80, &result, &length, 1), ERR_BAD_PARAMETER);
  // Starting one byte further on, the same two bytes would reach past the end of the block.
  EXPECT_EQ(ConvertItemToText(BLOCKID{empty, 0, 1}, 2, nullptr, 80, &result, &length, 1), ERR_BAD_PARAMETER);
  EXPECT_EQ(ConvertItemToText(BLOCKID{empty, 0, 0}, 1, nullptr, 80, &result, &length, 1), ERR_BAD_PARAMETER);
  EXPECT_EQ(ConvertItemToComposite(BLOCKID{empty, 0, 0}, 2, 0, nullptr, 1, nullptr, &length, 0, nullptr, 0, 0),
            ERR_BAD_PARAMETER);
  const DHANDLE number = valueBlock(TYPE_NUMBER, std::string(8, '\0'));
  EXPECT_EQ(ConvertItemToText(BLOCKID{number, 0, 0}, 10, nullptr, 80, &result, &length, 1), ERR_BAD_PARAMETER);
  EXPECT_EQ(ConvertItemToComposite(BLOCKID{number, 0, 0}, 10, 0, nullptr, 1, &result, &length, 0, nullptr, 0, 0),
            ERR_BAD_PARAMETER);
  const DHANDLE text = valueBlock(TYPE_TEXT, "x");
  // The name has 37 characters, more than the 36 bytes a style record has for it.
  EXPECT_EQ(ConvertItemToComposite(BLOCKID{text, 0, 0}, 3, 0, nullptr, 1, &result, &length, 1,
                                   "a style name of thirty-six characters", 0, 0),
            ERR_BAD_PARAMETER);
  EXPECT_EQ(ConvertItemToComposite(BLOCKID{0x7777, 0, 0}, 3, 0, nullptr, 1, &result, &length, 0, nullptr, 0, 0),
            ERR_BAD_HANDLE);
  // None of the refused calls put a handle into the output, so there is nothing to free but the
  // inputs.
  EXPECT_EQ(result, NULLHANDLE);
  for (DHANDLE h : {empty, number, text}) OSMemFree(h);
}

}  // namespace
