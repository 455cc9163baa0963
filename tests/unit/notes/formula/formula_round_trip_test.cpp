// The compiled form and the decompiler: canonical text, compile(decompile(c))
// giving c byte for byte for every formula of the value table, the selection
// switch, and damaged, truncated or random bytes fed to the decoder, the
// decompiler and the evaluator, which must answer with a status every time.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formula_test_support.h"
#include "notes/formula/compiler.h"
#include "notes/formula/decompiler.h"

namespace formula_test {
namespace {

struct Canonical {
  const char *source;
  const char *text;
};

// Parentheses survive where dropping them would change the grouping: 1-(2-3) keeps them, while
// (1-2)-3 loses them because subtraction groups from the left anyway. A sign inside a list gets
// parentheses, so 1:-2 becomes 1 : (-2). Function names and keywords take their standard case,
// field names stay as typed, <> becomes != and braces become quotes.
const Canonical kCanonical[] = {
    {"@if(a;b;c)", "@If(a; b; c)"},
    {"select form=\"Memo\"", "SELECT form = \"Memo\""},
    {"{x}+\"y\\\"z\"", "\"x\" + \"y\\\"z\""},
    {"1-(2-3)", "1 - (2 - 3)"},
    {"(1-2)-3", "1 - 2 - 3"},
    {"(1*2)+3", "1 * 2 + 3"},
    {"1*(2+3)", "1 * (2 + 3)"},
    {"-(1:2)", "-(1 : 2)"},
    {"-a", "-a"},
    {"--a", "-(-a)"},
    {"-(a+b)", "-(a + b)"},
    {"!a=b", "!a = b"},
    {"a = !b", "a = (!b)"},
    {"!a & b", "!a & b"},
    {"(!a) + 1", "(!a) + 1"},
    {"!(a & b)", "!(a & b)"},
    {"x:=1;x", "x := 1; x"},
    {"FIELD a:=1", "FIELD a := 1"},
    {"rem {hi}", "REM \"hi\""},
    {"1e3", "1000"},
    {"0.1", "0.1"},
    {"-0.5", "-0.5"},
    {"(((7)))", "7"},
    {"[cn]", "[CN]"},
    {"[ 12/31/2000 ]", "[12/31/2000]"},
    {"@NOW()", "@Now"},
    {"a *<> b", "a *!= b"},
    {"a<>b", "a != b"},
    {"1:(-2)", "1 : (-2)"},
    {"1:-2", "1 : (-2)"},
    {"(1:2):3", "1 : 2 : 3"},
    {"1:(2:3)", "1 : (2 : 3)"},
    {"(-1):2", "(-1) : 2"},
    {"a - -1", "a - -1"},
    {"a&b|c", "a & b | c"},
    {"a&(b|c)", "a & (b | c)"},
    {"(a=b)=c", "a = b = c"},
    {"a=(b=c)", "a = (b = c)"},
    {";a;;b;", "a; b"},
    {"@IsAvailable(Subject)", "@IsAvailable(Subject)"},
    {"@select(2;@time(1;2;3);@TIME(@now);@time(2000;1;2;3;4;5))+@tonumber(\"1\")",
     "@Select(2; @Time(1; 2; 3); @Time(@Now); @Time(2000; 1; 2; 3; 4; 5)) + @ToNumber(\"1\")"},
};

class FormulaCanonicalText : public testing::TestWithParam<Canonical> {};

TEST_P(FormulaCanonicalText, DecompilesToCanonicalText) {
  const std::vector<unsigned char> bytes = compile(GetParam().source);
  ASSERT_FALSE(bytes.empty());
  const std::string text = decompile(bytes);
  EXPECT_EQ(text, GetParam().text);
  // Comparing the bytes catches a canonical text that looks right but groups its operands
  // differently.
  EXPECT_EQ(compile(text), bytes) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Table, FormulaCanonicalText, testing::ValuesIn(kCanonical));

// Every formula the value test evaluates, and some written in other spellings.
const char *const kRoundTrip[] = {
    "1 + 2 * 3 - 4 / 5",
    "-(1 : 2) * -3",
    "x := -1; y := x : -x : (-x); y",
    "\"\\\\\" + {\"} + \"\"",
    "@If(@IsAvailable(a); @Left(a; 3); @Middle(b; \"x\"; -2))",
    "FIELD a := @Sort(@Unique(Tags); [Descending]); REM \"note\"; SELECT a *= \"x\" | !(b < 3)",
    "@Name([OU1]; @UserName) + @Text(@NoteID) + @DocumentUniqueID",
    "Due + 1 > [1/1/2000] & @Adjust(@Today; 0; 0; 1; 0; 0; 0) != @Tomorrow",
    "1e-300 * 1.5e300 + 123456789.125 - 0.30000000000000004",
    "!!a : b",
    "- - 5",
    "a = -(b) : -c",
};

// Joins the list above with the sources of the canonical table, so a row added to either is also
// checked for its round trip.
std::vector<std::string> roundTripSources() {
  std::vector<std::string> sources(std::begin(kRoundTrip), std::end(kRoundTrip));
  for (const Canonical &c : kCanonical) sources.emplace_back(c.source);
  return sources;
}

TEST(FormulaRoundTrip, CompileDecompileCompileGivesTheSameBytes) {
  for (const std::string &source : roundTripSources()) {
    const std::vector<unsigned char> bytes = compile(source);
    ASSERT_FALSE(bytes.empty()) << source;
    const std::string text = decompile(bytes);
    EXPECT_EQ(compile(text), bytes) << source << "  ->  " << text;
    EXPECT_EQ(decompile(compile(text)), text) << source;
  }
}

TEST(FormulaRoundTrip, SelectionSwitchWritesTheLastExpressionAsSelect) {
  EXPECT_EQ(decompile(compile("Form = \"Memo\""), true), "SELECT Form = \"Memo\"");
  EXPECT_EQ(decompile(compile("x := 1; x; 2"), true), "x := 1; x; SELECT 2");
  EXPECT_EQ(decompile(compile("SELECT a; b"), true), "SELECT a; b");
  EXPECT_EQ(decompile(compile("x := 1"), true), "x := 1");
  // Its text compiles to the form of the written SELECT.
  EXPECT_EQ(compile(decompile(compile("a = 1"), true)), compile("SELECT a = 1"));
}

TEST(FormulaRoundTrip, PaddedCopiesDecompileAndTruncatedOnesDoNot) {
  std::vector<unsigned char> bytes = compile("@Left(Subject; 3) + \"x\"");
  std::vector<unsigned char> padded = bytes;
  // The header states the form's size, so a byte after the end is ignored. One byte fewer than
  // stated is refused, as the next check shows.
  padded.push_back(0);
  EXPECT_EQ(decompile(padded), "@Left(Subject; 3) + \"x\"");
  DHANDLE handle = NULLHANDLE;
  WORD length = 0;
  EXPECT_EQ(NSFFormulaDecompile(bytes.data(), static_cast<WORD>(bytes.size() - 1), 0, &handle, &length),
            ERR_FORMULA_BAD_FORM);
  // A failed call must not hand out a handle that the caller would then have to free.
  EXPECT_EQ(handle, NULLHANDLE);
  EXPECT_EQ(NSFFormulaDecompile(nullptr, 10, 0, &handle, &length), ERR_BAD_PARAMETER);
  EXPECT_EQ(NSFFormulaDecompile(bytes.data(), 10, 0, nullptr, &length), ERR_BAD_PARAMETER);
}

// Decoding, decompiling and evaluating bytes must give a status and, when the
// bytes decode, a decompiled text that compiles.
void probe(const std::vector<unsigned char> &bytes) {
  // Each probe gets its own note, so one damaged formula can't influence the result of the next.
  MemoryContext note = sampleNote();
  notesrt::formula::FormulaResult result;
  const STATUS evaluated = notesrt::formula::evaluateFormula(bytes.data(), bytes.size(), note, result);
  std::string text;
  const STATUS decompiled = notesrt::formula::decompileFormula(bytes.data(), bytes.size(), false, text);
  EXPECT_TRUE(decompiled == NOERROR || decompiled == ERR_FORMULA_BAD_FORM) << decompiled;
  if (decompiled == NOERROR) {
    // An error in the formula itself, such as a wrong data type, belongs in the result and leaves
    // the status at NOERROR. Of the failing statuses, a decodable form may end only with the
    // limit.
    EXPECT_TRUE(evaluated == NOERROR || evaluated == ERR_FORMULA_LIMIT) << evaluated;
    // Only the success of the compile is checked here, not equal bytes, because a damaged stream
    // can decode to a form that the compiler itself would write differently.
    const notesrt::formula::CompileOutcome again = notesrt::formula::compileFormula(text);
    EXPECT_EQ(again.error, NOERROR) << text;
  } else {
    EXPECT_EQ(evaluated, ERR_FORMULA_BAD_FORM);
  }
}

TEST(FormulaDamagedBytes, EveryTruncationAndEveryByteValueAtEveryPosition) {
  // The sample mixes an @If, a text list, a time constant, a variable, a field assignment and a
  // SELECT, so the damage reaches many kinds of instruction.
  const std::vector<unsigned char> good =
      compile("x := @If(Amount > 1; Tags : \"a\"; [12/31/2000]); FIELD f := @Sum(1; 2); SELECT x *= \"red\"");
  // Starts at length 0, so an empty buffer is probed too, and stops one byte short of the whole
  // form.
  for (std::size_t length = 0; length < good.size(); ++length)
    probe(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(length)));
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Tries all 256 values at each position. One of them is the original byte, so the intact form
    // is probed as well.
    for (int value = 0; value < 256; ++value) {
      std::vector<unsigned char> damaged = good;
      damaged[at] = static_cast<unsigned char>(value);
      probe(damaged);
    }
  }
}

