// What the relay carries, through regina and the echo worker: argument counts
// past the slot limit, empty and binary arguments, and values of a megabyte
// and more in both directions (the larger ones leave the shared arena).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

// Fetches sent ahead together answer exactly as fetches one by one: set,
// empty, unset (the name, flag 1) and binary values; a set between them (here
// of a tail) is seen by the fetches after it; values past the batch's budget
// are fetched one by one.
TEST(RelayData, FetchesSentAheadAnswerAsSingleFetches) {
  EXPECT_EQ(runChecks("s.1 = 'one'; s.2 = 'two'; i = 1; empty = ''; drop unset; bin = '00ff0a'x\n"
                      "r = zephlink('AHEAD', 'S.1', 'EMPTY', 'UNSET', 'BIN', 'I=2', 'S.I', 'S.1')\n"
                      "say r echo.1 echo.2 echo.3 (echo.4 == '0:'bin) symbol('ECHO.5') echo.6 echo.7 i\n"
                      "big = copies('ab', 700000)\n"
                      "call = \"r = zephlink('AHEAD', 'BIG'\"\n"
                      "do k = 1 to 18; t.k = k; call = call \", 'T.\"k\"'\"; end\n"
                      "interpret call')'\n"
                      "bad = (echo.1 \\== '0:'big)\n"
                      "do k = 1 to 18; j = k + 1; if echo.j \\== '0:'k then bad = bad + 1; end\n"
                      "say r bad\n"),
            "0 0:one 0: 1:UNSET 1 LIT 0:two 0:one 2\n0 0\n");
}

// Thousands of stem elements named ahead go in one request, however many
// there are past the caller's chains of 256; when their values pass the
// answer's megabyte, the rest are fetched one by one, and every value still
// arrives whole and in its place.
TEST(RelayData, ThousandsOfElementsFetchedAheadInOneRequest) {
  struct Case {
    int elements;
    int valueBytes;
    const char *requests;  // batches of fetches the caller served
  };
  for (const Case &c : {Case{3000, 4, "1"}, Case{600, 4096, "1"}}) {
    char pattern[] = "/tmp/relay-ahead.XXXXXX";
    const std::string countFile = std::string(mkdtemp(pattern)) + "/count";
    RexxEnvironment environment;
    environment.stage = TALVORIN_STAGE_DIR;
    environment.pathFirst = {ECHO_WORKER_DIR};
    environment.preload = {POOL_PROBE_LIBRARY};
    environment.variables = {"PROBE_COUNT_FETCHES=1", "PROBE_COUNT_FILE=" + countFile};
    RexxProcess rexx("call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'\n"
                     "n = " + std::to_string(c.elements) + "; fill = copies('v', " +
                         std::to_string(c.valueBytes - 4) + ")\n"
                     "do i = 1 to n; s.i = fill || right(i, 4, '0'); end\n"
                     "r = zephlink('AHEADSTEM', 'S', n)\n"
                     "bad = 0\n"
                     "do i = 1 to n; if echo.i \\== s.i then bad = bad + 1; end\n"
                     "say r bad\n",
                     environment);
    EXPECT_EQ(rexx.readRest(), "0 0\n") << c.elements;
    rexx.wait();
    std::ifstream count(countFile);
    std::string requests;
    ASSERT_TRUE(std::getline(count, requests));
    EXPECT_EQ(requests, c.requests) << c.elements;
    std::remove(countFile.c_str());
  }
}

}  // namespace
}  // namespace talvorin::testing
