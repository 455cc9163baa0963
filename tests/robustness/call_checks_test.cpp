// The argument driver's checks: they must pass what the dispatcher publishes
// and catch each way a ZEPHLINK_LAST_ERROR stem or a result code can go wrong,
// or a clean driver run would prove nothing.
#include "tests/robustness/call_checks.h"

#include <gtest/gtest.h>

namespace {

using talvorin::robustness::familyText;
using talvorin::robustness::LastErrorStem;
using talvorin::robustness::lastErrorProblems;
using talvorin::robustness::parseResultCode;
using talvorin::robustness::resultFamilyProblem;

LastErrorStem stem(std::vector<std::optional<std::string>> lines) { return LastErrorStem{std::move(lines)}; }

constexpr const char *kPrevious = "Previous function terminated with a non-zero return code.";

TEST(CallChecks, ResultCodesAreStrictDecimal) {
  EXPECT_EQ(parseResultCode("0"), 0);
  EXPECT_EQ(parseResultCode("300003"), 300003);
  EXPECT_EQ(parseResultCode("-5"), -5);
  for (const char *bad : {"", "-", "007", " 1", "1 ", "1e3", "-0", "99999999999", "12a"})
    EXPECT_FALSE(parseResultCode(bad)) << bad;
}

TEST(CallChecks, FamiliesAreTheDocumentedOnes) {
  for (int64_t good : {0, 1, 546, 65535, 70000, 70006, 71003, 71799, 100000, 200002, 300019, 400000})
    EXPECT_EQ(resultFamilyProblem(good), "") << good;
  for (int64_t bad : {-1, 65536, 69999, 70007, 71800, 99999, 200000, 300000, 300020, 500000})
    EXPECT_NE(resultFamilyProblem(bad), "") << bad;
  EXPECT_EQ(familyText(300003), "Bad Parameter: 3");
  EXPECT_EQ(familyText(200012), "Error setting a REXX variable name specified in parameter: 12");
  EXPECT_EQ(familyText(546), "");
}

TEST(CallChecks, WellFormedStemsPass) {
  EXPECT_TRUE(lastErrorProblems(stem({std::nullopt, std::nullopt}), "0", "SOUNDEX", true).empty());
  EXPECT_TRUE(lastErrorProblems(stem({"4", "300001", "Bad Parameter: 1", "SOUNDEX", kPrevious, std::nullopt}),
                                "300001", "SOUNDEX", true).empty());
  EXPECT_TRUE(lastErrorProblems(stem({"6", "259", "Notes rc=259", "Notes Subsystem=PKG_NSF", "x", "DATABASEOPEN",
                                      kPrevious, std::nullopt}),
                                "259", "DATABASEOPEN", true).empty());
  // A handler that returned 0 after recording 71722: the code is published without closing lines.
  EXPECT_TRUE(lastErrorProblems(stem({"3", "71722", "UNKNOWN REXX ERROR", "Error extracting value from a TIMEDATE",
                                      std::nullopt}),
                                "71722", "TIMEDATEEXTRACT", true).empty());
  EXPECT_TRUE(lastErrorProblems(stem({"3", "70000", "Must use NOTESINIT before any other Notes API function.",
                                      "Must use NotesInit before any other function", std::nullopt}),
                                "70000", "SOUNDEX", false).empty());
}

TEST(CallChecks, EachMalformationIsCaught) {
  // Not set after a failure.
  EXPECT_FALSE(lastErrorProblems(stem({std::nullopt}), "259", "DATABASEOPEN", true).empty());
  // Line 0 no count, or counting lines that are not there.
  EXPECT_FALSE(lastErrorProblems(stem({"x", "259"}), "259", "DATABASEOPEN", true).empty());
  EXPECT_FALSE(lastErrorProblems(stem({"5", "259", "a", std::nullopt}), "259", "DATABASEOPEN", true).empty());
  // A line set beyond the count.
  EXPECT_FALSE(lastErrorProblems(stem({"3", "259", "DATABASEOPEN", kPrevious, "stale"}), "259", "DATABASEOPEN", true)
                   .empty());
  // Line 1 not the result.
  EXPECT_FALSE(lastErrorProblems(stem({"3", "258", "DATABASEOPEN", kPrevious, std::nullopt}), "259", "DATABASEOPEN",
                                 true).empty());
  // Line 2 not the family text.
  EXPECT_FALSE(lastErrorProblems(stem({"4", "300001", "Bad Parameter: 2", "SOUNDEX", kPrevious, std::nullopt}),
                                 "300001", "SOUNDEX", true).empty());
  // The operation's closing lines in the wrong order, or naming another operation.
  EXPECT_FALSE(lastErrorProblems(stem({"4", "300001", "Bad Parameter: 1", kPrevious, "SOUNDEX", std::nullopt}),
                                 "300001", "SOUNDEX", true).empty());
  EXPECT_FALSE(lastErrorProblems(stem({"4", "300001", "Bad Parameter: 1", "DOCREAD", kPrevious, std::nullopt}),
                                 "300001", "SOUNDEX", true).empty());
}

}  // namespace
