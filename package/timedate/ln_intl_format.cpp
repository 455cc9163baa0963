// LNIntlFormat and the two format stems: the string fields and their limits
// as one table, the INTLFORMAT stem as a table of tails, the TFMT stem as a
// table of its four flag lists. The settings come from the Notes runtime
// (OSGetIntlSettings); nothing here converts a time.
#include "package/timedate/ln_intl_format.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/rexx_variables.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

struct StringField {
  size_t offset;    // within INTLFORMAT
  size_t size;      // bytes of the field; at most size - 1 characters
  int code;         // returned when the text is cut
  const char *text; // added when the text is cut
};

// In IntlString order.
const StringField kStringFields[] = {
    {offsetof(INTLFORMAT, AMString), 5, 71702, "AM String is too long, truncated"},
    {offsetof(INTLFORMAT, PMString), 5, 71703, "PM String is too long, truncated"},
    {offsetof(INTLFORMAT, CurrencyString), 5, 71704, "Currency String is too long, truncated"},
    {offsetof(INTLFORMAT, ThousandString), 5, 71705, "Thousand String is too long, truncated"},
    {offsetof(INTLFORMAT, DecimalString), 5, 71706, "Decimal String is too long, truncated"},
    {offsetof(INTLFORMAT, DateString), 5, 71707, "Date Seperator is too long, truncated"},
    {offsetof(INTLFORMAT, TimeString), 5, 71708, "Time Seperator is too long, truncated"},
    {offsetof(INTLFORMAT, YesterdayString), 32, 71709, "Yesterday String is too long, truncated"},
    {offsetof(INTLFORMAT, TodayString), 32, 71710, "Today String is too long, truncated"},
    {offsetof(INTLFORMAT, TomorrowString), 32, 71711, "Tomorrow String is too long, truncated"},
};
static_assert(sizeof(INTLFORMAT) == 137, "the INTLFORMAT layout callers exchange is 137 bytes");

const StringField &stringField(IntlString which) { return kStringFields[static_cast<size_t>(which)]; }

// One tail of the INTLFORMAT stem and what it sets.
enum class TailKind { Flags, CurrencyDigits, TimeZone, String };

struct IntlTail {
  uint32_t tail;
  TailKind kind;
  IntlString string;            // for TailKind::String
  const char *nameFailureText;  // when the tail's name cannot be built (nullptr: none of its own)
  const char *failureText;      // when reading or setting fails (nullptr: the variable's name)
};

const IntlTail kIntlTails[] = {
    {1, TailKind::Flags, IntlString::AM, "Error getting INTLFORMAT_FLAGS", nullptr},
    {2, TailKind::CurrencyDigits, IntlString::AM, nullptr, nullptr},
    {3, TailKind::TimeZone, IntlString::AM, nullptr, nullptr},
    {4, TailKind::String, IntlString::AM, "Error getting AM STRING for INTLFORMAT",
     "Error getting AM STRING for INTLFORMAT"},
    {5, TailKind::String, IntlString::PM, nullptr, nullptr},
    {6, TailKind::String, IntlString::Currency, nullptr, nullptr},
    {7, TailKind::String, IntlString::Thousands, nullptr, nullptr},
    {8, TailKind::String, IntlString::Decimal, nullptr, nullptr},
    {9, TailKind::String, IntlString::Date, nullptr, nullptr},
    {10, TailKind::String, IntlString::Time, nullptr, nullptr},
    {11, TailKind::String, IntlString::Yesterday, nullptr, nullptr},
    {12, TailKind::String, IntlString::Today, nullptr, nullptr},
    {13, TailKind::String, IntlString::Tomorrow, nullptr, nullptr},
};

// Reads the variable of one tail and sets its field; 0 or a failure.
int readTail(LNIntlFormat &intl, const IntlTail &row, const char *name) {
  switch (row.kind) {
    case TailKind::Flags: {
      int32_t flags = 0;
      if (varConverted(name, true, 0, flagParser(kIntlFormatFlags), &flags) != kReadOk) return 1;
      intl.setFlags(static_cast<uint32_t>(flags));
      return 0;
    }
    case TailKind::CurrencyDigits: {
      uint32_t digits = 0;
      if (varULong(name, true, 0, &digits) != kReadOk) return 1;
      intl.setCurrencyDigits(digits);
      return 0;
    }
    case TailKind::TimeZone: {
      int32_t zone = 0;
      if (varLong(name, true, 0, &zone) != kReadOk) return 1;
      return intl.setTimeZone(zone);
    }
    case TailKind::String: {
      std::string text;
      if (varString(name, true, "", &text) != kReadOk) return 1;
      return intl.setString(row.string, text.c_str());
    }
  }
  return 1;
}

