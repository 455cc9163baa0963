// The objects behind the search operations, against the real runtime: the
// key buffer a key stem makes (its byte layout, the types read through the
// value forms, the 60000-byte limit) and LNFormula (compiled form, text,
// construction from compiled bytes, the texts of a formula that does not
// compile, and 71301 without a compiled form).
#include <cstring>

#include "package/databases/key_stem.h"
#include "package/databases/ln_formula.h"
#include "tests/unit/documents/document_fixture.h"

namespace talvorin {
namespace {

using testing::DocumentFixture;
using testing::errorTexts;
using testing::freshErrorContext;

// Gives the low byte first, as the key buffer stores its words: word(26) is 0x1A then 0x00. Only
// sixteen bits are kept, so a larger value would lose its upper part.
std::string word(unsigned value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

class KeyStemTest : public DocumentFixture {};

struct KeyCase {
  const char *what;
  std::vector<std::pair<std::string, std::string>> variables;
  std::string buffer;  // what the stem makes; "" for no key
};

// The double's eight bytes in the machine's own memory order, so the expected buffer holds what a
// plain copy of the value would.
std::string number(double d) { return std::string(reinterpret_cast<const char *>(&d), 8); }

TEST_F(KeyStemTest, KeyStemsMakeTheItemTableOfTheirValues) {
  // A buffer is a word of total length, a word of value count, one 4-byte descriptor for each
  // value (a zero word, then the value's length) and then the values, each led by its type word,
  // which the length includes. For "ab" and 2.5 that is 4 + 2 * 4 + (2 + 2) + (2 + 8) = 26, with
  // lengths 4 and 10.
  const KeyCase cases[] = {
      {"no key", {{"K.0", "0"}}, ""},
      {"one text",
       {{"K.0", "1"}, {"K.1.1", "TYPE_TEXT"}, {"K.1.2", "acme"}},
       word(14) + word(1) + word(0) + word(6) + word(TYPE_TEXT) + "acme"},
      {"text and number: descriptors first, then the values",
       {{"K.0", "2"}, {"K.1.1", "type_text"}, {"K.1.2", "ab"}, {"K.2.1", "TYPE_NUMBER"}, {"K.2.2", "2.5"}},
       word(26) + word(2) + word(0) + word(4) + word(0) + word(10) + word(TYPE_TEXT) + "ab" + word(TYPE_NUMBER) +
           number(2.5)},
      {"a text list of one entry is a text",
       {{"K.0", "1"}, {"K.1.1", "TYPE_TEXT_LIST"}, {"K.1.2.0", "1"}, {"K.1.2.1", "x"}},
       word(11) + word(1) + word(0) + word(3) + word(TYPE_TEXT) + "x"},
      {"a user ID is taken as its bytes",
       {{"K.0", "1"}, {"K.1.1", "TYPE_USERID"}, {"K.1.2", "\x01\x02"}},
       word(12) + word(1) + word(0) + word(4) + word(TYPE_USERID) + "\x01\x02"},
  };
  for (const KeyCase &c : cases) {
    // A later case sets fewer variables than an earlier one, so what the last case left, such as
    // K.2.1, must go first.
    pool.variables.clear();
    for (const auto &[name, value] : c.variables) pool.assign(name, value);
    SearchKey key;
    // The stem is asked for as "k" while the variables were assigned under "K": the lookup takes
    // no account of case, and error texts carry the name as it was asked for.
    EXPECT_EQ(readKeyStem("k", &key), 0) << c.what;
    EXPECT_EQ(key.buffer, c.buffer) << c.what;
    EXPECT_EQ(key.empty(), c.buffer.empty()) << c.what;
  }
}

TEST_F(KeyStemTest, BadValuesNameTheirVariable) {
  struct Bad {
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::string> texts;
  };
  // Texts run from the innermost cause outwards. In the last case entry 2 of the list is unset:
  // k.1.2.2 and its message come first, then the list's own message and k.1.2, the variable that
  // holds the list.
  const Bad cases[] = {
      {{}, {"k.0", "REXX Variable is not set, default not allowed.", "k.0"}},
      {{{"K.0", "1"}, {"K.1.1", "TYPE_NOTHING"}, {"K.1.2", "x"}},
       {"TYPE_NOTHING", "Error getting FIELD_TYPE_FLAGS", "k.1.1"}},
      {{{"K.0", "1"}, {"K.1.1", "TYPE_ERROR"}, {"K.1.2", "x"}}, {"Unsupported data type for Key Stem.", "k.1.2"}},
      {{{"K.0", "1"}, {"K.1.1", "TYPE_TEXT_LIST"}, {"K.1.2.0", "2"}, {"K.1.2.1", "x"}},
       {"k.1.2.2", "REXX Variable is not set, default not allowed.", "Error getting text string for TEXT LIST",
        "k.1.2"}},
  };
  for (const Bad &c : cases) {
    pool.variables.clear();
    freshErrorContext();
    for (const auto &[name, value] : c.variables) pool.assign(name, value);
    SearchKey key;
    EXPECT_EQ(readKeyStem("k", &key), kKeyStemBad);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

TEST_F(KeyStemTest, AKeyMayTakeSixtyThousandBytes) {
  // 4 bytes of table, 4 of descriptor, 2 of type word: 59990 bytes of text fit.
  for (size_t length : {59990u, 59991u}) {
    pool.variables.clear();
    freshErrorContext();
    pool.assign("K.0", "1");
    pool.assign("K.1.1", "TYPE_TEXT");
    pool.assign("K.1.2", std::string(length, 'x'));
    SearchKey key;
    const int32_t status = readKeyStem("k", &key);
    if (length == 59990u) {
      // The limit itself is allowed: 4 + 4 + 2 + 59990 is exactly 60000. One byte more is refused,
      // and the refusal names the value that crossed the limit, k.1.2, not the count.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(key.buffer.size(), 60000u);
    } else {
      EXPECT_EQ(status, kKeyTooLarge);
      EXPECT_EQ(errorTexts(), (std::vector<std::string>{"Key Search data too large.", "k.1.2"}));
      EXPECT_EQ(callErrorCode(), kKeyTooLarge);
    }
  }
}

TEST_F(KeyStemTest, ACountOfMoreValuesThanTheBufferHoldsIsRefusedUnread) {
  // Each value takes at least 6 bytes (descriptor and type word): 9999 fit.
  struct Count {
    std::string text;
    int32_t status;
  };
  // 9999 values of empty text take 4 + 9999 * 6 = 59998 bytes and pass; 10000 would take 60004. A
  // negative count gets the same refusal as one too high, not that of a bad value.
  for (const Count &c : {Count{"9999", 0}, Count{"10000", kKeyTooLarge}, Count{"-1", kKeyTooLarge}}) {
    pool.variables.clear();
    pool.requestedNames.clear();
    freshErrorContext();
    pool.assign("K.0", c.text);
    // All 10000 values are set for every count, so an unset variable can't be what makes the
    // refused counts fail, and the count of 9999 must stop before the last one set.
    for (int i = 1; i <= 10000; ++i) {
      pool.assign("K." + std::to_string(i) + ".1", "TYPE_TEXT");
      pool.assign("K." + std::to_string(i) + ".2", "");
    }
    SearchKey key;
    EXPECT_EQ(readKeyStem("k", &key), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(key.values, 9999u);
      EXPECT_EQ(key.buffer.size(), 4u + 9999u * 6u);
    } else {
      EXPECT_EQ(errorTexts(), (std::vector<std::string>{"Key Search data too large.", "k.0"})) << c.text;
      // Only the count was asked for, so the refusal came before any value was read. This can be
      // told because requestedNames was cleared for this case.
      EXPECT_EQ(pool.requestedNames, std::vector<std::string>{"k.0"}) << c.text;
      EXPECT_EQ(callErrorCode(), kKeyTooLarge);
    }
  }
}

class LNFormulaTest : public DocumentFixture {};

TEST_F(LNFormulaTest, ACompiledFormulaGivesItsBytesAndItsCanonicalText) {
  const std::string source = "select  form=\"Order\"&amount>1";
  LNFormula formula(source.data(), source.size());
  ASSERT_EQ(formula.compileStatus(), 0);
  ASSERT_NE(formula.handle(), NULLHANDLE);
  std::string bytes, text;
  ASSERT_EQ(formula.compiledBytes(&bytes), 0);
  EXPECT_EQ(bytes.size(), formula.compiledLength());
  ASSERT_EQ(formula.text(&text), 0);
  // The text is rebuilt from the compiled form, not kept from the source: the keyword is in
  // capitals, the spacing is regular and names keep the case they had.
  EXPECT_EQ(text, "SELECT form = \"Order\" & amount > 1");
  // From compiled bytes, even in a longer buffer: the object owns a form of its own.
  const std::string padded = bytes + std::string(40, '\x7F');
  // The compiled form tells its own length, so the 40 bytes after it are ignored: the copy gives
  // back just the original bytes, under another handle.
  LNFormula copy(LNFormula::FromCompiled{}, padded.data(), padded.size());
  EXPECT_EQ(copy.compileStatus(), 0);
  EXPECT_EQ(copy.heldText(), text);
  EXPECT_NE(copy.handle(), formula.handle());
  std::string copied;
  ASSERT_EQ(copy.compiledBytes(&copied), 0);
  EXPECT_EQ(copied, bytes);
}

TEST_F(LNFormulaTest, AFormulaThatDoesNotCompileTellsWhereAndWhat) {
  // Columns count from 0: in "Subject Form" the token Form starts at 8. "1 +" breaks off at its
  // end, so the column is 3, the source's length, and the token is empty.
  struct Case {
    const char *source;
    const char *code, *column, *token;
  };
  const Case cases[] = {
      {"SELECT @Nope(1)", "1282", "7", "@Nope"},
      {"Subject Form", "1285", "8", "Form"},
      {"1 +", "1284", "3", ""},
      {"\"abc", "1287", "0", "\"abc"},
  };
  for (const Case &c : cases) {
    freshErrorContext();
    LNFormula formula(c.source, std::strlen(c.source));
    EXPECT_EQ(formula.compileStatus(), 1281) << c.source;
    EXPECT_EQ(formula.handle(), NULLHANDLE);
    const std::vector<std::string> texts = errorTexts();
    ASSERT_EQ(texts.size(), 7u) << c.source;
    EXPECT_EQ(texts[0], "Notes rc=1281");
    EXPECT_EQ(texts[4], std::string("*FORMULA COMPILATION Error, 3rd paramater to DatabaseSearch error code=") + c.code);
    EXPECT_EQ(texts[5], std::string("*Error begins at column") + c.column);
    EXPECT_EQ(texts[6], std::string("*Formula Token in error: <") + c.token + ">");
  }
  // A failed compile keeps the form compiled before.
  LNFormula formula("1 + 2", 5);
  const DHANDLE compiled = formula.handle();
  EXPECT_EQ(formula.compile("1 +", 3), 1281);
  EXPECT_EQ(formula.handle(), compiled);
}

TEST_F(LNFormulaTest, WithoutACompiledFormNothingCanBeHad) {
  LNFormula empty;
  std::string out;
  EXPECT_EQ(empty.compiledBytes(&out), kFormulaNotCompiled);
  EXPECT_EQ(empty.text(&out), kFormulaNotCompiled);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"No formula to compile.", "No formula to compile."}));
  // Bytes that are no compiled formula: the Notes status, and no text.
  freshErrorContext();
  const std::string garbage(32, '\x5A');
  LNFormula bad(LNFormula::FromCompiled{}, garbage.data(), garbage.size());
  EXPECT_FALSE(bad.hasText());
  EXPECT_EQ(bad.handle(), NULLHANDLE);
  EXPECT_EQ(errorTexts().front(), "Notes rc=" + std::to_string(ERR_FORMULA_BAD_FORM));
}

}  // namespace
}  // namespace talvorin
