// Unit tests of LNTimeDate and LNTimeDatePair that need no Notes runtime:
// the wildcard and its word tests, bytes and copies, the choice of formats
// for a conversion, and what every Notes-calling operation does while the
// runtime does not run (0 for compare and difference, 70000 for the rest).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/timedate/ln_timedate.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;
using Texts = std::vector<std::string>;

// Both 32-bit words with all bits set. The length is given because the string is compared with all
// eight bytes of a value.
const std::string kWildcard(8, '\xFF');
// 2000-01-01 00:00:00 GMT: word 0 = 0, word 1 = Julian day 2451545.
const std::string kNewYear2000("\x00\x00\x00\x00\x59\x68\x25\x00", 8);
// The text that goes with code 70000 when an operation needs the runtime and it is not running.
const char *kNoSession = "Must use NotesINIT before any other functions";

class LNTimeDateTest : public ::testing::Test {
 protected:
  // The context is shared between tests, so texts or a call error code left by one would otherwise
  // reach the next.
  void SetUp() override { testing::freshErrorContext(); }
  void TearDown() override { testing::freshErrorContext(); }
};

TEST_F(LNTimeDateTest, ANewValueIsTheWildcard) {
  const LNTimeDate value;
  EXPECT_EQ(value.bytes(), kWildcard);
  EXPECT_TRUE(value.isWildcard());
  const LNTimeDatePair pair;
  EXPECT_EQ(pair.bytes(), kWildcard + kWildcard);
}

TEST_F(LNTimeDateTest, EachWordCanBeMadeAndTestedAsAWildcard) {
  LNTimeDate value(kNewYear2000.data());
  EXPECT_EQ(value.value().Innards[0], 0u);
  // The words are stored low byte first: 59 68 25 00 reads as 0x00256859, which is 2451545.
  EXPECT_EQ(value.value().Innards[1], 2451545u);
  EXPECT_FALSE(value.firstWordIsWildcard());
  EXPECT_FALSE(value.secondWordIsWildcard());
  value.setFirstWordWildcard();
  EXPECT_TRUE(value.firstWordIsWildcard());
  // One wildcard word is not enough; isWildcard() holds only when both words are set.
  EXPECT_FALSE(value.isWildcard());
  value.setSecondWordWildcard();
  EXPECT_TRUE(value.isWildcard());
}

TEST_F(LNTimeDateTest, BytesTravelUnchangedAndCopiesAreIndependent) {
  const LNTimeDate original(kNewYear2000.data());
  LNTimeDate copy(original);
  EXPECT_EQ(copy.bytes(), kNewYear2000);
  copy.setFirstWordWildcard();
  EXPECT_EQ(original.bytes(), kNewYear2000);
  LNTimeDate assigned;
  assigned = original;
  // copyBytes is given room for exactly eight bytes and no terminator, so the string below is
  // built with an explicit length. The value itself contains zero bytes.
  char out[8];
  assigned.copyBytes(out);
  EXPECT_EQ(std::string(out, 8), kNewYear2000);
  EXPECT_EQ(assigned.count(), 0u);  // the list part stays empty

  // A pair is sixteen bytes, the lower value first and the upper one after it.
  const std::string both = kNewYear2000 + kWildcard;
  const LNTimeDatePair pair(both.data());
  EXPECT_EQ(pair.lower().Innards[1], 2451545u);
  EXPECT_EQ(pair.upper().Innards[0], 0xFFFFFFFFu);
  EXPECT_EQ(pair.bytes(), both);
}

