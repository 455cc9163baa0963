// Unit tests of the time-date operations' argument contracts, run on the
// handlers directly over an in-memory pool and without the Notes runtime:
// minimum counts, which argument a failure names, the texts it leaves, and
// that a failing operation sets nothing. The Notes-backed behaviour is
// checked end to end by tests/rexx/timedate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/timedate/timedate_operations.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using testing::FakeVariablePool;
using Texts = std::vector<std::string>;

// One handler call with byte-string arguments (argument 0, the name, is "OP").
struct Call {
  // The RXSTRINGs in args and result borrow memory from texts and area inside this object.
  // Changing texts, or copying the Call, would leave pointers to storage the new state does not
  // own.
  Call(OperationHandler h, std::vector<std::string> arguments) : handler(h), texts(std::move(arguments)) {
    // The name goes in before the next line takes addresses: an insertion moves the strings, and a
    // short string keeps its bytes inside the object, so pointers taken earlier would dangle.
    texts.insert(texts.begin(), "OP");
    for (std::string &text : texts) args.push_back({text.size(), text.data()});
    result.strptr = area;
    result.strlength = 0;
  }
  std::string run() {
    // The handler's own return value must be 0 even when the operation is refused; the operation's
    // code, such as 300001, travels in result as text.
    EXPECT_EQ(handler(static_cast<int16_t>(args.size()), args.data(), &result), 0);
    return std::string(result.strptr, result.strlength);
  }
  OperationHandler handler;
  std::vector<std::string> texts;
  std::vector<RXSTRING> args;
  char area[300] = {};
  RXSTRING result{};
};

class TimeDateArgumentsTest : public ::testing::Test {
 protected:
  // The error context lives outside the fixture, so it is renewed on both sides of a test to keep
  // texts from passing between tests.
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
  FakeVariablePool pool;
};

// Eight bytes of 0xFF. Besides being the expected output of a create without components, it serves
// as an argument of acceptable length, next to the nine-byte values that are refused.
const std::string kWildcard(8, '\xFF');
const std::string kBad = "Bad timedate value";

struct Minimum {
  const char *name;
  OperationHandler handler;
  size_t minimum;  // arguments after the name
};

TEST_F(TimeDateArgumentsTest, FewerArgumentsThanTheMinimumGive100000) {
  const Minimum cases[] = {
      {"TimeDateGet", opTimeDateGet, 1},
      {"TimeDateIncrement", opTimeDateIncrement, 2},
      {"TimeDateDifference", opTimeDateDifference, 3},
      {"TimeDateCompare", opTimeDateCompare, 3},
      {"TimeDateExtract", opTimeDateExtract, 2},
      {"TimeDateCreate", opTimeDateCreate, 2},
      {"TimeDateAdjust", opTimeDateAdjust, 2},
      {"TimeDate2Text", opTimeDate2Text, 2},
      {"TimeDatePair2Text", opTimeDatePair2Text, 2},
      {"Text2TimeDate", opText2TimeDate, 2},
      {"Text2TimeDatePair", opText2TimeDatePair, 2},
  };
  for (const Minimum &c : cases) {
    SCOPED_TRACE(c.name);
    // Passes one argument fewer than the minimum, so TimeDateGet receives just its name and
    // TimeDateCompare two arguments. The filler is not empty, which keeps an omitted value from
    // being the reason for the refusal.
    Call call(c.handler, std::vector<std::string>(c.minimum - 1, "X"));
    EXPECT_EQ(call.run(), "100000");
    EXPECT_TRUE(pool.variables.empty());
  }
}

// The last digit of code is the position of the argument at fault, counted from 1 after the
// operation name: 300002 blames the second. texts must match in content and order.
struct Refusal {
  const char *label;
  OperationHandler handler;
  std::vector<std::string> arguments;
  std::string code;
  Texts texts;
};

