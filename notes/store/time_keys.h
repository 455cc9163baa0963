// TIMEDATEs as the storage engine needs them: the current time, a sortable
// 64-bit key (hundredths of a second since the Julian epoch, zone ignored) for
// change times, and the 8-byte little-endian form kept in the file. Formatting
// and calendar arithmetic belong to notes/time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "notes/api/timedate.h"

namespace notesrt::store {

inline constexpr int64_t kTicksPerDay = 8640000;

// Now, in the Notes encoding with the local zone in the top byte (OSCurrentTIMEDATE).
TIMEDATE currentTimeDate();

// Key of a TIMEDATE; -1 for the wildcard (both words all ones) so that "after
// the wildcard" means everything. A date without a time counts as its midnight.
int64_t keyOf(const TIMEDATE &timeDate);
// The TIMEDATE of a key, with the zone byte of `zoneOf` (its top byte).
TIMEDATE timeDateOfKey(int64_t key, const TIMEDATE &zoneOf);
inline TIMEDATE timeDateOfKey(int64_t key) { return timeDateOfKey(key, currentTimeDate()); }

// The TIMEDATE of a time of the system clock (seconds since 1970, GMT).
TIMEDATE timeDateOfUnix(int64_t seconds, long nanoseconds);

inline bool isWildcard(const TIMEDATE &t) { return t.Innards[0] == 0xFFFFFFFFu && t.Innards[1] == 0xFFFFFFFFu; }

std::string bytesOf(const TIMEDATE &timeDate);
// Throws StoreError(ERR_DAMAGED_DB) unless bytes has 8 bytes.
TIMEDATE timeDateOfBytes(std::string_view bytes);

void putWord(std::string &out, uint16_t value);
void putDword(std::string &out, uint32_t value);
uint16_t wordAt(std::string_view bytes, size_t offset);
uint32_t dwordAt(std::string_view bytes, size_t offset);

}  // namespace notesrt::store
