// The readers: one decision (value present, default, or no value) shared by
// every reader, the number rules, and the variable forms that fetch first.
// Each reader adds exactly one text of its own on failure; the parse
// conversions of readConverted add theirs before it.
#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"

namespace talvorin {

namespace {

constexpr const char *kNotSetText = "REXX Variable is not set, default not allowed.";
constexpr const char *kTooLargeText = "String value in previouse rexx variable is too large.";
constexpr const char *kGettingText = "Error Getting previous variable from Rexx";
constexpr const char *kDefaultTooLargeText = "Size of default buffer larger than target max size";

using StatusText = const char *(*)(int status);

// Any status other than the two tested gets the general text. That covers kReadFailed and also
// whatever status a ParseConversion returned through quietConverted.
const char *readStatusText(int status) {
  if (status == kReadNoValue) return kNotSetText;
  if (status == kReadTooLarge) return kTooLargeText;
  return kGettingText;
}

// quietBytes has no length limit and returns kReadTooLarge only when memory runs out, so that
// status gets the general text here.
const char *bytesStatusText(int status) { return status == kReadNoValue ? kNotSetText : kGettingText; }

// Only the fixed-field readers return kReadDefaultTooLarge; their other failures share the common
// texts.
const char *fixedStatusText(int status) {
  return status == kReadDefaultTooLarge ? kDefaultTooLargeText : readStatusText(status);
}

// The common decision. Returns kReadOk with *present telling whether the value
// is converted (true) or the default taken (false); otherwise the failure.
int decide(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, bool *present) {
  // A value of length zero counts as no value, just like an unset variable: it takes the default
  // or fails with kReadNoValue.
  if (fetchStatus == kFetchOk && value.strptr != nullptr && value.strlength != 0) {
    *present = true;
    return kReadOk;
  }
  // Only a missing value may take the default. Any other fetch status gives kReadFailed even when
  // a default is allowed, so a failed fetch is not mistaken for an unset variable.
  const bool noValue = fetchStatus == kFetchOk || fetchStatus == kFetchNotSet;
  if (noValue && defaultAllowed) {
    *present = false;
    return kReadOk;
  }
  return noValue ? kReadNoValue : kReadFailed;
}

// The copy every text and number reader works on (NUL-terminated).
int copyValue(const RXSTRING &value, std::string *out) {
  // The limit is tested before anything is allocated. The copy keeps embedded NUL bytes, but the
  // number scanners stop at the first one.
  if (value.strlength > kMaxArgumentCopyLength) return kReadTooLarge;
  try {
    out->assign(value.strptr, value.strlength);
  } catch (const std::bad_alloc &) {
    return kReadTooLarge;
  }
  return kReadOk;
}

// A fixed set that does not depend on the locale: space, tab, line feed, vertical tab, form feed
// and carriage return.
bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal integer at the start of text: white space, optional sign,
// digits up to the first non-digit.
struct ScannedInteger {
  bool negative = false;
  uint64_t magnitude = 0;  // saturates just above the 32-bit range
  uint16_t low16 = 0;      // the magnitude modulo 2^16
};

// Text without digits gives magnitude 0 rather than an error, so "abc" reads as 0 in the integer
// readers.
ScannedInteger scanInteger(const char *text) {
  // Digits stop being added once the magnitude reaches 2^33, so it cannot overflow 64 bits yet
  // stays above every 32-bit limit tested later. For "99999999999" the tenth digit brings it to
  // 9999999999, and the eleventh is ignored.
  constexpr uint64_t kSaturation = uint64_t{1} << 33;
  ScannedInteger scanned;
  while (isWhiteSpace(*text)) ++text;
  // Only one sign is taken, so "+-5" has no digits after its sign and gives 0.
  if (*text == '+' || *text == '-') scanned.negative = *text++ == '-';
  for (; isDigit(*text); ++text) {
    const unsigned digit = static_cast<unsigned>(*text - '0');
    if (scanned.magnitude < kSaturation) scanned.magnitude = scanned.magnitude * 10 + digit;
    // This runs for every digit, also after the magnitude has saturated, because ushortFromText
    // needs the exact remainder: "65537" leaves 1.
    scanned.low16 = static_cast<uint16_t>(scanned.low16 * 10u + digit);
  }
  return scanned;
}

// Values out of range are clamped: "3000000000" gives 2147483647 and "-3000000000" gives
// -2147483648.
int32_t longFromText(const char *text) {
  const ScannedInteger s = scanInteger(text);
  if (s.negative) {
    if (s.magnitude > uint64_t{1} << 31) return std::numeric_limits<int32_t>::min();
    // The negation is done in 64 bits because a magnitude of exactly 2^31 passes the test above
    // and does not fit a positive int32_t.
    return static_cast<int32_t>(-static_cast<int64_t>(s.magnitude));
  }
  if (s.magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(s.magnitude);
}

// Too large a magnitude is clamped before the sign is looked at; a smaller negative number wraps
// modulo 2^32. So "-1" and "-5000000000" both give 4294967295.
uint32_t ulongFromText(const char *text) {
  const ScannedInteger s = scanInteger(text);
  if (s.magnitude > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  const uint32_t magnitude = static_cast<uint32_t>(s.magnitude);
  return s.negative ? 0u - magnitude : magnitude;
}

// Unlike the 32-bit conversions this one wraps and never clamps: "65537" gives 1 and "-1" gives
// 65535.
uint16_t ushortFromText(const char *text) {
  const ScannedInteger s = scanInteger(text);
  return s.negative ? static_cast<uint16_t>(0u - s.low16) : s.low16;
}

// The decimal floating-point number at the start of text (modified: it is cut
// behind the number). Only the plain decimal form counts, so "inf", "nan" and
// hexadecimal forms give 0; the C locale keeps "." as the decimal point.
double doubleFromText(std::string *text) {
  const char *p = text->c_str();
  size_t i = 0;
  while (isWhiteSpace(p[i])) ++i;
  const size_t start = i;
  if (p[i] == '+' || p[i] == '-') ++i;
  size_t digits = 0;
  for (; isDigit(p[i]); ++i) ++digits;
  if (p[i] == '.') {
    for (++i; isDigit(p[i]); ++i) ++digits;
  }
  // Digits on either side of the point are enough, so "5." and ".5" are numbers, while "." or "-"
  // alone gives 0.
  if (digits == 0) return 0.0;
  if (p[i] == 'e' || p[i] == 'E') {
    size_t j = i + 1;
    if (p[j] == '+' || p[j] == '-') ++j;
    // The exponent belongs to the number only if a digit follows it; "1e+" is cut to "1".
    if (isDigit(p[j])) {
      while (isDigit(p[j])) ++j;
      i = j;
    }
  }
  // strtod_l accepts more forms than the scan above, so the text is cut first: "0x10" becomes "0"
  // and gives 0, not 16.
  text->resize(i);
  // Created on the first call and kept, so later conversions reuse it.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const double value = strtod_l(text->c_str() + start, nullptr, cLocale);
  // A number beyond the range of a double is clamped to the largest finite one: "1e999" gives
  // DBL_MAX.
  if (std::isinf(value)) return std::signbit(value) ? -DBL_MAX : DBL_MAX;
  return value;
}

// A number reader: the decision, the copy, the conversion.
template <typename T, typename Convert>
int quietNumber(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, T defaultValue,
                T *out, Convert convert) {
  // *out is written only on success, so on any failure the caller's variable keeps its earlier
  // value.
  bool present = false;
  int status = decide(value, fetchStatus, defaultAllowed, &present);
  if (status != kReadOk) return status;
  if (!present) {
    *out = defaultValue;
    return kReadOk;
  }
  // An RXSTRING is a pointer and a length, but the conversions scan up to a NUL. The private copy
  // supplies it, and lets doubleFromText cut the text without touching the caller's value.
  std::string copy;
  status = copyValue(value, &copy);
  if (status != kReadOk) return status;
  *out = convert(&copy);
  return kReadOk;
}

int quietLong(const RXSTRING &v, uint32_t s, bool allowed, int32_t def, int32_t *out) {
  return quietNumber(v, s, allowed, def, out, [](std::string *t) { return longFromText(t->c_str()); });
}
int quietULong(const RXSTRING &v, uint32_t s, bool allowed, uint32_t def, uint32_t *out) {
  return quietNumber(v, s, allowed, def, out, [](std::string *t) { return ulongFromText(t->c_str()); });
}
int quietUShort(const RXSTRING &v, uint32_t s, bool allowed, uint16_t def, uint16_t *out) {
  return quietNumber(v, s, allowed, def, out, [](std::string *t) { return ushortFromText(t->c_str()); });
}
int quietDouble(const RXSTRING &v, uint32_t s, bool allowed, double def, double *out) {
  return quietNumber(v, s, allowed, def, out, doubleFromText);
}

int quietString(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, const char *defaultText,
                std::string *out) {
  bool present = false;
  int status = decide(value, fetchStatus, defaultAllowed, &present);
  if (status != kReadOk) return status;
  // The result is built aside and moved into *out at the end, so a failure leaves *out unchanged.
  // With no value and a null defaultText the result is the empty string.
  std::string copy;
  if (present) {
    status = copyValue(value, &copy);
    if (status != kReadOk) return status;
  } else if (defaultText != nullptr) {
    try {
      copy = defaultText;
    } catch (const std::bad_alloc &) {
      return kReadTooLarge;
    }
  }
  *out = std::move(copy);
  return kReadOk;
}

// For raw bytes: embedded NULs are kept and kMaxArgumentCopyLength is not applied. A null
// defaultBytes gives an empty result whatever defaultLength says.
int quietBytes(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, const char *defaultBytes,
               size_t defaultLength, std::string *out) {
  bool present = false;
  const int status = decide(value, fetchStatus, defaultAllowed, &present);
  if (status != kReadOk) return status;
  try {
    if (present) {
      *out = std::string(value.strptr, value.strlength);
    } else {
      *out = defaultBytes == nullptr ? std::string() : std::string(defaultBytes, defaultLength);
    }
  } catch (const std::bad_alloc &) {
    return kReadTooLarge;
  }
  return kReadOk;
}

int quietFixed(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, const char *defaultBytes,
               size_t defaultLength, void *field, size_t fieldSize) {
  if (defaultBytes == nullptr) defaultLength = 0;
  // Tested before the decision, so an oversized default fails even when a value is present and the
  // default would not be used.
  if (defaultAllowed && defaultLength > fieldSize) return kReadDefaultTooLarge;
  bool present = false;
  const int status = decide(value, fetchStatus, defaultAllowed, &present);
  if (status != kReadOk) return status;
  const char *source = present ? value.strptr : defaultBytes;
  const size_t length = present ? value.strlength : defaultLength;
  if (length > fieldSize) return kReadTooLarge;
  // The field is touched only after every check has passed. A shorter value is padded with zero
  // bytes (3 bytes in a field of 8 leave 5 zeros); one that fills the field has no terminating
  // NUL.
  std::memset(field, 0, fieldSize);
  // With length 0 the source may be a null pointer, which memcpy must not be given.
  if (length != 0) std::memcpy(field, source, length);
  return kReadOk;
}

int quietConverted(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, int32_t defaultValue,
                   const ParseConversion &convert, int32_t *out) {
  std::string text;
  // The default is always allowed here, so a missing value arrives as empty text instead of
  // kReadNoValue. If the caller allows no default, that empty text goes to convert, which decides
  // whether it is acceptable. A failed fetch still ends here.
  int status = quietString(value, fetchStatus, true, "", &text);
  if (status != kReadOk) return status;
  if (defaultAllowed && text.c_str()[0] == '\0') {
    *out = defaultValue;
    return kReadOk;
  }
  // Reached only when the default was not taken, so a read that takes its default succeeds even
  // without a conversion.
  if (!convert) return kReadFailed;
  // convert writes to a local, so *out stays as it was if the conversion fails; its status is
  // passed on unchanged.
  int32_t converted = 0;
  status = convert(text.c_str(), &converted);
  if (status != kReadOk) return status;
  *out = converted;
  return kReadOk;
}

int withText(int status, StatusText text) {
  if (status != kReadOk) addErrorText(text(status));
  return status;
}

// Fetches the variable, reads it with read(value, fetchStatus), releases the
// value, and reports a failure with the name and the status text.
template <typename Read>
int readVariable(const char *name, StatusText text, Read read) {
  FetchedValue fetched;
  const uint32_t fetchStatus = fetchRexxVar(name, &fetched);
  // A rejected name ends here without calling read and without adding the name or a status text,
  // unlike the failures below.
  if (fetchStatus == kBadVariableName) return kReadFailed;
  RXSTRING value;
  value.strlength = fetched.length();
  value.strptr = const_cast<char *>(fetched.data());
  const int status = read(value, fetchStatus);
  // The fetched value is released here, so read must already have copied what it needs;
  // value.strptr must not be used after this.
  fetched.reset();
  if (status != kReadOk) {
    // The name goes in before the status text. Texts added by a parse conversion inside read come
    // before both.
    addErrorText(name);
    addErrorText(text(status));
  }
  return status;
}

}  // namespace

int readLong(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, int32_t defaultValue,
             int32_t *out) {
  return withText(quietLong(value, fetchStatus, defaultAllowed, defaultValue, out), readStatusText);
}

int readULong(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, uint32_t defaultValue,
              uint32_t *out) {
  return withText(quietULong(value, fetchStatus, defaultAllowed, defaultValue, out), readStatusText);
}

int readUShort(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, uint16_t defaultValue,
               uint16_t *out) {
  return withText(quietUShort(value, fetchStatus, defaultAllowed, defaultValue, out), readStatusText);
}

int readDouble(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, double defaultValue,
               double *out) {
  return withText(quietDouble(value, fetchStatus, defaultAllowed, defaultValue, out), readStatusText);
}

int readString(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, const char *defaultText,
               std::string *out) {
  return withText(quietString(value, fetchStatus, defaultAllowed, defaultText, out), readStatusText);
}

int readBytes(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, const char *defaultBytes,
              size_t defaultLength, std::string *out) {
  return withText(quietBytes(value, fetchStatus, defaultAllowed, defaultBytes, defaultLength, out),
                  bytesStatusText);
}

int readFixed(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, const char *defaultBytes,
              size_t defaultLength, void *field, size_t fieldSize) {
  return withText(
      quietFixed(value, fetchStatus, defaultAllowed, defaultBytes, defaultLength, field, fieldSize),
      fixedStatusText);
}

int readConverted(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, int32_t defaultValue,
                  const ParseConversion &convert, int32_t *out) {
  return withText(quietConverted(value, fetchStatus, defaultAllowed, defaultValue, convert, out),
                  readStatusText);
}

// Same result as readConverted, but adds no status text of its own; texts that convert adds itself
// still appear.
int readConvertedSilent(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
                        int32_t defaultValue, const ParseConversion &convert, int32_t *out) {
  return quietConverted(value, fetchStatus, defaultAllowed, defaultValue, convert, out);
}

int varLong(const char *name, bool defaultAllowed, int32_t defaultValue, int32_t *out) {
  return readVariable(name, readStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietLong(v, s, defaultAllowed, defaultValue, out);
  });
}

int varULong(const char *name, bool defaultAllowed, uint32_t defaultValue, uint32_t *out) {
  return readVariable(name, readStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietULong(v, s, defaultAllowed, defaultValue, out);
  });
}

int varUShort(const char *name, bool defaultAllowed, uint16_t defaultValue, uint16_t *out) {
  return readVariable(name, readStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietUShort(v, s, defaultAllowed, defaultValue, out);
  });
}

