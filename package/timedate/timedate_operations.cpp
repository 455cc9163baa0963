// The time-date operations: argument reading, the order of failures, and the
// result variables. The work itself is LNTimeDate's, LNTimeDatePair's and
// LNIntlFormat's; this file only maps arguments and codes.
#include "package/timedate/timedate_operations.h"

#include <cstring>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"
#include "package/timedate/ln_intl_format.h"
#include "package/timedate/ln_timedate.h"

namespace talvorin {

namespace {

constexpr int32_t kTooFewArguments = 100000;
constexpr int32_t kSetFailedBase = 200000;
constexpr int32_t kBadArgumentBase = 300000;

constexpr const char *kBadTimeDateText = "Bad timedate value";

// The component of arguments 2 to 8 of TimeDateExtract and TimeDateCreate.
constexpr TimeComponent kArgumentComponents[] = {
    TimeComponent::Second, TimeComponent::Minute, TimeComponent::Hour, TimeComponent::Day,
    TimeComponent::Month,  TimeComponent::Year,   TimeComponent::Zone,
};
constexpr int kFirstComponentArgument = 2;
constexpr int kLastComponentArgument = 8;

// Whether argument n was passed and is not empty.
bool given(int16_t argc, const RXSTRING *argv, int n) {
  return n < argc && argv[n].strptr != nullptr && argv[n].strlength != 0;
}

// Writes code and returns the handler status (always 0).
int16_t finish(int32_t code, RXSTRING *result) {
  setResultCode(code, result);
  return 0;
}

// The argument as a name: blanks around it removed in place, cut at a NUL.
std::string nameOf(RXSTRING &argument) {
  trimBlanks(argument);
  if (argument.strptr == nullptr) return std::string();
  return std::string(argument.strptr, strnlen(argument.strptr, argument.strlength));
}

// Reads the TIMEDATE held in the variable named by argument; false after
// adding "Bad timedate value".
bool readTimeDateVariable(RXSTRING &argument, LNTimeDate *value) {
  const std::string name = nameOf(argument);
  char bytes[kTimeDateSize];
  if (varFixed(name.c_str(), false, nullptr, 0, bytes, sizeof bytes) != kReadOk) {
    addErrorText(kBadTimeDateText);
    return false;
  }
  value->setBytes(bytes);
  return true;
}

// Reads a value argument of size bytes (shorter ones zero-padded) into bytes;
// false after adding the reader's text and "Bad timedate value".
bool readTimeDateArgument(const RXSTRING &argument, void *bytes, size_t size) {
  if (argToField(argument, bytes, size) != 0) {
    addErrorText(kBadTimeDateText);
    return false;
  }
  return true;
}

// Sets the variable named by argument n to value; 0 or 200000 + n.
int32_t setResultVariable(RXSTRING *argv, int n, const std::string &value) {
  return setArgNamedVar(argv[n], value.data(), value.size()) == 0 ? 0 : kSetFailedBase + n;
}

// The optional stems of the four text conversions (arguments 3 and 4).
struct ConversionStems {
  LNIntlFormat intl;  // Notes' current settings, replaced by the stem when given
  bool haveIntl = false;
  TFMT format = {0, 0, 0, 0};
  bool haveFormat = false;

  LNIntlFormat *intlOrNone() { return haveIntl ? &intl : nullptr; }
  const TFMT *formatOrNone() const { return haveFormat ? &format : nullptr; }
};

constexpr int kIntlStemArgument = 3;
constexpr int kTfmtStemArgument = 4;

// Reads the stems that were given (blank-only counts as not given); 0, 300003
// or 300004.
int32_t readConversionStems(int16_t argc, RXSTRING *argv, ConversionStems *stems) {
  if (given(argc, argv, kIntlStemArgument)) {
    const std::string stem = nameOf(argv[kIntlStemArgument]);
    if (!stem.empty()) {
      if (stems->intl.readStem(stem.c_str()) != 0) return kBadArgumentBase + kIntlStemArgument;
      stems->haveIntl = true;
    }
  }
  if (given(argc, argv, kTfmtStemArgument)) {
    const std::string stem = nameOf(argv[kTfmtStemArgument]);
    if (!stem.empty()) {
      if (readTfmtStem(stem.c_str(), &stems->format) != 0) return kBadArgumentBase + kTfmtStemArgument;
      stems->haveFormat = true;
    }
  }
  return 0;
}

// The text argument of the text-to-value conversions; false when omitted or
// too large (the copy's text added).
bool readTextArgument(const RXSTRING &argument, std::string *text) {
  if (argument.strptr == nullptr || argument.strlength == 0) return false;
  return argCopy(text, argument) == 0;
}

// TimeDate2Text and TimeDatePair2Text: Value is LNTimeDate or LNTimeDatePair.
template <typename Value, size_t Size>
int16_t valueToTextOperation(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 3) return finish(kTooFewArguments, result);
  ConversionStems stems;
  if (const int32_t bad = readConversionStems(argc, argv, &stems); bad != 0) return finish(bad, result);
  char bytes[Size];
  if (!readTimeDateArgument(argv[1], bytes, Size)) return finish(kBadArgumentBase + 1, result);
  const Value value(bytes);
  std::string text;
  if (!value.toText(stems.intlOrNone(), stems.formatOrNone(), &text)) return finish(callErrorCode(), result);
  return finish(setResultVariable(argv, 2, text), result);
}

// Text2TimeDate and Text2TimeDatePair.
template <typename Value>
int16_t textToValueOperation(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 3) return finish(kTooFewArguments, result);
  ConversionStems stems;
  if (const int32_t bad = readConversionStems(argc, argv, &stems); bad != 0) return finish(bad, result);
  std::string text;
  if (!readTextArgument(argv[1], &text)) return finish(kBadArgumentBase + 1, result);
  Value value;
  if (const int status = value.fromText(text.c_str(), stems.intlOrNone(), stems.formatOrNone()); status != 0)
    return finish(status, result);
  return finish(setResultVariable(argv, 2, value.bytes()), result);
}

