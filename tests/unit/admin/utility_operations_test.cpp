// The utility operations run in process against an in-memory variable pool:
// argument order and codes, what reaches the sleep service, the variables
// set and left alone, and IntlSettingsGet's tails and messages.
#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/runtime.h"
#include "package/admin/sleep_service.h"
#include "package/admin/utility_operations.h"
#include "package/core/session.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace {

using talvorin::testing::FakeVariablePool;
using talvorin::testing::errorTexts;
using talvorin::testing::freshErrorContext;

// Runs an operation: args[0] is the operation name; "\x01" stands for an omitted argument.
// Each run starts with a clean error context, as every dispatched call does.
std::string run(talvorin::OperationHandler handler, std::vector<std::string> args) {
  freshErrorContext();
  std::vector<RXSTRING> argv;
  // The loop needs a reference: strptr points into the strings of args, which live until the
  // handler has returned.
  for (std::string &arg : args) {
    RXSTRING s;
    // An omitted argument has a null pointer, an empty one has length 0 with a valid pointer, so
    // tests can tell the two apart.
    s.strlength = arg == "\x01" ? 0 : arg.size();
    s.strptr = arg == "\x01" ? nullptr : arg.data();
    argv.push_back(s);
  }
  char area[talvorin::kResultAreaSize] = "";
  RXSTRING result;
  result.strlength = 0;
  result.strptr = area;
  // The handler's own return value must be 0 even when the operation fails; the operation's code
  // is the text in result.
  EXPECT_EQ(handler(static_cast<int16_t>(argv.size()), argv.data(), &result), 0);
  // The text is taken from area by length, so the handler has to write into the buffer it was
  // given and set strlength.
  return std::string(area, result.strlength);
}

// A plain function serves as the sleep service and cannot reach fixture members, so the requests
// are kept in a static list shared by the tests; SetUp empties it.
std::vector<uint32_t> &sleeps() {
  static std::vector<uint32_t> asked;
  return asked;
}
uint32_t recordingSleep(uint32_t milliseconds) {
  sleeps().push_back(milliseconds);
  return 0;
}
// Any nonzero return means failure; 87 shows up in the operation's code as 8448 + 87 = 8535.
uint32_t failingSleep(uint32_t) { return 87; }

// Replaces the process-wide sleep service for the length of a test, so that no test really waits,
// and puts the previous one back afterwards. The fixture object is new for each test, and so is
// its variable pool.
class UtilityOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    freshErrorContext();
    sleeps().clear();
    previousSleep_ = talvorin::admin::setSleepService(recordingSleep);
  }
  void TearDown() override {
    talvorin::admin::setSleepService(previousSleep_);
    freshErrorContext();
  }
  FakeVariablePool pool_;
  talvorin::admin::SleepService previousSleep_ = nullptr;
};

// Seconds are turned into milliseconds and the fraction is cut, not rounded: 0.0019 s is 1.9 ms
// and asks for 1, 0.0009 s asks for 0. The upper limit is what uint32_t holds: 4294967.295 s is
// 4294967295 ms and passes, 4294968 s is refused.
TEST_F(UtilityOperations, SleepAsksForWholeMilliseconds) {
  const struct {
    std::vector<std::string> args;
    const char *code;
    // Empty means that the service must not be called at all; 0 means that it is called with 0, as
    // for a missing or blank argument.
    std::optional<uint32_t> milliseconds;
  } cases[] = {
      {{"SLEEP", "0.0015"}, "0", 1},   {{"SLEEP"}, "0", 0},            {{"SLEEP", ""}, "0", 0},
      {{"SLEEP", "  "}, "0", 0},       {{"SLEEP", "2"}, "0", 2000},    {{"SLEEP", "0.0019"}, "0", 1},
      {{"SLEEP", "0.0009"}, "0", 0},   {{"SLEEP", "1e-3"}, "0", 1},    {{"SLEEP", " 1.25 "}, "0", 1250},
      {{"SLEEP", "4294967.295"}, "0", 4294967295u},
      {{"SLEEP", "abc"}, "300001", std::nullopt},   {{"SLEEP", "12abc"}, "300001", std::nullopt},
      {{"SLEEP", "-1"}, "300001", std::nullopt},    {{"SLEEP", "4294968"}, "300001", std::nullopt},
  };
  for (const auto &c : cases) {
    sleeps().clear();
    EXPECT_EQ(run(talvorin::opSleep, c.args), c.code) << (c.args.size() > 1 ? c.args[1] : "(none)");
    // This tests whether a value is present, so an expected 0 also takes this branch.
    if (c.milliseconds) {
      EXPECT_EQ(sleeps(), std::vector<uint32_t>{*c.milliseconds});
    } else {
      EXPECT_TRUE(sleeps().empty());
    }
  }
  // TearDown restores the service that was there before SetUp, so this second replacement needs no
  // undoing here.
  talvorin::admin::setSleepService(failingSleep);
  EXPECT_EQ(run(talvorin::opSleep, {"SLEEP", "1"}), "8535");  // 8448 + the system's code
}

