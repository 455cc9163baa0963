// Strict REXX numbers: what REXX takes as a number, and the text the core
// readers would quietly read as 0 or as a prefix.
#include <gtest/gtest.h>

#include "package/admin/rexx_number.h"

namespace {

using talvorin::admin::parseRexxNumber;
using talvorin::admin::parseRexxWholeNumber;

// Blanks may surround a number or follow its sign, but a tab may not. An exponent beyond the range
// of double, as in "1e999", makes the text no number at all.
TEST(RexxNumbers, NumbersAndNotNumbers) {
  const struct {
    const char *text;
    bool number;
    double value;
  } cases[] = {
      {"0", true, 0},         {"12", true, 12},        {" 12 ", true, 12},      {"+12", true, 12},
      {"- 12", true, -12},    {"1.5", true, 1.5},      {".5", true, 0.5},       {"5.", true, 5},
      {"0.0015", true, 0.0015}, {"1e3", true, 1000},   {"1E-3", true, 0.001},   {"2.5E+2", true, 250},
      {"", false, 0},         {"   ", false, 0},       {"abc", false, 0},       {"12abc", false, 0},
      {"1 2", false, 0},      {".", false, 0},         {"1..2", false, 0},      {"1e", false, 0},
      {"1e+", false, 0},      {"e5", false, 0},        {"--1", false, 0},       {"0x10", false, 0},
      {"1e999", false, 0},    {"1,5", false, 0},       {"\t1", false, 0},
  };
  for (const auto &c : cases) {
    // No case expects -7, so the check in the else branch shows that a refused text leaves the
    // caller's variable untouched.
    double value = -7;
    EXPECT_EQ(parseRexxNumber(c.text, &value), c.number) << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(value, -7) << c.text;
    }
  }
}

// The value decides, not the spelling: "1.0" gives 1 and "1E3" gives 1000, but "1.5" is refused.
// The range is that of int32_t, so 2147483647 passes and 2147483648 fails.
TEST(RexxNumbers, WholeNumbers) {
  const struct {
    const char *text;
    bool whole;
    int32_t value;
  } cases[] = {
      {"1028", true, 1028},  {" -3 ", true, -3},          {"1.0", true, 1},   {"1E3", true, 1000},
      {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
      {"1.5", false, 0},     {"2147483648", false, 0},    {"abc", false, 0},  {"", false, 0},
  };
  for (const auto &c : cases) {
    int32_t value = -7;
    EXPECT_EQ(parseRexxWholeNumber(c.text, &value), c.whole) << c.text;
    if (c.whole) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
