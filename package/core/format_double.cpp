// formatDouble: the text form of a double as REXX programs receive it (15
// significant digits, plain notation for 0.1 up to 14 integer digits, else a
// short exponential form). Reading numbers back is the readers' work.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "package/core/rexx_variables.h"

namespace talvorin {

namespace {

constexpr int kSignificantDigits = 15;
// Plain notation covers decimal exponents -1 (0.1 and up) to 13 (14 integer digits).
constexpr int kLowestPlainExponent = -1;
constexpr int kHighestPlainExponent = 13;

// Appends digits[0, count) without its trailing zeros; returns the new end.
char *appendTrimmed(char *out, const char *digits, int count) {
  while (count > 0 && digits[count - 1] == '0') --count;
  std::memcpy(out, digits, static_cast<size_t>(count));
  return out + count;
}

}  // namespace

void formatDouble(char *buffer, double value) {
  if (std::isnan(value)) {
    std::strcpy(buffer, "nan");
    return;
  }
  if (std::isinf(value)) {
    std::strcpy(buffer, value < 0 ? "-inf" : "inf");
    return;
  }
  if (value == 0.0) {
    std::strcpy(buffer, "0");
    return;
  }
  // "d.dddddddddddddde+XX": the rounding to 15 digits decides the exponent.
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.*e", kSignificantDigits - 1, std::fabs(value));
  char digits[kSignificantDigits];
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, kSignificantDigits - 1);
  const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);

  char *out = buffer;
  if (value < 0) *out++ = '-';
  if (exponent >= kLowestPlainExponent && exponent <= kHighestPlainExponent) {
    if (exponent < 0) {
      *out++ = '0';
      *out++ = '.';
      out = appendTrimmed(out, digits, kSignificantDigits);
    } else {
      const int integerDigits = exponent + 1;
      std::memcpy(out, digits, static_cast<size_t>(integerDigits));
      out += integerDigits;
      char *point = out;
      *out++ = '.';
      out = appendTrimmed(out, digits + integerDigits, kSignificantDigits - integerDigits);
      if (out == point + 1) out = point;
    }
    *out = '\0';
    return;
  }
  *out++ = digits[0];
  char *point = out;
  *out++ = '.';
  out = appendTrimmed(out, digits + 1, kSignificantDigits - 1);
  if (out == point + 1) out = point;
  std::snprintf(out, kFormatDoubleBufferSize - static_cast<size_t>(out - buffer), "e%c%02d",
                exponent < 0 ? '-' : '+', std::abs(exponent));
}

}  // namespace talvorin
