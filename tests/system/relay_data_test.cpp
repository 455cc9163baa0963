// What the relay carries, through regina and the echo worker: argument counts
// past the slot limit, empty and binary arguments, and values of a megabyte
// and more in both directions (the larger ones leave the shared arena).
#include <gtest/gtest.h>

#include "tests/system/rexx_process.h"

namespace talvorin::testing {
namespace {

std::string runChecks(const std::string &body) {
  RexxEnvironment environment;
  environment.stage = TALVORIN_STAGE_DIR;
  environment.pathFirst = {ECHO_WORKER_DIR};
  RexxProcess rexx("call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'\n" + body, environment);
  std::string output = rexx.readRest();
  rexx.wait();
  return output;
}

TEST(RelayData, TwentyOfTwentyFiveArgumentsArrive) {
  EXPECT_EQ(runChecks("r = zephlink('ECHO', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24)\n"
                      "say r echo.0 echo.1 echo.19 symbol('ECHO.20')\n"),
            "0 19 1 19 LIT\n");
}

TEST(RelayData, EmptyAndOmittedArgumentsArriveEmpty) {
  EXPECT_EQ(runChecks("r = zephlink('ECHO', '', , 'x')\n"
                      "say r echo.0 length(echo.1) length(echo.2) echo.3\n"),
            "0 3 0 0 x\n");
}

TEST(RelayData, BinaryAndLargeValuesTravelUnchanged) {
  const std::string output = runChecks(
      "all = xrange('00'x, 'ff'x)\n"
      "mega = copies(all, 4096)\n"               // 1 MiB
      "big = copies(reverse(all), 3 * 4096) || '00'x\n"  // 3 MiB + 1
      "r = zephlink('ECHO', all, mega, big)\n"
      "say r (echo.1 == all) (echo.2 == mega) (echo.3 == big) length(echo.3)\n"
      "payload = big\n"
      "r = zephlink('FETCH', 'payload')\n"
      "say r (echo.value == big)\n"
      "drop nothing\n"
      "r = zephlink('FETCH', 'nothing')\n"
      "say r echo.value\n"
      "do i = 1 to 200\n"   // many calls: the arena is reused, nothing leaks
      "  if zephlink('ECHO', mega, i) <> 0 | echo.2 <> i then say 'bad' i\n"
      "end\n"
      "say 'loop done'\n");
  EXPECT_EQ(output, "0 1 1 1 3145729\n0 1\n1 NOTHING\nloop done\n");
}

// Sets travel together; a fetch in the same call still sees them, and a set
// the interpreter refuses is reported with its own name.
TEST(RelayData, HeldBackSetsReachThePoolBeforeAFetchAndReportFailures) {
  EXPECT_EQ(runChecks("r = zephlink('SETFETCH', 'fresh', 'value 1')\n"
                      "say r fresh '/' echo.value\n"
                      "r = zephlink('BADSET', 'A B')\n"
                      "say (r // 16 >= 8) echo.name\n"),
            "0 value 1 / value 1\n1 A B\n");
}

}  // namespace
}  // namespace talvorin::testing