int varDouble(const char *name, bool defaultAllowed, double defaultValue, double *out) {
  return readVariable(name, readStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietDouble(v, s, defaultAllowed, defaultValue, out);
  });
}

int varString(const char *name, bool defaultAllowed, const char *defaultText, std::string *out) {
  return readVariable(name, readStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietString(v, s, defaultAllowed, defaultText, out);
  });
}

int varBytes(const char *name, bool defaultAllowed, const char *defaultBytes, size_t defaultLength,
             std::string *out) {
  return readVariable(name, bytesStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietBytes(v, s, defaultAllowed, defaultBytes, defaultLength, out);
  });
}

int varFixed(const char *name, bool defaultAllowed, const char *defaultBytes, size_t defaultLength,
             void *field, size_t fieldSize) {
  // A field of size 0 succeeds without a fetch, so even an unset variable is no error. readFixed
  // has no such shortcut and gives kReadTooLarge for a non-empty value.
  if (fieldSize == 0) return kReadOk;
  if (defaultBytes == nullptr) defaultLength = 0;
  // The same check as in quietFixed, made before the fetch: an oversized default is reported
  // without reading the variable and without adding its name.
  if (defaultAllowed && defaultLength > fieldSize) {
    addErrorText(kDefaultTooLargeText);
    return kReadDefaultTooLarge;
  }
  return readVariable(name, fixedStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietFixed(v, s, defaultAllowed, defaultBytes, defaultLength, field, fieldSize);
  });
}

int varConverted(const char *name, bool defaultAllowed, int32_t defaultValue, const ParseConversion &convert,
                 int32_t *out) {
  return readVariable(name, readStatusText, [&](const RXSTRING &v, uint32_t s) {
    return quietConverted(v, s, defaultAllowed, defaultValue, convert, out);
  });
}

}  // namespace talvorin
