// Unit tests of the flag name tables and their conversions: the parse and
// render edge cases with their texts, the order and form of every table, the
// adapters through the readers and setters, and the texts and exact sizes of
// renders through the allocation seam.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/rexx_variables.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using Texts = std::vector<std::string>;

// Checks both directions between flag words and lists of names. Cases hold a deferred conversion,
// so one loop can clear the error context, run it and compare status, value, text and reported
// errors. Further tests walk allFlagTables to check the form of the tables and that rendered text
// parses back, then go through the variable readers and setters. The last group swaps the
// allocation function, which is shared state and has to be put back afterwards. This constant is
// the line a reader adds after the texts of a failed parser.
const std::string kGettingText = "Error Getting previous variable from Rexx";

// What one conversion did: its result, the value parsed and the text rendered.
struct Outcome {
  // A conversion fills the members it produces and leaves the others at these defaults, so one
  // comparison serves both directions.
  int status = 0;
  int32_t value = 0;
  std::string text;
};
using Conversion = std::function<Outcome()>;

Conversion parse(const FlagTable &table, const char *text) {
  return [&table, text] {
    Outcome o;
    // A preset no case expects: failing cases expect 0, which shows that the parser clears the
    // value itself instead of leaving it alone.
    o.value = 0x5A5A;
    o.status = parseFlagList(table, text, &o.value);
    return o;
  };
}
Conversion render(const FlagTable &table, int32_t value) {
  return [&table, value] {
    Outcome o;
    // Shows whether a render touched its output; a table that cannot be rendered and a failed
    // allocation both leave this text in place.
    o.text = "unchanged";
    o.status = renderFlags(table, value, &o.text);
    return o;
  };
}
// The two top bits select the priority name, which is written after the flag names: 0 gives MED,
// 0x4000 gives HI and both bits together give LOW. 0x8000 without 0x4000 reads as MED too, so
// 0x8004 becomes REPLFLG_DISABLE REPLFLG_PRIORITY_MED.
Conversion renderRepl(uint16_t word) {
  return [word] {
    Outcome o;
    o.text = "unchanged";
    o.status = renderReplicationFlags(word, &o.text);
    return o;
  };
}
// Unlike a flag list, a font id is one name: outer blanks are dropped but tabs are not, and an
// unknown name is reported exactly as given, without upper-casing.
Conversion fontId(const char *text) {
  return [text] {
    Outcome o;
    o.value = 0x5A5A;
    o.status = parseFontId(text, &o.value);
    return o;
  };
}

struct EdgeCase {
  const char *what;
  // Building the table runs nothing; the work happens in the loop, after the error context has
  // been cleared.
  Conversion run;
  Outcome expected;
  // The expected error list, oldest first; empty means that nothing may be reported.
  Texts texts;
};

class FlagNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
};

