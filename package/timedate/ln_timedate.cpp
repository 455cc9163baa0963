// LNTimeDate and LNTimeDatePair over the Notes runtime's time-date calls.
// Components go through the broken-down time anew on every get and set, so a
// value built part way (from the wildcard) is always what Notes made of it.
#include "package/timedate/ln_timedate.h"

#include <cstring>
#include <limits>

#include "package/core/error_context.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

// The TIME field of each TimeComponent, in enum order.
constexpr int16_t TIME::*kComponentFields[] = {
    &TIME::year,   &TIME::month,  &TIME::day,       &TIME::weekday, &TIME::hour,
    &TIME::minute, &TIME::second, &TIME::hundredth, &TIME::dst,     &TIME::zone,
};

// All 64 bits set. It is the value of a new LNTimeDate, of both halves of a new pair, and of
// either after fromText is given null.
constexpr TIMEDATE kWildcard = {{0xFFFFFFFFu, 0xFFFFFFFFu}};

// Converts text to a value through convert (ConvertTextToTIMEDATE or its pair
// form): the text is copied, since Notes advances the pointer it is given.
template <typename Value, typename Convert>
int textToValue(const char *text, LNIntlFormat *intl, const TFMT *format, Value *value, Convert convert) {
  // Without the runtime nothing is converted and *value stays as it was. The text must not be
  // null, since a std::string is built from it; both fromText methods deal with null before
  // calling.
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  std::string copy(text);
  char *cursor = copy.data();
  const ConversionFormats formats = chooseFormats(intl, format);
  // The result goes to a local first, so a failed conversion cannot leave *value half written.
  Value converted;
  STATUS status = convert(formats.intl, formats.format, &cursor, static_cast<WORD>(copy.size()), &converted);
  reportNotesStatus(status);
  if (status == NOERROR) *value = converted;
  return status;
}

// Converts a value to text through convert (ConvertTIMEDATEToText or its pair
// form) into a buffer of limit characters and a NUL.
template <typename Value, typename Convert>
bool valueToText(const Value &value, size_t limit, LNIntlFormat *intl, const TFMT *format, std::string *text,
                 Convert convert) {
  if (requireNotesInit() != 0) return false;
  const ConversionFormats formats = chooseFormats(intl, format);
  // Notes is told the size is limit, one less than the buffer holds, so the last byte stays NUL.
  std::string buffer(limit + 1, '\0');
  WORD length = 0;
  STATUS status = convert(formats.intl, formats.format, &value, buffer.data(), static_cast<WORD>(limit), &length);
  if (status != NOERROR) {
    reportNotesStatus(status);
    return false;
  }
  // The string is cut to the length Notes reports, but never grown past limit: with a limit of 80,
  // a length of 17 leaves 17 characters.
  buffer.resize(length < limit ? length : limit);
  *text = std::move(buffer);
  return true;
}

}  // namespace

// A given format is used with or without settings; settings alone get kIntlOnlyTextFormat; with
// neither, two null pointers leave the choice to Notes. The pointers are borrowed, so the result
// must not outlive intl or format.
ConversionFormats chooseFormats(LNIntlFormat *intl, const TFMT *format) {
  if (format != nullptr) return {intl != nullptr ? intl->format() : nullptr, format};
  if (intl != nullptr) return {intl->format(), &kIntlOnlyTextFormat};
  return {nullptr, nullptr};
}

// ---------------------------------------------------------------------------
// LNTimeDate

LNTimeDate::LNTimeDate() : value_(kWildcard) {}
LNTimeDate::LNTimeDate(const TIMEDATE &value) : value_(value) {}
// The pointer must lead to kTimeDateSize readable bytes. They are copied, so they need no
// alignment and may go away afterwards.
LNTimeDate::LNTimeDate(const void *bytes) { setBytes(bytes); }
// The list base is built anew, not copied, so the new object takes over the time but not the
// other's place in a list.
LNTimeDate::LNTimeDate(const LNTimeDate &other) : LNLList(), value_(other.value_) {}

// The base is left alone: the assigned object keeps its own list state and only its time changes.
LNTimeDate &LNTimeDate::operator=(const LNTimeDate &other) {
  value_ = other.value_;
  return *this;
}

void LNTimeDate::copyBytes(void *eightBytes) const { std::memcpy(eightBytes, &value_, kTimeDateSize); }
void LNTimeDate::setBytes(const void *eightBytes) { std::memcpy(&value_, eightBytes, kTimeDateSize); }

// The length is given explicitly because the bytes are binary and may contain NULs.
std::string LNTimeDate::bytes() const {
  return std::string(reinterpret_cast<const char *>(&value_), kTimeDateSize);
}

int LNTimeDate::setToNow() {
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  OSCurrentTIMEDATE(&value_);
  return 0;
}

// The result 0 means equal, but also that the runtime is not ready; a caller that must tell them
// apart has to check the runtime itself.
int16_t LNTimeDate::compare(const LNTimeDate &other) const {
  if (!notesLayerReady()) return 0;
  const int order = TimeDateCompare(&value_, &other.value_);
  return static_cast<int16_t>(order < 0 ? -1 : order > 0 ? 1 : 0);
}

