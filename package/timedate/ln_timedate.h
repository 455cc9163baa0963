// LNTimeDate and LNTimeDatePair: a Notes TIMEDATE (and a pair of them) as
// value objects over the Notes runtime's time-date calls: current time,
// compare, difference, increment, calendar adjust, components through the
// broken-down time, and text in both directions under an optional
// INTLFORMAT and TFMT. Worker process only; objects live within one call.
#pragma once

#include <cstdint>
#include <string>

#include "notes/api/timedate.h"
#include "package/documents/ln_llist.h"
#include "package/timedate/ln_intl_format.h"

namespace talvorin {

// Status codes of the time-date objects.
inline constexpr int kAdjustFailed = 71721;        // "Timedate Adjustment failed"
inline constexpr int kExtractFailed = 71722;       // "Error extracting value from a TIMEDATE"
inline constexpr int kSetComponentFailed = 71723;  // "Error setting TIMEDATE to a value"

inline constexpr size_t kTimeDateSize = 8;
inline constexpr size_t kTimeDatePairSize = 16;

// The fields of the broken-down time (Notes' TIME) that can be read and set.
enum class TimeComponent { Year, Month, Day, Weekday, Hour, Minute, Second, Hundredth, Dst, Zone };

// The INTLFORMAT and TFMT a conversion passes to Notes: neither given, Notes'
// defaults (both null); an INTLFORMAT alone, it with kIntlOnlyTextFormat; a
// TFMT, it as given with the INTLFORMAT or none.
struct ConversionFormats {
  const INTLFORMAT *intl;
  const TFMT *format;
};
ConversionFormats chooseFormats(LNIntlFormat *intl, const TFMT *format);

// A TIMEDATE. Its list part (LNLList) stays empty. Every operation that calls
// Notes first requires the Notes runtime (70000 with its text when it does not
// run) and passes a failing status through reportNotesStatus, returning the
// reduced error number.
class LNTimeDate : public LNLList {
 public:
  LNTimeDate();  // the wildcard: all eight bytes 0xFF
  explicit LNTimeDate(const TIMEDATE &value);
  // From eight bytes in machine order (a REXX TIMEDATE string).
  explicit LNTimeDate(const void *bytes);
  LNTimeDate(const LNTimeDate &other);  // copies the TIMEDATE only
  LNTimeDate &operator=(const LNTimeDate &other);

  const TIMEDATE &value() const { return value_; }
  void setValue(const TIMEDATE &value) { value_ = value; }
  void copyBytes(void *eightBytes) const;
  void setBytes(const void *eightBytes);
  std::string bytes() const;  // the eight bytes as a string

  void setFirstWordWildcard() { value_.Innards[0] = 0xFFFFFFFFu; }
  void setSecondWordWildcard() { value_.Innards[1] = 0xFFFFFFFFu; }
  bool firstWordIsWildcard() const { return value_.Innards[0] == 0xFFFFFFFFu; }
  bool secondWordIsWildcard() const { return value_.Innards[1] == 0xFFFFFFFFu; }
  bool isWildcard() const { return firstWordIsWildcard() && secondWordIsWildcard(); }

  // Sets the value to the current time; 0, or 70000 without the runtime.
  int setToNow();
  // -1, 0 or 1 as this is earlier than, equal to or later than other (a
  // wildcard equals everything); 0 without the runtime.
  int16_t compare(const LNTimeDate &other) const;
  // This minus other in seconds; 0 without the runtime.
  int32_t difference(const LNTimeDate &other) const;
  // Moves the value by interval hundredths of a second; 0 or the status.
  int increment(int32_t interval);
  // Moves the value by calendar amounts in its own zone. When Notes refuses:
  // records 71721 as the call's code with text collection off, then adds
  // "Timedate Adjustment failed" and returns 71721 (value unchanged).
  int adjust(int32_t seconds, int32_t minutes, int32_t hours, int32_t days, int32_t months, int32_t years);

  // The component of the local broken-down time, converted anew on each call.
  // When the conversion fails: adds "Error extracting value from a TIMEDATE",
  // records 71722 and answers 0.
  int16_t component(TimeComponent which);
  // Converts to the broken-down time (failure as component(), returning
  // 71722), stores value in the field and converts back. When value does not
  // fit the 16-bit field or the fields name no instant, adds "Error setting
  // TIMEDATE to a value" and returns 71723, the value unchanged. 0 on success.
  int setComponent(TimeComponent which, int32_t value);

  // The value as text (at most 80 characters) under the formats chooseFormats
  // picks. Returns true with *text set; false (text unchanged) when Notes
  // refuses, its status reported.
  bool toText(LNIntlFormat *intl, const TFMT *format, std::string *text) const;
  // Sets the value from text (null: the wildcard, without a Notes call).
  // Returns 0 or the reduced Notes status (value unchanged on failure).
  int fromText(const char *text, LNIntlFormat *intl, const TFMT *format);

 private:
  // Fills *time from the value; 0, or 71722 (or 70000) after the texts and
  // code of the failure.
  int toBrokenDown(TIME *time) const;

  TIMEDATE value_;
};

// Two TIMEDATEs, lower first; built as two wildcards.
class LNTimeDatePair : public LNLList {
 public:
  LNTimeDatePair();
  // From sixteen bytes in machine order (lower, then upper).
  explicit LNTimeDatePair(const void *bytes);

  const TIMEDATE &lower() const { return pair_.Lower; }
  const TIMEDATE &upper() const { return pair_.Upper; }
  void setLower(const TIMEDATE &value) { pair_.Lower = value; }
  void setUpper(const TIMEDATE &value) { pair_.Upper = value; }
  std::string bytes() const;  // the sixteen bytes as a string

  // As LNTimeDate's, at most 162 characters.
  bool toText(LNIntlFormat *intl, const TFMT *format, std::string *text) const;
  // As LNTimeDate's; null text makes both halves the wildcard.
  int fromText(const char *text, LNIntlFormat *intl, const TFMT *format);

 private:
  TIMEDATE_PAIR pair_;
};

}  // namespace talvorin
