// LNIntlFormat: Notes' international settings (INTLFORMAT) as an object whose
// field setters check their limits, and the readers of the two REXX stems that
// describe a text conversion: the INTLFORMAT stem and the TFMT stem. Worker
// process only; objects live within one operation call. Texts go to the error
// context; the conversions themselves are ln_timedate.h's.
#pragma once

#include <cstdint>

#include "notes/api/timedate.h"

namespace talvorin {

// Status codes of the setters (the texts are in the .cpp file's table).
inline constexpr int kTimeZoneRangeError = 71701;  // "Time Zone must be between -11 and +11"
// 71702 to 71711: a string too long; the order of IntlString below, from AM.

// The ten strings of an INTLFORMAT, in structure order.
enum class IntlString {
  AM,         // at most 4 characters, 71702
  PM,         // 4, 71703
  Currency,   // 4, 71704
  Thousands,  // 4, 71705
  Decimal,    // 4, 71706
  Date,       // date separator, 4, 71707
  Time,       // time separator, 4, 71708
  Yesterday,  // 31, 71709
  Today,      // 31, 71710
  Tomorrow,   // 31, 71711
};

class LNIntlFormat {
 public:
  // Fills the structure from Notes' current international settings when the
  // Notes runtime runs; otherwise every field is 0 and the settings are
  // loaded by the first access made while the runtime runs.
  LNIntlFormat();
  LNIntlFormat(const LNIntlFormat &) = default;
  LNIntlFormat &operator=(const LNIntlFormat &) = default;

  // Whether the structure holds Notes' settings (or values set over them).
  bool loaded() const { return loaded_ != 0; }

  // The structure to hand to a Notes conversion (loaded first, as every
  // access is). Valid while the object lives.
  const INTLFORMAT *format();

  uint16_t flags();
  uint8_t currencyDigits();
  int16_t timeZone();
  // The NUL-terminated string; valid while the object lives and the field is
  // not set again.
  const char *string(IntlString which);

  // No check: flags as given, currency digits keep their low 8 bits.
  void setFlags(uint32_t flags);
  void setCurrencyDigits(uint32_t digits);
  // A zone isIntlTimeZone accepts; otherwise returns 71701 after adding its
  // text ("Time Zone must be between -11 and +11"), field unchanged.
  int setTimeZone(int32_t zone);
  // Stores text (null: the empty string). Text beyond the field's maximum is
  // cut off and stored, and the setter returns the field's code after adding
  // its text; otherwise 0.
  int setString(IntlString which, const char *text);

  // Reads the INTLFORMAT stem named stem (NUL-terminated, without its dot):
  // S.1 flags (INTLFORMAT_ flag list), S.2 currency digits, S.3 time zone, S.4
  // to S.13 the strings in IntlString order. Every field is set from its tail,
  // an unset tail giving no flag, 0 or the empty string. Stops at the first
  // failure (a fetch, a flag list, or any setter status) and returns 1 after
  // adding the tail's text: "Error getting INTLFORMAT_FLAGS" when the name S.1
  // cannot be built, "Error getting AM STRING for INTLFORMAT" at S.4, the
  // variable's name at any other tail. Returns 0 when every tail was read.
  int readStem(const char *stem);

 private:
  void ensureLoaded();
  char *field(IntlString which);

  INTLFORMAT format_;
  int32_t loaded_ = 0;
};

// Whether zone is a time zone of an INTLFORMAT: hours west of GMT (negative
// east), or hours and minutes written hhmm with the sign (India -530), from
// 14 hours east (-14) to 11 hours west (11). This is every zone in use, so
// every stem that IntlSettingsGet writes can be passed back; 12 hours west
// (no one's local time) and values that are no zone are refused.
bool isIntlTimeZone(int32_t zone);

// The text format of a conversion chosen with only an INTLFORMAT: full date,
// full time, no zone, date and time.
inline constexpr TFMT kIntlOnlyTextFormat = {0 /*TDFMT_FULL*/, 0 /*TTFMT_FULL*/, 0 /*TZFMT_NEVER*/,
                                             2 /*TSFMT_DATETIME*/};

// Reads the TFMT stem named stem (NUL-terminated, without its dot) into
// *format: S.1 date (TDFMT_), S.2 time (TTFMT_), S.3 zone (TZFMT_), S.4
// structure (TSFMT_), each a flag list of its own table, 0 when not set.
// Returns 0; or 1 at the first failure, after adding "Error resolving DATE
// FLAGS for TFMT" (also when the name S.1 cannot be built), "... TIME ...",
// "... ZONE ..." or "... STRUCTURE ..."; *format is then partly set.
int readTfmtStem(const char *stem, TFMT *format);

}  // namespace talvorin
