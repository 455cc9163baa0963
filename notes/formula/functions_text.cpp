// Text @functions: searching (@Contains, @Begins, @Ends, @Like, @Matches),
// case, trimming, cutting (@Left ... @Middle, @Word), replacing, joining and
// splitting, and the conversions @Text, @TextToNumber and @ToNumber. Every
// function maps over text lists element by element; searches are
// case-sensitive.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "notes/formula/function_impls.h"
#include "notes/formula/pattern.h"
#include "notes/formula/time_support.h"

namespace notesrt::formula {

namespace {

std::optional<Value> expectTexts(const std::vector<Value> &a, std::size_t count) {
  for (std::size_t i = 0; i < count && i < a.size(); ++i)
    if (auto e = expectKind(a[i], ValueKind::Text)) return e;
  return std::nullopt;
}

// Whether any element of texts and any of probes satisfy test.
template <class Test>
Value anyPair(FunctionCall &call, Test test) {
  if (auto e = expectTexts(call.arguments, 2)) return *e;
  const Value &texts = call.arguments[0], &probes = call.arguments[1];
  call.charge((texts.textBytes() + texts.size()) * probes.size() + probes.textBytes());
  for (const std::string &s : texts.texts())
    for (const std::string &p : probes.texts())
      if (test(std::string_view(s), std::string_view(p))) return Value::boolean(true);
  return Value::boolean(false);
}

std::string asciiUpper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string asciiLower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string &s) {
  std::string out;
  bool pendingBlank = false;
  for (char c : s) {
    if (isBlank(c)) {
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

// Characters [from, from + count) of s, clamped to the text.
std::string characters(const std::string &s, std::size_t from, std::size_t count) {
  const std::size_t begin = characterOffset(s, from);
  const std::size_t end = characterOffset(std::string_view(s).substr(begin), count) + begin;
  return s.substr(begin, end - begin);
}

// The shared shape of @Left, @Right, @LeftBack and @RightBack: the second
// argument is a count of characters or a text to search for.
template <class ByCount, class ByText>
Value cut(FunctionCall &call, ByCount byCount, ByText byText) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectKind(a[0], ValueKind::Text)) return *e;
  if (a[1].kind() == ValueKind::Number) {
    const double n = std::trunc(firstNumber(a[1]));
    const std::size_t count = n <= 0 ? 0 : (n > 1e9 ? std::size_t{1000000000} : static_cast<std::size_t>(n));
    return mapTexts(call, a[0], [&](const std::string &s) { return byCount(s, count); });
  }
  if (auto e = expectKind(a[1], ValueKind::Text)) return *e;
  const std::string &probe = a[1].texts()[0];
  return mapTexts(call, a[0], [&](const std::string &s) {
    return probe.empty() ? std::string() : byText(s, probe);
  });
}

std::string encodeUtf8(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The separators and currency of the current international settings, for
// the formats that punctuate ("," and "C"). A separator that is empty or holds
// a digit counts as the default ("," and ".").
struct NumberPunctuation {
  std::string thousands = ",", decimal = ".", currency = "$";
  bool currencySuffix = false, currencySpace = false;
  int currencyDigits = 2;
};

NumberPunctuation currentPunctuation() {
  INTLFORMAT intl{};
  OSGetIntlSettings(&intl, sizeof intl);
  const auto field = [](const char *text, std::size_t size, std::string &target) {
    const std::string value(text, strnlen(text, size));
    if (!value.empty() && value.find_first_of("0123456789") == std::string::npos) target = value;
  };
  NumberPunctuation p;
  field(intl.ThousandString, sizeof intl.ThousandString, p.thousands);
  field(intl.DecimalString, sizeof intl.DecimalString, p.decimal);
  p.currency = std::string(intl.CurrencyString, strnlen(intl.CurrencyString, sizeof intl.CurrencyString));
  p.currencySuffix = (intl.Flags & 0x0001) != 0;  // CURRENCY_SUFFIX
  p.currencySpace = (intl.Flags & 0x0002) != 0;   // CURRENCY_SPACE
  p.currencyDigits = intl.CurrencyDigits <= 15 ? intl.CurrencyDigits : 2;
  return p;
}

// A number under a @Text format: G general, F fixed, S scientific, C currency
// (the last letter given counts), "," thousands separators, "%" percent, and
// a number of decimal places (0 to 15) anywhere: "F2", "C,2", ",F1". F and S
// default to 2 places, C to the currency digits of the international
// settings. "," and C write the separators of those settings; the other
// formats write ".". Unknown characters are ignored.
std::string formatWith(double n, const std::string &format) {
  char style = 'G';
  int digits = -1;
  bool thousands = false, percent = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
    if (c == 'F' || c == 'S' || c == 'G' || c == 'C') {
      style = c;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = c - '0';
      if (i + 1 < format.size() && std::isdigit(static_cast<unsigned char>(format[i + 1])))
        digits = digits * 10 + (format[++i] - '0');
      digits = std::min(digits, 15);
    } else if (c == ',') {
      thousands = true;
    } else if (c == '%') {
      percent = true;
    }
  }
  const bool punctuated = thousands || style == 'C';
  const NumberPunctuation p = punctuated ? currentPunctuation() : NumberPunctuation();
  if (percent) n *= 100;
  char buffer[400];
  if (style == 'F') std::snprintf(buffer, sizeof buffer, "%.*f", digits < 0 ? 2 : digits, n);
  else if (style == 'C') std::snprintf(buffer, sizeof buffer, "%.*f", digits < 0 ? p.currencyDigits : digits, n);
  else if (style == 'S') std::snprintf(buffer, sizeof buffer, "%.*E", digits < 0 ? 2 : digits, n);
  std::string out = style == 'G' ? formatNumber(n) : std::string(buffer);
  const bool negative = !out.empty() && out[0] == '-';
  if (negative) out.erase(0, 1);
  if (punctuated) {
    std::size_t end = out.find_first_not_of("0123456789");
    if (end == std::string::npos) end = out.size();
    std::string grouped;
    for (std::size_t pos = 0; pos < end; ++pos) {
      if (thousands && style != 'S' && pos > 0 && (end - pos) % 3 == 0) grouped += p.thousands;
      grouped += out[pos];
    }
    std::string rest = out.substr(end);
    if (!rest.empty() && rest[0] == '.') rest.replace(0, 1, p.decimal);
    out = grouped + rest;
  }
  if (percent) out += "%";
  if (style == 'C') {
    const std::string space = p.currencySpace ? " " : "";
    out = p.currencySuffix ? out + space + p.currency : p.currency + space + out;
  }
  return negative ? "-" + out : out;
}

// A time-date @Text format: pairs of letter and digit (D0-D3 date, T0-T1
// time, Z0-Z2 zone, S0-S3 what to show), in TFMT's numbering.
TFMT timeFormat(const std::string &format) {
  TFMT f{0, 0, 0, 2};
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
    const int d = format[i + 1] - '0';
    if (d < 0 || d > 9) continue;
    if (c == 'D' && d <= 3) f.Date = static_cast<BYTE>(d);
    else if (c == 'T' && d <= 1) f.Time = static_cast<BYTE>(d);
    else if (c == 'Z' && d <= 2) f.Zone = static_cast<BYTE>(d);
    else if (c == 'S' && d <= 3) f.Structure = static_cast<BYTE>(d);
  }
  return f;
}

}  // namespace

