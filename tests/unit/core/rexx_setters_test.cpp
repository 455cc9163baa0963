// Unit tests of the setters (values as REXX text, failures and their texts,
// argument-named variables) and the argument copies.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using testing::FakeVariablePool;
using Texts = std::vector<std::string>;

// The setters add this text for every failure checked here, not only for a long name: "1x" and a
// failed transfer end with it too.
const std::string kSetterFailed = "Previous variable name is too long";
const std::string kSetFailed = "SET REXX VAR:Error setting previous rexx variable";

// The error context outlives a test, so it is emptied before and after each one. Constructing
// pool_ is what makes it the pool the setters reach: no test passes it to them. gtest builds a new
// fixture for each test, so variables, flags and requested names start empty.
class SettersTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
  FakeVariablePool pool_;
};

TEST_F(SettersTest, ValuesArriveAsRexxText) {
  // The smallest 32-bit value is built by subtraction because 2147483648 does not fit an int, and
  // a minus sign in front of it would not change its type.
  EXPECT_EQ(setVarLong("l", -2147483647 - 1), 0u);
  EXPECT_EQ(pool_.value("L"), "-2147483648");
  EXPECT_EQ(setVarULong("u", 4294967295u), 0u);
  EXPECT_EQ(pool_.value("U"), "4294967295");
  EXPECT_EQ(setVarDouble("d", 123.25), 0u);
  EXPECT_EQ(pool_.value("D"), "123.25");
  EXPECT_EQ(setVarText("t", "text"), 0u);
  EXPECT_EQ(pool_.value("T"), "text");
  // A null text is not an error but sets the empty string. T still holds "text" from the call
  // before, so the check below proves that the old value was replaced.
  EXPECT_EQ(setVarText("t", nullptr), 0u);
  EXPECT_EQ(pool_.value("T"), "");
  // The length is passed because the first byte is a NUL: a copy that stopped there would store
  // nothing. The expected string needs its explicit length for the same reason.
  EXPECT_EQ(setVarBytes("b", "\0\xff", 2), 0u);
  EXPECT_EQ(pool_.value("B"), std::string("\0\xff", 2));
  EXPECT_EQ(errorTextCount(), 0);
}

