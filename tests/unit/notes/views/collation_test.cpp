// Collation of view keys: folding of case and accents over ASCII and the
// Latin letters, and the byte order of element keys for numbers, times and
// texts in both directions and at each sensitivity.
#include <gtest/gtest.h>

#include "notes/views/collation.h"

namespace {

using namespace notesrt::views;

struct Fold {
  const char *text;
  bool foldCase, foldAccents;
  const char *folded;
};

const Fold kFolds[] = {
    {"Hello World", true, false, "hello world"},
    {"Hello World", false, true, "Hello World"},
    {"\xC3\x89t\xC3\xA9", true, false, "\xC3\xA9t\xC3\xA9"},     // Été: case only
    {"\xC3\x89t\xC3\xA9", false, true, "Ete"},                   // accents only
    {"\xC3\x89t\xC3\xA9", true, true, "ete"},
    {"Stra\xC3\x9F" "e", true, true, "strasse"},                  // sharp s
    {"\xC3\x86sop \xC5\x92uvre", true, true, "aesop oeuvre"},     // ligatures
    {"\xC5\x81\xC3\xB3" "d\xC5\xBA", true, true, "lodz"},         // Polish
    {"\xC4\xB0stanbul", true, false, "istanbul"},                 // dotted capital I
    {"\xC5\xB8", true, false, "\xC3\xBF"},                        // Y with diaeresis
    {"\xC3\x97\xC3\xB7", true, true, "\xC3\x97\xC3\xB7"},         // signs stay
    {"\xE2\x82\xAC 5", true, true, "\xE2\x82\xAC 5"},             // beyond the table: as it is
    {"a\xFF" "B", true, true, "a\xFF" "b"},                       // a stray byte stays
};

TEST(CollationTest, FoldingTakesCaseAndAccentsAway) {
  for (const Fold &f : kFolds) EXPECT_EQ(foldText(f.text, f.foldCase, f.foldAccents), f.folded) << f.text;
}

Element number(double n) {
  Element e;
  e.kind = ElementKind::Number;
  e.number = n;
  return e;
}
Element text(std::string t) {
  Element e;
  e.text = std::move(t);
  return e;
}
Element time(DWORD day, DWORD ticks) {
  Element e;
  e.kind = ElementKind::Time;
  e.time = TIMEDATE{{ticks, day}};
  return e;
}

std::string keyOf(const Element &e, ColumnOrder order = {}) {
  std::string key;
  appendElementKey(key, e, order);
  return key;
}

struct Order {
  Element lower, higher;
  ColumnOrder order;
};

TEST(CollationTest, KeysOrderAsTheValues) {
  const ColumnOrder descending{true, false, false};
  const ColumnOrder caseSensitive{false, true, false};
  const Order orders[] = {
      {number(-1e10), number(-1), {}},   {number(-1), number(-0.5), {}},   {number(0), number(1e-300), {}},
      {number(2), number(10), {}},       {number(10), number(2), descending}, {time(2451545, 99), time(2451546, 0), {}},
      {number(1e300), time(1, 0), {}},   {time(3000000, 0), text(""), {}}, {text(""), text("a"), {}},
      {text("a"), text("B"), {}},        {text("B"), text("a"), descending}, {text("ab"), text("b"), {}},
      {text("Apple"), text("apple"), caseSensitive}, {text("a\xC3\xA9"), text("af"), {}},
      {text("a"), text(std::string("a\0b", 3)), {}}, {text(std::string("a\0b", 3)), text("a\x01"), {}},
  };
  for (const Order &o : orders) EXPECT_LT(keyOf(o.lower, o.order), keyOf(o.higher, o.order));
}

TEST(CollationTest, ValuesEqualUnderTheColumnGiveEqualKeysAndNoKeyBeginsAnother) {
  const ColumnOrder insensitive{}, caseSensitive{false, true, false}, exact{false, true, true};
  EXPECT_EQ(keyOf(text("Caf\xC3\xA9"), insensitive), keyOf(text("CAFE"), insensitive));
  EXPECT_NE(keyOf(text("Cafe"), caseSensitive), keyOf(text("CAFE"), caseSensitive));
  EXPECT_EQ(keyOf(text("Caf\xC3\xA9"), caseSensitive), keyOf(text("Cafe"), caseSensitive));
  EXPECT_NE(keyOf(text("Caf\xC3\xA9"), exact), keyOf(text("Cafe"), exact));
  // So that column keys can follow one another.
  for (const ColumnOrder order : {insensitive, caseSensitive, ColumnOrder{true, false, false}}) {
    const std::string shorter = keyOf(text("ab"), order), longer = keyOf(text("abc"), order);
    EXPECT_NE(longer.compare(0, shorter.size(), shorter), 0);
  }
  // A partial key begins the key of every text that begins with it.
  for (const ColumnOrder order : {insensitive, ColumnOrder{true, false, false}}) {
    const std::string partial = partialTextKey("AB", order);
    EXPECT_EQ(keyOf(text("abc"), order).compare(0, partial.size(), partial), 0);
    EXPECT_NE(keyOf(text("acb"), order).compare(0, partial.size(), partial), 0);
  }
  EXPECT_EQ(prefixEnd(std::string("a\xFF\xFF", 3)), "b");
  EXPECT_EQ(prefixEnd(std::string("\xFF", 1)), "");
}

}  // namespace
