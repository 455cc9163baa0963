// Helpers of the time-date tests: a time zone and environment variables set
// for one test and restored after it, and TIMEDATEs made from and taken apart
// into local fields through the runtime's own TIME conversions.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "notes/api/timedate.h"

namespace timetest {

// Sets an environment variable (or removes it: value null) until destroyed.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char *name, const char *value) : name_(name) {
    if (const char *old = getenv(name)) previous_ = std::string(old);
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
    tzset();
  }
  ~ScopedEnvironment() {
    if (previous_) setenv(name_.c_str(), previous_->c_str(), 1);
    else unsetenv(name_.c_str());
    tzset();
  }
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// The process's local zone for as long as it lives.
class ScopedTimeZone : public ScopedEnvironment {
 public:
  explicit ScopedTimeZone(const char *zone) : ScopedEnvironment("TZ", zone) {}
};

struct Wall {
  int year, month, day, hour, minute, second;
};

inline TIME unsetTime() {
  TIME time{};
  time.year = time.month = time.day = time.weekday = TIME_FIELD_UNSET;
  time.hour = time.minute = time.second = time.hundredth = time.dst = TIME_FIELD_UNSET;
  time.zone = TIME_ZONE_UNSET;
  time.GM.Innards[0] = time.GM.Innards[1] = 0xFFFFFFFFu;
  return time;
}

// The TIMEDATE of local fields under the process's zone (zone unset) or in
// the zone given (TIME.zone numbering). Fails the test when refused.
inline TIMEDATE localTimeDate(const Wall &wall, int zone = TIME_ZONE_UNSET, int hundredth = 0) {
  TIME time = unsetTime();
  time.year = static_cast<int16_t>(wall.year);
  time.month = static_cast<int16_t>(wall.month);
  time.day = static_cast<int16_t>(wall.day);
  time.hour = static_cast<int16_t>(wall.hour);
  time.minute = static_cast<int16_t>(wall.minute);
  time.second = static_cast<int16_t>(wall.second);
  time.hundredth = static_cast<int16_t>(hundredth);
  time.zone = static_cast<int16_t>(zone);
  EXPECT_EQ(TimeLocalToGM(&time), 0);
  return time.GM;
}

inline TIME fieldsOf(const TIMEDATE &value) {
  TIME time = unsetTime();
  time.GM = value;
  EXPECT_EQ(TimeGMToLocal(&time), 0);
  return time;
}

inline Wall wallOf(const TIMEDATE &value) {
  const TIME t = fieldsOf(value);
  return Wall{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

inline bool operator==(const Wall &a, const Wall &b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

inline void PrintTo(const Wall &w, std::ostream *out) {
  *out << w.year << "-" << w.month << "-" << w.day << " " << w.hour << ":" << w.minute << ":" << w.second;
}

inline TIMEDATE words(DWORD word0, DWORD word1) {
  TIMEDATE value;
  value.Innards[0] = word0;
  value.Innards[1] = word1;
  return value;
}

inline bool sameWords(const TIMEDATE &a, const TIMEDATE &b) {
  return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}

// Seconds since 1970 of a GMT wall time (for expected instants).
inline int64_t gmtSeconds(const Wall &w) {
  struct tm parts{};
  parts.tm_year = w.year - 1900;
  parts.tm_mon = w.month - 1;
  parts.tm_mday = w.day;
  parts.tm_hour = w.hour;
  parts.tm_min = w.minute;
  parts.tm_sec = w.second;
  return static_cast<int64_t>(timegm(&parts));
}

// Seconds since 1970 of an instant TIMEDATE.
inline int64_t instantSeconds(const TIMEDATE &value) {
  return (static_cast<int64_t>(value.Innards[1] & 0xFFFFFF) - 2440588) * 86400 + value.Innards[0] / 100;
}

inline BYTE zoneByte(const TIMEDATE &value) { return static_cast<BYTE>(value.Innards[1] >> 24); }

}  // namespace timetest