// The minimum does not count the operation name. With minimum 2 the call passes two strings, the
// name and one argument, and so is one argument short.
TEST_F(UtilityOperations, TooFewArgumentsCountAfterTheName) {
  const struct {
    talvorin::OperationHandler handler;
    int minimum;
  } cases[] = {
      {talvorin::opDNameAbbrev, 2},   {talvorin::opDNameExpand, 2},        {talvorin::opEnvironmentVariableGet, 2},
      {talvorin::opEnvironmentVariableSet, 2}, {talvorin::opNetPathParse, 4}, {talvorin::opNetPathConstruct, 4},
      {talvorin::opOSLoadString, 2},  {talvorin::opIntlSettingsGet, 1},    {talvorin::opOSCurrentTimeZone, 1},
      {talvorin::opSoundex, 2},       {talvorin::opUserInfo, 1},           {talvorin::opRemoteConsole, 3},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args(static_cast<size_t>(c.minimum), "x");  // the name and minimum - 1 more
    EXPECT_EQ(run(c.handler, args), "100000") << c.minimum;
  }
}

// Variable names are trimmed and put in upper case, so " v " sets V. A fourth argument to
// DNAMEABBREV is the name to abbreviate against: "Me/Acme" shares the organization, which leaves
// just "Ann".
TEST_F(UtilityOperations, NamesAndTheirResultVariable) {
  EXPECT_EQ(run(talvorin::opDNameAbbrev, {"DNAMEABBREV", "CN=Ann/O=Acme", " v "}), "0");
  EXPECT_EQ(pool_.value("V"), "Ann/Acme");
  EXPECT_EQ(run(talvorin::opDNameAbbrev, {"DNAMEABBREV", "CN=Ann/O=Acme", "v", "Me/Acme"}), "0");
  EXPECT_EQ(pool_.value("V"), "Ann");
  EXPECT_EQ(run(talvorin::opDNameExpand, {"DNAMEEXPAND", "Ann/Sales/Acme/US", "w"}), "0");
  EXPECT_EQ(pool_.value("W"), "CN=Ann/OU=Sales/O=Acme/C=US");
  // The result variable is looked at first: a name too large for any copy
  // still gives 300002, and no text of the copy or of Notes is added.
  const std::string huge(70000, 'n');
  // An omitted, an empty and a blank variable name all count as missing, which gives 300002; a
  // name that is present but malformed, like "1bad", gives 200002.
  for (const char *missing : {"\x01", "", "   "}) {
    EXPECT_EQ(run(talvorin::opDNameAbbrev, {"DNAMEABBREV", huge, missing}), "300002");
    EXPECT_TRUE(errorTexts().empty());
    EXPECT_EQ(run(talvorin::opDNameExpand, {"DNAMEEXPAND", huge, missing}), "300002");
    EXPECT_TRUE(errorTexts().empty());
  }
  EXPECT_EQ(run(talvorin::opDNameAbbrev, {"DNAMEABBREV", "Ann", "1bad"}), "200002");
  // The name has 200 + 1 + 60 = 261 characters, and the call fails with 1120.
  const std::string longName = std::string(200, 'a') + "/" + std::string(60, 'b');
  EXPECT_EQ(run(talvorin::opDNameExpand, {"DNAMEEXPAND", longName, "w"}), "1120");  // never cut
  // W still holds the result of the earlier successful call, so the failing one has not written to
  // it.
  EXPECT_EQ(pool_.value("W"), "CN=Ann/OU=Sales/O=Acme/C=US");
}

