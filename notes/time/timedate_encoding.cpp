// TIMEDATE words to and from their parts. Word 0 is hundredths since midnight
// (GMT for an instant, local for a time without a date) or, with bit 31 set,
// the partial time form; word 1 is the Julian day with the zone byte or, with
// bit 23 set, the partial date form. Zone rules live in zones.cpp.
#include "notes/time/timedate_encoding.h"

#include <iterator>

#include "notes/time/calendar.h"

namespace notesrt::td {

namespace {

// A field packed into a partial word: its position and width, the value it
// stores for a field value v (v - bias; all ones for unset), and its range.
struct PackedField {
  int Fields::*field;
  int shift;
  int bits;
  int bias;
  int minValue;
  int maxValue;
};

// Word 0, bit 31 set: hour, minute, second, hundredth; bits 6-0 all ones.
constexpr PackedField kPartialTime[] = {
    {&Fields::hour, 26, 5, 0, 0, 23},
    {&Fields::minute, 20, 6, 0, 0, 59},
    {&Fields::second, 14, 6, 0, 0, 59},
    {&Fields::hundredth, 7, 7, 0, 0, 99},
};
constexpr DWORD kPartialTimeMarker = 0x80000000u;
constexpr DWORD kPartialTimeReserved = 0x7Fu;

// Word 1, bit 23 set: day, month, year; the top byte is the zone or 0xFF.
constexpr PackedField kPartialDate[] = {
    {&Fields::day, 18, 5, 1, 1, 31},
    {&Fields::month, 14, 4, 1, 1, 12},
    {&Fields::year, 0, 14, 0, kMinYear, kMaxYear},
};
constexpr DWORD kPartialDateMarker = 0x00800000u;
constexpr DWORD kJulianDayMask = 0x00FFFFFFu;

constexpr int kZoneEastBit = 0x40;
constexpr int kZoneDaylightBit = 0x80;

DWORD mask(int bits) { return (1u << bits) - 1u; }

template <size_t N>
DWORD packFields(const PackedField (&layout)[N], const Fields &fields) {
  DWORD word = 0;
  for (const PackedField &packed : layout) {
    const int value = fields.*packed.field;
    const DWORD stored = value == kUnset ? mask(packed.bits) : static_cast<DWORD>(value - packed.bias);
    word |= stored << packed.shift;
  }
  return word;
}

// false when a stored value lies outside its field's range.
template <size_t N>
bool unpackFields(const PackedField (&layout)[N], DWORD word, Fields *fields) {
  for (const PackedField &packed : layout) {
    const DWORD stored = (word >> packed.shift) & mask(packed.bits);
    if (stored == mask(packed.bits)) {
      fields->*packed.field = kUnset;
      continue;
    }
    const int value = static_cast<int>(stored) + packed.bias;
    if (value < packed.minValue || value > packed.maxValue) return false;
    fields->*packed.field = value;
  }
  return true;
}

}  // namespace

void setTimeOfDay(int64_t hundredths, Fields *fields) {
  fields->hour = static_cast<int>(hundredths / 360000);
  fields->minute = static_cast<int>(hundredths / 6000 % 60);
  fields->second = static_cast<int>(hundredths / 100 % 60);
  fields->hundredth = static_cast<int>(hundredths % 100);
}

void setDate(int year, int month, int day, Fields *fields) {
  fields->year = year;
  fields->month = month;
  fields->day = day;
}

int64_t timeOfDayOf(const Fields &fields) {
  return ((fields.hour * 60 + fields.minute) * 60 + fields.second) * 100LL +
         (fields.hundredth == kUnset ? 0 : fields.hundredth);
}

namespace {

// Word 0 into fields; false when it is malformed. *complete: a whole time.
bool decodeWord0(DWORD word, Fields *fields, bool *complete) {
  *complete = (word & kPartialTimeMarker) == 0;
  if (*complete) {
    if (word >= static_cast<DWORD>(kHundredthsPerDay)) return false;
    setTimeOfDay(word, fields);
    return true;
  }
  // The partial form never holds a whole time: that has the form above.
  return (word & kPartialTimeReserved) == kPartialTimeReserved && unpackFields(kPartialTime, word, fields) &&
         !fields->timeComplete();
}

}  // namespace

bool isRepresentableZone(int standardSeconds) {
  return standardSeconds % 900 == 0 && standardSeconds <= kMaxZoneSeconds && standardSeconds >= -kMaxZoneSeconds;
}

BYTE zoneToByte(Zone zone) {
  const int magnitude = zone.standardSeconds < 0 ? -zone.standardSeconds : zone.standardSeconds;
  int byte = (magnitude / 3600) | ((magnitude % 3600 / 900) << 4);
  if (zone.standardSeconds > 0) byte |= kZoneEastBit;
  if (zone.observesDaylight) byte |= kZoneDaylightBit;
  return static_cast<BYTE>(byte);
}

bool zoneFromByte(BYTE byte, Zone *zone) {
  if (byte == kNoZoneByte) return false;
  const int magnitude = (byte & 0x0F) * 3600 + ((byte >> 4) & 0x03) * 900;
  zone->standardSeconds = (byte & kZoneEastBit) != 0 ? magnitude : -magnitude;
  zone->observesDaylight = (byte & kZoneDaylightBit) != 0;
  return true;
}

bool fieldsInRange(const Fields &fields) {
  struct Range {
    int Fields::*field;
    int low, high;
  };
  static constexpr Range kRanges[] = {
      {&Fields::year, kMinYear, kMaxYear}, {&Fields::month, 1, 12},  {&Fields::day, 1, 31},
      {&Fields::hour, 0, 23},              {&Fields::minute, 0, 59}, {&Fields::second, 0, 59},
      {&Fields::hundredth, 0, 99},
  };
  for (const Range &range : kRanges) {
    const int value = fields.*range.field;
    if (value != kUnset && (value < range.low || value > range.high)) return false;
  }
  if (fields.day != kUnset && fields.month != kUnset &&
      fields.day > daysInMonth(fields.year == kUnset ? -1 : fields.year, fields.month))
    return false;
  return true;
}

bool decodeWords(const TIMEDATE &value, Decoded *decoded) {
  *decoded = Decoded{};
  const DWORD word0 = value.Innards[0];
  const DWORD word1 = value.Innards[1];
  decoded->wildcard = word0 == kAllOnes && word1 == kAllOnes;
  Fields fields;
  bool timeComplete = false;
  if (!decodeWord0(word0, &fields, &timeComplete)) return false;
  const BYTE zoneByte = static_cast<BYTE>(word1 >> 24);
  decoded->hasZone = zoneFromByte(zoneByte, &decoded->zone);

  if ((word1 & kPartialDateMarker) != 0) {
    if (!unpackFields(kPartialDate, word1, &fields) || fields.dateComplete() || !fieldsInRange(fields)) return false;
    decoded->kind = timeComplete ? Kind::TimeOnly : Kind::Partial;
    decoded->local = fields;
    return true;
  }
  const int32_t julianDay = static_cast<int32_t>(word1 & kJulianDayMask);
  if (!decoded->hasZone) return false;
  if (!timeComplete) {
    if (julianDay < kMinJulianDay || julianDay > kMaxJulianDay) return false;
    const CivilDate date = civilFromJulianDay(julianDay);
    setDate(date.year, date.month, date.day, &fields);
    decoded->kind = Kind::DateOnly;
    decoded->local = fields;
    return true;
  }
  // An instant: word 0 and the day are Greenwich (the day may lie one day
  // outside the years 1 to 9999 in a zone far from GMT).
  if (julianDay < kMinJulianDay - 1 || julianDay > kMaxJulianDay + 1) return false;
  decoded->kind = Kind::Full;
  decoded->instant = (static_cast<int64_t>(julianDay) - kJulianDayOfUnixEpoch) * kHundredthsPerDay + word0;
  return true;
}

TIMEDATE encodeInstant(int64_t instantHundredths, Zone zone) {
  TIMEDATE value;
  value.Innards[0] = static_cast<DWORD>(floorMod(instantHundredths, kHundredthsPerDay));
  const int64_t julianDay = floorDiv(instantHundredths, kHundredthsPerDay) + kJulianDayOfUnixEpoch;
  value.Innards[1] = (static_cast<DWORD>(zoneToByte(zone)) << 24) | (static_cast<DWORD>(julianDay) & kJulianDayMask);
  return value;
}

TIMEDATE encodeLocalParts(const Fields &fields, const Zone *zone) {
  TIMEDATE value;
  value.Innards[0] = fields.timeComplete() ? static_cast<DWORD>(timeOfDayOf(fields))
                                           : kPartialTimeMarker | kPartialTimeReserved | packFields(kPartialTime, fields);
  const DWORD zoneBits = static_cast<DWORD>(zone != nullptr ? zoneToByte(*zone) : kNoZoneByte) << 24;
  value.Innards[1] = fields.dateComplete()
                         ? zoneBits | static_cast<DWORD>(julianDayOf(fields.year, fields.month, fields.day))
                         : zoneBits | kPartialDateMarker | packFields(kPartialDate, fields);
  return value;
}

}  // namespace notesrt::td