Value fnContains(FunctionCall &call) {
  return anyPair(call, [](std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; });
}

Value fnBegins(FunctionCall &call) {
  return anyPair(call, [](std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; });
}

Value fnEnds(FunctionCall &call) {
  return anyPair(call, [](std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
  });
}

Value fnLike(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 3)) return *e;
  std::optional<std::uint32_t> escape;
  if (a.size() == 3 && !a[2].texts()[0].empty()) escape = codePoints(a[2].texts()[0]).front();
  const Pattern pattern = parseLikePattern(a[1].texts()[0], escape);
  for (const std::string &s : a[0].texts()) {
    std::size_t steps = 0;
    const bool match = patternMatches(pattern, s, steps);
    call.charge(steps + 1);
    if (match) return Value::boolean(true);
  }
  return Value::boolean(false);
}

Value fnMatches(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 2)) return *e;
  Pattern pattern;
  if (!parseMatchesPattern(a[1].texts()[0], pattern)) return Value::error(kInvalidArgument);
  for (const std::string &s : a[0].texts()) {
    std::size_t steps = 0;
    const bool match = patternMatches(pattern, s, steps);
    call.charge(steps + 1);
    if (match) return Value::boolean(true);
  }
  return Value::boolean(false);
}

Value fnUppercase(FunctionCall &call) {
  if (auto e = expectKind(call.arguments[0], ValueKind::Text)) return *e;
  return mapTexts(call, call.arguments[0], asciiUpper);
}

