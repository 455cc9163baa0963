// The REXX forms of item values through the in-memory variable pool: what
// each render writes (one-entry lists, ranges, joined rich-text segments,
// empty reference lists), what each reader accepts and refuses (pairs and
// their colon, time ranges that become single times, user-data limits,
// reference-list limits), and the round trip of every readable type.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/core/rexx_variables.h"
#include "package/documents/item_values.h"
#include "package/documents/ln_object.h"
#include "package/documents/ln_range_field.h"
#include "package/documents/ln_text.h"
#include "tests/unit/documents/document_fixture.h"

namespace talvorin {
namespace {

using testing::errorTexts;

// Tests the two directions between fields and REXX variables: renderItemValue writes a field's
// values below a stem, and readItemValue builds a typed field from such variables. Both work on
// the fixture's in-memory pool. The tests fill it with set(), read it back as a whole with
// below(), and let read() check the status and hand over the field. Pool and error context both
// keep what earlier calls left, so a test that makes several calls clears them in between wherever
// it compares everything they hold.
class ItemValuesTest : public testing::DocumentFixture {
 protected:
  // The pool's variables below V (V itself and V.tails), by upper-case name.
  std::map<std::string, std::string> below(const std::string &v) {
    std::map<std::string, std::string> found;
    // The pool is searched by upper-case name, so the stem has to be converted before it is
    // compared.
    const std::string key = testing::FakeVariablePool::upper(v);
    for (const auto &[name, value] : pool.variables) {
      // The dot is part of the prefix, so V takes in V.1.2 but not a variable such as VX.
      if (name == key || name.rfind(key + ".", 0) == 0) found[name] = value;
    }
    return found;
  }
  void set(const std::string &name, const std::string &value) { pool.assign(name, value); }

  // A status mismatch is recorded without stopping the test, and the pointer may be null after a
  // refusal, so a caller checks it before use. The caller owns the field.
  std::unique_ptr<LNField> read(uint16_t type, int32_t expected = 0) {
    std::unique_ptr<LNField> field;
    EXPECT_EQ(readItemValue("V", type, "Item", &field), expected);
    return field;
  }
};

TEST_F(ItemValuesTest, TextListOfOneEntryKeepsTheListForm) {
  // A stored list of one entry (another writer may leave one).
  LNField stored("T", TYPE_TEXT_LIST, 0);
  LNText one("T", TYPE_TEXT_LIST, 0);
  one.add("x");
  one.add("y");
  one.remove(2);
  // Removing "y" has turned the type back to TYPE_TEXT, since the type follows the number of
  // entries. Without this line synchronize() would not write the list form this test needs.
  one.setType(TYPE_TEXT_LIST);
  ASSERT_EQ(one.synchronize(), 0);
  // Only the raw bytes move on, so the render starts from a plain LNField and has to parse the
  // list itself.
  stored.appendValue(*one.value(1));
  ASSERT_EQ(renderItemValue("V", stored), 0);
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{{"V.0", "1"}, {"V.1", "x"}}));

  // Otherwise V.0 and V.1 of the first render would still be found below V.
  pool.variables.clear();
  LNField text("T", TYPE_TEXT, 0);
  text.appendValue("alone");
  ASSERT_EQ(renderItemValue("V", text), 0);
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{{"V", "alone"}}));
}