// One tail of the TFMT stem.
struct TfmtTail {
  uint32_t tail;
  const FlagTable *table;
  BYTE TFMT::*field;
  const char *failureText;
};

const TfmtTail kTfmtTails[] = {
    {1, &kTdfmtFlags, &TFMT::Date, "Error resolving DATE FLAGS for TFMT"},
    {2, &kTtfmtFlags, &TFMT::Time, "Error resolving TIME FLAGS for TFMT"},
    {3, &kTzfmtFlags, &TFMT::Zone, "Error resolving ZONE FLAGS for TFMT"},
    {4, &kTsfmtFlags, &TFMT::Structure, "Error resolving STRUCTURE FLAGS for TFMT"},
};

}  // namespace

bool isIntlTimeZone(int32_t zone) {
  // Whole hours up to 15, or hours and minutes written hhmm (minutes 0, 15,
  // 30 or 45), as Notes' own settings write them.
  const int32_t magnitude = zone < 0 ? -zone : zone;
  int32_t minutesWest = 0;
  if (magnitude <= 15) {
    minutesWest = magnitude * 60;
  } else if (magnitude >= 100 && magnitude <= 1545 && magnitude % 100 % 15 == 0 && magnitude % 100 < 60) {
    minutesWest = magnitude / 100 * 60 + magnitude % 100;
  } else {
    return false;
  }
  if (zone < 0) minutesWest = -minutesWest;
  // The zones in use: from 14 hours east of GMT (Kiribati) to 11 west (Samoa).
  return minutesWest >= -14 * 60 && minutesWest <= 11 * 60;
}

LNIntlFormat::LNIntlFormat() {
  std::memset(&format_, 0, sizeof format_);
  ensureLoaded();
}

void LNIntlFormat::ensureLoaded() {
  if (loaded_ != 0 || !notesLayerReady()) return;
  OSGetIntlSettings(&format_, sizeof format_);
  loaded_ = 1;
}

const INTLFORMAT *LNIntlFormat::format() {
  ensureLoaded();
  return &format_;
}

uint16_t LNIntlFormat::flags() {
  ensureLoaded();
  return format_.Flags;
}

uint8_t LNIntlFormat::currencyDigits() {
  ensureLoaded();
  return format_.CurrencyDigits;
}

int16_t LNIntlFormat::timeZone() {
  ensureLoaded();
  return format_.TimeZone;
}

char *LNIntlFormat::field(IntlString which) {
  return reinterpret_cast<char *>(&format_) + stringField(which).offset;
}

const char *LNIntlFormat::string(IntlString which) {
  ensureLoaded();
  return field(which);
}

void LNIntlFormat::setFlags(uint32_t flags) {
  ensureLoaded();
  format_.Flags = static_cast<WORD>(flags);
}

void LNIntlFormat::setCurrencyDigits(uint32_t digits) {
  ensureLoaded();
  format_.CurrencyDigits = static_cast<BYTE>(digits);
}

int LNIntlFormat::setTimeZone(int32_t zone) {
  ensureLoaded();
  if (!isIntlTimeZone(zone)) {
    addErrorText("Time Zone must be between -11 and +11");
    return kTimeZoneRangeError;
  }
  format_.TimeZone = static_cast<int16_t>(zone);
  return 0;
}

int LNIntlFormat::setString(IntlString which, const char *text) {
  ensureLoaded();
  const StringField &row = stringField(which);
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  const size_t kept = length < row.size ? length : row.size - 1;
  char *target = field(which);
  std::memset(target, 0, row.size);
  std::memcpy(target, text, kept);
  if (kept == length) return 0;
  addErrorText(row.text);
  return row.code;
}

int LNIntlFormat::readStem(const char *stem) {
  for (const IntlTail &row : kIntlTails) {
    char name[kVariableNameBufferSize];
    if (stemElementName(name, stem, row.tail) != 0) {
      if (row.nameFailureText != nullptr) addErrorText(row.nameFailureText);
      return 1;
    }
    if (readTail(*this, row, name) != 0) {
      addErrorText(row.failureText != nullptr ? row.failureText : name);
      return 1;
    }
  }
  return 0;
}

int readTfmtStem(const char *stem, TFMT *format) {
  for (const TfmtTail &row : kTfmtTails) {
    char name[kVariableNameBufferSize];
    int32_t value = 0;
    if (stemElementName(name, stem, row.tail) != 0 ||
        varConverted(name, true, 0, flagParser(*row.table), &value) != kReadOk) {
      addErrorText(row.failureText);
      return 1;
    }
    format->*row.field = static_cast<BYTE>(value);
  }
  return 0;
}

}  // namespace talvorin