TEST_F(TimeDateArgumentsTest, BadArgumentsNameTheirPositionAndSetNothing) {
  // LONG is one byte longer than the eight a timedate takes, while TD8 has the right length, so a
  // case using TD8 gets past its first argument. The two dotted names are stem members that cases
  // reach by passing "badflag" and "zone12" in lower case.
  pool.assign("LONG", std::string(9, 'x'));
  pool.assign("TD8", std::string(8, '\x02'));
  pool.assign("BADFLAG.1", "TDFMT_NONE");
  pool.assign("ZONE12.3", "12");
  const std::string nine(9, '\x01');
  // Several rows also fix the order of checks. With text omitted and a bad zone stem,
  // Text2TimeDate must report 300003 and not 300001, and TimeDateIncrement on TD8 with an empty
  // interval must get as far as 300002.
  const Refusal cases[] = {
      {"difference, 9-byte first", opTimeDateDifference, {nine, "", "V"}, "300001",
       {"Parameter value was too long for datatype", kBad}},
      {"compare, 9-byte second", opTimeDateCompare, {"", nine, "V"}, "300002",
       {"Parameter value was too long for datatype", kBad}},
      {"increment, unset variable", opTimeDateIncrement, {" td ", "5"}, "300001",
       {"td", "REXX Variable is not set, default not allowed.", kBad}},
      {"increment, variable of 9 bytes", opTimeDateIncrement, {"LONG", "5"}, "300001",
       {"LONG", "String value in previouse rexx variable is too large.", kBad}},
      {"increment, no interval", opTimeDateIncrement, {"TD8", ""}, "300002",
       {"REXX Variable is not set, default not allowed."}},
      {"extract, variable of 9 bytes", opTimeDateExtract, {"LONG", "S"}, "300001",
       {"LONG", "String value in previouse rexx variable is too large.", kBad}},
      {"adjust, unset variable", opTimeDateAdjust, {"TD", ""}, "300001",
       {"TD", "REXX Variable is not set, default not allowed.", kBad}},
      {"2text, 9-byte value", opTimeDate2Text, {nine, "V"}, "300001",
       {"Parameter value was too long for datatype", kBad}},
      {"pair2text, 17-byte value", opTimeDatePair2Text, {std::string(17, 'p'), "V"}, "300001",
       {"Parameter value was too long for datatype", kBad}},
      {"text2timedate, text omitted", opText2TimeDate, {"", "V"}, "300001", {}},
      {"text2timedatepair, text omitted", opText2TimeDatePair, {"", "V"}, "300001", {}},
      {"2text, zone 12 in the intl stem", opTimeDate2Text, {kWildcard, "V", "zone12"}, "300003",
       {"Time Zone must be between -11 and +11", "zone12.3"}},
      {"stems are read before the text", opText2TimeDate, {"", "V", "zone12"}, "300003",
       {"Time Zone must be between -11 and +11", "zone12.3"}},
      {"bad tfmt stem", opText2TimeDatePair, {"today", "V", "", "badflag"}, "300004",
       {"TDFMT_NONE", "Error getting TDFMT_FLAGS", "badflag.1", "Error Getting previous variable from Rexx",
        "Error resolving DATE FLAGS for TFMT"}},
      {"create, too long a number", opTimeDateCreate, {"V", std::string(65530, '1')}, "300002",
       {"String value in previouse rexx variable is too large."}},
      {"adjust, too long an amount", opTimeDateAdjust, {"TD8", "", "", std::string(65530, '1')}, "300004",
       {"String value in previouse rexx variable is too large."}},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.label);
    // SetUp runs once for the whole table, so without this reset the texts of one row would appear
    // in the comparison of the next.
    testing::freshErrorContext();
    // Comparing the whole pool with this copy catches a changed value as well as a newly created
    // variable.
    const auto before = pool.variables;
    Call call(c.handler, c.arguments);
    EXPECT_EQ(call.run(), c.code);
    EXPECT_EQ(errorTexts(), c.texts);
    EXPECT_EQ(pool.variables, before);
  }
}

TEST_F(TimeDateArgumentsTest, CreateWithNoComponentsWritesTheWildcard) {
  // Covers both ways to give no components: a single empty argument, and a full row of empty ones.
  // The name " w " must also lose its blanks and be folded to W for the lookup below to succeed.
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{" w ", ""}, {"W", "", "", "", "", "", "", ""}}) {
    // Without clearing, the value written in the first pass would let the second pass succeed even
    // if it wrote nothing.
    pool.variables.clear();
    Call call(opTimeDateCreate, arguments);
    EXPECT_EQ(call.run(), "0");
    EXPECT_EQ(pool.value("W").value_or("<unset>"), kWildcard);
  }
  EXPECT_EQ(errorTexts(), Texts{});
}

// The inputs are acceptable here and the write is what fails, so the codes start with 2 and still
// end in the argument's position. The names break the rules in different ways: a leading digit, an
// inner blank, and a length of 251.
TEST_F(TimeDateArgumentsTest, AResultVariableThatCannotBeSetNamesItsArgument) {
  const Refusal cases[] = {
      {"create", opTimeDateCreate, {"1bad", ""}, "200001", {}},
      {"difference", opTimeDateDifference, {"", "", "no good"}, "200003", {}},
      {"compare", opTimeDateCompare, {"", "", std::string(251, 'v')}, "200003", {}},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.label);
    testing::freshErrorContext();
    Call call(c.handler, c.arguments);
    EXPECT_EQ(call.run(), c.code);
    EXPECT_EQ(errorTexts(), c.texts);
  }
}

TEST_F(TimeDateArgumentsTest, ExtractWithOnlyEmptyNamesSetsNothing) {
  pool.assign("TD", kWildcard);
  Call call(opTimeDateExtract, {"TD", "", "", "", "", "", "", ""});
  EXPECT_EQ(call.run(), "0");
  // The one variable counted is TD itself, assigned above; a component stored under an empty name
  // would raise the count.
  EXPECT_EQ(pool.variables.size(), 1u);
}

}  // namespace
}  // namespace talvorin
