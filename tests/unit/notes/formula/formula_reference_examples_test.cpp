// The @functions against the examples users copy from the formula language's
// reference: @Adjust's order of units, @Middle with a start text, chained
// @ReplaceSubstring, @ProperCase, @TextToNumber, the currency and thousands
// formats of @Text, and @Time, @ToNumber and @Select. Run in GMT with the
// US settings (a private NOTES.INI, the C locale), and once with other ones.
#include <string>

#include <gtest/gtest.h>

#include "formula_test_support.h"
#include "tests/unit/notes/runtime_fixture.h"
#include "tests/unit/notes/time/time_test_support.h"

namespace formula_test {
namespace {

using timetest::ScopedEnvironment;

class FormulaReferenceExamples : public notesrt::testing::RuntimeFixture {
 protected:
  ScopedEnvironment lcAll_{"LC_ALL", nullptr};
  ScopedEnvironment lcNumeric_{"LC_NUMERIC", nullptr};
  ScopedEnvironment lcMonetary_{"LC_MONETARY", nullptr};
  ScopedEnvironment lcTime_{"LC_TIME", nullptr};
  ScopedEnvironment lang_{"LANG", "C"};

  void SetUp() override {
    RuntimeFixture::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
  }

  std::string value(const std::string &formula) {
    MemoryContext note = sampleNote();
    return run(formula, note);
  }
};

TEST_F(FormulaReferenceExamples, GiveTheValuesTheReferenceShows) {
  const struct {
    const char *formula;
    const char *expected;
  } kCases[] = {
      // @Adjust: seconds, minutes, hours, days, then months, then years.
      {"@Text(@Adjust([2/2/2006]; 0; 2; 28; 0; 0; 0))", "\"05/02/2006\""},
      {"@Text(@Adjust([2/2/2006 10:00]; 0; 2; 28; 0; 0; 0))", "\"05/02/2006 10:00:00 AM\""},
      {"@Text(@Adjust([1/30/2006 23:30]; 0; 1; 0; 1; 0; 0))", "\"02/28/2006 12:30:00 AM\""},
      {"@Text(@Adjust([1/31/2003]; 1; 1; 0; 0; 0; 0))", "\"03/03/2004\""},
      // A date rolls over past a month's end; a time-date keeps the month.
      {"@Text(@Adjust([1/31/2006]; 0; 1; 0; 0; 0; 0))", "\"03/03/2006\""},
      {"@Text(@Adjust([1/31/2006 10:00]; 0; 1; 0; 0; 0; 0))", "\"02/28/2006 10:00:00 AM\""},
      // @Middle: a negative count takes the characters before the start text.
      {"@Middle(\"North Carolina\"; \"th\"; -2)", "\"or\""},
      {"@Middle(\"North Carolina\"; \"th\"; -9)", "\"Nor\""},
      {"@Middle(\"North Carolina\"; \"th\"; 3)", "\" Ca\""},
      {"@Middle(\"North Carolina\"; 4; -3)", "\"ort\""},
      // @ReplaceSubstring: each pair on the text the earlier pairs made.
      {"@ReplaceSubstring(\"first\"; \"first\" : \"second\"; \"second\" : \"third\")", "\"third\""},
      {"@ReplaceSubstring(\"ab\" : \"ba\"; \"a\" : \"b\"; \"bb\" : \"c\")", "\"ccc\" : \"ccc\""},
      {"@ReplaceSubstring(\"abc\"; \"a\" : \"b\" : \"c\"; \"x\" : \"y\")", "\"xyy\""},
      // @ProperCase: a word starts after any character that is no letter.
      {"@ProperCase(\"3-digit code\")", "\"3-Digit Code\""},
      {"@ProperCase(\"o'NEIL (jr.)\")", "\"O'Neil (Jr.)\""},
      // @TextToNumber: the number a text begins with.
      {"@TextToNumber(\"12ABC\")", "12"},
      {"@TextToNumber(\" -1.5e2 units\" : \"+.5\")", "-150 : 0.5"},
      {"@TextToNumber(\"ABC12\")", "ERROR:The value cannot be converted to a Number."},
      {"@TextToNumber(\"inf\")", "ERROR:The value cannot be converted to a Number."},
      // @Text: currency and thousands in the international settings.
      {"@Text(1234.5; \"C\")", "\"$1234.50\""},
      {"@Text(-1234567.891; \"C,2\")", "\"-$1,234,567.89\""},
      {"@Text(1234.56; \",C1\")", "\"$1,234.6\""},
      {"@Text(1234567.25; \",\")", "\"1,234,567.25\""},
      // @Time: a time of day, a local time, the time of a time-date.
      {"@Text(@Time(13; 5; 9))", "\"01:05:09 PM\""},
      {"@Hour(@Time(13; 5; 9)) : @Year(@Time(13; 5; 9))", "13 : -1"},
      {"@Text(@Time([2/2/2006 10:20:30]))", "\"10:20:30 AM\""},
      {"@Time(2006; 2; 2; 10; 20; 30) = [2/2/2006 10:20:30]", "1"},
      {"@Time(24; 0; 0)", "ERROR:Invalid argument for @Function"},
      {"@Time([2/2/2006])", "ERROR:Invalid argument for @Function"},
      {"@Time(\"10:00\")", "ERROR:Incorrect data type for operator or @Function: Time/Date expected"},
      // @ToNumber: a whole text as a number; numbers stay.
      {"@ToNumber(\"12\") + @ToNumber(7)", "19"},
      {"@ToNumber(\" 1 \" : \"2.5\")", "1 : 2.5"},
      {"@ToNumber(\"12ABC\")", "ERROR:The value cannot be converted to a Number."},
      {"@ToNumber([1/1/2000])", "ERROR:The value cannot be converted to a Number."},
      // @Select: the n-th value; beyond the last, the last.
      {"@Select(2; \"a\"; \"b\"; \"c\")", "\"b\""},
      {"@Select(2.9; 10 : 11; 20 : 21)", "20 : 21"},
      {"@Select(9; \"a\"; \"b\")", "\"b\""},
      {"@Select(1; \"a\"; 1 / 0)", "\"a\""},
      {"@Select(0; \"a\")", "ERROR:Invalid argument for @Function"},
      {"@Select(\"1\"; \"a\")", "ERROR:Incorrect data type for operator or @Function: Number expected"},
  };
  for (const auto &c : kCases) EXPECT_EQ(value(c.formula), c.expected) << c.formula;
}

// "," and C take the separators and the currency of NOTES.INI's settings;
// the other formats keep ".".
TEST_F(FormulaReferenceExamples, PunctuatedFormatsFollowTheInternationalSettings) {
  writeIni("[Notes]\nThousandSeparator=.\nDecimalSeparator=,\nCurrencySymbol=EUR\nCurrencySuffix=1\n"
           "CurrencySpace=1\nCurrencyDigits=1\n");
  EXPECT_EQ(value("@Text(-1234567.891; \"C,\")"), "\"-1.234.567,9 EUR\"");
  EXPECT_EQ(value("@Text(1234.5; \",F2\")"), "\"1.234,50\"");
  EXPECT_EQ(value("@Text(1234.5; \"F2\")"), "\"1234.50\"");
}

}  // namespace
}  // namespace formula_test