// In "Ashcraft" the h does not separate s and c, which share the digit 2, so they count once: A,
// 2, 6 for r, 1 for f. Coding them separately would give A226.
TEST_F(UtilityOperations, SoundexCodes) {
  EXPECT_EQ(run(talvorin::opSoundex, {"SOUNDEX", "Ashcraft", "code"}), "0");
  EXPECT_EQ(pool_.value("CODE"), "A261");
  // An omitted text is valid and sets an empty code, whereas an empty variable name is an error.
  EXPECT_EQ(run(talvorin::opSoundex, {"SOUNDEX", "\x01", "code"}), "0");
  EXPECT_EQ(pool_.value("CODE"), "");
  EXPECT_EQ(run(talvorin::opSoundex, {"SOUNDEX", "Lee", ""}), "200002");
}

TEST_F(UtilityOperations, NetworkPaths) {
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", "TCPIP!!Srv!!a.nsf", "p", "", "f"}), "0");
  EXPECT_EQ(pool_.value("P"), "TCPIP");
  EXPECT_EQ(pool_.value("F"), "a.nsf");
  EXPECT_EQ(pool_.variables.size(), 2u);  // the empty server variable is not set
  // The path has 50 + 2 + 48 = 100 characters, the longest length accepted; the 101 characters
  // used further down are refused with 300001.
  const std::string path100 = std::string(50, 's') + "!!" + std::string(48, 'f');
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", path100, "", "s", "f"}), "0");
  EXPECT_EQ(pool_.value("F"), std::string(48, 'f'));
  const std::string file100(100, 'f');
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", file100, "", "", "f"}), "0");
  EXPECT_EQ(pool_.value("F"), file100);  // a whole 100-character file name, not cut
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", file100 + "f", "p", "s", "f"}), "300001");
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"Error, path is too long"});
  freshErrorContext();
  // The code tells which variable name is bad: 200002 for the port, 200003 for the server, 200004
  // for the file. With two bad names, as here, the first one decides.
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", "a!!b", "1p", "2s", "f"}), "200002");
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", "a!!b", "p", "2s", "f"}), "200003");
  EXPECT_EQ(run(talvorin::opNetPathParse, {"NETPATHPARSE", "a!!b", "p", "s", "3f"}), "200004");

  EXPECT_EQ(run(talvorin::opNetPathConstruct, {"NETPATHCONSTRUCT", "TCPIP", "Srv", "a.nsf", "v"}), "0");
  EXPECT_EQ(pool_.value("V"), "TCPIP!!Srv!!a.nsf");
  EXPECT_EQ(run(talvorin::opNetPathConstruct, {"NETPATHCONSTRUCT", "", "\x01", "a.nsf", "v"}), "0");
  EXPECT_EQ(pool_.value("V"), "a.nsf");
  // "Srv!!" and the file name make 5 + 100 = 105 characters, more than a path may have.
  EXPECT_EQ(run(talvorin::opNetPathConstruct, {"NETPATHCONSTRUCT", "", "Srv", file100, "v"}), "1121");
  EXPECT_EQ(pool_.value("V"), "a.nsf");  // a failing call sets nothing
  EXPECT_EQ(run(talvorin::opNetPathConstruct, {"NETPATHCONSTRUCT", "", "", "a", "4v"}), "200004");
}

TEST_F(UtilityOperations, StringResources) {
  EXPECT_EQ(run(talvorin::opOSLoadString, {"OSLOADSTRING", " 1028 ", "s"}), "0");
  EXPECT_EQ(pool_.value("S"), "Entry not found in index");
  EXPECT_EQ(run(talvorin::opOSLoadString, {"OSLOADSTRING", "66564", "s"}), "0");  // 1028 + 65536: 16 bits kept
  EXPECT_EQ(pool_.value("S"), "Entry not found in index");
  // The number must be whole and the entire text must be a number, so "12abc" is not read as 12.
  for (const char *bad : {"", "abc", "12abc", "1.5"})
    EXPECT_EQ(run(talvorin::opOSLoadString, {"OSLOADSTRING", bad, "s"}), "300001") << bad;
  EXPECT_EQ(run(talvorin::opOSLoadString, {"OSLOADSTRING", "1028", ""}), "200002");
}

