// Unit tests of formatDouble: the plain and exponential forms at their
// boundaries, rounding to 15 digits, and reading the text back.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

TEST(FormatDouble, PlainAndExponentialForms) {
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {2.0, "2"},
      {0.5, "0.5"},
      {123.25, "123.25"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.05, "5e-02"},
      {-0.05, "-5e-02"},
      {0.099, "9.9e-02"},
      {0.09999999999999999, "0.1"},  // rounds up to 0.1 at 15 digits
      {1e20, "1e+20"},
      {1e14, "1e+14"},
      {-1e14, "-1e+14"},
      {1e13, "10000000000000"},
      {12345678901234.0, "12345678901234"},
      {99999999999999.0, "99999999999999"},
      {99999999999999.5, "99999999999999.5"},
      {99999999999999.99, "1e+14"},  // 15 digits round it up to 1e14
      {123456789012345.0, "1.23456789012345e+14"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {1234.5678, "1234.5678"},
      {1e100, "1e+100"},
      {1.5e-300, "1.5e-300"},
      {DBL_MAX, "1.79769313486232e+308"},
      {-DBL_MAX, "-1.79769313486232e+308"},
      {5e-324, "4.94065645841247e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto &c : cases) {
    char buffer[kFormatDoubleBufferSize];
    std::memset(buffer, 'x', sizeof buffer);
    formatDouble(buffer, c.value);
    EXPECT_STREQ(buffer, c.text) << c.text;
  }
}

// What formatDouble writes, readDouble reads back to the same 15 digits.
TEST(FormatDouble, ReadsBackThroughReadDouble) {
  testing::freshErrorContext();
  for (double value : {0.1, -123.25, 6.02214076e23, 1.0 / 7.0, -9.9e-02, 42.0, 1e-5}) {
    char buffer[kFormatDoubleBufferSize];
    formatDouble(buffer, value);
    std::string text = buffer;
    double back = 0;
    ASSERT_EQ(readDouble(testing::rx(text), kFetchOk, false, 0, &back), 0);
    EXPECT_NEAR(back, value, std::fabs(value) * 1e-14) << buffer;
  }
}

}  // namespace
}  // namespace talvorin
