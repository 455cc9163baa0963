// The four text conversions of timedate.h: the caller's INTLFORMAT and TFMT
// or the current ones, the current time for "Today" and the current year,
// and the caller's buffers. The forms themselves are text_output.cpp's and
// text_input.cpp's.
#include <cstring>
#include <new>

#include "notes/api/status.h"
#include "notes/api/timedate.h"
#include "notes/time/time_text.h"

namespace notesrt::td {

namespace {

// What one conversion works with, gathered once by contextOf, so both halves of a pair are handled
// under the same settings and the same "Today".
struct Context {
  Presentation intl;
  TFMT format;
  Today today;
};

Context contextOf(const INTLFORMAT *intl, const TFMT *format) {
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  // A null intl or format from the caller selects the current settings or the default format.
  return Context{presentationOf(intl != nullptr ? *intl : currentIntlSettings()),
                 format != nullptr ? *format : defaultTextFormat(), todayOf(now)};
}

STATUS copyOut(const std::string &text, char *buffer, WORD bufferLength, WORD *retLength) {
  // No terminating zero is written, so a text of 10 characters fits a buffer of 10. When it does
  // not fit, nothing is copied.
  if (text.size() > bufferLength) return ERR_TD_BUFFER_TOO_SMALL;
  std::memcpy(buffer, text.data(), text.size());
  if (retLength != nullptr) *retLength = static_cast<WORD>(text.size());
  return NOERROR;
}

template <typename Value, typename Format>
STATUS toText(const INTLFORMAT *intl, const TFMT *format, const Value *value, char *buffer, WORD bufferLength,
              WORD *retLength, Format formatValue) {
  // Set before any check, so every failure reports a length of 0.
  if (retLength != nullptr) *retLength = 0;
  // A null buffer is allowed with length 0; any text that is not empty then ends as too small in
  // copyOut.
  if (value == nullptr || (buffer == nullptr && bufferLength > 0)) return ERR_BAD_PARAMETER;
  try {
    const Context context = contextOf(intl, format);
    std::string text;
    if (STATUS status = formatValue(*value, context.intl, context.format, context.today, &text)) return status;
    return copyOut(text, buffer, bufferLength, retLength);
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    return ERR_TD_INVALID;
  }
}

// Shared by the single value and the pair; parseValue does the reading. *result and *text change
// only on success, so after an error the caller still has its old value and position.
template <typename Value, typename Parse>
STATUS fromText(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength, Value *result,
                Parse parseValue) {
  if (text == nullptr || *text == nullptr || result == nullptr) return ERR_BAD_PARAMETER;
  try {
    const Context context = contextOf(intl, format);
    // The format takes no part in the parsing; it is only checked for validity.
    if (!isValidTextFormat(context.format)) return ERR_TD_BAD_FORMAT;
    // The text ends at textLength or at an earlier zero byte, whichever comes first.
    const size_t length = strnlen(*text, textLength);
    Value value;
    if (STATUS status = parseValue(std::string_view(*text, length), context.intl, context.today, &value)) return status;
    *result = value;
    *text += length;
    return NOERROR;
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    // Whatever else is thrown becomes a status here, so no exception crosses the C interface.
    return ERR_TD_NOT_TIMEDATE;
  }
}

}  // namespace

}  // namespace notesrt::td

using namespace notesrt::td;

NOTESAPI STATUS ConvertTIMEDATEToText(const INTLFORMAT *intl, const TFMT *format, const TIMEDATE *timeDate,
                                      char *buffer, WORD bufferLength, WORD *retLength) {
  return toText(intl, format, timeDate, buffer, bufferLength, retLength, formatTimeDate);
}

NOTESAPI STATUS ConvertTIMEDATEPAIRToText(const INTLFORMAT *intl, const TFMT *format, const TIMEDATE_PAIR *pair,
                                          char *buffer, WORD bufferLength, WORD *retLength) {
  return toText(intl, format, pair, buffer, bufferLength, retLength, formatPair);
}

// On success *text has moved past the whole text: by 10 for "01/02/2000", not past a terminating
// zero.
NOTESAPI STATUS ConvertTextToTIMEDATE(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength,
                                      TIMEDATE *retTimeDate) {
  return fromText(intl, format, text, textLength, retTimeDate, parseTimeDate);
}

NOTESAPI STATUS ConvertTextToTIMEDATEPAIR(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength,
                                          TIMEDATE_PAIR *retPair) {
  return fromText(intl, format, text, textLength, retPair, parsePair);
}
