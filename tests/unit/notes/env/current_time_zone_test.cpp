// The system's time zone as Notes counts it, for zones west and east of
// Greenwich, with and without daylight saving time, and off the whole hour.
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include "notes/api/environment.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

using TimeZoneTest = notesrt::testing::RuntimeFixture;

TEST_F(TimeZoneTest, ZonesAndDaylightSaving) {
  const struct {
    const char *tz;
    int16_t zone;
    int16_t dst;
  } cases[] = {
      {"UTC", 0, 0},
      {"America/New_York", 5, 1},
      {"America/Los_Angeles", 8, 1},
      {"America/Phoenix", 7, 0},
      {"Europe/Berlin", -1, 1},
      {"Asia/Tokyo", -9, 0},
      {"Asia/Kolkata", -530, 0},
      {"America/St_Johns", 330, 1},
      {"Australia/Adelaide", -930, 1},
      {"Asia/Kathmandu", -545, 0},
      {"EST5EDT", 5, 1},
      {"JST-9", -9, 0},
  };
  for (const auto &c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(OSCurrentTimeZone(), c.zone) << c.tz;
    EXPECT_EQ(OSCurrentDSTObserved(), c.dst) << c.tz;
  }
}

}  // namespace
