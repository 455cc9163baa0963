// Formula values: one table of formulas evaluated against the sample note with
// the value each must give (operators, list semantics, statements, every
// @function), plus what a table cannot show: FIELD assignments reaching the
// context, SELECT deciding selection, context failures and reuse.
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "formula_test_support.h"

namespace formula_test {
namespace {

// One row of the value table. Both members point to string literals, which live as long as the
// program, so gtest can copy a row without owning any text.
struct Case {
  // Escapes are undone twice, by C++ and then by the formula compiler: four backslashes before a
  // star here are two in the formula text and one in the pattern that @Matches sees.
  const char *formula;
  // The exact text show() gives, so the kind is checked along with the value: 1 is a number, while
  // "1" inside quotes is a text.
  const char *expected;
};

// Several rows hang on an order of steps. In (1 : 2 : 3) + (10 : 20) the last 20 is used again,
// giving 11 : 22 : 23. (1 : 2) = (2 : 1) is 0 because it compares 1 with 2 and 2 with 1, while a
// starred operator also tries the crossed pairs. @ReplaceSubstring turns abc into bbc and then
// xxc, as the second pair works on the result of the first. @Adjust moves December 31 by two
// months to February 31, which runs on to March 3.
const Case kCases[] = {
    // Numbers and arithmetic.
    {"1 + 2", "3"},
    {"2 * 3 + 4", "10"},
    {"2 * (3 + 4)", "14"},
    {"10 / 4", "2.5"},
    {"10 - 4 - 3", "3"},
    {"10 - (4 - 3)", "9"},
    {"-2 * 3", "-6"},
    {"7 - -3", "10"},
    {"+5", "5"},
    {"1.5e2", "150"},
    {".5 + 1", "1.5"},
    {"1 / 0", "ERROR:Division by zero"},
    {"1e308 * 10", "ERROR:Number is out of range"},
    {"Amount / Count", "ERROR:Division by zero"},
    // Text.
    {"\"a\" + \"b\"", "\"ab\""},
    {"{brace} + \"quote\"", "\"bracequote\""},
    {"\"say \\\"hi\\\" \\\\ ok\"", "\"say \"hi\" \\ ok\""},
    {"\"a\" + 1", "ERROR:Incorrect data type for operator or @Function: Text expected"},
    {"1 - \"a\"", "ERROR:Incorrect data type for operator or @Function: Number expected"},
    // Lists: ':' binds tightest, pairwise operators extend the shorter list.
    {"1 : 2 : 3", "1 : 2 : 3"},
    {"\"a\" : \"b\" + \"x\"", "\"ax\" : \"bx\""},
    {"(1 : 2 : 3) + (10 : 20)", "11 : 22 : 23"},
    {"1 : 2 * 2", "2 : 4"},
    {"-1 : 2", "-1 : -2"},
    {"1 : -2", "1 : -2"},
    {"Tags + \"!\"", "\"red!\" : \"green!\" : \"blue!\""},
    {"Prices * 2", "3 : 5 : 20"},
    {"1 : \"a\"", "ERROR:Incorrect data type for operator or @Function: operands differ in type"},
    // Comparisons: true when any pair is; permuted forms try every pair.
    {"1 = 1", "1"},
    {"\"abc\" = \"ABC\"", "1"},
    {"\"a\" < \"B\"", "1"},
    {"2 >= 3", "0"},
    {"3 <= 3", "1"},
    {"(1 : 2) = (3 : 2)", "1"},
    {"(1 : 2) = (2 : 1)", "0"},
    {"(1 : 2) *= (2 : 5)", "1"},
    {"(1 : 2) != (1 : 2)", "0"},
    {"(1 : 2) *!= (1 : 2)", "1"},
    {"(1 : 2) <> 1", "1"},
    {"(1 : 2) *<> (1 : 1)", "1"},
    {"(5 : 6) *< (1 : 5)", "0"},
    {"(5 : 6) *> (1 : 9)", "1"},
    {"(5 : 6) *<= (5 : 1)", "1"},
    {"(5 : 6) *>= (7 : 8)", "0"},
    {"(1 : 5) > 3", "1"},
    {"Tags = \"green\"", "1"},
    {"Tags *= \"GREEN\" : \"x\"", "1"},
    {"\"x\" = 1", "ERROR:Incorrect data type for operator or @Function: operands differ in type"},
    // Logic.
    {"1 < 2 & 2 < 3", "1"},
    {"1 > 2 | 0", "0"},
    {"1 > 2 | 1", "1"},
    {"!(1 = 2)", "1"},
    {"!1 = 2", "1"},
    {"!Amount", "0"},
    {"!(0 : 1)", "1 : 0"},
    {"1 = 1 & !0", "1"},
    {"\"a\" & 1", "ERROR:Incorrect data type for operator or @Function: Number expected"},
    // Fields (names without regard to case; a missing field is "").
    {"Subject", "\"Hello World\""},
    {"subject", "\"Hello World\""},
    {"Missing", "\"\""},
    {"Missing = \"\"", "1"},
    {"Amount + 1", "43"},
    {"Prices", "1.5 : 2.5 : 10"},
    {"$Dollar_1", "\"\""},
    // Statements: the value is the last expression's.
    {"1; 2", "2"},
    {"x := 2; y := x * 3; y + 1", "7"},
    {"X := 5; x", "5"},
    {"x := 1; x := x + 1; x", "2"},
    {"Subject := \"changed\"; Subject", "\"changed\""},
    {"Amount := Amount + 1; Amount", "43"},
    {"FIELD Subject := \"new\"; Subject", "\"new\""},
    {"FIELD Fresh := 7; Fresh * 2", "14"},
    {"REM \"comment\"; 1", "1"},
    {"REM {other}; 2;", "2"},
    {"x := 1", "\"\""},
    {";; 3 ;;", "3"},
    {"SELECT Form = \"Memo\"", "1"},
    // @If and errors.
    {"@If(Amount > 40; \"big\"; \"small\")", "\"big\""},
    {"@If(0; \"a\"; 0; \"b\"; \"c\")", "\"c\""},
    {"@If(0; \"a\"; 1; \"b\"; \"c\")", "\"b\""},
    {"@If(0; 1 / 0; 2)", "2"},
    {"@If(1; 1 / 0; 2)", "ERROR:Division by zero"},
    {"@If(1 / 0; 1; 2)", "ERROR:Division by zero"},
    {"@If(\"x\"; 1; 2)", "ERROR:Incorrect data type for operator or @Function: Number expected"},
    {"@if(1; 2; 3)", "2"},
    {"@True", "1"},
    {"@False", "0"},
    {"@All", "1"},
    {"@Error", "ERROR:ERROR"},
    {"@Error + 1", "ERROR:ERROR"},
    {"@Text(@Error)", "ERROR:ERROR"},
    {"@IsError(@Error)", "1"},
    {"@IsError(1 / 0)", "1"},
    {"@IsError(1)", "0"},
    // Types and availability.
    {"@IsText(Subject)", "1"},
    {"@IsText(Amount)", "0"},
    {"@IsNumber(Amount)", "1"},
    {"@IsNumber(Missing)", "0"},
    {"@IsTime(Due)", "1"},
    {"@IsTime(Subject)", "0"},
    {"@IsAvailable(Subject)", "1"},
    {"@IsAvailable(subject)", "1"},
    {"@IsAvailable(Nothing)", "0"},
    {"@IsAvailable(Empty)", "1"},
    {"@IsUnavailable(Nothing)", "1"},
    {"FIELD NewOne := 1; @IsAvailable(NewOne)", "1"},
    // Searching text (case-sensitive).
    {"@Contains(Subject; \"World\")", "1"},
    {"@Contains(Subject; \"world\")", "0"},
    {"@Contains(Subject; \"x\" : \"Wor\")", "1"},
    {"@Contains(Tags; \"ee\")", "1"},
    {"@Contains(Subject; \"\")", "1"},
    {"@Contains(Amount; \"4\")", "ERROR:Incorrect data type for operator or @Function: Text expected"},
    {"@Begins(Subject; \"Hell\")", "1"},
    {"@Begins(Subject; \"World\")", "0"},
    {"@Ends(Subject; \"ld\")", "1"},
    {"@Ends(\"a\"; \"abc\")", "0"},
    {"@Like(Subject; \"H%W_rld\")", "1"},
    {"@Like(Subject; \"h%\")", "0"},
    {"@Like(\"a_b\"; \"a!_b\"; \"!\")", "1"},
    {"@Like(\"axb\"; \"a!_b\"; \"!\")", "0"},
    {"@Like(Tags; \"gr%\")", "1"},
    {"@Matches(Subject; \"H*W?rld\")", "1"},
    {"@Matches(Subject; \"H*w?rld\")", "0"},
    {"@Matches(\"abc\"; \"{a-c}+{a-c}\")", "1"},
    {"@Matches(\"abd\"; \"ab{!d}\")", "0"},
    {"@Matches(\"abe\"; \"ab{!d}\")", "1"},
    {"@Matches(\"x1\"; \"x{0-9}\")", "1"},
    {"@Matches(\"ab\"; \"a!b\")", "0"},
    {"@Matches(\"ac\"; \"a!b\")", "1"},
    {"@Matches(\"aaab\"; \"+ab\")", "1"},
    {"@Matches(\"a*\"; \"a\\\\*\")", "1"},
    {"@Matches(\"ab\"; \"a\\\\*\")", "0"},
    {"@Matches(\"a\"; \"{a\")", "ERROR:Invalid argument for @Function"},
    {"@Matches(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\"; \"*a*a*a*a*a*a*a*a*a*a*c\")", "0"},
    // Case and blanks.
    {"@Uppercase(\"abc\")", "\"ABC\""},
    {"@Lowercase(Subject)", "\"hello world\""},
    {"@ProperCase(\"hELLO wORLD\")", "\"Hello World\""},
    {"@Uppercase(Tags)", "\"RED\" : \"GREEN\" : \"BLUE\""},
    {"@Trim(\"  a   b  \")", "\"a b\""},
    {"@Trim(\" \" : \"x \" : \"\")", "\"x\""},
    {"@Trim(\"   \")", "\"\""},
    // Cutting text.
    {"@Left(Subject; 5)", "\"Hello\""},
    {"@Left(Subject; \" \")", "\"Hello\""},
    {"@Left(\"abc\"; 10)", "\"abc\""},
    {"@Left(\"abc\"; \"x\")", "\"\""},
    {"@Left(\"abc\"; -1)", "\"\""},
    {"@Right(Subject; 5)", "\"World\""},
    {"@Right(Subject; \"o\")", "\" World\""},
    {"@LeftBack(Subject; 6)", "\"Hello\""},
    {"@LeftBack(\"a/b/c\"; \"/\")", "\"a/b\""},
    {"@RightBack(Subject; 6)", "\"World\""},
    {"@RightBack(\"a/b/c\"; \"/\")", "\"c\""},
    {"@Left(Tags; 2)", "\"re\" : \"gr\" : \"bl\""},
    {"@Middle(Subject; 6; 3)", "\"Wor\""},
    {"@Middle(Subject; \" \"; 3)", "\"Wor\""},
    {"@Middle(\"a(b)c\"; \"(\"; \")\")", "\"b\""},
    {"@Middle(Subject; 5; -3)", "\"llo\""},
    {"@Middle(Subject; \"x\"; 2)", "\"\""},
    {"@Length(Subject)", "11"},
    {"@Length(\"ab\" : \"\")", "2 : 0"},
    {"@Length(\"\xC3\xA9t\xC3\xA9\")", "3"},
    {"@Left(\"\xC3\xA9t\xC3\xA9\"; 2)", "\"\xC3\xA9t\""},
    {"@Word(\"a b c\"; \" \"; 2)", "\"b\""},
    {"@Word(\"a b c\"; \" \"; -1)", "\"c\""},
    {"@Word(\"a b\"; \" \"; 5)", "\"\""},
    {"@Word(\"a::b\"; \"::\"; 2)", "\"b\""},
    // Lists.
    {"@Elements(Tags)", "3"},
    {"@Elements(Missing)", "0"},
    {"@Elements(Prices)", "3"},
    {"@Elements(Amount)", "1"},
    {"@Member(\"green\"; Tags)", "2"},
    {"@Member(\"x\"; Tags)", "0"},
    {"@Member(10; Prices)", "3"},
    {"@IsMember(\"red\" : \"blue\"; Tags)", "1"},
    {"@IsMember(\"Red\"; Tags)", "0"},
    {"@IsMember(2.5; Prices)", "1"},
    {"@IsMember(\"1\"; Prices)", "ERROR:Incorrect data type for operator or @Function: operands differ in type"},
    {"@IsNotMember(\"x\" : \"y\"; Tags)", "1"},
    {"@IsNotMember(\"x\" : \"red\"; Tags)", "0"},
    {"@Subset(Tags; 2)", "\"red\" : \"green\""},
    {"@Subset(Tags; -1)", "\"blue\""},
    {"@Subset(Tags; 10)", "\"red\" : \"green\" : \"blue\""},
    {"@Subset(Tags; 0)", "ERROR:Invalid argument for @Function"},
    {"@Unique(\"a\" : \"b\" : \"a\" : \"c\" : \"b\")", "\"a\" : \"b\" : \"c\""},
    {"@Unique(3 : 1 : 3)", "3 : 1"},
    {"@Sort(\"b\" : \"c\" : \"a\")", "\"a\" : \"b\" : \"c\""},
    {"@Sort(3 : 1 : 2; [Descending])", "3 : 2 : 1"},
    {"@Sort(3 : 1 : 2; [ascending])", "1 : 2 : 3"},
    {"@Sort(1 : 2; \"x\")", "ERROR:Invalid argument for @Function"},
    {"@Implode(Tags; \", \")", "\"red, green, blue\""},
    {"@Implode(Tags)", "\"red green blue\""},
    {"@Implode(Prices)", "ERROR:Incorrect data type for operator or @Function: Text expected"},
    {"@Explode(\"a, b;c\")", "\"a\" : \"b\" : \"c\""},
    {"@Explode(\"a--b\"; \"-\"; @True)", "\"a\" : \"\" : \"b\""},
    {"@Explode(\"a--b\"; \"-\")", "\"a\" : \"b\""},
    {"@Explode(\"a b\"; \",\")", "\"a b\""},
    {"@Explode(\"a\" + @NewLine + \"b\"; \",\")", "\"a\" : \"b\""},
    {"@Explode(\"a\" + @NewLine + \"b\"; \",\"; @False; @False)", "\"a\nb\""},
    {"@Explode(\"\")", "\"\""},
    {"@Replace(Tags; \"green\" : \"blue\"; \"GREEN\")", "\"red\" : \"GREEN\" : \"\""},
    {"@ReplaceSubstring(Subject; \"o\"; \"0\")", "\"Hell0 W0rld\""},
    {"@ReplaceSubstring(\"abc\"; \"a\" : \"b\"; \"b\" : \"x\")", "\"xxc\""},  // pairs in turn
    {"@ReplaceSubstring(\"abc\"; \"\"; \"x\")", "\"abc\""},
    // Numbers.
    {"@Abs(-3 : 4)", "3 : 4"},
    {"@Integer(3.7 : -3.7)", "3 : -3"},
    {"@Round(2.5)", "3"},
    {"@Round(-2.5)", "-3"},
    {"@Round(1234; 100)", "1200"},
    {"@Round(1; 0)", "ERROR:Invalid argument for @Function"},
    {"@Max(Prices)", "10"},
    {"@Min(Prices)", "1.5"},
    {"@Max(1 : 5; 3 : 2)", "3 : 5"},
    {"@Min(1 : 5; 3)", "1 : 3"},
    {"@Sum(Prices; 1; 2 : 3)", "20"},
    {"@Sum(\"a\")", "ERROR:Incorrect data type for operator or @Function: Number expected"},
    // Conversions.
    {"@Text(42)", "\"42\""},
    {"@Text(-0.5)", "\"-0.5\""},
    {"@Text(1 / 3)", "\"0.333333333333333\""},
    {"@Text(1234.5; \"F2\")", "\"1234.50\""},
    {"@Text(1234567; \",\")", "\"1,234,567\""},
    {"@Text(-1234567.5; \"F1,\")", "\"-1,234,567.5\""},
    {"@Text(0.25; \"%\")", "\"25%\""},
    {"@Text(Prices)", "\"1.5\" : \"2.5\" : \"10\""},
    {"@Text(1e20)", "\"1E+20\""},
    {"@Text(\"x\")", "\"x\""},
    {"@TextToNumber(\"12.5\")", "12.5"},
    {"@TextToNumber(\" 7 \" : \"-1e3\")", "7 : -1000"},
    {"@TextToNumber(\"x\")", "ERROR:The value cannot be converted to a Number."},
    {"@TextToNumber(\"\")", "ERROR:The value cannot be converted to a Number."},
    {"@NewLine", "\"\n\""},
    {"@Char(65)", "\"A\""},
    {"@Char(233)", "\"\xC3\xA9\""},
    {"@Char(0)", "ERROR:Invalid argument for @Function"},
    // The note, its database, the user.
    {"@NoteID", "\"NT0000212A\""},
    {"@DocumentUniqueID", "\"00000002000000010000000400000003\""},
    {"@IsResponseDoc", "1"},
    {"@UserName", "\"CN=Jane Roe/O=Acme\""},
    {"@DbTitle", "\"Sales\""},
    {"@DbName", "\"\" : \"sales.nsf\""},
    {"@Name([CN]; Author)", "\"John Doe\""},
    {"@Name([Abbreviate]; Author)", "\"John Doe/Sales/Acme\""},
    {"@Name([O]; Author)", "\"Acme\""},
    {"@Name([OU1]; Author)", "\"Sales\""},
    {"@Name([OU2]; Author)", "\"\""},
    {"@Name([Canonicalize]; \"John Doe/Sales/Acme\")", "\"CN=John Doe/OU=Sales/O=Acme\""},
    {"@Name([CN]; \"Plain\" : \"CN=A/O=B\")", "\"Plain\" : \"A\""},
    {"@Name([Canonicalize]; \"Plain\")", "\"Plain\""},
    {"@Name(\"x\"; Author)", "ERROR:Invalid argument for @Function"},
    // Times (dates without a time are zone-free; the clock is the note's).
    {"Due", "T(2451910,4294967295)"},
    {"@Year(Due) : @Month(Due) : @Day(Due)", "2000 : 12 : 31"},
    {"@Weekday(Due)", "1"},
    {"@Hour(Due)", "-1"},
    {"@Day(@Date(2000; 2; 29))", "29"},
    {"@Date(2001; 2; 29)", "ERROR:Invalid argument for @Function"},
    {"@Date(2000; 12; 31) = Due", "1"},
    {"@Date(Due) = Due", "1"},
    {"@Month(@Adjust(Due; 0; 2; 0; 0; 0; 0)) : @Day(@Adjust(Due; 0; 2; 0; 0; 0; 0))", "3 : 3"},
    {"@Year(@Adjust(Due; 1; 0; 1; 0; 0; 0))", "2002"},
    {"@Day(Due + 86400) : @Year(Due + 86400)", "1 : 2001"},
    {"(Due + 86400) - Due", "86400"},
    {"Due - 86400 < Due", "1"},
    {"@Day(@Today) : @Month(@Today)", "15 : 6"},
    {"@Day(@Yesterday) : @Day(@Tomorrow)", "14 : 16"},
    {"@Today = @Date(@Now)", "1"},
    {"@Now - @Created > 0", "1"},
    {"@Created < @Modified", "1"},
    {"@Modified - @Created", "86400"},
    {"@Created + 3600 > @Created", "1"},
    {"@Hour(@Date(2000; 1; 1; 12; 30; 15)) : @Minute(@Date(2000; 1; 1; 12; 30; 15))", "12 : 30"},
    {"@Second(@Date(2000; 1; 1; 12; 30; 15))", "15"},
    {"@Date(2000; 1; 1; 25; 0; 0)", "ERROR:Invalid argument for @Function"},
    {"@Year(Subject)", "ERROR:Incorrect data type for operator or @Function: Time/Date expected"},
    {"Due = [12/31/2000]", "1"},
    {"[12/31/1999] < Due", "1"},
    {"@Year([12/31/1999])", "1999"},
    {"@TextToTime(\"12/31/2000\") = Due", "1"},
    {"@TextToTime(\"no time\")", "ERROR:Unable to interpret time or date"},
    {"@Text(Due)", "\"12/31/2000\""},
    {"@Sort(Due : [1/1/2000] : [6/1/2000])", "T(2451545,4294967295) : T(2451697,4294967295) : T(2451910,4294967295)"},
    {"@Elements(@Unique(Due : Due : [1/1/2000]))", "2"},
    {"Due + \"x\"", "ERROR:Incorrect data type for operator or @Function: Time/Date expected"},
};

// The fixture holds no state; it only carries the row, which the test body reads with GetParam().
class FormulaValues : public testing::TestWithParam<Case> {};

// Each row gets a fresh note, since a FIELD statement writes to its context and would otherwise
// change what later rows read. A row that does not compile fails twice: once inside compile() with
// the error position, and once here, where run() returns "<no compile>" instead of the expected
// text.
TEST_P(FormulaValues, GivesTheExpectedValue) {
  MemoryContext note = sampleNote();
  EXPECT_EQ(run(GetParam().formula, note), GetParam().expected) << GetParam().formula;
}

// Makes one test of each row, numbered by its position in the table. A row inserted in the middle
// shifts the numbers after it, so go by the formula printed with a failure rather than by the test
// number.
INSTANTIATE_TEST_SUITE_P(Table, FormulaValues, testing::ValuesIn(kCases));

// The three statements run in one evaluation, so each can read what those before it assigned, and
// the context records them in the order they ran.
TEST(FormulaEvaluation, FieldAssignmentsReachTheContextInOrder) {
  MemoryContext note = sampleNote();
  // The formula ends with an assignment and has no expression to give a value, so its result is
  // the empty text, which show() prints as two quotes.
  EXPECT_EQ(run("FIELD Subject := \"one\"; FIELD count := Count + 1; FIELD Subject := Subject + \"!\"", note),
            "\"\"");
  // The entries are read by index below, so a wrong count has to end the test. There is one entry
  // for each FIELD statement, not for each field: Subject appears twice.
  ASSERT_EQ(note.assignments().size(), 3u);
  EXPECT_EQ(note.assignments()[0].first, "Subject");
  EXPECT_EQ(show(note.assignments()[0].second), "\"one\"");
  // The name is recorded as the formula spells it, although the sample note stores the field as
  // Count.
  EXPECT_EQ(note.assignments()[1].first, "count");
  // Count is 0 in the sample note, so Count + 1 gives 1; reading Count inside its own assignment
  // still sees the old value.
  EXPECT_EQ(show(note.assignments()[1].second), "1");
  // The last statement has to read the value assigned by the first, "one". Had it read the stored
  // Subject, the result would be "Hello World!".
  EXPECT_EQ(show(note.assignments()[2].second), "\"one!\"");
  // A temporary variable is no field assignment.
  MemoryContext other = sampleNote();
  // Subject is a field of the note, yet without the FIELD keyword the assignment stays inside the
  // formula. The returned value does not matter here, only that the context has recorded nothing.
  run("x := 1; Subject := 2", other);
  EXPECT_TRUE(other.assignments().empty());
}

// With a SELECT, its own value decides; without one, the last value does. So Form = "Memo" selects
// without the keyword, while x := 1 leaves the empty text, which is not true.
TEST(FormulaEvaluation, SelectDecidesSelection) {
  struct Row {
    // The list row SELECT 0 : 1 selects because one nonzero element is enough. A text or an error
    // in a SELECT does not select, and neither makes the formula lose its hasSelect flag.
    const char *formula;
    bool selected;
    // Tells a formula that rejects a note through SELECT from one that merely ends in a value that
    // is not true; selected is false for both.
    bool hasSelect;
  } rows[] = {
      {"SELECT Form = \"Memo\"", true, true},
      {"SELECT Form = \"Other\"", false, true},
      {"SELECT @All", true, true},
      {"Form = \"Memo\"", true, false},
      {"SELECT 0; 1", false, true},  // the SELECT decides, not the last value
      {"SELECT Subject", false, true},  // a text is not true
      {"SELECT 1 / 0", false, true},
      {"SELECT 0 : 1", true, true},
      {"x := 1", false, false},
      {"SELECT @Contains(Subject; \"World\") & Amount > 40", true, true},
  };
  for (const Row &row : rows) {
    MemoryContext note = sampleNote();
    notesrt::formula::FormulaResult result;
    // The returned text is ignored. run() copies the result out before it looks at the status, so
    // the two flags can be checked whatever the evaluation returned.
    run(row.formula, note, &result);
    EXPECT_EQ(result.selected, row.selected) << row.formula;
    EXPECT_EQ(result.hasSelect, row.hasSelect) << row.formula;
  }
}

// The formula is loaded once and evaluated against four contexts, so anything kept from one
// evaluation to the next would show up as a wrong selection.
TEST(FormulaEvaluation, OneCompiledFormulaRunsAgainstManyNotes) {
  const std::vector<unsigned char> bytes = compile("SELECT Amount > 10 & @Contains(Subject; \"x\")");
  notesrt::formula::CompiledFormula formula;
  // The loop below needs a loaded formula, so a failed load ends the test instead of reporting the
  // same cause four times.
  ASSERT_EQ(formula.load(bytes.data(), bytes.size()), NOERROR);
  // The second note fails only on the amount and the third only on the text, so each half of the &
  // is shown to matter. The last one, 11, lies just above the limit of 10. Since the first and
  // last notes select and those between do not, the outcome has to change in both directions.
  const struct {
    double amount;
    const char *subject;
    bool selected;
  } notes[] = {{20, "xyz", true}, {5, "xyz", false}, {20, "abc", false}, {11, "box", true}};
  for (const auto &n : notes) {
    MemoryContext note;
    // The field names differ in letter case from the formula's Amount and Subject, so the lookup
    // must ignore case here too. set() returns the context, which allows the chained call.
    note.set("amount", Value::number(n.amount)).set("SUBJECT", Value::text(n.subject));
    notesrt::formula::FormulaResult result;
    // A status other than NOERROR would leave nothing meaningful to compare in result, hence the
    // assertion before the check of selected.
    ASSERT_EQ(formula.evaluate(note, result), NOERROR);
    EXPECT_EQ(result.selected, n.selected) << n.amount << " " << n.subject;
  }
  notesrt::formula::CompiledFormula empty;
  MemoryContext note;
  notesrt::formula::FormulaResult result;
  // A formula that was never loaded must report a status of its own instead of passing as a
  // formula with an empty value.
  EXPECT_EQ(empty.evaluate(note, result), ERR_FORMULA_BAD_FORM);
}

// A storage failure inside the context ends the evaluation with its status.
class FailingContext : public MemoryContext {
 public:
  // Overrides the lookup through which the evaluation reads a field. Names other than "Broken" go
  // on to the base class, so the rest of the context behaves as usual.
  bool item(std::string_view name, Value &value) const override {
    // The comparison is exact, unlike field lookup elsewhere, so a formula has to spell the name
    // Broken to set off the failure. The thrown object carries the status that evaluateFormula
    // must return.
    if (name == "Broken") throw notesrt::formula::ContextFailure{ERR_ITEM_NOT_FOUND};
    return MemoryContext::item(name, value);
  }
};

// The exception must not leave evaluateFormula: it has to come back as the very status thrown,
// even when the failing field is read in the middle of an expression.
TEST(FormulaEvaluation, ContextFailureBecomesTheStatus) {
  FailingContext note;
  const std::vector<unsigned char> bytes = compile("1 + Broken");
  notesrt::formula::FormulaResult result;
  // Calls evaluateFormula directly because run() would turn the failure into the text "<status
  // N>", and the test needs the code itself.
  EXPECT_EQ(notesrt::formula::evaluateFormula(bytes.data(), bytes.size(), note, result), ERR_ITEM_NOT_FOUND);
  const std::vector<unsigned char> fine = compile("@IsAvailable(Other)");
  // Uses the same context and the same result object again, so a failed evaluation must not spoil
  // the one after it.
  EXPECT_EQ(notesrt::formula::evaluateFormula(fine.data(), fine.size(), note, result), NOERROR);
  // This context starts without fields, unlike the sample note, so Other does not exist and
  // @IsAvailable gives 0.
  EXPECT_EQ(show(result.value), "0");
}

// A field compared with a constant gives what the constant compared with the
// field gives (the operator turned round): lists, letter case, kinds that
// differ, missing, assigned and error fields.
TEST(FormulaEvaluation, FieldAgainstConstantComparesAsTheGeneralCase) {
  // The field name and the constant are pasted into formula source, so a text constant carries its
  // own quotes.
  struct Compare {
    const char *field;
    const char *constant;
  };
  // Missing is not a field of the sample note, while Assigned and Broken come from the prefix
  // built in the loop. The 23 pairs, each under six operators, make 138 comparisons, and each is
  // run in both directions.
  const Compare kCompares[] = {
      {"Form", "\"memo\""},   {"Form", "\"MEMO \""},  {"Form", "\"Mema\""},   {"Tags", "\"GREEN\""},
      {"Tags", "\"blue\""},   {"Tags", "\"zz\""},     {"Tags", "\"\""},       {"Empty", "\"\""},
      {"Missing", "\"\""},    {"Missing", "\"a\""},   {"Missing", "0"},       {"Amount", "42"},
      {"Amount", "41.5"},     {"Amount", "\"42\""},   {"Prices", "2.5"},      {"Prices", "0"},
      {"Prices", "10"},       {"Form", "1"},          {"Due", "1"},           {"Subject", "\"hello world\""},
      {"Assigned", "\"X\""},  {"Assigned", "3"},      {"Broken", "1"},
  };
  // The second operator is the one to use once the operands have changed places. Prices > 2.5
  // becomes 2.5 < Prices, and both give 1 because 10 is greater than 2.5; = and != read the same
  // either way.
  const std::pair<const char *, const char *> kOperators[] = {{"=", "="},  {"!=", "!="}, {"<", ">"},
                                                              {">", "<"},  {"<=", ">="}, {">=", "<="}};
  for (const Compare &c : kCompares) {
    for (const auto &[op, turned] : kOperators) {
      // The assignments stand in the same formula as the comparison and run before it, so the
      // comparison must see the assigned fields and not only the stored ones.
      const std::string prefix = "FIELD Assigned := \"x\" : 3; FIELD Broken := @Error; ";
      // The prefix writes fields into its context, so each direction gets its own note and neither
      // sees assignments made by the other.
      MemoryContext a = sampleNote(), b = sampleNote();
      const std::string fieldFirst = prefix + c.field + " " + op + " " + c.constant;
      const std::string constantFirst = prefix + c.constant + " " + turned + " " + c.field;
      // Compares the two results with each other, errors included, and not with a fixed value. Two
      // results that are wrong in the same way would still agree.
      EXPECT_EQ(run(fieldFirst, a), run(constantFirst, b)) << fieldFirst;
    }
  }
  // The loop above shows only that both directions agree, so these two checks pin actual results:
  // a match with the third list element regardless of letter case, and the error for operands of
  // different kinds.
  MemoryContext note = sampleNote();
  EXPECT_EQ(run("Tags = \"BLUE\"", note), "1");
  EXPECT_EQ(run("Form = 1", note), std::string("ERROR:") + notesrt::formula::kSameTypeExpected);
}

// The single empty text is one value however it is made (a missing field, an
// empty list, "" itself, a value moved from), and no other kind is it.
TEST(FormulaValueModel, TheEmptyTextIsOneValueHoweverMade) {
  using notesrt::formula::Value;
  // Starts as a text that is not empty, so that being empty after the move can only come from the
  // move itself.
  Value movedFrom = Value::text("x");
  // Reading a value after moving from it is the point of the test. Value promises more than the
  // usual unspecified state: the source has to become the single empty text.
  Value taken = std::move(movedFrom);
  // Empty number and time lists belong here as well: they do not keep their kind but become a
  // text. A caller therefore cannot tell from the kind which sort of list was empty.
  const Value empties[] = {Value(), Value::text(""), Value::textList({}), Value::textList({""}),
                           Value::numberList({}), Value::timeList({}), movedFrom};
  for (const Value &v : empties) {
    EXPECT_TRUE(v.isEmptyText());
    EXPECT_EQ(v.kind(), notesrt::formula::ValueKind::Text);
    // The value holds one element, the empty string, and not zero elements. @Elements still counts
    // a missing field as 0, as the value table shows, so size() is not that count.
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v.texts(), std::vector<std::string>{""});
    EXPECT_EQ(v.textBytes(), 0u);
    EXPECT_TRUE(v == Value());
    EXPECT_FALSE(v.isTrue());
  }
  // Near misses: a blank is a character, two empty strings are a list of two, and the number 0 is
  // a number although it is not true either. taken holds the "x" that was moved out above.
  const Value others[] = {Value::text(" "), Value::textList({"", ""}), Value::number(0), Value::error(""), taken};
  for (const Value &v : others) {
    EXPECT_FALSE(v.isEmptyText());
    EXPECT_FALSE(v == Value());
  }
  // Asking a number for its texts gives a list without elements, whereas the empty text has one
  // element. Code that tests texts().empty() is thus asking about the kind, not about empty text.
  EXPECT_TRUE(Value::number(1).texts().empty());
  EXPECT_EQ(Value::error("").errorMessage(), "");
}

}  // namespace
}  // namespace formula_test