TEST_F(ItemValuesTest, DamagedValuesRenderWhatTheyHoldOrFail) {
  LNField list("T", TYPE_TEXT_LIST, 0);
  // Two claims go too far: the count says 5, and the first entry's length says 3 where only "ab"
  // follows. The literal is split because "a" and "b" are hex digits and would be read as part of
  // the \x00 before them.
  list.appendValue(std::string("\x05\x00\x03\x00" "ab", 6));  // five entries claimed
  EXPECT_GT(renderItemValue("V", list), 0);
  // The failed render leaves no count behind, so a caller does not see a list that was only begun.
  EXPECT_FALSE(pool.value("V.0").has_value());
  LNField number("N", TYPE_NUMBER, 0);
  number.appendValue("abc");  // shorter than a number
  // Unlike the list, a short number is no failure: the status is 0 and the variable is still
  // written.
  EXPECT_EQ(renderItemValue("V", number), 0);
  EXPECT_EQ(pool.value("V"), "");
  LNField object("$FILE", TYPE_OBJECT, 0);
  // Three zero bytes cover the object's type but not the rest of its descriptor; the type is still
  // written by name.
  object.appendValue(std::string(3, '\0'));
  EXPECT_EQ(renderItemValue("O", object), 0);
  EXPECT_EQ(pool.value("O.1"), "OBJECT_FILE");
  EXPECT_EQ(pool.value("O.3"), "0");
}

TEST_F(ItemValuesTest, NumberRangeRender) {
  LNNumber number("N", TYPE_NUMBER_RANGE, 0);
  number.addSingle(1);
  number.addSingle(2.5);
  number.addPair({3, 4});
  ASSERT_EQ(renderItemValue("V", number), 0);
  // A range uses two branches, V.1 for singles and V.2 for pairs, each with its count at .0. A
  // pair is one variable, lower and upper limit joined by a colon.
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{
                            {"V.1.0", "2"}, {"V.1.1", "1"}, {"V.1.2", "2.5"}, {"V.2.0", "1"}, {"V.2.1", "3:4"}}));
  pool.variables.clear();
  LNField none("N", TYPE_NUMBER, 0);
  ASSERT_EQ(renderItemValue("V", none), 0);
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{{"V", ""}}));
}

TEST_F(ItemValuesTest, NumbersAreWrittenAsFormatDoubleWritesThem) {
  // The values cover both zeros, whole numbers on either side of 1e14, one beyond 32 bits, and
  // fractions and magnitudes that may need an exponent. A change to how whole numbers are written
  // should keep every one of them.
  for (const double value : {0.0, -0.0, 1.0, -1.0, 42.0, 100001.0, 99999999999999.0, -99999999999999.0, 1e14,
                             123456789012345.0, 4294967296.0, 0.5, -2.5, 0.1, 1e-5, 1e20, 1.0 / 3}) {
    LNField number("N", TYPE_NUMBER, 0);
    number.appendValue(std::string(reinterpret_cast<const char *>(&value), sizeof value));
    ASSERT_EQ(renderItemValue("V", number), 0);
    char wanted[kFormatDoubleBufferSize];
    // The wanted text comes from formatDouble itself, so the test demands equal output and fixes
    // no format of its own.
    formatDouble(wanted, value);
    EXPECT_EQ(pool.value("V"), std::string(wanted)) << value;
  }
}

TEST_F(ItemValuesTest, RichTextSegmentsAreJoined) {
  LNField rich("Body", TYPE_COMPOSITE, 0);
  // The segments are C strings and end at the first zero byte, so they must not contain one. Three
  // values of 2, 4 and 2 bytes become one variable of 8.
  for (const char *segment : {"\x81\x02", "\x81\x02\x81\x02", "\xAA\x02"}) rich.appendValue(std::string(segment));
  ASSERT_EQ(renderItemValue("V", rich), 0);
  EXPECT_EQ(pool.value("V"), std::string("\x81\x02\x81\x02\x81\x02\xAA\x02"));
}

TEST_F(ItemValuesTest, EmptyReferenceListRendersItsCountOnly) {
  LNField refs("R", TYPE_NOTEREF_LIST, 0);
  // The two zero bytes are the count word alone, with no entries after it.
  refs.appendValue(std::string(2, '\0'));
  ASSERT_EQ(renderItemValue("V", refs), 0);
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{{"V.0", "0"}}));
  // A count larger than the value holds gives the entries that are there.
  pool.variables.clear();
  // The head claims five references, but 16 bytes hold only one, made of two 8-byte halves. V.0 is
  // written as 1, the number found, so it agrees with the variables that follow.
  std::string value("\x05\x00", 2);
  value += std::string(16, 'u');
  LNField cut("R", TYPE_NOTEREF_LIST, 0);
  cut.appendValue(value);
  ASSERT_EQ(renderItemValue("V", cut), 0);
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{
                            {"V.0", "1"}, {"V.1.1", std::string(8, 'u')}, {"V.1.2", std::string(8, 'u')}}));
}

