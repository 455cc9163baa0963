// The system's current time zone and daylight-saving observance, as
// OSCurrentTimeZone and OSCurrentDSTObserved in environment.h give them. The
// answer comes from the C library's view of TZ (the system's zone database),
// sampled over the current year; the time-date conversions are notes/time's.
#include <time.h>

#include <cstdlib>

#include "notes/api/environment.h"

namespace {

struct ZoneFacts {
  long standardOffset = 0;  // seconds east of Greenwich outside daylight time
  bool observesDst = false;
};

// Looks at noon of every day of the current year: daylight time on any of
// them means the zone observes it; a day without it gives the standard offset.
ZoneFacts currentZoneFacts() {
  tzset();
  const time_t now = time(nullptr);
  tm today{};
  localtime_r(&now, &today);
  ZoneFacts facts;
  facts.standardOffset = today.tm_gmtoff;
  bool haveStandard = today.tm_isdst <= 0;
  if (today.tm_isdst > 0) facts.observesDst = true;
  tm day{};
  day.tm_year = today.tm_year;
  day.tm_mon = 0;
  day.tm_hour = 12;
  day.tm_isdst = -1;
  for (int yearDay = 1; yearDay <= 366; ++yearDay) {
    tm probe = day;
    probe.tm_mday = yearDay;
    const time_t instant = mktime(&probe);
    if (instant == static_cast<time_t>(-1)) continue;
    tm local{};
    localtime_r(&instant, &local);
    if (local.tm_isdst > 0) {
      facts.observesDst = true;
    } else if (!haveStandard) {
      facts.standardOffset = local.tm_gmtoff;
      haveStandard = true;
    }
  }
  return facts;
}

}  // namespace

NOTESAPI int16_t OSCurrentTimeZone(void) {
  const long west = -currentZoneFacts().standardOffset;
  const long size = west < 0 ? -west : west;
  const long hours = size / 3600;
  const long minutes = (size % 3600) / 60;
  const long zone = minutes == 0 ? hours : hours * 100 + minutes;  // the hhmm form of TIME.zone
  return static_cast<int16_t>(west < 0 ? -zone : zone);
}

NOTESAPI int16_t OSCurrentDSTObserved(void) { return currentZoneFacts().observesDst ? 1 : 0; }