TEST_F(SettersTest, FailuresAddTheNameAndTheSetterText) {
  pool_.flags["FULL"] = 0x10;
  // The three cases fail at different depths. "1x" breaks the name rules, "full" is refused by the
  // pool with flag 0x10, and "ok" fails in the transfer. Only "full" lists its name twice:
  // setRexxVar adds the name and its own text, then the setter adds the name and the setter text.
  const struct {
    const char *name;
    bool failTransfers;
    uint32_t status;
    Texts texts;
  } cases[] = {
      {"1x", false, kBadVariableName, {"1x", kSetterFailed}},
      {"full", false, 0x10, {"full", kSetFailed, "full", kSetterFailed}},
      {"ok", true, kTransferFailed, {"ok", kSetterFailed}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testing::freshErrorContext();
    pool_.failTransfers = c.failTransfers;
    // The old value is planted in the pool directly, not through a setter, so even the invalid
    // name "1x" and the case with failing transfers have something to preserve.
    pool_.assign(c.name, "before");
    EXPECT_EQ(setVarLong(c.name, 5), c.status);
    EXPECT_EQ(errorTexts(), c.texts);
    EXPECT_EQ(pool_.value(c.name), "before") << "a failing setter leaves the variable alone";
  }
}

TEST_F(SettersTest, RenderedValues) {
  // One conversion gives all three outcomes: 3 becomes "FLAG_3", 0 becomes an empty text that
  // still counts as success, and a negative value fails before the text is touched.
  const RenderConversion render = [](int32_t value, std::string *text) {
    if (value < 0) return -1;
    *text = value == 0 ? "" : "FLAG_" + std::to_string(value);
    return 0;
  };
  EXPECT_EQ(setVarRendered("r", 3, render), 0u);
  EXPECT_EQ(pool_.value("R"), "FLAG_3");
  EXPECT_EQ(setVarRendered("r", 0, render), 0u);
  EXPECT_EQ(pool_.value("R"), "");

  // The conversion's own -1 becomes the setter's status, which reads as 4294967295 in the unsigned
  // return type.
  EXPECT_EQ(setVarRendered("r", -1, render), static_cast<uint32_t>(-1));
  EXPECT_EQ(pool_.value("R"), "");
  EXPECT_EQ(errorTexts(), (Texts{"r", kSetterFailed}));
}

TEST_F(SettersTest, NamesGivenByArguments) {
  std::string name = "Out.1";
  // The argument points into the string and holds no copy, so the string must be a local that
  // outlives it.
  RXSTRING argument = testing::rx(name);
  EXPECT_EQ(setVarLong(argument, 42), 0u);
  EXPECT_EQ(setVarULong(argument, 43), 0u);
  EXPECT_EQ(pool_.value("OUT.1"), "43");
  EXPECT_EQ(setVarDouble(argument, 0.5), 0u);
  EXPECT_EQ(pool_.value("OUT.1"), "0.5");
  EXPECT_EQ(setVarText(argument, "t"), 0u);
  EXPECT_EQ(setVarBytes(argument, "xy", 2), 0u);
  EXPECT_EQ(pool_.value("OUT.1"), "xy");
  EXPECT_EQ(setVarRendered(argument, 1, [](int32_t, std::string *t) { *t = "R"; return 0; }), 0u);
  EXPECT_EQ(pool_.value("OUT.1"), "R");
  // Six setters ran, and each sent the name as it was written. The value is found under OUT.1
  // because the pool folds the case, not the setters.
  EXPECT_EQ(pool_.requestedNames, Texts(6, "Out.1"));

  // These setters do not trim the argument, so the outer blanks make the name invalid. A null
  // argument fails in the same way and is reported as an empty name.
  std::string padded = " Out.1 ";
  RXSTRING notTrimmed = testing::rx(padded);
  EXPECT_EQ(setVarText(notTrimmed, "t"), kBadVariableName);
  RXSTRING none = testing::nullRx();
  EXPECT_EQ(setVarText(none, "t"), kBadVariableName);
  EXPECT_EQ(errorTexts(), (Texts{" Out.1 ", kSetterFailed, "", kSetterFailed}));
}

TEST_F(SettersTest, ArgumentNamedResultVariable) {
  std::string name = "  result  ";
  RXSTRING argument = testing::rx(name);
  // Unlike the setters above, setArgNamedVar trims the name first, and it does so in the caller's
  // RXSTRING: strptr and strlength describe "result" afterwards.
  EXPECT_EQ(setArgNamedVar(argument, "1.2", 3), 0u);
  EXPECT_EQ(std::string(argument.strptr, argument.strlength), "result") << "trimmed in place";
  EXPECT_EQ(pool_.value("RESULT"), "1.2");

  pool_.flags["FULL"] = 0x10;
  std::string full = "full";
  RXSTRING fullArgument = testing::rx(full);
  EXPECT_EQ(setArgNamedVar(fullArgument, "x", 1), 0x10u);
  // Trimming does not rescue this name, since "9lives" still begins with a digit.
  std::string bad = " 9lives";
  RXSTRING badArgument = testing::rx(bad);
  EXPECT_EQ(setArgNamedVar(badArgument, "x", 1), kBadVariableName);
  RXSTRING none = testing::nullRx();
  EXPECT_EQ(setArgNamedVar(none, "x", 1), kBadVariableName);
  // Three calls failed but only one left texts. They come from setRexxVar for the flagged
  // variable; the invalid name and the null argument return their status silently.
  EXPECT_EQ(errorTexts(), (Texts{"full", kSetFailed})) << "no setter text of its own";
}

TEST(ArgumentCopies, ArgToCString) {
  std::string bytes = "ab";
  EXPECT_EQ(argToCString(testing::rx(bytes)), std::optional<std::string>("ab"));
  std::string empty;
  EXPECT_EQ(argToCString(testing::rx(empty)), std::optional<std::string>(""));
  // A null argument must stay distinct from an empty one: it gives no string at all, while zero
  // length gives "".
  EXPECT_EQ(argToCString(testing::nullRx()), std::nullopt);
}

TEST(ArgumentCopies, ArgCopyLimit) {
  testing::freshErrorContext();
  // 65529 bytes is the longest argument accepted. One more gives status 1, adds the text and
  // leaves the output as it was, which is why the sentinel is put back before the second call.
  std::string longest(65529, 'a');
  std::string out = "sentinel";
  EXPECT_EQ(argCopy(&out, testing::rx(longest)), 0);
  EXPECT_EQ(out, longest);
  EXPECT_EQ(std::strlen(out.c_str()), 65529u);

  std::string tooLong(65530, 'a');
  out = "sentinel";
  EXPECT_EQ(argCopy(&out, testing::rx(tooLong)), 1);
  EXPECT_EQ(out, "sentinel");
  // Here a null argument succeeds and empties the output, unlike argToCString, which returns no
  // value for it.
  EXPECT_EQ(argCopy(&out, testing::nullRx()), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(errorTexts(), (Texts{"REXX data is too large to process"}));
  testing::freshErrorContext();
}

TEST(ArgumentCopies, ArgToField) {
  // Short arguments are padded with NULs: "ab" gives a, b, 0, 0. "abcd" fills the 4-byte field
  // exactly and leaves it without a terminator. "abcde" is refused whole rather than cut, so the
  // '#' fill survives in both buffers.
  const struct {
    std::optional<std::string> argument;
    int status;
    std::string field;      // the 4-byte field afterwards
    std::string terminated; // the 5-byte buffer of the terminated form
  } cases[] = {
      {std::string("ab"), 0, std::string("ab\0\0", 4), std::string("ab\0\0\0", 5)},
      {std::string("abcd"), 0, "abcd", std::string("abcd\0", 5)},
      {std::string(""), 0, std::string(4, '\0'), std::string(5, '\0')},
      {std::nullopt, 0, std::string(4, '\0'), std::string(5, '\0')},
      {std::string("abcde"), 1, "####", "#####"},
  };
  for (const auto &c : cases) {
    testing::freshErrorContext();
    std::string bytes = c.argument.value_or("");
    RXSTRING argument = c.argument ? testing::rx(bytes) : testing::nullRx();
    char field[4];
    std::memset(field, '#', sizeof field);
    EXPECT_EQ(argToField(argument, field, sizeof field), c.status);
    EXPECT_EQ(std::string(field, sizeof field), c.field);
    char buffer[5];
    std::memset(buffer, '#', sizeof buffer);
    // The limit passed is 4, not the buffer size: the terminated form writes its NUL behind the
    // field, at buffer[4], so the caller must provide one byte more than it states.
    EXPECT_EQ(argToFieldTerminated(argument, buffer, 4), c.status);
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.terminated);
    // Both forms ran on the same argument without a reset between them, so a refusal leaves the
    // text twice.
    const Texts texts = c.status == 0 ? Texts{}
                                      : Texts{"Parameter value was too long for datatype",
                                              "Parameter value was too long for datatype"};
    EXPECT_EQ(errorTexts(), texts);
  }
  testing::freshErrorContext();
}

}  // namespace
}  // namespace talvorin