TEST_F(ItemValuesTest, UserDataRender) {
  LNField data("U", TYPE_USERDATA, 0);
  // The first byte is the length of the name: 3 takes "FMT", and the rest is data. The literal is
  // split because "F" is a hex digit and would be read into the escape.
  data.appendValue(std::string("\x03" "FMTdata"));
  // Nine bytes are claimed and two are there, so the name takes both and nothing is left as data.
  data.appendValue(std::string("\x09" "AB"));  // a name length beyond the value
  // A value without even a length byte still counts as an entry, which keeps V.n in step with the
  // item's values.
  data.appendValue(std::string());
  ASSERT_EQ(renderItemValue("V", data), 0);
  EXPECT_EQ(below("V"), (std::map<std::string, std::string>{{"V.0", "3"},
                                                             {"V.1.1", "FMT"},
                                                             {"V.1.2", "data"},
                                                             {"V.2.1", "AB"},
                                                             {"V.2.2", ""},
                                                             {"V.3.1", ""},
                                                             {"V.3.2", ""}}));
}

TEST_F(ItemValuesTest, NumberPairsAndTheirColon) {
  set("V.1.0", "0");
  set("V.2.0", "2");
  set("V.2.1", "1:2");
  auto field = read(TYPE_NUMBER_RANGE);
  ASSERT_NE(field, nullptr);
  auto *number = dynamic_cast<LNNumber *>(field.get());
  // V.2.0 alone decides the number of pairs, so the unset V.2.2 still yields one.
  ASSERT_EQ(number->pairCount(), 2u);
  NumberTraits::Pair pair{};
  number->pair(2, &pair);
  EXPECT_EQ(pair.lower, 0);  // V.2.2 not set: 0:0
  EXPECT_EQ(pair.upper, 0);
  number->pair(1, &pair);
  EXPECT_EQ(pair.upper, 2);

  set("V.2.2", "5");
  testing::freshErrorContext();
  // An unset pair has a default, but a set one has to contain the colon: "5" is refused, and the
  // texts name the variable first.
  read(TYPE_NUMBER_RANGE, -1);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"V.2.2", "Missing ':' seperator between number range pair"}));
}

TEST_F(ItemValuesTest, ATimeRangeOfOneSingleIsATime) {
  const std::string when = "\x01\x02\x03\x04\x05\x06\x07\x08";
  set("V.1.0", "1");
  set("V.1.1", when);
  set("V.2.0", "0");
  auto field = read(TYPE_TIME_RANGE);
  ASSERT_NE(field, nullptr);
  // The range was asked for, but one single and no pair need no range, so the field becomes a
  // plain time. Its value is then just the 8 bytes, without the 4-byte head of counts.
  EXPECT_EQ(field->type(), TYPE_TIME);
  ASSERT_EQ(field->valueCount(), 1u);
  EXPECT_EQ(*field->value(1), when);
  // Short binary values are padded; long ones refused.
  pool.variables.clear();
  set("V", "\x01\x02");
  field = read(TYPE_TIME);
  // The two bytes given stay in front and six zero bytes fill the rest.
  EXPECT_EQ(*field->value(1), std::string("\x01\x02\0\0\0\0\0\0", 8));
  set("V", std::string(9, 'x'));
  testing::freshErrorContext();
  read(TYPE_TIME, kReadTooLarge);
  EXPECT_EQ(errorTexts().back(), "Error getting TIMEDATE");
}

