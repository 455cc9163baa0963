// Unit tests of the gathered sets: every set made once with its value, the
// elements that share the interpreter's slot first, fetches seeing earlier
// sets, and a refused set stopping the rest with its texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/gathered_sets.h"
#include "package/core/rexx_variables.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using testing::FakeVariablePool;
using Names = std::vector<std::string>;

class GatheredSetsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
  FakeVariablePool pool_;
};

TEST_F(GatheredSetsTest, ElementsSharingASlotComeFirstAndEverySetIsMadeOnce) {
  GatheredSets gathered(1);  // stem "S"
  const Names made = {"S.1", "S.1.1", "S.2", "S.11", "S.X.1", "SX.11", "S.2.1", "S.21", "S.3"};
  for (const std::string &name : made) EXPECT_EQ(setVarText(name.c_str(), ("v" + name).c_str()), 0u);
  EXPECT_TRUE(pool_.requestedNames.empty()) << "nothing reaches the pool before send";
  EXPECT_EQ(gathered.send(), 0u);
  // 11 = S.1.1 = S.11 and 21 = S.2.1 = S.21 by slot, then the rest as set.
  // SX.11 is another variable, not an element of S.
  EXPECT_EQ(pool_.requestedNames,
            (Names{"S.1.1", "S.11", "S.2.1", "S.21", "S.1", "S.2", "S.X.1", "SX.11", "S.3"}));
  for (const std::string &name : made) EXPECT_EQ(pool_.value(name), "v" + name) << name;
  EXPECT_EQ(variablePoolLink(), &pool_) << "send gives the pool back";
}

TEST_F(GatheredSetsTest, AFetchSeesTheSetsBeforeItAndGatheringGoesOn) {
  {
    GatheredSets gathered(1);
    EXPECT_EQ(setVarText("S.1", "one"), 0u);
    FetchedValue value;
    EXPECT_EQ(fetchRexxVar("S.1", &value), 0u);
    EXPECT_EQ(std::string(value.data(), value.length()), "one");
    EXPECT_EQ(setVarText("S.2", "two"), 0u);
    EXPECT_EQ(variablePoolLink(), &gathered);
    EXPECT_FALSE(pool_.value("S.2").has_value());
    EXPECT_EQ(gathered.send(), 0u);
  }
  EXPECT_EQ(pool_.value("S.2"), "two");
  EXPECT_EQ(variablePoolLink(), &pool_);
}

TEST_F(GatheredSetsTest, ARefusedSetStopsTheRestWithItsTexts) {
  pool_.flags["S.2"] = 0x10;
  GatheredSets gathered(1);
  for (const char *name : {"S.1", "S.2", "S.3"}) EXPECT_EQ(setVarText(name, "v"), 0u);
  EXPECT_EQ(gathered.send(), 0x10u);
  EXPECT_TRUE(pool_.value("S.1").has_value());
  EXPECT_FALSE(pool_.value("S.3").has_value());
  EXPECT_EQ(errorTexts().front(), "S.2");
}

TEST_F(GatheredSetsTest, ANameThatFailsItsCheckFailsAtOnceAndIsNotGathered) {
  GatheredSets gathered(1);
  EXPECT_EQ(setVarText("S.1", "v"), 0u);
  EXPECT_EQ(setVarText("S.1 X", "v"), kBadVariableName);
  EXPECT_EQ(errorTexts().front(), "S.1 X");
  EXPECT_EQ(gathered.send(), 0u);
  EXPECT_EQ(pool_.requestedNames, (Names{"S.1"}));
}

}  // namespace
}  // namespace talvorin
