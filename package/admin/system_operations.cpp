// OSLoadString, OSCurrentTimeZone and Sleep: the runtime's string resources,
// the system's zone, and a pause through the sleep seam of sleep_service.h.
#include <time.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "notes/api/environment.h"
#include "notes/api/status.h"
#include "package/admin/operation_support.h"
#include "package/admin/rexx_number.h"
#include "package/admin/sleep_service.h"
#include "package/admin/utility_operations.h"
#include "platform/status.h"

namespace talvorin {

using namespace admin;

namespace admin {

namespace {
// Shared by setSleepService and sleepService, and never null, because a null service is replaced
// by systemSleep.
SleepService currentSleep = systemSleep;
}  // namespace

uint32_t systemSleep(uint32_t milliseconds) {
  // The remainder keeps the nanoseconds below one billion: 1500 ms becomes 1 s and 500000000 ns.
  timespec wanted{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // On a signal nanosleep stores the time still left in its second argument. Passing the same
  // struct twice makes the next round wait only for that rest, not start over.
  while (nanosleep(&wanted, &wanted) != 0) {
    if (errno != EINTR) return platform::fromErrno(errno);
  }
  return 0;
}

SleepService setSleepService(SleepService service) {
  const SleepService previous = currentSleep;
  currentSleep = service != nullptr ? service : systemSleep;
  return previous;
}

SleepService sleepService() { return currentSleep; }

}  // namespace admin

namespace {

constexpr WORD kStringBufferSize = 500;
// Sleep's failure code: the system's error code is added to it.
constexpr int32_t kSleepFailureBase = 8448;
constexpr double kLongestSleep = 4294967295.0;  // milliseconds

int16_t runOSLoadString(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  int32_t number = 0;
  const std::optional<std::string> text = argumentText(argc, argv, 1);
  if (!text || !parseRexxWholeNumber(*text, &number)) return finish(kBadArgumentBase + 1, result);
  char buffer[kStringBufferSize];
  // Only the low 16 bits select the string, so 65537 asks for number 1 and -1 for 65535.
  const WORD length = OSLoadString(NULLHANDLE, static_cast<STATUS>(number & 0xFFFF), buffer, sizeof buffer);
  return finish(setNamedVariable(argv, 2, buffer, length), result);
}

int16_t runOSCurrentTimeZone(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 1)) return finish(kTooFewArguments, result);
  const int16_t zone = OSCurrentTimeZone();
  const int16_t observed = OSCurrentDSTObserved();
  const std::string values[] = {std::to_string(zone), std::to_string(observed)};
  // Either variable may be left out. The zone is set first, so it keeps its new value when setting
  // the second variable fails.
  for (int n = 1; n <= 2; ++n) {
    if (!given(argc, argv, n)) continue;
    if (int32_t code = setNamedVariable(argv, n, values[n - 1])) return finish(code, result);
  }
  return finish(0, result);
}

int16_t runSleep(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  // Without an argument this stays 0, and the service is still called, with 0 milliseconds.
  double seconds = 0;
  if (given(argc, argv, 1)) {
    const std::optional<std::string> text = argumentText(argc, argv, 1);
    // A negative or endless pause is refused: the system call would take it
    // as an unsigned count and not come back.
    if (!text || !parseRexxNumber(*text, &seconds) || seconds < 0 || seconds * 1000.0 > kLongestSleep)
      return finish(kBadArgumentBase + 1, result);
  }
  // Fractions of a millisecond are cut off, not rounded: 0.0019 seconds gives 1. The limit checked
  // above keeps the value within uint32_t, which the cast needs.
  const uint32_t milliseconds = static_cast<uint32_t>(std::trunc(seconds * 1000.0));
  const uint32_t failure = sleepService()(milliseconds);
  // The base is added only on failure, so success still reports 0; a status of 5 gives 8453.
  return finish(failure == 0 ? 0 : kSleepFailureBase + static_cast<int32_t>(failure), result);
}

}  // namespace

int16_t opOSLoadString(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runOSLoadString);
}

int16_t opOSCurrentTimeZone(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runOSCurrentTimeZone);
}

int16_t opSleep(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runSleep);
}

}  // namespace talvorin