TEST_F(ItemValuesTest, UserDataLimits) {
  struct Case {
    const char *what;
    size_t nameLength;
    size_t dataLength;
    int32_t status;
    std::vector<std::string> texts;
  };
  // Each limit is tried on both sides. The two refusals differ in status, 1 for the name and -1
  // for the data, and in the order of their texts: the name's message comes before its variable,
  // as does the data's.
  const Case cases[] = {
      {"255-byte name", 255, 1, 0, {}},
      {"256-byte name", 256, 1, 1, {"USERDATA Internal Name must be 255 characters or LESS", "V.1.1"}},
      {"15360 bytes", 4, 15360, 0, {}},
      {"15361 bytes", 4, 15361, -1, {"USERDATA Data size must be less than 15K", "V.1.2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testing::freshErrorContext();
    pool.variables.clear();
    set("V.0", "1");
    set("V.1.1", std::string(c.nameLength, 'n'));
    set("V.1.2", std::string(c.dataLength, 'd'));
    auto field = read(TYPE_USERDATA, c.status);
    EXPECT_EQ(errorTexts(), c.texts);
    if (c.status == 0) {
      // The stored value is the length byte, the name and the data: 1 + 255 + 1 = 257 in the first
      // case.
      EXPECT_EQ(field->valueLength(1), 1 + c.nameLength + c.dataLength);
    }
  }
}

TEST_F(ItemValuesTest, ReferenceListLimits) {
  set("V.0", "4096");
  // No reference is set, so the refusal rests on the count alone.
  read(TYPE_NOTEREF_LIST, -1);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"V.0", "DOCREF LIST can not hold more than 4095 entries"}));
  // 65536 is not read as 0 entries.
  set("V.0", "65536");
  // A 16-bit count would wrap 65536 to 0 and accept it as an empty list, so the range has to be
  // checked before narrowing.
  read(TYPE_NOTEREF_LIST, -1);
  testing::freshErrorContext();
  set("V.0", "1");
  set("V.1.1", "12345678");
  // The first half of the reference is set and V.1.2 is not. A reference has no default for a
  // lacking half, so the read fails and its last text tells which half it was.
  read(TYPE_NOTEREF_LIST, kReadNoValue);
  EXPECT_EQ(errorTexts().back(), "Error getting UNID .2 - Document Timedate");
  // The base of a UNID must stay below 229 characters.
  testing::freshErrorContext();
  UNID unid{};
  EXPECT_EQ(renderUnid(std::string(229, 'u').c_str(), unid), 1);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{std::string(229, 'u'), "Error, variable name is too long"}));
  // At 228 characters there is still room for the tails that the render adds to the base.
  EXPECT_EQ(renderUnid(std::string(228, 'u').c_str(), unid), 0);
}

TEST_F(ItemValuesTest, EmptyTextListEntriesAreEntries) {
  set("V.0", "3");
  set("V.1", "a");
  set("V.2", "");
  set("V.3", "c");
  auto field = read(TYPE_TEXT_LIST);
  auto *text = dynamic_cast<LNText *>(field.get());
  ASSERT_NE(text, nullptr);
  // A variable set to an empty text counts as an entry, so "c" stays third.
  EXPECT_EQ(text->count(), 3u);
  // V.0 still promises three entries. An unset variable differs from an empty one here: it ends
  // the read with an error.
  pool.variables.erase("V.3");
  testing::freshErrorContext();
  read(TYPE_TEXT_LIST, kReadNoValue);
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"V.3", "REXX Variable is not set, default not allowed.",
                                                    "Error getting text string for TEXT LIST"}));
}