TEST(FormulaDamagedBytes, RandomBodiesBehindAValidHeader) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing round
  // can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t body = random() % 64;
    // The header is eight bytes: the two letters, the version at byte 2, the total size in bytes 4
    // and 5 with the low byte first, and the statement count from byte 6. The count is drawn from
    // 1 to 3 and need not match the body.
    std::vector<unsigned char> bytes = {'N', 'F', 1, 0, 0, 0, static_cast<unsigned char>(1 + random() % 3), 0};
    for (std::size_t i = 0; i < body; ++i) {
      // Mostly opcodes and small operands, so that some streams decode.
      const unsigned pick = random() % 4;
      // A quarter of the bytes can be anything, a quarter lie between 0 and 5, and half between
      // 0x01 and 0x55.
      bytes.push_back(static_cast<unsigned char>(pick == 0 ? random() % 256 : pick == 1 ? random() % 6 : 0x01 + random() % 0x55));
    }
    // The size includes the header and is known only once the body is complete. Without the right
    // size the stream could be refused before its body is looked at.
    bytes[4] = static_cast<unsigned char>(bytes.size() & 0xFF);
    bytes[5] = static_cast<unsigned char>(bytes.size() >> 8);
    probe(bytes);
  }
}

TEST(FormulaDamagedBytes, HandMadeStreamsThatMustBeRefused) {
  // Puts a valid header before a body, so that a refusal comes from the body or the statement
  // count. Only the low byte of the size is filled in, so the whole form must stay below 256
  // bytes.
  const auto form = [](std::vector<unsigned char> body, unsigned statements) {
    std::vector<unsigned char> bytes = {'N', 'F', 1, 0, 0, 0, static_cast<unsigned char>(statements), 0};
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes[4] = static_cast<unsigned char>(bytes.size());
    return bytes;
  };
  const unsigned char nan[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  // Each stream breaks one rule and is otherwise well formed. The text that is too long, for
  // example, states five bytes where two are left. The second argument is the stated number of
  // statements, and 0x50 ends a statement.
  const std::vector<std::vector<unsigned char>> refused = {
      form({0x50}, 1),                                    // statement without a value
      form({0x02, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x02, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x50}, 1),  // two values
      form({0x21, 0x50}, 1),                              // operator without operands
      form({0x02, nan[0], nan[1], nan[2], nan[3], nan[4], nan[5], nan[6], nan[7], 0x50}, 1),  // NaN constant
      form({0x40, 200, 0, 0x50}, 1),                      // unknown function id
      form({0x40, 47, 1, 0x50}, 1),                       // @Now with an argument
      form({0x04, 99, 0x50}, 1),                          // unknown keyword
      form({0x05, 3, '1', 'a', 'b', 0x50}, 1),            // a name no formula can spell
      form({0x05, 6, 'S', 'E', 'L', 'E', 'C', 'T', 0x50}, 1),  // a keyword as a field name
      form({0x03, 1, 0, ']', 0x50}, 1),                   // a time constant with ']'
      form({0x01, 5, 0, 'a', 0x50}, 1),                   // text longer than the stream
      form({0x09, 0x50}, 1),                              // unknown opcode
      form({0x01, 0, 0, 0x50}, 2),                        // statement count wrong
      form({}, 0),                                        // no statement
  };
  for (const auto &bytes : refused) {
    std::string text;
    EXPECT_EQ(notesrt::formula::decompileFormula(bytes.data(), bytes.size(), false, text), ERR_FORMULA_BAD_FORM);
    probe(bytes);
  }
  // Starts from a form that compiles and changes only its version byte, so the version alone must
  // cause the refusal.
  std::vector<unsigned char> version = compile("1");
  version[2] = 2;
  probe(version);
  std::string text;
  EXPECT_EQ(notesrt::formula::decompileFormula(version.data(), version.size(), false, text), ERR_FORMULA_BAD_FORM);
  // 1025 values pending at once: beyond the stack bound.
  std::vector<unsigned char> body;
  // Each push is an empty text of three bytes. The 1024 operators then reduce the 1025 values to
  // one, so the stream is balanced and breaks only the bound on pending values.
  for (int i = 0; i < 1025; ++i) body.insert(body.end(), {0x01, 0, 0});
  for (int i = 0; i < 1024; ++i) body.push_back(0x20);
  body.push_back(0x50);
  std::vector<unsigned char> deep = {'N', 'F', 1, 0, 0, 0, 1, 0};
  deep.insert(deep.end(), body.begin(), body.end());
  // This form has 8 + 3075 + 1024 + 1 = 4108 bytes, or 0x100C, so the high byte of the size is
  // needed here.
  deep[4] = static_cast<unsigned char>(deep.size() & 0xFF);
  deep[5] = static_cast<unsigned char>(deep.size() >> 8);
  EXPECT_EQ(notesrt::formula::decompileFormula(deep.data(), deep.size(), false, text), ERR_FORMULA_BAD_FORM);
}

// The sources are short and compile; the growth happens while they run. Sixteen doublings of a
// two-element list give 2^17 elements, and nineteen doublings of ten characters give 5242880
// bytes. In the permuted comparison the added 1000000 keeps both sides from sharing a value, so no
// early match can end the work.
TEST(FormulaLimits, GrowingListsTextsAndWorkEndWithTheLimitStatus) {
  const char *const formulas[] = {
      // 2^17 elements.
      "x := 1 : 2; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; "
      "x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; "
      "x := x : x; x",
      // 10 * 2^19 bytes of text.
      "t := \"0123456789\"; t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; "
      "t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; "
      "t := t + t; t := t + t; t := t + t; t := t + t; t := t + t; t",
      // 32768 x 32768 permuted comparisons.
      "x := 1 : 2; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; "
      "x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; x := x : x; "
      "x *= x + 1000000",
      // Imploding to beyond the text bound.
      "t := @Explode(\"a b c d e f g h\"); t := t : t : t : t : t : t : t : t; t := t : t : t : t : t : t : t : t; "
      "t := t : t : t : t : t : t : t : t; t := @Implode(t; \"01234567890123456789012345678901234567890123456789012345678901234567890123456789\"); "
      "t := @Implode(t : t : t : t : t : t : t : t; t); t",
  };
  for (const char *formula : formulas) {
    MemoryContext note = sampleNote();
    // The helper shows a failing status in this form, unlike an error value, which it shows as
    // ERROR with its text. The limit must therefore stop the evaluation and not become a value of
    // the formula.
    EXPECT_EQ(run(formula, note), "<status " + std::to_string(ERR_FORMULA_LIMIT) + ">") << formula;
  }
}

}  // namespace
}  // namespace formula_test