// TimeDateDifference and TimeDateCompare: measure(td1, td2) gives the number.
template <typename Measure>
int16_t twoValueOperation(int16_t argc, RXSTRING *argv, RXSTRING *result, Measure measure) {
  if (argc < 4) return finish(kTooFewArguments, result);
  char first[kTimeDateSize];
  char second[kTimeDateSize];
  if (!readTimeDateArgument(argv[1], first, sizeof first)) return finish(kBadArgumentBase + 1, result);
  if (!readTimeDateArgument(argv[2], second, sizeof second)) return finish(kBadArgumentBase + 2, result);
  const int32_t number = measure(LNTimeDate(first), LNTimeDate(second));
  return finish(setResultVariable(argv, 3, std::to_string(number)), result);
}

}  // namespace

int16_t opTimeDateGet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 2) return finish(kTooFewArguments, result);
  LNTimeDate now;
  if (const int status = now.setToNow(); status != 0) return finish(status, result);
  return finish(setResultVariable(argv, 1, now.bytes()), result);
}

int16_t opTimeDateIncrement(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 3) return finish(kTooFewArguments, result);
  LNTimeDate value;
  if (!readTimeDateVariable(argv[1], &value)) return finish(kBadArgumentBase + 1, result);
  // Signed reading: "-5" is -5, and out-of-range numbers stop at the 32-bit
  // limits instead of wrapping round to the other sign.
  int32_t interval = 0;
  if (readLong(argv[2], kFetchOk, false, 0, &interval) != kReadOk) return finish(kBadArgumentBase + 2, result);
  if (const int status = value.increment(interval); status != 0) return finish(status, result);
  return finish(setResultVariable(argv, 1, value.bytes()), result);
}

int16_t opTimeDateDifference(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return twoValueOperation(argc, argv, result,
                           [](const LNTimeDate &a, const LNTimeDate &b) { return a.difference(b); });
}

int16_t opTimeDateCompare(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return twoValueOperation(argc, argv, result, [](const LNTimeDate &a, const LNTimeDate &b) {
    return static_cast<int32_t>(a.compare(b));
  });
}

int16_t opTimeDateExtract(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 3) return finish(kTooFewArguments, result);
  LNTimeDate value;
  if (!readTimeDateVariable(argv[1], &value)) return finish(kBadArgumentBase + 1, result);
  for (int n = kFirstComponentArgument; n <= kLastComponentArgument; ++n) {
    if (!given(argc, argv, n)) continue;
    // A component that cannot be extracted reads 0; its text and code stay recorded.
    const int16_t component = value.component(kArgumentComponents[n - kFirstComponentArgument]);
    const std::string text = std::to_string(component);
    if (setArgNamedVar(argv[n], text.data(), text.size()) != 0) return finish(kBadArgumentBase + n, result);
  }
  return finish(0, result);
}

int16_t opTimeDateCreate(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 3) return finish(kTooFewArguments, result);
  LNTimeDate value;  // the wildcard
  for (int n = kFirstComponentArgument; n <= kLastComponentArgument; ++n) {
    if (!given(argc, argv, n)) continue;
    int32_t number = 0;
    if (readLong(argv[n], kFetchOk, false, 0, &number) != kReadOk ||
        value.setComponent(kArgumentComponents[n - kFirstComponentArgument], number) != 0)
      return finish(kBadArgumentBase + n, result);
  }
  return finish(setResultVariable(argv, 1, value.bytes()), result);
}

int16_t opTimeDateAdjust(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (argc < 3) return finish(kTooFewArguments, result);
  LNTimeDate value;
  if (!readTimeDateVariable(argv[1], &value)) return finish(kBadArgumentBase + 1, result);
  // seconds, minutes, hours, days, months, years: arguments 2 to 7, absent = 0.
  int32_t amounts[6] = {};
  for (int n = 2; n <= 7; ++n) {
    if (n >= argc) break;
    if (readLong(argv[n], kFetchOk, true, 0, &amounts[n - 2]) != kReadOk)
      return finish(kBadArgumentBase + n, result);
  }
  const int status = value.adjust(amounts[0], amounts[1], amounts[2], amounts[3], amounts[4], amounts[5]);
  if (status != 0) return finish(status, result);
  return finish(setResultVariable(argv, 1, value.bytes()), result);
}

int16_t opTimeDate2Text(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return valueToTextOperation<LNTimeDate, kTimeDateSize>(argc, argv, result);
}

int16_t opTimeDatePair2Text(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return valueToTextOperation<LNTimeDatePair, kTimeDatePairSize>(argc, argv, result);
}

int16_t opText2TimeDate(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return textToValueOperation<LNTimeDate>(argc, argv, result);
}

int16_t opText2TimeDatePair(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return textToValueOperation<LNTimeDatePair>(argc, argv, result);
}

}  // namespace talvorin