TEST_F(LNTimeDateTest, NoTextMakesTheWildcardWithoutNotes) {
  // Starting from a real date shows that a null text overwrites the value with the wildcard. This
  // succeeds with status 0 even though no runtime is there.
  LNTimeDate value(kNewYear2000.data());
  EXPECT_EQ(value.fromText(nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(value.isWildcard());
  LNTimeDatePair pair((kNewYear2000 + kNewYear2000).data());
  EXPECT_EQ(pair.fromText(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(pair.bytes(), kWildcard + kWildcard);
  EXPECT_EQ(errorTexts(), Texts{});
}

TEST_F(LNTimeDateTest, TheFormatsOfAConversion) {
  LNIntlFormat intl;
  const TFMT given = {1, 1, 2, 3};
  struct Case {
    const char *label;
    LNIntlFormat *intl;
    const TFMT *format;
    const INTLFORMAT *intlPassed;
    const TFMT *formatPassed;
  } cases[] = {
      {"neither: Notes' defaults", nullptr, nullptr, nullptr, nullptr},
      {"INTLFORMAT alone: full date and time, no zone", &intl, nullptr, intl.format(), &kIntlOnlyTextFormat},
      {"TFMT alone", nullptr, &given, nullptr, &given},
      {"both", &intl, &given, intl.format(), &given},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const ConversionFormats formats = chooseFormats(c.intl, c.format);
    // These compare addresses, not contents: the caller's own structures must be passed on. With
    // an INTLFORMAT alone the format is the shared constant kIntlOnlyTextFormat, and with neither
    // both pointers stay null.
    EXPECT_EQ(formats.intl, c.intlPassed);
    EXPECT_EQ(formats.format, c.formatPassed);
  }
  EXPECT_EQ(kIntlOnlyTextFormat.Date, 0);       // TDFMT_FULL
  EXPECT_EQ(kIntlOnlyTextFormat.Time, 0);       // TTFMT_FULL
  EXPECT_EQ(kIntlOnlyTextFormat.Zone, 0);       // TZFMT_NEVER
  EXPECT_EQ(kIntlOnlyTextFormat.Structure, 2);  // TSFMT_DATETIME
}

TEST_F(LNTimeDateTest, WithoutTheRuntimeNothingCallsNotes) {
  LNTimeDate value(kNewYear2000.data());
  const LNTimeDate other;
  // These two report nothing without the runtime, so their 0 cannot be told from the 0 of equal
  // values, although the two values here differ.
  EXPECT_EQ(value.compare(other), 0);
  EXPECT_EQ(value.difference(other), 0);
  EXPECT_EQ(errorTexts(), Texts{});

  struct Refused {
    const char *label;
    // Lambdas that capture nothing convert to plain function pointers, so one table can hold calls
    // with different arguments.
    int (*run)(LNTimeDate &);
  } refused[] = {
      {"now", [](LNTimeDate &v) { return v.setToNow(); }},
      {"increment", [](LNTimeDate &v) { return v.increment(100); }},
      {"adjust", [](LNTimeDate &v) { return v.adjust(0, 0, 0, 1, 0, 0); }},
      {"set a component", [](LNTimeDate &v) { return v.setComponent(TimeComponent::Year, 2001); }},
      {"from text", [](LNTimeDate &v) { return v.fromText("01/01/2001", nullptr, nullptr); }},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.label);
    testing::freshErrorContext();
    EXPECT_EQ(r.run(value), 70000);
    // All rows share one value, so a refused operation must leave its bytes alone or the next row
    // would start from something else.
    EXPECT_EQ(value.bytes(), kNewYear2000);
    EXPECT_EQ(errorTexts(), Texts{kNoSession});
    // Here the code is recorded as well as returned, unlike the codes for strings that
    // LNIntlFormat cuts.
    EXPECT_EQ(callErrorCode(), 70000);
  }

  // These calls have no status to return: component() answers 0 and toText() false, with the
  // output string untouched. Each of the three leaves one text, which makes the three expected at
  // the end.
  testing::freshErrorContext();
  EXPECT_EQ(value.component(TimeComponent::Year), 0);
  std::string text = "unchanged";
  EXPECT_FALSE(value.toText(nullptr, nullptr, &text));
  EXPECT_FALSE(LNTimeDatePair().toText(nullptr, nullptr, &text));
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(errorTexts(), (Texts{kNoSession, kNoSession, kNoSession}));
}

}  // namespace
}  // namespace talvorin
