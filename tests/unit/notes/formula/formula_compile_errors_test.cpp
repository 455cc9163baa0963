// Formulas that must not compile: each with the compile error code, the
// offset of the token in error and its length, as NSFFormulaCompile reports
// them; the nesting bound; and the status texts of every formula status.
#include <string>

#include <gtest/gtest.h>

#include "formula_test_support.h"

namespace formula_test {
namespace {

// One formula with the error expected for it. Offset and length count bytes of the source, and a
// length of 0 marks an error at the end of the text, where no token is left: "1 +" gives offset 3.
struct BadCase {
  const char *formula;
  STATUS code;
  WORD offset;
  WORD length;
};

// The position names the token at fault, not the whole expression. A wrong argument count points
// at the function name, so "x := @Now(1)" gives 5 and 4. An unterminated constant runs from its
// opening mark to the end of the text: in "1 + [12/31" that is offset 4, length 6. A bad
// assignment to something that is no name points at the := sign. A two-byte UTF-8 character is
// reported whole, with length 2.
const BadCase kBadCases[] = {
    {"@Foo(1)", ERR_FORMULA_UNKNOWN_FUNCTION, 0, 4},
    {"1 + @Bar", ERR_FORMULA_UNKNOWN_FUNCTION, 4, 4},
    {"@If(@Nope; 1; 2)", ERR_FORMULA_UNKNOWN_FUNCTION, 4, 5},
    {"@Left(\"a\")", ERR_FORMULA_ARGUMENT_COUNT, 0, 5},
    {"@If(1; 2)", ERR_FORMULA_ARGUMENT_COUNT, 0, 3},
    {"@If(1; 2; 3; 4)", ERR_FORMULA_ARGUMENT_COUNT, 0, 3},
    {"@Date(1; 2)", ERR_FORMULA_ARGUMENT_COUNT, 0, 5},
    {"x := @Now(1)", ERR_FORMULA_ARGUMENT_COUNT, 5, 4},
    {"@Sum", ERR_FORMULA_ARGUMENT_COUNT, 0, 4},
    {"@Adjust(Due; 1)", ERR_FORMULA_ARGUMENT_COUNT, 0, 7},
    {"1 +", ERR_FORMULA_MISSING_OPERAND, 3, 0},
    {"x := ", ERR_FORMULA_MISSING_OPERAND, 5, 0},
    {"SELECT", ERR_FORMULA_MISSING_OPERAND, 6, 0},
    {"a = = b", ERR_FORMULA_MISSING_OPERAND, 4, 1},
    {")", ERR_FORMULA_MISSING_OPERAND, 0, 1},
    {"1 + )", ERR_FORMULA_MISSING_OPERAND, 4, 1},
    {"@Left(; 1)", ERR_FORMULA_MISSING_OPERAND, 6, 1},
    {"1 2", ERR_FORMULA_MISSING_OPERATOR, 2, 1},
    {"Subject Form", ERR_FORMULA_MISSING_OPERATOR, 8, 4},
    {"(1) (2)", ERR_FORMULA_MISSING_OPERATOR, 4, 1},
    {"(1 + 2", ERR_FORMULA_MISSING_PAREN, 6, 0},
    {"(1 + 2;", ERR_FORMULA_MISSING_PAREN, 6, 1},
    {"@Left(\"a\"; 1", ERR_FORMULA_MISSING_PAREN, 12, 0},
    {"@If(1; 2; 3 4)", ERR_FORMULA_MISSING_PAREN, 12, 1},
    {"\"abc", ERR_FORMULA_UNTERMINATED, 0, 4},
    {"x := {abc", ERR_FORMULA_UNTERMINATED, 5, 4},
    {"1 + [12/31", ERR_FORMULA_UNTERMINATED, 4, 6},
    {"\"a\\\"", ERR_FORMULA_UNTERMINATED, 0, 4},
    {"a # b", ERR_FORMULA_BAD_CHARACTER, 2, 1},
    {"@", ERR_FORMULA_BAD_CHARACTER, 0, 1},
    {"1 ~ 2", ERR_FORMULA_BAD_CHARACTER, 2, 1},
    {"x \xC3\xA9", ERR_FORMULA_BAD_CHARACTER, 2, 2},
    {"1e", ERR_FORMULA_BAD_NUMBER, 0, 2},
    {"1e+ 2", ERR_FORMULA_BAD_NUMBER, 0, 3},
    {"12abc + 1", ERR_FORMULA_BAD_NUMBER, 0, 5},
    {"1.2.3", ERR_FORMULA_BAD_NUMBER, 0, 5},
    {"1e999", ERR_FORMULA_BAD_NUMBER, 0, 5},
    {"[not a date]", ERR_FORMULA_BAD_TIME, 0, 12},
    {"Due > []", ERR_FORMULA_BAD_TIME, 6, 2},
    {"1 := 2", ERR_FORMULA_BAD_ASSIGNMENT, 2, 2},
    {"a + b := 2", ERR_FORMULA_BAD_ASSIGNMENT, 6, 2},
    {"FIELD := 1", ERR_FORMULA_BAD_ASSIGNMENT, 6, 2},
    {"FIELD x 1", ERR_FORMULA_BAD_ASSIGNMENT, 8, 1},
    {"FIELD SELECT := 1", ERR_FORMULA_BAD_ASSIGNMENT, 6, 6},
    {"field \"x\" := 1", ERR_FORMULA_BAD_ASSIGNMENT, 6, 3},
    {"1 + SELECT", ERR_FORMULA_MISPLACED_KEYWORD, 4, 6},
    {"@If(rem; 1; 2)", ERR_FORMULA_MISPLACED_KEYWORD, 4, 3},
    {"x := Field", ERR_FORMULA_MISPLACED_KEYWORD, 5, 5},
    {"REM 1", ERR_FORMULA_REM_TEXT, 4, 1},
    {"REM", ERR_FORMULA_REM_TEXT, 3, 0},
    {"@IsAvailable(\"x\")", ERR_FORMULA_FIELD_NAME_ARGUMENT, 13, 3},
    {"@IsUnavailable(a + b)", ERR_FORMULA_FIELD_NAME_ARGUMENT, 15, 1},
    {"", ERR_FORMULA_EMPTY, 0, 0},
    {" ;; ", ERR_FORMULA_EMPTY, 0, 0},
};

class FormulaCompileErrors : public testing::TestWithParam<BadCase> {};

TEST_P(FormulaCompileErrors, ReportCodeOffsetAndLength) {
  const BadCase &c = GetParam();
  const std::string source = c.formula;
  // The outputs start with values that no row expects, so the checks below prove that a failed
  // compile resets the handle and the length and fills in the rest.
  DHANDLE handle = 0x1234;
  WORD length = 99, offset = 99, tokenLength = 99;
  STATUS error = 0;
  // The return value is the same general status for all of these errors; the specific one arrives
  // through the error output.
  EXPECT_EQ(NSFFormulaCompile(source.data(), static_cast<WORD>(source.size()), &handle, &length, &error, &offset,
                              &tokenLength),
            ERR_FORMULA_COMPILATION)
      << source;
  EXPECT_EQ(handle, NULLHANDLE);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(error, c.code) << source;
  EXPECT_EQ(offset, c.offset) << source;
  EXPECT_EQ(tokenLength, c.length) << source;
}

// Each row runs as a test of its own, so one failing row doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Table, FormulaCompileErrors, testing::ValuesIn(kBadCases));

TEST(FormulaCompileLimits, NestingIsBoundedWithThePositionWhereItOverflows) {
  // 99 parentheses compile; the 100th level fails at the token inside it.
  const std::string fine = std::string(99, '(') + "1" + std::string(99, ')');
  EXPECT_FALSE(compile(fine).empty());
  const std::string deep = std::string(100, '(') + "1" + std::string(100, ')');
  DHANDLE handle = NULLHANDLE;
  WORD length = 0, offset = 0, tokenLength = 0;
  STATUS error = 0;
  EXPECT_EQ(NSFFormulaCompile(deep.data(), static_cast<WORD>(deep.size()), &handle, &length, &error, &offset,
                              &tokenLength),
            ERR_FORMULA_COMPILATION);
  EXPECT_EQ(error, ERR_FORMULA_TOO_DEEP);
  // The 100 parentheses take offsets 0 to 99, so the token that goes too deep is the 1 at offset
  // 100.
  EXPECT_EQ(offset, 100);
  EXPECT_EQ(tokenLength, 1);
  // Unary operators nest as well.
  const std::string signs = std::string(200, '-') + "1";
  // Signs open no parenthesis, yet 200 of them must hit the same bound instead of recursing
  // without limit.
  EXPECT_EQ(NSFFormulaCompile(signs.data(), static_cast<WORD>(signs.size()), &handle, &length, &error, &offset,
                              &tokenLength),
            ERR_FORMULA_COMPILATION);
  EXPECT_EQ(error, ERR_FORMULA_TOO_DEEP);
}

TEST(FormulaCompileLimits, CompiledFormBeyond64KIsRefused) {
  // "1:" is two bytes of text and ten of compiled form.
  std::string source;
  // 7000 rounds give about 70000 bytes of compiled form, more than a WORD can count, while the
  // text is 14001 bytes and still fits its own WORD length. The refusal therefore comes from the
  // size of the result and not of the source.
  for (int i = 0; i < 7000; ++i) source += "1:";
  source += "1";
  DHANDLE handle = NULLHANDLE;
  WORD length = 0, offset = 0, tokenLength = 0;
  STATUS error = 0;
  EXPECT_EQ(NSFFormulaCompile(source.data(), static_cast<WORD>(source.size()), &handle, &length, &error, &offset,
                              &tokenLength),
            ERR_FORMULA_COMPILATION);
  EXPECT_EQ(error, ERR_FORMULA_TOO_LARGE);
}

// Checks which arguments NSFFormulaCompile insists on: a place for the handle, and a text when the
// length is not 0. The other outputs may be null.
TEST(FormulaCompileApi, ParametersAndOptionalOutputs) {
  DHANDLE handle = NULLHANDLE;
  EXPECT_EQ(NSFFormulaCompile("1", 1, nullptr, nullptr, nullptr, nullptr, nullptr), ERR_BAD_PARAMETER);
  EXPECT_EQ(NSFFormulaCompile(nullptr, 3, &handle, nullptr, nullptr, nullptr, nullptr), ERR_BAD_PARAMETER);
  // Only the handle is required; the block is exactly the compiled form.
  ASSERT_EQ(NSFFormulaCompile("1 + 2", 5, &handle, nullptr, nullptr, nullptr, nullptr), NOERROR);
  DWORD size = 0;
  ASSERT_EQ(OSMemGetSize(handle, &size), NOERROR);
  WORD stated = 0;
  const void *p = OSLock(handle);
  EXPECT_EQ(NSFFormulaGetSize(p, static_cast<WORD>(size), &stated), NOERROR);
  // The size stated in the form's header must equal the size of the memory block, so the block
  // carries no slack after the form.
  EXPECT_EQ(stated, size);
  // The pointer from OSLock is not used after this, and the block is unlocked before it is freed.
  OSUnlock(handle);
  EXPECT_EQ(OSMemFree(handle), NOERROR);
  // Only the given length is read: "1 + 2" cut after "1 +".
  STATUS error = 0;
  // With length 3 the compiler must stop before the 2, although the byte is there in memory, and
  // so it misses an operand.
  EXPECT_EQ(NSFFormulaCompile("1 + 2", 3, &handle, nullptr, &error, nullptr, nullptr), ERR_FORMULA_COMPILATION);
  EXPECT_EQ(error, ERR_FORMULA_MISSING_OPERAND);
  const char junk[] = "xx";
  // Two bytes are too few for a form's header, so no size can be read from them.
  EXPECT_EQ(NSFFormulaGetSize(junk, 2, &stated), ERR_FORMULA_BAD_FORM);
}

TEST(FormulaStatuses, EveryFormulaStatusHasItsText) {
  // The loop assumes that the formula codes are consecutive between these two. A code added after
  // ERR_FORMULA_CONTEXT is not covered until the bound moves.
  for (STATUS code = ERR_FORMULA_COMPILATION; code <= ERR_FORMULA_CONTEXT; ++code) {
    char text[200];
    OSLoadString(0, code, text, sizeof text);
    // A code without a text of its own gets the general unknown-status text, so finding that
    // phrase means an entry is missing.
    EXPECT_EQ(std::string(text).find("Unknown Notes status"), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace formula_test
