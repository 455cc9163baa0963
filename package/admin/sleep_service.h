// The system sleep the Sleep operation calls, behind a seam so that tests can
// see the milliseconds asked for instead of timing the pause. Worker process
// only; not thread-safe (set it before the calls that use it).
#pragma once

#include <cstdint>

namespace talvorin::admin {

// Sleeps milliseconds; returns 0, or the platform status of the failure.
using SleepService = uint32_t (*)(uint32_t milliseconds);

// The system's sleep: nanosleep, resumed after signals until the time is over.
uint32_t systemSleep(uint32_t milliseconds);

// The service Sleep calls; returns the previous one. nullptr restores systemSleep.
SleepService setSleepService(SleepService service);
SleepService sleepService();

}  // namespace talvorin::admin
