// The current time (OSCurrentTIMEDATE of notes/time), and the key and byte
// forms of TIMEDATEs kept in database files.
#include "notes/store/time_keys.h"

#include <time.h>

#include <climits>
#include <cstdlib>

#include "notes/api/status.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::store {

namespace {

constexpr int64_t kUnixEpochJulianDay = 2440588;

int64_t keyOfUnix(int64_t seconds, long nanoseconds) {
  int64_t day = seconds / 86400, secondOfDay = seconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --day;
  }
  return (day + kUnixEpochJulianDay) * kTicksPerDay + secondOfDay * 100 + nanoseconds / 10000000;
}

// The local zone as OSCurrentTIMEDATE last gave it, for the second of the
// clock it was read in and the TZ of then. Reading the zone looks at the zone
// file (twice), several microseconds, the largest share of a note save's own
// work; a zone changes on a whole second (a daylight-time change, a new year),
// so the zone read once in a second holds for the rest of it. A changed TZ is
// seen at once; a new zone file from the next second on.
struct ZoneOfSecond {
  int64_t second = INT64_MIN;
  bool tzSet = false;
  std::string tz;
  TIMEDATE zoneOf{};
};

bool sameTz(const ZoneOfSecond &zone, const char *tz) {
  return tz == nullptr ? !zone.tzSet : zone.tzSet && zone.tz == tz;
}

}  // namespace

TIMEDATE currentTimeDate() {
  thread_local ZoneOfSecond last;
  struct timespec clock {};
  clock_gettime(CLOCK_REALTIME, &clock);
  const char *tz = std::getenv("TZ");
  if (clock.tv_sec == last.second && sameTz(last, tz))
    return timeDateOfKey(keyOfUnix(clock.tv_sec, clock.tv_nsec), last.zoneOf);
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  // The second the zone was read in is now's own (the call reads the clock again).
  const int64_t key = keyOf(now);
  last.second = INT64_MIN;
  last.tz = tz != nullptr ? tz : "";
  last.tzSet = tz != nullptr;
  last.zoneOf = now;
  last.second = (key / kTicksPerDay - kUnixEpochJulianDay) * 86400 + key % kTicksPerDay / 100;
  return now;
}

TIMEDATE timeDateOfUnix(int64_t seconds, long nanoseconds) {
  return timeDateOfKey(keyOfUnix(seconds, nanoseconds), currentTimeDate());
}

int64_t keyOf(const TIMEDATE &timeDate) {
  if (isWildcard(timeDate)) return -1;
  const int64_t day = timeDate.Innards[1] & 0xFFFFFF;
  const int64_t ticks = timeDate.Innards[0] == ALLDAY ? 0 : timeDate.Innards[0];
  return day * kTicksPerDay + ticks;
}

TIMEDATE timeDateOfKey(int64_t key, const TIMEDATE &zoneOf) {
  TIMEDATE result;
  if (key < 0) key = 0;
  result.Innards[0] = static_cast<DWORD>(key % kTicksPerDay);
  result.Innards[1] = static_cast<DWORD>((key / kTicksPerDay) & 0xFFFFFF) | (zoneOf.Innards[1] & 0xFF000000u);
  return result;
}

void putWord(std::string &out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void putDword(std::string &out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint16_t wordAt(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

uint32_t dwordAt(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

std::string bytesOf(const TIMEDATE &timeDate) {
  std::string out;
  out.reserve(8);
  putDword(out, timeDate.Innards[0]);
  putDword(out, timeDate.Innards[1]);
  return out;
}

TIMEDATE timeDateOfBytes(std::string_view bytes) {
  if (bytes.size() != 8) fail(ERR_DAMAGED_DB);
  TIMEDATE result;
  result.Innards[0] = dwordAt(bytes, 0);
  result.Innards[1] = dwordAt(bytes, 4);
  return result;
}

}  // namespace notesrt::store