// @Date with a time of day names the wall clock of the process's zone, with its
// daylight saving: noon in Berlin in July is 10:00 GMT in a zone that observes it.
TEST(FormulaEvaluation, DateWithTimeIsLocalWallClock) {
  using namespace formula_test;
  const char *saved = getenv("TZ");
  // Copies the value before setenv runs, since the pointer from getenv may no longer be valid once
  // the environment changes. After that, saved itself serves only as a null test.
  const std::string savedValue = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  // Makes the C library take up the new TZ before any time is converted.
  tzset();
  MemoryContext note = sampleNote();
  // Building a time from local parts and reading the hour back gives 12 in whatever zone applies,
  // so this alone does not prove that the offset is right; the next check does.
  EXPECT_EQ(run("@Hour(@Date(2000; 7; 1; 12; 0; 0))", note), "12");
  // In July Berlin is two hours ahead of GMT, so 12 - 2 gives 10. With the winter offset of one
  // hour the left side would be 11:00 GMT and the comparison would give 0.
  EXPECT_EQ(run("@Date(2000; 7; 1; 12; 0; 0) = [07/01/2000 10:00:00 GMT]", note), "1");
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches this restore. A
  // variable that was not set before is removed again, which differs from setting it to an empty
  // value.
  if (saved) setenv("TZ", savedValue.c_str(), 1);
  else unsetenv("TZ");
  // Has to follow the restore, or later tests in the same process could go on converting times
  // with Berlin's rules.
  tzset();
}