Value fnLowercase(FunctionCall &call) {
  if (auto e = expectKind(call.arguments[0], ValueKind::Text)) return *e;
  return mapTexts(call, call.arguments[0], asciiLower);
}

// A word starts after any character that is not a letter ("3-digit code" is
// "3-Digit Code"); its first letter is upper case, the rest lower. Characters
// beyond ASCII count as letters: a letter after one goes on with the word.
Value fnProperCase(FunctionCall &call) {
  if (auto e = expectKind(call.arguments[0], ValueKind::Text)) return *e;
  return mapTexts(call, call.arguments[0], [](const std::string &s) {
    std::string out = asciiLower(s);
    bool wordStart = true;
    for (char &c : out) {
      if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      const unsigned char u = static_cast<unsigned char>(c);
      wordStart = !((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80);
    }
    return out;
  });
}

// Leading, trailing and repeated blanks go; in a list, so do empty elements.
Value fnTrim(FunctionCall &call) {
  const Value &v = call.arguments[0];
  if (auto e = expectKind(v, ValueKind::Text)) return *e;
  call.charge(v.size() + v.textBytes());
  std::vector<std::string> out;
  for (const std::string &s : v.texts()) {
    std::string t = trimmed(s);
    if (!t.empty() || v.size() == 1) out.push_back(std::move(t));
  }
  return Value::textList(std::move(out));
}

Value fnLeft(FunctionCall &call) {
  return cut(
      call, [](const std::string &s, std::size_t n) { return characters(s, 0, n); },
      [](const std::string &s, const std::string &p) {
        const std::size_t at = s.find(p);
        return at == std::string::npos ? std::string() : s.substr(0, at);
      });
}

Value fnRight(FunctionCall &call) {
  return cut(
      call,
      [](const std::string &s, std::size_t n) {
        const std::size_t length = characterCount(s);
        return characters(s, length > n ? length - n : 0, n);
      },
      [](const std::string &s, const std::string &p) {
        const std::size_t at = s.find(p);
        return at == std::string::npos ? std::string() : s.substr(at + p.size());
      });
}

Value fnLeftBack(FunctionCall &call) {
  return cut(
      call,
      [](const std::string &s, std::size_t n) {
        const std::size_t length = characterCount(s);
        return characters(s, 0, length > n ? length - n : 0);
      },
      [](const std::string &s, const std::string &p) {
        const std::size_t at = s.rfind(p);
        return at == std::string::npos ? std::string() : s.substr(0, at);
      });
}

Value fnRightBack(FunctionCall &call) {
  return cut(
      call, [](const std::string &s, std::size_t n) { return s.substr(characterOffset(s, n)); },
      [](const std::string &s, const std::string &p) {
        const std::size_t at = s.rfind(p);
        return at == std::string::npos ? std::string() : s.substr(at + p.size());
      });
}

// @Middle(text; offset or start text; count or end text): a negative count
// takes the characters before the offset, or before the start text
// (@Middle("North Carolina"; "th"; -2) is "or").
Value fnMiddle(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectKind(a[0], ValueKind::Text)) return *e;
  if (a[1].kind() != ValueKind::Number && a[1].kind() != ValueKind::Text) return Value::error(kNumberExpected);
  if (a[2].kind() != ValueKind::Number && a[2].kind() != ValueKind::Text) return Value::error(kNumberExpected);
  return mapTexts(call, a[0], [&](const std::string &s) -> std::string {
    std::size_t start;   // byte offset where the characters after begin
    std::size_t before;  // byte offset where the characters before end
    if (a[1].kind() == ValueKind::Number) {
      const double n = std::trunc(firstNumber(a[1]));
      start = before = characterOffset(s, n <= 0 ? 0 : (n > 1e9 ? s.size() : static_cast<std::size_t>(n)));
    } else {
      const std::string &p = a[1].texts()[0];
      const std::size_t at = s.find(p);
      if (p.empty() || at == std::string::npos) return std::string();
      before = at;
      start = at + p.size();
    }
    if (a[2].kind() == ValueKind::Text) {
      const std::string &p = a[2].texts()[0];
      const std::size_t end = p.empty() ? std::string::npos : s.find(p, start);
      return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    const double n = std::trunc(firstNumber(a[2]));
    const std::size_t count = std::fabs(n) > 1e9 ? std::size_t{1000000000} : static_cast<std::size_t>(std::fabs(n));
    if (n >= 0) return characters(s, characterCount(std::string_view(s).substr(0, start)), count);
    const std::size_t endCharacter = characterCount(std::string_view(s).substr(0, before));
    const std::size_t from = endCharacter > count ? endCharacter - count : 0;
    return characters(s, from, endCharacter - from);
  });
}

Value fnLength(FunctionCall &call) {
  const Value &v = call.arguments[0];
  if (auto e = expectKind(v, ValueKind::Text)) return *e;
  call.charge(v.size() + v.textBytes());
  std::vector<double> out;
  for (const std::string &s : v.texts()) out.push_back(static_cast<double>(characterCount(s)));
  return Value::numberList(std::move(out));
}

// @Word(text; separator; n): the n-th part (from the end when n < 0), or "".
Value fnWord(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 2)) return *e;
  if (auto e = expectKind(a[2], ValueKind::Number)) return *e;
  const std::string &separator = a[1].texts()[0];
  const double n = std::trunc(firstNumber(a[2]));
  return mapTexts(call, a[0], [&](const std::string &s) -> std::string {
    std::vector<std::string_view> parts;
    std::string_view rest(s);
    if (separator.empty()) {
      parts.push_back(rest);
    } else {
      for (std::size_t at; (at = rest.find(separator)) != std::string_view::npos; rest.remove_prefix(at + separator.size()))
        parts.push_back(rest.substr(0, at));
      parts.push_back(rest);
    }
    const double count = static_cast<double>(parts.size());
    if (n == 0 || std::fabs(n) > count) return std::string();
    const std::size_t index = static_cast<std::size_t>(n > 0 ? n - 1 : count + n);
    return std::string(parts[index]);
  });
}

