// Unit tests of LNLList, the owning list with a cursor under the time-date,
// document and field objects: cursor moves, insertion on both sides, removal
// at either end, replacement, find by virtual equality, and ownership.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "package/documents/ln_llist.h"

namespace talvorin {
namespace {

int destroyed = 0;

struct Item : LNListElement {
  explicit Item(int k) : key(k) {}
  ~Item() override { ++destroyed; }
  bool equals(const LNListElement &probe) const override {
    const auto *other = dynamic_cast<const Item *>(&probe);
    return other != nullptr && other->key == key;
  }
  int key;
};

std::unique_ptr<LNListElement> item(int key) { return std::make_unique<Item>(key); }

// The keys from first to last; the cursor is put back where it was.
std::vector<int> keys(LNLList &list) {
  std::vector<int> out;
  const uint32_t at = list.position();
  if (list.goTo(1)) {
    do out.push_back(list.currentAs<Item>()->key);
    while (list.next());
  }
  if (at != 0) list.goTo(at);
  return out;
}

int currentKey(const LNLList &list) {
  const Item *current = list.currentAs<Item>();
  return current == nullptr ? -1 : current->key;
}

// Runs a script of operations: "aK" append K, "iK" insert after, "bK" insert
// before, "gN" go to N, "r" remove current, "pK" replace current, "x" remove all.
void run(LNLList &list, const std::string &script) {
  for (size_t i = 0; i < script.size();) {
    const char op = script[i++];
    int number = 0;
    while (i < script.size() && std::isdigit(static_cast<unsigned char>(script[i]))) number = number * 10 + (script[i++] - '0');
    switch (op) {
      case 'a': list.append(item(number)); break;
      case 'i': list.insertAfter(item(number)); break;
      case 'b': list.insertBefore(item(number)); break;
      case 'g': list.goTo(static_cast<uint32_t>(number)); break;
      case 'r': list.removeCurrent(); break;
      case 'p': list.replaceCurrent(item(number)); break;
      case 'x': list.removeAll(); break;
      default: break;
    }
  }
}

struct ScriptCase {
  const char *script;
  std::vector<int> keys;
  uint32_t position;  // of the cursor afterwards
  int current;        // key under the cursor, -1 for none
};

TEST(LNLList, ScriptsLeaveTheExpectedOrderAndCursor) {
  const ScriptCase cases[] = {
      {"", {}, 0, -1},
      {"a1a2a3", {1, 2, 3}, 3, 3},
      {"i1", {1}, 1, 1},
      {"b1", {1}, 1, 1},
      {"a1a3g1i2", {1, 2, 3}, 2, 2},
      {"a2a3g1b1", {1, 2, 3}, 1, 1},
      {"a1a3b2", {1, 2, 3}, 2, 2},
      {"a1a2a3g2r", {1, 3}, 2, 3},   // next node moves up
      {"a1a2a3r", {1, 2}, 2, 2},     // last removed: cursor on the previous
      {"a1a2a3g1r", {2, 3}, 1, 2},   // first removed
      {"a1r", {}, 0, -1},
      {"r", {}, 0, -1},
      {"a1a2g1p7", {7, 2}, 1, 7},
      {"p7", {}, 0, -1},
      {"a1a2a3g4", {1, 2, 3}, 3, 3},  // beyond the count: cursor unchanged
      {"a1a2a3g0", {1, 2, 3}, 3, 3},
      {"a1a2a3xa4", {4}, 1, 4},
  };
  for (const ScriptCase &c : cases) {
    SCOPED_TRACE(c.script);
    LNLList list;
    run(list, c.script);
    EXPECT_EQ(keys(list), c.keys);
    EXPECT_EQ(list.count(), c.keys.size());
    EXPECT_EQ(list.position(), c.position);
    EXPECT_EQ(currentKey(list), c.current);
  }
}

TEST(LNLList, GoToReachesEveryPositionFromAnyCursor) {
  LNLList list;
  for (int k = 1; k <= 9; ++k) list.append(item(k));
  for (uint32_t from = 1; from <= 9; ++from) {
    for (uint32_t to = 1; to <= 9; ++to) {
      ASSERT_TRUE(list.goTo(from));
      ASSERT_TRUE(list.goTo(to));
      EXPECT_EQ(list.position(), to);
      EXPECT_EQ(currentKey(list), static_cast<int>(to)) << from << " -> " << to;
    }
  }
}

TEST(LNLList, NextAndPreviousStopAtTheEnds) {
  LNLList list;
  EXPECT_FALSE(list.next());
  EXPECT_FALSE(list.previous());
  run(list, "a1a2g1");
  EXPECT_FALSE(list.previous());
  EXPECT_TRUE(list.next());
  EXPECT_EQ(currentKey(list), 2);
  EXPECT_FALSE(list.next());
  EXPECT_EQ(list.position(), 2u);
  EXPECT_TRUE(list.previous());
  EXPECT_EQ(list.position(), 1u);
}

TEST(LNLList, FindStopsAtTheFirstAcceptingElement) {
  LNLList list;
  run(list, "a5a7a5a9g4");
  const Item seven(7), five(5), absent(3);
  EXPECT_EQ(list.find(five), 1u);
  EXPECT_EQ(list.position(), 1u);
  EXPECT_EQ(list.find(seven), 2u);
  EXPECT_EQ(list.find(absent), 0u);
  EXPECT_EQ(list.position(), 2u);  // unchanged by a failed find
  LNLList empty;
  EXPECT_EQ(empty.find(five), 0u);
}

TEST(LNLList, TheDefaultEqualityAcceptsOnlyTheElementItself) {
  LNLList list;
  auto owned = std::make_unique<LNLList>();
  const LNListElement *inner = owned.get();
  list.append(std::make_unique<LNLList>());
  list.append(std::move(owned));
  EXPECT_EQ(list.find(*inner), 2u);
  const LNLList stranger;
  EXPECT_EQ(list.find(stranger), 0u);
}

TEST(LNLList, OwnsAndDestroysItsElements) {
  destroyed = 0;
  {
    LNLList list;
    run(list, "a1a2a3a4");
    list.goTo(2);
    list.removeCurrent();
    EXPECT_EQ(destroyed, 1);
    list.replaceCurrent(item(8));
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(LNLList().replaceCurrent(item(9)));  // the refused element is destroyed too
    EXPECT_EQ(destroyed, 3);
    // A list held in a list is destroyed with its own elements.
    auto inner = std::make_unique<LNLList>();
    inner->append(item(5));
    inner->append(item(6));
    list.append(std::move(inner));
  }
  EXPECT_EQ(destroyed, 3 + 3 + 2);  // 1, 8, 4 and the inner list's two
}

TEST(LNLList, LongListsAreFreedWithoutRecursion) {
  destroyed = 0;
  {
    LNLList list;
    for (int k = 0; k < 200000; ++k) list.append(item(k));
    EXPECT_EQ(list.count(), 200000u);
    EXPECT_TRUE(list.goTo(150000));
    EXPECT_EQ(currentKey(list), 149999);
  }
  EXPECT_EQ(destroyed, 200000);
}

}  // namespace
}  // namespace talvorin
