// The field classes: names of 32 and 33 characters, raw value positions, the
// range fields' type switching and byte limits (the 4096th number, the
// 2048th pair), the empty single of numbers and times, text sizes up to 64306
// bytes through the runtime's list calls, and attachment probes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/documents/ln_object.h"
#include "package/documents/ln_range_field.h"
#include "package/documents/ln_text.h"
#include "tests/unit/documents/document_fixture.h"

namespace talvorin {
namespace {

using testing::errorTexts;

// Drives the field classes in memory: each test builds a field, changes it through positions that
// start at 1, and checks the returned status, the resulting state and the texts collected in the
// shared error context. That context is renewed before each test, because the tests compare its
// whole list of texts. Number, time and text fields keep typed entries, and synchronize() turns
// these into the raw Notes values that value(n) gives back. The parsing checks go the other way
// and build a typed field from a plain LNField holding raw bytes. The text size tests run on
// DocumentFixture instead, since building lists needs a started runtime.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::freshErrorContext(); }
};

TEST_F(FieldTest, NamesOfAtMost32Characters) {
  LNField field;
  EXPECT_EQ(field.setName(std::string(32, 'a')), 0);
  EXPECT_EQ(field.setName(std::string(33, 'b')), kFieldNameTooLong);
  // The refused 33-character name leaves the earlier one in place.
  EXPECT_EQ(field.name(), std::string(32, 'a'));
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"LNField Field name too long"});
  EXPECT_EQ(callErrorCode(), kFieldNameTooLong);
}

TEST_F(FieldTest, EqualityIgnoresLetterCaseOnly) {
  const LNField subject("Subject", TYPE_TEXT, 0);
  // The types differ here, so a match shows that only the names are compared.
  EXPECT_TRUE(subject.equals(LNField("SUBJECT", TYPE_NUMBER, 0)));
  // One name is a character longer and the next one shorter, so a prefix match in either direction
  // does not count as equal.
  EXPECT_FALSE(subject.equals(LNField("Subjects", TYPE_TEXT, 0)));
  EXPECT_FALSE(subject.equals(LNField("Subjec", TYPE_TEXT, 0)));
}

TEST_F(FieldTest, RawValuePositions) {
  LNField field("F", TYPE_USERID, 0);
  EXPECT_EQ(field.setValue("one", 1), 0);
  EXPECT_EQ(field.setValue("two", 2), 0);
  // Position 1 is already taken, so this replaces "one" and the count stays at 2.
  EXPECT_EQ(field.setValue("ONE", 1), 0);
  // A position may be at most one past the last value: with two values held, 3 would append, while
  // 4 would leave a gap and is refused.
  EXPECT_EQ(field.setValue("far", 4), kFieldSetDataFailed);
  EXPECT_EQ(field.setValue("zero", 0), kFieldSetDataFailed);
  EXPECT_EQ(field.valueCount(), 2u);
  EXPECT_EQ(*field.value(1), "ONE");
  // Both reads lie past the end, yet the texts below hold a single "Get" line, so only one of the
  // two calls records an error.
  EXPECT_EQ(field.valueLength(3), 0u);
  EXPECT_EQ(field.value(3), nullptr);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"LNField Set Notes data failed", "LNField Set Notes data failed",
                                                    "LNField Get Notes data failed"}));
}

// One change of a number field and the type it leaves.
struct TypeStep {
  const char *what;
  // A plain function pointer is enough because the lambdas capture nothing; what a step changes is
  // the field passed in.
  void (*change)(LNNumber &);
  uint16_t type;
};

TEST_F(FieldTest, NumberTypeFollowsItsValues) {
  // The order of the rows matters, since each one works on what the rows before it left. The
  // single from the first row is still there when "a pair" runs, so removing the pairs afterwards
  // leaves one single and TYPE_NUMBER. "set a pair" writes position 1 of an empty pair list, which
  // appends.
  const TypeStep steps[] = {
      {"one single", [](LNNumber &n) { n.addSingle(1); }, TYPE_NUMBER},
      {"two singles", [](LNNumber &n) { n.addSingle(2); }, TYPE_NUMBER_RANGE},
      {"back to one", [](LNNumber &n) { n.removeSingle(1); }, TYPE_NUMBER},
      {"a pair", [](LNNumber &n) { n.addPair({3, 4}); }, TYPE_NUMBER_RANGE},
      {"pair gone", [](LNNumber &n) { n.removeAllPairs(); }, TYPE_NUMBER},
      {"set a pair", [](LNNumber &n) { n.setPair(1, {5, 6}); }, TYPE_NUMBER_RANGE},
      {"nothing", [](LNNumber &n) { n.removeAllSingles(), n.removePair(1); }, TYPE_NUMBER},
  };
  LNNumber number("N", TYPE_NUMBER, 0);
  for (const TypeStep &step : steps) {
    // The status of the change is not looked at; a step that failed would show only through a
    // wrong type.
    step.change(number);
    EXPECT_EQ(number.type(), step.type) << step.what;
  }
}