// Elements of the source equal to an element of the from list become the
// matching element of the to list ("" when the to list is shorter).
Value fnReplace(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 3)) return *e;
  call.charge(a[0].size() * a[1].size() + a[0].textBytes());
  return mapTexts(call, a[0], [&](const std::string &s) {
    const std::vector<std::string> &from = a[1].texts();
    for (std::size_t k = 0; k < from.size(); ++k)
      if (from[k] == s) return k < a[2].size() ? a[2].texts()[k] : std::string();
    return s;
  });
}

// Each from element in turn, on the text the earlier ones made: every
// occurrence becomes the matching to element, or the last one when the to
// list is shorter (@ReplaceSubstring("first"; "first" : "second"; "second" :
// "third") is "third").
Value fnReplaceSubstring(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 3)) return *e;
  const std::vector<std::string> &from = a[1].texts();
  const std::vector<std::string> &to = a[2].texts();
  return mapTexts(call, a[0], [&](const std::string &s) {
    std::string text = s;
    for (std::size_t k = 0; k < from.size(); ++k) {
      call.charge(text.size() + 1);
      if (from[k].empty()) continue;
      const std::string &replacement = to[std::min(k, to.size() - 1)];
      std::string out;
      std::size_t i = 0;
      for (std::size_t at; (at = text.find(from[k], i)) != std::string::npos; i = at + from[k].size()) {
        out.append(text, i, at - i);
        out += replacement;
        call.checkTextSize(out.size());
      }
      out.append(text, i, std::string::npos);
      text = std::move(out);
    }
    return text;
  });
}

Value fnImplode(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 2)) return *e;
  const std::string separator = a.size() == 2 ? a[1].texts()[0] : " ";
  call.charge(a[0].textBytes() + a[0].size() * (separator.size() + 1));
  std::string out;
  for (std::size_t i = 0; i < a[0].size(); ++i) {
    if (i > 0) out += separator;
    out += a[0].texts()[i];
    call.checkTextSize(out.size());
  }
  return Value::text(std::move(out));
}