TEST_F(FlagNamesTest, EdgeCases) {
  // Parsed names are combined with OR, so a repeated FT_SEARCH_SCORES stays 8. One unknown name
  // fails the whole list: "FILE_DIRS bogus FILE_NONE" gives value 0, one line for each unknown
  // name and then the table's message once. A bit-set render writes a name when all of its bits
  // are set, so DOC_CLASS 1 yields two names of equal value, while DOC_CLASS_ALLNONDATA needs all
  // of 0x7FFE. Zero renders as the table's zero name, or as empty text where there is none.
  const std::vector<EdgeCase> cases = {
      // Parsing
      {"lower case, two blanks", parse(kDbOpenFlags, "dbopen_purge  DBOPEN_NOLOG"), {0, 0x202, ""}, {}},
      {"first and last entries, tabs and outer blanks",
       parse(kDbOpenFlags, " \tDBOPEN_FIXUP_FULL_DOC_SCAN\t\tdbopen_with_scan_lock  "),
       {0, 0x11, ""},
       {}},
      {"comma-joined names are one token", parse(kDbOpenFlags, "dbopen_purge,DBOPEN_NOLOG"),
       {1, 0, ""},
       {"DBOPEN_PURGE,DBOPEN_NOLOG", "Error getting DB_OPEN_FLAGS"}},
      {"two unknown names, one table message", parse(kFileFlags, "FILE_DIRS bogus FILE_NONE"),
       {1, 0, ""},
       {"BOGUS", "FILE_NONE", "Error getting FILE_FLAGS"}},
      {"prefix of a name is unknown", parse(kDocClassFlags, "DOC_CLASS_AL"),
       {1, 0, ""},
       {"DOC_CLASS_AL", "Error getting DOC_CLASS_FLAGS"}},
      {"empty list", parse(kFtSearchFlags, ""), {0, 0, ""}, {}},
      {"all-blank list", parse(kFtSearchFlags, "  \t \t "), {0, 0, ""}, {}},
      {"repeated name", parse(kFtSearchFlags, "FT_SEARCH_SCORES ft_search_scores"), {0, 8, ""}, {}},
      {"a number is not a name", parse(kAccessLevelFlags, "4"),
       {1, 0, ""},
       {"4", "Error getting Access Level Flags"}},
      {"TTFMT has no message of its own", parse(kTtfmtFlags, "ttfmt_bogus"), {1, 0, ""}, {"TTFMT_BOGUS"}},
      {"rich-text table message", parse(kRichDdeClipboard, "TEXT PICTURE"),
       {1, 0, ""},
       {"PICTURE", "Error getting RichText DDE Clipboard Format Flags"}},
      {"same name, other table, other value", parse(kRichOle, "autolink newobject"), {0, 0x14, ""}, {}},
      // Rendering
      {"DOC_CLASS 1 (no multi-bit name for one of its bits)", render(kDocClassFlags, 1),
       {0, 0, "DOC_CLASS_DATA DOC_CLASS_DOCUMENT"},
       {}},
      {"DOC_CLASS 0x7FFE", render(kDocClassFlags, 0x7FFE),
       {0, 0,
        "DOC_CLASS_ACL DOC_CLASS_ALLNONDATA DOC_CLASS_DESIGN DOC_CLASS_FIELD DOC_CLASS_FILTER "
        "DOC_CLASS_FORM DOC_CLASS_HELP DOC_CLASS_HELP_INDEX DOC_CLASS_ICON DOC_CLASS_INFO "
        "DOC_CLASS_REPLFORMULA DOC_CLASS_VIEW"},
       {}},
      {"DOC_CLASS 0", render(kDocClassFlags, 0), {0, 0, "DOC_CLASS_NONE"}, {}},
      {"DOC_CLASS 0x8000", render(kDocClassFlags, 0x8000), {0, 0, "DOC_CLASS_DEFAULT"}, {}},
      {"INTLFORMAT 0", render(kIntlFormatFlags, 0), {0, 0, ""}, {}},
      {"INTLFORMAT two bits in table order", render(kIntlFormatFlags, 0x48),
       {0, 0, "CLOCK_24_HOUR DATE_DMY"},
       {}},
      {"PARFLAGS 0", render(kRichParFlags, 0), {0, 0, "PAR_NONE"}, {}},
      {"access level 4", render(kAccessLevelFlags, 4), {0, 0, "ACL_LEVEL_EDITOR"}, {}},
      {"access level 0", render(kAccessLevelFlags, 0), {0, 0, "ACL_LEVEL_NOACCESS"}, {}},
      {"access level without name", render(kAccessLevelFlags, 9), {0, 0, ""}, {}},
      {"exact colour", render(kRichColor, 10), {0, 0, "COLOR_DARK_BLUE"}, {}},
      {"not a rendered table", render(kDbOpenFlags, 2), {kRenderNotAvailable, 0, "unchanged"}, {}},
      // The replication word, directly and through its table
      {"REPLFLG 0", renderRepl(0), {0, 0, "REPLFLG_PRIORITY_MED"}, {}},
      {"REPLFLG 0x4000", renderRepl(0x4000), {0, 0, "REPLFLG_PRIORITY_HI"}, {}},
      {"REPLFLG 0xC010", renderRepl(0xC010), {0, 0, "REPLFLG_IGNORE_DELETES REPLFLG_PRIORITY_LOW"}, {}},
      {"REPLFLG 0x8004", renderRepl(0x8004), {0, 0, "REPLFLG_DISABLE REPLFLG_PRIORITY_MED"}, {}},
      {"REPLFLG all flag bits", renderRepl(0x7FFF),
       {0, 0,
        "REPLFLG_ABSTRACT REPLFLG_CUTOFF_DELETE REPLFLG_DISABLE REPLFLG_DO_NOT_BROWSE "
        "REPLFLG_DO_NOT_CATALOG REPLFLG_HIDDEN_DESIGN REPLFLG_IGNORE_DELETES "
        "REPLFLG_NEVER_REPLICATE REPLFLG_NO_CHRONOS REPLFLG_PRIORITY_HI"},
       {}},
      {"REPLFLG through its table", render(kReplFlags, 0xC010),
       {0, 0, "REPLFLG_IGNORE_DELETES REPLFLG_PRIORITY_LOW"},
       {}},
      // Font identifiers
      {"font id, blanks and lower case", fontId(" default_bold_font_id "), {0, 0x0A000101, ""}, {}},
      {"default font id", fontId("DEFAULT_FONT_ID"), {0, 0x0A000001, ""}, {}},
      {"foreign font id", fontId("Foreign_Font_Id"), {0, 0x0A000004, ""}, {}},
      {"unknown font id", fontId(" courier "), {1, 0, ""}, {" courier ", "Error, unknown FONTID value"}},
      {"a list is not a font id", fontId("DEFAULT_FONT_ID FOREIGN_FONT_ID"),
       {1, 0, ""},
       {"DEFAULT_FONT_ID FOREIGN_FONT_ID", "Error, unknown FONTID value"}},
      {"tab is not trimmed", fontId("\tDEFAULT_FONT_ID"),
       {1, 0, ""},
       {"\tDEFAULT_FONT_ID", "Error, unknown FONTID value"}},
      {"empty font id", fontId(""), {1, 0, ""}, {"", "Error, unknown FONTID value"}},
      {"long font id", fontId("DEFAULT_FONT_ID_WITH_A_VERY_LONG_TAIL_BEYOND_ANY_NAME"),
       {1, 0, ""},
       {"DEFAULT_FONT_ID_WITH_A_VERY_LONG_TAIL_BEYOND_ANY_NAME", "Error, unknown FONTID value"}},
  };
  for (const EdgeCase &c : cases) {
    SCOPED_TRACE(c.what);
    testing::freshErrorContext();
    const Outcome o = c.run();
    EXPECT_EQ(o.status, c.expected.status);
    EXPECT_EQ(o.value, c.expected.value);
    EXPECT_EQ(o.text, c.expected.text);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

bool isUpperCaseName(const char *name) {
  // The loop would accept an empty name, so it is refused here.
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!((*name >= 'A' && *name <= 'Z') || (*name >= '0' && *name <= '9') || *name == '_')) return false;
  return true;
}

// Order and form of every table, and that every name is found by the parser.
TEST_F(FlagNamesTest, EveryTableIsSortedUpperCaseAndFound) {
  std::set<const FlagTable *> seen;
  for (const FlagTable *table : allFlagTables()) {
    SCOPED_TRACE(table->name);
    // insert reports false for a pointer already in the set.
    EXPECT_TRUE(seen.insert(table).second) << "listed twice";
    ASSERT_FALSE(table->entries.empty());
    std::set<int32_t> values;
    for (size_t i = 0; i < table->entries.size(); ++i) {
      const FlagName &entry = table->entries[i];
      SCOPED_TRACE(entry.name);
      EXPECT_TRUE(isUpperCaseName(entry.name));
      if (i > 0) {
        // Strictly ascending order also excludes two entries with the same name.
        EXPECT_LT(std::strcmp(table->entries[i - 1].name, entry.name), 0);
      }
      // Compares addresses, so the lookup has to answer this very entry and not another one with
      // the same value.
      EXPECT_EQ(findFlagName(*table, entry.name), &entry);
      values.insert(entry.value);
      // Font ids are read by parseFontId, one name at a time, so the list parser is not tried on
      // them.
      if (table == &kFontIds) continue;
      int32_t value = 0;
      EXPECT_EQ(parseFlagList(*table, entry.name, &value), 0);
      EXPECT_EQ(value, entry.value);
    }
    // An exact render must name one entry, so its values are distinct.
    if (table->mode == RenderMode::Exact) {
      // The set drops repeated values, so a smaller size means that two names share one. Bit-set
      // tables may do that: DOC_CLASS_DATA and DOC_CLASS_DOCUMENT are both 1.
      EXPECT_EQ(values.size(), table->entries.size());
    }
    // A table has a render message exactly when it can be rendered.
    EXPECT_EQ(table->renderMessage == nullptr, table->mode == RenderMode::NotRendered);
    if (table->richTextLabel != nullptr) {
      const std::string label = table->richTextLabel;
      // The label must reproduce the stored message: "DDE Clipboard Format" gives "Error getting
      // RichText DDE Clipboard Format Flags".
      EXPECT_EQ(std::string(table->parseMessage), "Error getting RichText " + label + " Flags");
      if (table->renderMessage != nullptr) {
        EXPECT_EQ(std::string(table->renderMessage), "Error returning RichText " + label + " Flags");
      }
    }
  }
  // Makes sure the font table really was in the list, since the loop treats it specially.
  EXPECT_EQ(seen.count(&kFontIds), 1u);
}

// What a render writes, the parser reads back: for every rendered table, each
// entry's value, all values together, and for bit-set tables each pair of
// entries (DocRead's texts are DocWrite's input).
TEST_F(FlagNamesTest, RendersParseBackToTheirValue) {
  for (const FlagTable *table : allFlagTables()) {
    // Tables without a render have nothing to read back. The replication word is checked
    // separately below, because its priority names are alternatives and not independent bits.
    if (table->mode == RenderMode::NotRendered || table->mode == RenderMode::Replication) continue;
    SCOPED_TRACE(table->name);
    std::vector<int32_t> values;
    int32_t all = 0;
    for (const FlagName &a : table->entries) {
      values.push_back(a.value);
      all |= a.value;
      // In an exact table the OR of two values need not be an entry and could render as empty
      // text, which parses to 0.
      if (table->mode != RenderMode::BitSet) continue;
      // Pairs can complete a name of several bits that neither entry sets alone.
      for (const FlagName &b : table->entries) values.push_back(a.value | b.value);
    }
    if (table->mode == RenderMode::BitSet) values.push_back(all);
    for (int32_t value : values) {
      SCOPED_TRACE(value);
      std::string text;
      ASSERT_EQ(renderFlags(*table, value, &text), kRenderOk);
      // Starts at a value that is not expected back, so a parser that wrote nothing would be
      // noticed.
      int32_t parsed = -1;
      EXPECT_EQ(parseFlagList(*table, text.c_str(), &parsed), 0) << text;
      EXPECT_EQ(parsed, value) << text;
    }
  }
  // The replication word: flag names and priority name parse back to the word.
  for (uint16_t word : {0x0000, 0x4000, 0xC010, 0x4FF4, 0x0A00}) {
    // No word here has 0x8000 without 0x4000: it would render as MED, just as 0 does, and the bit
    // could not be read back.
    SCOPED_TRACE(word);
    std::string text;
    ASSERT_EQ(renderReplicationFlags(word, &text), kRenderOk);
    int32_t parsed = -1;
    EXPECT_EQ(parseFlagList(kReplFlags, text.c_str(), &parsed), 0) << text;
    EXPECT_EQ(parsed, word) << text;
  }
}

// The adapters through an argument reader, a variable reader and a setter.
struct AdapterCase {
  const char *argument;
  // Applies to an empty argument; a wrong name still fails when a default is allowed.
  bool defaultAllowed;
  int status;
  int32_t value;  // the output; the sentinel stays on failure
  Texts texts;
};

TEST_F(FlagNamesTest, FlagParserThroughReadConverted) {
  constexpr int32_t kSentinel = -7;
  // FORM and VIEW together give 0xC. An empty argument goes to the parser and yields 0 unless the
  // default is allowed, in which case 0x7FFF comes back unparsed. On failure the reader's general
  // line follows the parser's texts.
  const std::vector<AdapterCase> cases = {
      {"DOC_CLASS_FORM doc_class_view", false, kReadOk, 0xC, {}},
      {"", false, kReadOk, 0, {}},
      {"", true, kReadOk, 0x7FFF, {}},  // the default, the parser not asked
      {"DOC_CLASS_FORM NOPE", false, kReadFailed, kSentinel,
       {"NOPE", "Error getting DOC_CLASS_FLAGS", kGettingText}},
      {"nope", true, kReadFailed, kSentinel, {"NOPE", "Error getting DOC_CLASS_FLAGS", kGettingText}},
  };
  for (const AdapterCase &c : cases) {
    SCOPED_TRACE(c.argument);
    testing::freshErrorContext();
    // rx points into the string it gets, so the text needs a writable copy that lives through the
    // read.
    std::string bytes = c.argument;
    int32_t out = kSentinel;
    EXPECT_EQ(readConverted(testing::rx(bytes), kFetchOk, c.defaultAllowed, 0x7FFF,
                            flagParser(kDocClassFlags), &out),
              c.status);
    EXPECT_EQ(out, c.status == kReadOk ? c.value : kSentinel);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

TEST_F(FlagNamesTest, FlagAdaptersThroughVariables) {
  testing::FakeVariablePool pool;
  pool.assign("LEVEL", "acl_level_manager");
  pool.assign("FONT", "bogus");
  int32_t out = 0;
  EXPECT_EQ(varConverted("LEVEL", false, 0, flagParser(kAccessLevelFlags), &out), kReadOk);
  EXPECT_EQ(out, 6);
  EXPECT_EQ(varConverted("FONT", false, 0, fontIdParser(), &out), kReadFailed);
  // For a variable, its name goes between the parser's texts and the general line.
  EXPECT_EQ(errorTexts(), (Texts{"bogus", "Error, unknown FONTID value", "FONT", kGettingText}));

  testing::freshErrorContext();
  // 0x41 is 0x40 for the ACL name plus 1, which has two names. The fake pool flags a first set
  // with 0x01, yet the setter answers 0, so a new variable does not count as a failure.
  EXPECT_EQ(setVarRendered("CLASS", 0x41, flagRenderer(kDocClassFlags)), 0u);
  EXPECT_EQ(pool.value("CLASS"), "DOC_CLASS_ACL DOC_CLASS_DATA DOC_CLASS_DOCUMENT");
  EXPECT_EQ(setVarRendered("REPL", 0x4010, flagRenderer(kReplFlags)), 0u);
  EXPECT_EQ(pool.value("REPL"), "REPLFLG_IGNORE_DELETES REPLFLG_PRIORITY_HI");
  EXPECT_TRUE(errorTexts().empty());
}

// Through the allocation seam: the sizes asked for, and the texts when the
// n-th request fails.
std::vector<size_t> requestedLengths;
int failingRequest = 0;  // 1-based; 0: none fails

// Takes the place of the normal reserve function: it logs the requested length and refuses the
// chosen request. The length is logged before the check, so the list size is the 1-based number of
// the current request and a failingRequest of 0 cannot match.
bool recordingReserve(std::string *text, size_t length) {
  requestedLengths.push_back(length);
  if (static_cast<int>(requestedLengths.size()) == failingRequest) return false;
  text->reserve(length);
  return true;
}

// Installs recordingReserve for the duration of one test and then puts the previous function back;
// otherwise later tests would go on recording and could hit a planned failure.
class FlagMemoryTest : public FlagNamesTest {
 protected:
  void SetUp() override {
    FlagNamesTest::SetUp();
    requestedLengths.clear();
    failingRequest = 0;
    previous_ = setFlagTextReserve(recordingReserve);
  }
  void TearDown() override {
    setFlagTextReserve(previous_);
    FlagNamesTest::TearDown();
  }

 private:
  FlagTextReserve previous_ = nullptr;
};

struct MemoryCase {
  const char *what;
  Conversion run;
  // Counted from 1 within a single conversion.
  int failingRequest;
  int status;
  Texts texts;
};

TEST_F(FlagMemoryTest, FailedAllocationsReportTheirTexts) {
  // A replication render makes two requests, first for the flag names and then for the text with
  // the priority. If the second one fails, the table's message is left out. Rich-text tables add
  // the value that could not be rendered, here -3. Parsing allocates as well, for its copy of the
  // list, and reports the table's parse message if there is one.
  const std::vector<MemoryCase> cases = {
      {"bit-set render", render(kDocClassFlags, 1), 1, kRenderNoMemory,
       {"Memory Error", "Error returning DOC_CLASS_FLAGS"}},
      {"exact render", render(kAccessLevelFlags, 4), 1, kRenderNoMemory,
       {"Memory Error", "Error returning ACCESSLEVEL_FLAGS"}},
      {"rich-text render adds the value", render(kRichColor, -3), 1, kRenderNoMemory,
       {"Memory Error", "-3", "Error returning RichText COLOR Flags"}},
      {"replication names", renderRepl(0xC010), 1, kRenderNoMemory,
       {"Memory Error", "Error returning REPLFLG_FLAGS"}},
      {"replication priority", renderRepl(0xC010), 2, kRenderNoMemory, {"Memory Error"}},
      {"parse copy", parse(kDbOpenFlags, "DBOPEN_PURGE"), 1, 1,
       {"Memory Error", "Error getting DB_OPEN_FLAGS"}},
      {"parse copy, TTFMT", parse(kTtfmtFlags, "TTFMT_FULL"), 1, 1, {"Memory Error"}},
  };
  for (const MemoryCase &c : cases) {
    SCOPED_TRACE(c.what);
    testing::freshErrorContext();
    // The failing request is found by the list's size, so entries left from the previous case
    // would shift it.
    requestedLengths.clear();
    failingRequest = c.failingRequest;
    const Outcome o = c.run();
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(errorTexts(), c.texts);
    // A failed render leaves the preset text alone. Parse cases end with an empty text because
    // parsing fills the value and not the text.
    EXPECT_EQ(o.text, o.status == kRenderNoMemory ? "unchanged" : "");
  }
}

TEST_F(FlagMemoryTest, RendersAllocateTheExactSize) {
  struct SizeCase {
    Conversion run;
    std::vector<size_t> lengths;  // every request; the last is the text's size
  };
  // A size covers the names and the single blanks between them, without a terminator: 14 + 1 + 18
  // = 33 for the two names of DOC_CLASS 1. For 0xC010 the flag name takes 22, then 22 + 1 + 20 =
  // 43 with the priority. Empty text still makes a request, for 0 characters.
  const std::vector<SizeCase> cases = {
      {render(kDocClassFlags, 1), {33}},
      {render(kIntlFormatFlags, 0), {0}},
      {render(kRichColor, 10), {15}},
      {renderRepl(0xC010), {22, 43}},
      {renderRepl(0x4000), {0, 19}},
  };
  for (const SizeCase &c : cases) {
    testing::freshErrorContext();
    requestedLengths.clear();
    const Outcome o = c.run();
    SCOPED_TRACE(o.text);
    EXPECT_EQ(o.status, kRenderOk);
    EXPECT_EQ(requestedLengths, c.lengths);
    // The final text fills its last request exactly, so nothing is over-reserved and no growth is
    // needed.
    EXPECT_EQ(o.text.size(), c.lengths.back());
  }
}

}  // namespace
}  // namespace talvorin