TEST_F(FieldTest, The4096thNumberAndThe2048thPairDoNotFit) {
  LNNumber singles("N", TYPE_NUMBER, 0);
  // ASSERT stops at the first refused number instead of reporting thousands of failures.
  for (int i = 0; i < 4095; ++i) ASSERT_EQ(singles.addSingle(i), 0);
  EXPECT_EQ(singles.addSingle(4095), kNumberTooMany);
  EXPECT_EQ(singles.singleCount(), 4095u);
  // total() counts bytes, not entries: 4095 singles of 8 bytes are 32760, and one more would make
  // 32768.
  EXPECT_EQ(singles.total(), 32760u);
  LNNumber pairs("N", TYPE_NUMBER_RANGE, 0);
  // A pair takes 16 bytes, so 2047 pairs are 32752 bytes and the 2048th would reach the same 32768
  // that the singles may not reach.
  for (int i = 0; i < 2047; ++i) ASSERT_EQ(pairs.addPair({1, 2}), 0);
  EXPECT_EQ(pairs.addPair({1, 2}), kNumberTooMany);
  LNTime times("T", TYPE_TIME, 0);
  for (int i = 0; i < 4095; ++i) ASSERT_EQ(times.addSingle(TIMEDATE{}), 0);
  EXPECT_EQ(times.addSingle(TIMEDATE{}), kTimeTooMany);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"Too many numbers added to this field",
                                                    "Too many numbers added to this field",
                                                    "Too many TimeDates added to this field"}));
}

TEST_F(FieldTest, PositionsOutOfRange) {
  LNNumber number("N", TYPE_NUMBER, 0);
  double value = 0;
  EXPECT_EQ(number.single(1, &value), kNumberOutOfRange);
  // On an empty field position 2 would leave a gap; position 1, tried next, is one past the end
  // and appends.
  EXPECT_EQ(number.setSingle(2, 1.0), kNumberOutOfRange);
  EXPECT_EQ(number.setSingle(1, 1.0), 0);
  // Inserting needs an existing neighbour: only position 1 is filled, so there is nothing at 2 to
  // insert after.
  EXPECT_EQ(number.insertSingleAfter(2, 2.0), kNumberOutOfRange);
  // The new single takes position 1 and pushes 1.0 to position 2, which is why the read below
  // gives 0.5.
  EXPECT_EQ(number.insertSingleBefore(1, 0.5), 0);
  ASSERT_EQ(number.single(1, &value), 0);
  EXPECT_EQ(value, 0.5);
  LNTime time("T", TYPE_TIME, 0);
  TIMEDATE_PAIR pair{};
  EXPECT_EQ(time.pair(1, &pair), kTimeOutOfRange);
  LNText text("T", TYPE_TEXT, 0);
  std::string entry;
  EXPECT_EQ(text.entry(1, &entry), kTextOutOfRange);
  EXPECT_EQ(text.set(2, "x"), kTextOutOfRange);
}

TEST_F(FieldTest, EmptySingleOfNumberAndTime) {
  LNNumber number("N", TYPE_NUMBER, 0);
  // A number field without entries still synchronizes, to one value of eight zero bytes. A time
  // field has no such default and fails with its own status and text.
  ASSERT_EQ(number.synchronize(), 0);
  ASSERT_EQ(number.valueCount(), 1u);
  EXPECT_EQ(*number.value(1), std::string(8, '\0'));  // 0.0
  LNTime time("T", TYPE_TIME, 0);
  EXPECT_EQ(time.synchronize(), kTimeNoValue);
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"No value for Time specified"});
}

TEST_F(FieldTest, RangesRoundTripThroughTheirNotesForm) {
  LNNumber number("N", TYPE_NUMBER_RANGE, 0);
  number.addSingle(1);
  number.addSingle(2.5);
  number.addPair({3, 4});
  ASSERT_EQ(number.synchronize(), 0);
  const std::string value = *number.value(1);
  // The range form is a head of two 2-byte counts, then the 8-byte singles, then the 16-byte
  // pairs: 4 + 16 + 16 = 36 bytes.
  ASSERT_EQ(value.size(), 4u + 2 * 8 + 16);
  // The counts are little-endian, singles first: 2, then 1. The explicit length keeps the zero
  // bytes in the string.
  EXPECT_EQ(value.substr(0, 4), std::string("\x02\x00\x01\x00", 4));
  LNField stored("N", TYPE_NUMBER_RANGE, 0);
  stored.appendValue(value);
  LNNumber parsed(stored);
  EXPECT_EQ(parsed.singleCount(), 2u);
  EXPECT_EQ(parsed.pairCount(), 1u);
  NumberTraits::Pair pair{};
  parsed.pair(1, &pair);
  EXPECT_EQ(pair.upper, 4);
  // A value whose counts claim more than it holds gives what fits.
  LNField cut("N", TYPE_NUMBER_RANGE, 0);
  // Twelve bytes are the 4-byte head and the first single. The head still claims two singles and a
  // pair, so the parser has to go by the bytes left and not by the counts.
  cut.appendValue(value.substr(0, 12));
  LNNumber partial(cut);
  EXPECT_EQ(partial.singleCount(), 1u);
  EXPECT_EQ(partial.pairCount(), 0u);
}