// @Explode(text; separators; keep empty parts; newline separates): every
// character of separators (default " ,;") ends a part.
Value fnExplode(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  if (auto e = expectTexts(a, 2)) return *e;
  for (std::size_t i = 2; i < a.size(); ++i)
    if (auto e = expectKind(a[i], ValueKind::Number)) return *e;
  const std::vector<std::uint32_t> separators = codePoints(a.size() >= 2 ? a[1].texts()[0] : " ,;");
  const bool keepEmpty = a.size() >= 3 && a[2].isTrue();
  const bool newline = a.size() < 4 || a[3].isTrue();
  call.charge(a[0].textBytes() * (separators.size() + 1) + a[0].size());
  std::vector<std::string> out;
  for (const std::string &s : a[0].texts()) {
    std::string part;
    auto flush = [&] {
      if (!part.empty() || keepEmpty) out.push_back(part);
      part.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t start = i;
      const std::uint32_t c = nextCodePoint(s, i);
      if ((newline && (c == '\n' || c == '\r')) ||
          std::find(separators.begin(), separators.end(), c) != separators.end()) {
        if (c == '\r' && i < s.size() && s[i] == '\n') ++i;
        flush();
      } else {
        part.append(s, start, i - start);
      }
    }
    flush();
    call.checkListSize(out.size());
  }
  return Value::textList(std::move(out));
}

Value fnNewLine(FunctionCall &) { return Value::text("\n"); }

Value fnChar(FunctionCall &call) {
  const Value &v = call.arguments[0];
  if (auto e = expectKind(v, ValueKind::Number)) return *e;
  std::vector<std::string> out;
  for (double n : v.numbers()) {
    if (n < 1 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return Value::error(kInvalidArgument);
    out.push_back(encodeUtf8(static_cast<std::uint32_t>(n)));
  }
  call.charge(out.size());
  return Value::textList(std::move(out));
}

Value fnText(FunctionCall &call) {
  const std::vector<Value> &a = call.arguments;
  std::string format;
  if (a.size() == 2) {
    if (auto e = expectKind(a[1], ValueKind::Text)) return *e;
    format = a[1].texts()[0];
  }
  const Value &v = a[0];
  call.charge(v.size());
  std::vector<std::string> out;
  switch (v.kind()) {
    case ValueKind::Number:
      for (double n : v.numbers()) out.push_back(format.empty() ? formatNumber(n) : formatWith(n, format));
      break;
    case ValueKind::Time: {
      const TFMT f = timeFormat(format);
      for (const TimeEntry &t : v.times()) out.push_back(timeToText(t, format.empty() ? nullptr : &f));
      break;
    }
    default: return v;
  }
  return Value::textList(std::move(out));
}

namespace {

// The number at the start of t (after blanks and a sign): digits with an
// optional fraction and exponent. end is where it stops; false when t does not
// begin with one or it is beyond the double range.
bool leadingNumber(std::string_view t, double &n, std::size_t &end) {
  std::size_t i = 0;
  while (i < t.size() && isBlank(t[i])) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const auto digitAt = [&](std::size_t k) { return k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])); };
  if (!digitAt(i) && !(i < t.size() && t[i] == '.' && digitAt(i + 1))) return false;
  const auto [stop, ec] = std::from_chars(t.data() + i, t.data() + t.size(), n);
  if (ec != std::errc() || !std::isfinite(n)) return false;
  if (negative) n = -n;
  end = static_cast<std::size_t>(stop - t.data());
  return true;
}

constexpr const char *kNotANumber = "The value cannot be converted to a Number.";

}  // namespace

// The number each text begins with ("12ABC" is 12); a text that begins with
// no number is an error.
Value fnTextToNumber(FunctionCall &call) {
  const Value &v = call.arguments[0];
  if (v.kind() == ValueKind::Number) return v;
  if (auto e = expectKind(v, ValueKind::Text)) return *e;
  call.charge(v.size() + v.textBytes());
  std::vector<double> out;
  for (const std::string &s : v.texts()) {
    double n = 0;
    std::size_t end = 0;
    if (!leadingNumber(s, n, end)) return Value::error(kNotANumber);
    out.push_back(n);
  }
  return Value::numberList(std::move(out));
}

// Numbers stay; each text must be a number as a whole (blanks around it
// allowed); anything else is an error.
Value fnToNumber(FunctionCall &call) {
  const Value &v = call.arguments[0];
  if (v.kind() == ValueKind::Number) return v;
  if (v.kind() != ValueKind::Text) return Value::error(kNotANumber);
  call.charge(v.size() + v.textBytes());
  std::vector<double> out;
  for (const std::string &s : v.texts()) {
    double n = 0;
    std::size_t end = 0;
    if (!leadingNumber(s, n, end)) return Value::error(kNotANumber);
    while (end < s.size() && isBlank(s[end])) ++end;
    if (end != s.size()) return Value::error(kNotANumber);
    out.push_back(n);
  }
  return Value::numberList(std::move(out));
}

}  // namespace notesrt::formula
