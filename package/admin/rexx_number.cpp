// Strict REXX number syntax; the digits are converted with from_chars so the
// result never depends on the process's locale.
#include "package/admin/rexx_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace talvorin::admin {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Trims spaces only, so a tab stays in the text and fails the digit scan. An all-blank text gives
// an empty view, which the digit count later refuses.
std::string_view withoutBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool parseRexxNumber(std::string_view text, double *value) {
  std::string_view rest = withoutBlanks(text);
  std::string plain;  // sign, mantissa and exponent without the blanks after the sign
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    // A plus sign is dropped because from_chars accepts only a minus sign; the blanks after either
    // sign go too, so "- 5" becomes "-5".
    if (rest.front() == '-') plain.push_back('-');
    rest = withoutBlanks(rest.substr(1));
  }
  size_t at = 0;
  size_t digits = 0;
  bool point = false;
  for (; at < rest.size(); ++at) {
    if (isDigit(rest[at])) {
      ++digits;
    } else if (rest[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  // The scan stopped early, so only an exponent may follow: "12abc" stops at "a" and is refused,
  // as is "1E+", which has no exponent digits.
  if (at < rest.size()) {
    if (rest[at] != 'e' && rest[at] != 'E') return false;
    size_t exponent = at + 1;
    if (exponent < rest.size() && (rest[exponent] == '+' || rest[exponent] == '-')) ++exponent;
    if (exponent == rest.size()) return false;
    for (size_t i = exponent; i < rest.size(); ++i)
      if (!isDigit(rest[i])) return false;
  }
  plain.append(rest);
  double parsed = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
  // "1E999" passes the syntax scan but from_chars reports it as out of range. *value is written
  // only on success.
  if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool parseRexxWholeNumber(std::string_view text, int32_t *value) {
  double number = 0;
  if (!parseRexxNumber(text, &number) || number != std::trunc(number)) return false;
  // Checked before the cast, since converting an out-of-range double to int32_t is undefined.
  if (number < -2147483648.0 || number > 2147483647.0) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

}  // namespace talvorin::admin