TEST_F(FieldTest, ObjectProbes) {
  std::string value(FILE_OBJECT_SIZE, '\0');
  FILE_OBJECT descriptor{};
  descriptor.Header.ObjectID = 77;
  descriptor.FileNameLength = 5;
  descriptor.FileSize = 1234;
  std::memcpy(value.data(), &descriptor, sizeof descriptor);
  // The file name follows the fixed descriptor directly, and FileNameLength says how many bytes
  // belong to it.
  value += "a.txt";
  const LNObject object("$FILE", ITEM_SUMMARY, value);
  EXPECT_TRUE(object.isFile());
  EXPECT_EQ(object.fileName(), "a.txt");
  EXPECT_EQ(object.size(), 1234u);
  EXPECT_TRUE(object.equals(LNObject::probe(77)));
  // An id of 0 in a probe matches an object whatever its id, while another id has to be the same.
  EXPECT_TRUE(object.equals(LNObject::probe(0)));
  EXPECT_FALSE(object.equals(LNObject::probe(78)));
  // A plain field of the same name is not equal: an object also needs an object to compare with.
  EXPECT_FALSE(object.equals(LNField("$FILE", TYPE_OBJECT, 0)));
  const LNObject fresh("", 0);
  EXPECT_EQ(fresh.name(), "$FILE");
  EXPECT_EQ(fresh.compression(), COMPRESS_HUFF);
  // A value too short for its descriptor reads as far as it goes.
  const LNObject shortValue("$FILE", 0, std::string("\x00\x00\x05", 3));
  // The id starts at the third byte. Only its low byte is present, and the bytes that are lacking
  // count as zero, which gives 5.
  EXPECT_EQ(shortValue.objectId(), 5u);
  EXPECT_EQ(shortValue.fileName(), "");
}

// Text sizes need the runtime's list calls.
class TextSizeTest : public testing::DocumentFixture {};

TEST_F(TextSizeTest, TextListsUpTo64306Bytes) {
  struct Case {
    const char *what;
    std::vector<size_t> entries;
    int32_t status;
  };
  // 2 + (30000 + 2) + (30000 + 2) + (4298 + 2) = 64306 exactly.
  const Case cases[] = {
      {"exactly 64306", {30000, 30000, 4298}, 0},
      {"64307", {30000, 30000, 4299}, kTextTooLarge},
      {"many small entries", std::vector<size_t>(3000, 2), 0},
      {"one empty entry among others", {0, 10}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testing::freshErrorContext();
    LNText text("T", TYPE_TEXT_LIST, 0);
    for (size_t length : c.entries) text.add(std::string(length, 't'));
    EXPECT_EQ(text.synchronize(), c.status);
    if (c.status != 0) {
      EXPECT_EQ(errorTexts(), std::vector<std::string>{"Text data too large - can not exceed 64306"});
      continue;
    }
    LNText back(text);
    ASSERT_EQ(back.count(), c.entries.size());
    std::string entry;
    back.entry(static_cast<uint32_t>(c.entries.size()), &entry);
    EXPECT_EQ(entry.size(), c.entries.back());
  }
}

TEST_F(TextSizeTest, SingleTextAndAppends) {
  LNText text("T", TYPE_TEXT, 0);
  // A single text carries no count or length words, so all 64306 bytes can be text; the
  // three-entry list above reaches the same limit with 64298.
  EXPECT_EQ(text.set(1, std::string(64306, 'x')), 0);
  // The limit applies to the joined length, 64306 + 1, not to the appended piece.
  EXPECT_EQ(text.appendTo(1, "y"), kTextTooLarge);
  EXPECT_EQ(text.set(1, std::string(64307, 'x')), kTextTooLarge);
  LNText list("L", TYPE_TEXT, 0);
  list.add("a");
  EXPECT_EQ(list.type(), TYPE_TEXT);
  list.add("b");
  EXPECT_EQ(list.type(), TYPE_TEXT_LIST);
  list.insertBefore(1, "first");
  std::string entry;
  list.entry(1, &entry);
  EXPECT_EQ(entry, "first");
  // Positions close up after each removal: from "first", "a", "b", removing position 1 twice
  // leaves "b", and one entry means TYPE_TEXT again.
  list.remove(1);
  list.remove(1);
  EXPECT_EQ(list.type(), TYPE_TEXT);
  // A single text past the limit is refused when written, as a list would be.
  LNText one("O", TYPE_TEXT_LIST, 0);
  one.add(std::string(70000, 'z'));
  EXPECT_EQ(one.type(), TYPE_TEXT);
  EXPECT_EQ(one.synchronize(), kTextTooLarge);
}

}  // namespace
}  // namespace talvorin
