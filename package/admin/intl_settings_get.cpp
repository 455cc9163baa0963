// IntlSettingsGet: Notes' international settings (through LNIntlFormat) into
// the INTLFORMAT stem, tails 1 to 13 in order, each with its own message when
// it cannot be set. No tail 0 is written.
#include <string>

#include "package/admin/operation_support.h"
#include "package/admin/utility_operations.h"
#include "package/core/flag_names.h"
#include "package/core/session.h"
#include "package/timedate/ln_intl_format.h"

namespace talvorin {

using namespace admin;

namespace {

// Picks the LNIntlFormat getter that tailText calls for a row. String covers ten tails with one
// getter, so those rows need the string field as a second selector.
enum class TailValue { Flags, CurrencyDigits, TimeZone, String };

struct IntlTail {
  uint32_t tail;
  TailValue value;
  // The rows of tails 1 to 3 carry AM here only to fill the field; tailText does not look at it
  // for them.
  IntlString string;  // for TailValue::String
  const char *message;
};

// The messages as REXX programs know them (the last one names INTLFLAGS).
constexpr IntlTail kIntlTails[] = {
    {1, TailValue::Flags, IntlString::AM, "Error returning INTLFORMAT .1 - FLAGS"},
    {2, TailValue::CurrencyDigits, IntlString::AM, "Error returning INTLFORMAT .2 Currency Digits"},
    {3, TailValue::TimeZone, IntlString::AM, "Error returning INTLFORMAT .3 - Time Zone"},
    {4, TailValue::String, IntlString::AM, "Error returning INTLFORMAT .4 - AM String"},
    {5, TailValue::String, IntlString::PM, "Error returning INTLFORMAT .5 - PM String"},
    {6, TailValue::String, IntlString::Currency, "Error returning INTLFORMAT .6 - Currency String"},
    {7, TailValue::String, IntlString::Thousands, "Error returning INTLFORMAT .7 - Thousand String"},
    {8, TailValue::String, IntlString::Decimal, "Error returning INTLFORMAT .8 - Decimal String"},
    {9, TailValue::String, IntlString::Date, "Error returning INTLFORMAT .9 - Date String"},
    {10, TailValue::String, IntlString::Time, "Error returning INTLFORMAT .10 - Time String"},
    {11, TailValue::String, IntlString::Yesterday, "Error returning INTLFORMAT .11 Yesterday String"},
    {12, TailValue::String, IntlString::Today, "Error returning INTLFORMAT .12 - Today String"},
    {13, TailValue::String, IntlString::Tomorrow, "Error returning INTLFLAGS .13 - Tomorrow String"},
};

// The text of one tail; false when it cannot be made (the flags' render).
bool tailText(const IntlTail &tail, LNIntlFormat &intl, std::string *text) {
  switch (tail.value) {
    case TailValue::Flags:
      // The one case that can fail: any answer but kRenderOk makes the caller skip setRexxVar and
      // add the row's message.
      return renderFlags(kIntlFormatFlags, intl.flags(), text) == kRenderOk;
    case TailValue::CurrencyDigits:
      *text = std::to_string(static_cast<unsigned>(intl.currencyDigits()));
      return true;
    // Converted through a signed int, so a negative zone keeps its sign: -5 becomes the text "-5".
    case TailValue::TimeZone:
      *text = std::to_string(static_cast<int>(intl.timeZone()));
      return true;
    case TailValue::String:
      *text = intl.string(tail.string);
      return true;
  }
  // Reached only by a value outside the enumerators, which no row of the table holds.
  return false;
}

int16_t runIntlSettingsGet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 1)) return finish(kTooFewArguments, result);
  if (const int32_t code = requireNotesInit()) return finish(code, result);
  LNIntlFormat intl;
  // The loop ends at the first tail that fails, and nothing is rolled back: if tail 4 fails, tails
  // 1 to 3 stay set and 5 to 13 are not touched.
  for (const IntlTail &tail : kIntlTails) {
    char name[kVariableNameBufferSize];
    std::string text;
    // The order matters: the name is built first, then the text, and the variable is set only when
    // both exist. A failure in any of the three steps gives the same message.
    const bool set = stemElementName(name, argv[1], tail.tail) == 0 && tailText(tail, intl, &text) &&
                     setRexxVar(name, text.data(), text.size()) == 0;
    if (!set) {
      addErrorText(tail.message);
      // The code is 200001 for whichever tail failed, since 1 is the number of the stem argument;
      // only the message tells the tails apart.
      return finish(kSetFailedBase + 1, result);
    }
  }
  return finish(0, result);
}

}  // namespace

int16_t opIntlSettingsGet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runIntlSettingsGet);
}

}  // namespace talvorin
