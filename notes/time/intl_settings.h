// International settings: the INTLFORMAT the runtime hands out (NOTES.INI
// variables over the system locale over US defaults) and the reading of an
// INTLFORMAT that the text conversions use. Formatting and parsing themselves
// are left to text_output.cpp and text_input.cpp.
#pragma once

#include <string>

#include "notes/api/timedate.h"
#include "notes/env/notes_ini.h"

namespace notesrt::td {

// INTLFORMAT.Flags bits.
constexpr WORD kCurrencySuffix = 0x0001;
constexpr WORD kCurrencySpace = 0x0002;
constexpr WORD kNumberLeadingZero = 0x0004;
constexpr WORD kClock24Hour = 0x0008;
constexpr WORD kDaylightSavings = 0x0010;
constexpr WORD kDateMDY = 0x0020;
constexpr WORD kDateDMY = 0x0040;
constexpr WORD kDateYMD = 0x0080;
constexpr WORD kDateOrderMask = kDateMDY | kDateDMY | kDateYMD;

// MDY, "/", ":", 12-hour "AM"/"PM", "$" before the amount, ",", ".", leading
// zero, two currency digits, "Yesterday"/"Today"/"Tomorrow"; zone 0.
INTLFORMAT usDefaultIntl();

// What nl_langinfo gives for a locale (null or empty: not known).
struct LocaleStrings {
  const char *dateFormat = nullptr;  // D_FMT, e.g. "%d.%m.%Y"
  const char *timeFormat = nullptr;  // T_FMT, e.g. "%H:%M:%S" or "%I:%M:%S %p"
  const char *am = nullptr;
  const char *pm = nullptr;
  const char *radix = nullptr;
  const char *thousands = nullptr;
  const char *currency = nullptr;  // CRNCYSTR: "-$" before, "+kr" after
  int currencyDigits = -1;         // FRAC_DIGITS, -1 when not known
  int currencySpace = -1;          // P_SEP_BY_SPACE, -1 when not known
};
// Overrides the fields intl's locale strings determine; a date or time format
// whose order or separator cannot be read leaves those fields.
void applyLocaleStrings(const LocaleStrings &locale, INTLFORMAT *intl);
// Overrides the fields whose NOTES.INI variables are set to valid values.
void applyNotesIniSettings(const NotesIni &ini, INTLFORMAT *intl);
// The settings OSGetIntlSettings gives, whole.
INTLFORMAT currentIntlSettings();

// An INTLFORMAT as the text conversions read it. Empty separators (or ones
// holding digits) mean the defaults "/", ":" and "."; a 12-hour clock whose
// AM and PM strings are empty or equal is read as a 24-hour clock (else 1 AM
// and 1 PM would print alike); empty day words mean the English ones.
struct Presentation {
  enum class Order { MDY, DMY, YMD } order = Order::MDY;
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  std::string decimalSeparator = ".";
  bool clock24 = false;
  std::string am = "AM", pm = "PM";
  std::string yesterday = "Yesterday", today = "Today", tomorrow = "Tomorrow";
};
Presentation presentationOf(const INTLFORMAT &intl);

}  // namespace notesrt::td