TEST_F(ItemValuesTest, ObjectsAndTypesWithoutReaders) {
  set("V.1", " object_file ");
  set("V.2", "some/path.bin");
  // The type name is accepted although it is in lower case and has blanks around it.
  auto field = read(TYPE_OBJECT);
  auto *object = dynamic_cast<LNObject *>(field.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->attachPath(), "some/path.bin");
  // The object takes the name passed to readItemValue, not the default "$FILE".
  EXPECT_EQ(object->name(), "Item");
  set("V.1", "OBJECT_OLE");
  field = read(TYPE_OBJECT);
  EXPECT_EQ(dynamic_cast<LNObject *>(field.get())->attachPath(), "");
  for (uint16_t type : std::vector<uint16_t>{TYPE_NOTELINK_LIST, TYPE_ERROR, TYPE_UNAVAILABLE, TYPE_INVALID_OR_UNKNOWN, 0x999}) {
    // The query and the read have to agree: a type without a reader gives -1 and leaves the
    // caller's pointer null.
    EXPECT_FALSE(hasItemValueReader(type));
    std::unique_ptr<LNField> none;
    EXPECT_EQ(readItemValue("V", type, "Item", &none), -1);
    EXPECT_EQ(none, nullptr);
  }
  std::unique_ptr<LNField> longName;
  // The name limit of the field classes comes back as the read's own status, even though V itself
  // is not set at this point.
  EXPECT_EQ(readItemValue("V", TYPE_TEXT, std::string(33, 'n'), &longName), kFieldNameTooLong);
}

// Every readable type: set V from a render, read it back, render again: the
// same variables.
TEST_F(ItemValuesTest, EveryReadableTypeRoundTrips) {
  struct Case {
    uint16_t type;
    // This map is both input and expected output, so its numbers must be spelled as the render
    // writes them: "1e+20", not "1e20".
    std::map<std::string, std::string> variables;
  };
  const std::string t1 = "\x10\x11\x12\x13\x14\x15\x16\x17";
  const std::string t2 = "\x20\x21\x22\x23\x24\x25\x26\x27";
  const Case cases[] = {
      {TYPE_TEXT, {{"V", "plain text"}}},
      {TYPE_TEXT_LIST, {{"V.0", "2"}, {"V.1", "one"}, {"V.2", "two"}}},
      {TYPE_NUMBER, {{"V", "-0.125"}}},
      {TYPE_NUMBER_RANGE, {{"V.1.0", "2"}, {"V.1.1", "1e+20"}, {"V.1.2", "7"}, {"V.2.0", "1"}, {"V.2.1", "-1:1"}}},
      {TYPE_TIME, {{"V", t1}}},
      {TYPE_TIME_RANGE, {{"V.1.0", "2"}, {"V.1.1", t1}, {"V.1.2", t2}, {"V.2.0", "1"}, {"V.2.1", t1 + t2}}},
      {TYPE_COMPOSITE, {{"V", std::string("\x81\x02", 2)}}},
      {TYPE_NOTEREF_LIST, {{"V.0", "1"}, {"V.1.1", t1}, {"V.1.2", t2}}},
      {TYPE_USERDATA, {{"V.0", "1"}, {"V.1.1", "FMT"}, {"V.1.2", std::string("\0\1", 2)}}},
      {TYPE_USERID, {{"V", std::string("\0id\xFF", 4)}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(itemTypeName(c.type));
    pool.variables.clear();
    for (const auto &[name, value] : c.variables) set(name, value);
    auto field = read(c.type);
    ASSERT_NE(field, nullptr);
    // The values copied below exist in raw form only once the typed entries have been
    // synchronized.
    ASSERT_EQ(field->synchronize(), 0);
    LNField stored(field->name(), field->type(), 0);
    // The copy into a plain LNField leaves the render nothing but name, type and raw bytes, as
    // with an item read from a note.
    for (uint32_t n = 1; n <= field->valueCount(); ++n) stored.appendValue(*field->value(n));
    // Without this the input variables would still be there, and the comparison would pass even if
    // the render wrote nothing.
    pool.variables.clear();
    ASSERT_EQ(renderItemValue("V", stored), 0);
    EXPECT_EQ(below("V"), c.variables);
  }
}

}  // namespace
}  // namespace talvorin