// The result is in seconds, positive when this value is the later one: one minute later gives 60.
// As in compare, 0 may also mean that the runtime is not ready.
int32_t LNTimeDate::difference(const LNTimeDate &other) const {
  if (!notesLayerReady()) return 0;
  return TimeDateDifference(&value_, &other.value_);
}

// The interval is in hundredths of a second, so 100 moves the value on by one second and a
// negative number moves it back.
int LNTimeDate::increment(int32_t interval) {
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  TIMEDATE moved = value_;
  STATUS status = TimeDateIncrement(&moved, interval);
  reportNotesStatus(status);
  if (status == NOERROR) value_ = moved;
  return status;
}

int LNTimeDate::adjust(int32_t seconds, int32_t minutes, int32_t hours, int32_t days, int32_t months,
                       int32_t years) {
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  // The adjustment works on a copy, so value_ is unchanged when it fails.
  TIMEDATE moved = value_;
  if (TimeDateAdjust(&moved, seconds, minutes, hours, days, months, years) != NOERROR) {
    // Text collection is off only while the code is set, then put back to its earlier state. The
    // message must come after that, or it would be added with collection still off.
    const bool collecting = setErrorTextCollection(false);
    setErrorCode(kAdjustFailed);
    setErrorTextCollection(collecting);
    addErrorText("Timedate Adjustment failed");
    return kAdjustFailed;
  }
  value_ = moved;
  return 0;
}

int LNTimeDate::toBrokenDown(TIME *time) const {
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  // The structure is cleared before GM is filled in, so no field reaches the conversion
  // uninitialised.
  std::memset(time, 0, sizeof *time);
  time->GM = value_;
  // The conversion reports no Notes status: only the message and code.
  if (TimeGMToLocal(time) != 0) {
    addErrorText("Error extracting value from a TIMEDATE");
    setErrorCode(kExtractFailed);
    return kExtractFailed;
  }
  return 0;
}

// A failure also returns 0, which is a valid hour or minute; only the error context tells the two
// apart.
int16_t LNTimeDate::component(TimeComponent which) {
  TIME time;
  if (toBrokenDown(&time) != 0) return 0;
  return time.*kComponentFields[static_cast<size_t>(which)];
}

// The current value is broken down first, so the other fields keep their contents when one is
// replaced. The enum value indexes kComponentFields, so both must stay in the same order.
int LNTimeDate::setComponent(TimeComponent which, int32_t value) {
  TIME time;
  if (const int refused = toBrokenDown(&time); refused != 0) return refused;
  // TIME's fields are 16 bits wide: 40000 is refused here, where a plain cast would store -25536.
  const bool fits = value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
  if (fits) time.*kComponentFields[static_cast<size_t>(which)] = static_cast<int16_t>(value);
  // When the number does not fit, the conversion back is skipped and value_ stays unchanged, as it
  // does when that conversion fails.
  if (!fits || TimeLocalToGM(&time) != 0) {
    addErrorText("Error setting TIMEDATE to a value");
    return kSetComponentFailed;
  }
  value_ = time.GM;
  return 0;
}

bool LNTimeDate::toText(LNIntlFormat *intl, const TFMT *format, std::string *text) const {
  return valueToText(value_, MAXALPHATIMEDATE, intl, format, text, ConvertTIMEDATEToText);
}

int LNTimeDate::fromText(const char *text, LNIntlFormat *intl, const TFMT *format) {
  // Null resets the value without needing the runtime, so this succeeds even before Notes is
  // initialised.
  if (text == nullptr) {
    value_ = kWildcard;
    return 0;
  }
  return textToValue(text, intl, format, &value_, ConvertTextToTIMEDATE);
}

// ---------------------------------------------------------------------------
// LNTimeDatePair

LNTimeDatePair::LNTimeDatePair() : pair_{kWildcard, kWildcard} {}
// The source must hold kTimeDatePairSize bytes, both times one after the other, as bytes() returns
// them.
LNTimeDatePair::LNTimeDatePair(const void *bytes) { std::memcpy(&pair_, bytes, kTimeDatePairSize); }

std::string LNTimeDatePair::bytes() const {
  return std::string(reinterpret_cast<const char *>(&pair_), kTimeDatePairSize);
}

bool LNTimeDatePair::toText(LNIntlFormat *intl, const TFMT *format, std::string *text) const {
  return valueToText(pair_, MAXALPHATIMEDATEPAIR, intl, format, text, ConvertTIMEDATEPAIRToText);
}

int LNTimeDatePair::fromText(const char *text, LNIntlFormat *intl, const TFMT *format) {
  if (text == nullptr) {
    pair_ = {kWildcard, kWildcard};
    return 0;
  }
  // Both halves are replaced together or, when the conversion fails, not at all.
  return textToValue(text, intl, format, &pair_, ConvertTextToTIMEDATEPAIR);
}

}  // namespace talvorin