// St. John's lies three and a half hours west of UTC. The expected "330" therefore shows the
// encoding, 3 * 100 + 30 and not 210 minutes, and that west is positive; "1" says that the zone
// has daylight saving time.
TEST_F(UtilityOperations, TimeZoneVariablesOnlyWhenGiven) {
  EXPECT_EQ(run(talvorin::opOSCurrentTimeZone, {"OSCURRENTTIMEZONE", "", ""}), "0");
  EXPECT_TRUE(pool_.variables.empty());
  setenv("TZ", "America/St_Johns", 1);
  // The C library keeps the zone it has read, so tzset must follow each change of TZ.
  tzset();
  EXPECT_EQ(run(talvorin::opOSCurrentTimeZone, {"OSCURRENTTIMEZONE", "z", "d"}), "0");
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(pool_.value("Z"), "330");
  EXPECT_EQ(pool_.value("D"), "1");
  EXPECT_EQ(run(talvorin::opOSCurrentTimeZone, {"OSCURRENTTIMEZONE", "1z", "d"}), "200001");
  EXPECT_EQ(run(talvorin::opOSCurrentTimeZone, {"OSCURRENTTIMEZONE", "", "2d"}), "200002");
}

TEST_F(UtilityOperations, OperationsThatNeedTheRuntimeRefuseWithoutIt) {
  // The codes below hold only while the runtime is not started, so the test stops here if an
  // earlier test in the same process left it running.
  ASSERT_FALSE(talvorin::notesLayerReady());
  EXPECT_EQ(run(talvorin::opIntlSettingsGet, {"INTLSETTINGSGET", "i"}), "70000");
  EXPECT_EQ(run(talvorin::opRemoteConsole, {"REMOTECONSOLE", "", "HELP", "r"}), "70000");
  EXPECT_EQ(run(talvorin::opUserInfo, {"USERINFO", "u", "l"}), "260");  // the runtime's "not started"
  EXPECT_TRUE(pool_.variables.empty());
}

// With the Notes runtime started in a data directory of its own.
class StartedUtilityOperations : public UtilityOperations {
 protected:
  void SetUp() override {
    UtilityOperations::SetUp();
    char pattern[] = "/tmp/admin-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The values are saved before they are changed. An empty optional marks a variable that was
    // not set, so that TearDown removes it instead of setting it to an empty text.
    for (const char *name : {"NOTES_INI", "NOTES_DATA"}) {
      const char *value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // Without NOTES_INI, the runtime depends on NOTES_DATA and not on the settings of whoever runs
    // the tests. Both changes must come before NOTESINIT.
    unsetenv("NOTES_INI");
    setenv("NOTES_DATA", root_.c_str(), 1);
    ASSERT_EQ(run(talvorin::opNotesInit, {"NOTESINIT", "Q"}), "0");
  }
  // The order is the reverse of SetUp: the runtime ends while its environment and data directory
  // still exist, and the base class comes last.
  void TearDown() override {
    run(talvorin::opNotesTerm, {"NOTESTERM"});
    for (auto &[name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::system(("rm -rf '" + root_ + "'").c_str());
    UtilityOperations::TearDown();
  }
  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(StartedUtilityOperations, IntlSettingsFillTailsOneToThirteen) {
  EXPECT_EQ(run(talvorin::opIntlSettingsGet, {"INTLSETTINGSGET", " intl "}), "0");
  // The pool returns an optional, so this checks that the tail was set, even if to an empty text.
  // Only tail 13 is checked for content below.
  for (int tail = 1; tail <= 13; ++tail) EXPECT_TRUE(pool_.value("INTL." + std::to_string(tail))) << tail;
  EXPECT_FALSE(pool_.value("INTL.0"));
  EXPECT_EQ(pool_.variables.size(), 13u);
  EXPECT_EQ(pool_.value("INTL.13")->empty(), false);
}

// Tails are set in ascending order and those set before the failure stay: a failure at I.5 leaves
// I.1 to I.4, hence 4 variables.
TEST_F(StartedUtilityOperations, IntlSettingsStopAtTheFirstTailThatCannotBeSet) {
  const struct {
    const char *failing;
    const char *message;
    size_t setBefore;
  } cases[] = {
      {"I.1", "Error returning INTLFORMAT .1 - FLAGS", 0},
      {"I.5", "Error returning INTLFORMAT .5 - PM String", 4},
      {"I.7", "Error returning INTLFORMAT .7 - Thousand String", 6},
      {"I.11", "Error returning INTLFORMAT .11 Yesterday String", 10},
      {"I.13", "Error returning INTLFLAGS .13 - Tomorrow String", 12},
  };
  for (const auto &c : cases) {
    pool_.variables.clear();
    pool_.flags.clear();
    pool_.flags[c.failing] = 0x10;  // out of memory in the interpreter
    EXPECT_EQ(run(talvorin::opIntlSettingsGet, {"INTLSETTINGSGET", "i"}), "200001") << c.failing;
    EXPECT_EQ(pool_.variables.size(), c.setBefore) << c.failing;
    const std::vector<std::string> texts = errorTexts();
    ASSERT_FALSE(texts.empty());
    // The tail's message comes last; other texts may stand before it.
    EXPECT_EQ(texts.back(), c.message);
  }
  pool_.flags.clear();
  // With ".1" added, the stem of 249 characters makes a name of 251, and already the first tail
  // fails.
  EXPECT_EQ(run(talvorin::opIntlSettingsGet, {"INTLSETTINGSGET", std::string(249, 's')}), "200001");
  EXPECT_EQ(errorTexts().back(), "Error returning INTLFORMAT .1 - FLAGS");
}

// An empty variable name means that the value is not wanted, and the call still succeeds. A
// malformed name gives 300001 for the first variable and 300002 for the second.
TEST_F(StartedUtilityOperations, UserInfoSetsOnlyWhatIsAskedFor) {
  EXPECT_EQ(run(talvorin::opUserInfo, {"USERINFO", "", ""}), "0");
  EXPECT_TRUE(pool_.variables.empty());
  EXPECT_EQ(run(talvorin::opUserInfo, {"USERINFO", "u", "l"}), "0");
  ASSERT_TRUE(pool_.value("L"));
  EXPECT_EQ(pool_.value("L")->size(), 8u);
  EXPECT_FALSE(pool_.value("U")->empty());
  EXPECT_EQ(run(talvorin::opUserInfo, {"USERINFO", "1u", "l"}), "300001");
  EXPECT_EQ(run(talvorin::opUserInfo, {"USERINFO", "u", "2l"}), "300002");
}

// A get returns "1" when the variable has no value and leaves the REXX variable unset. Names are
// trimmed and compared without regard to case, while values keep their blanks, as in "blue ".
// Setting an empty value removes the variable, so the next get returns "1" again.
TEST_F(StartedUtilityOperations, EnvironmentVariables) {
  EXPECT_EQ(run(talvorin::opEnvironmentVariableGet, {"ENVIRONMENTVARIABLEGET", "Color", "c"}), "1");
  EXPECT_FALSE(pool_.value("C"));
  EXPECT_EQ(run(talvorin::opEnvironmentVariableSet, {"ENVIRONMENTVARIABLESET", " Color ", "blue "}), "0");
  EXPECT_EQ(run(talvorin::opEnvironmentVariableGet, {"ENVIRONMENTVARIABLEGET", "color", "c"}), "0");
  EXPECT_EQ(pool_.value("C"), "blue ");
  EXPECT_EQ(run(talvorin::opEnvironmentVariableSet, {"ENVIRONMENTVARIABLESET", "Color", ""}), "0");
  EXPECT_EQ(run(talvorin::opEnvironmentVariableGet, {"ENVIRONMENTVARIABLEGET", "Color", "c2"}), "1");
  for (const char *missing : {"\x01", "", "  "}) {
    EXPECT_EQ(run(talvorin::opEnvironmentVariableGet, {"ENVIRONMENTVARIABLEGET", missing, "c"}), "300001");
    EXPECT_EQ(run(talvorin::opEnvironmentVariableSet, {"ENVIRONMENTVARIABLESET", missing, "v"}), "300001");
  }
  // A name that contains "=" is refused with 1123.
  EXPECT_EQ(run(talvorin::opEnvironmentVariableSet, {"ENVIRONMENTVARIABLESET", "a=b", "v"}), "1123");
  EXPECT_EQ(run(talvorin::opEnvironmentVariableSet, {"ENVIRONMENTVARIABLESET", "Long", std::string(1024, 'v')}),
            "1124");
  // 1023 characters is the longest value accepted; one more gave 1124 above.
  const std::string longest(1023, 'v');
  EXPECT_EQ(run(talvorin::opEnvironmentVariableSet, {"ENVIRONMENTVARIABLESET", "Long", longest}), "0");
  EXPECT_EQ(run(talvorin::opEnvironmentVariableGet, {"ENVIRONMENTVARIABLEGET", "Long", "v"}), "0");
  EXPECT_EQ(pool_.value("V"), longest);  // read back whole: setting it again changes nothing
}

}  // namespace
