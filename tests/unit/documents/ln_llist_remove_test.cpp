// LNLList::remove, which takes an element out by its node without walking
// the list: for every element and every cursor position of a short list, it
// leaves the same elements, cursor and position as moving the cursor there
// and removing the current element, and the cursor moves on from there as
// it would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "package/documents/ln_llist.h"

namespace talvorin {
namespace {

struct Item : LNListElement {
  explicit Item(int k) : key(k) {}
  int key;
};

// A list of the keys 1 to n, with the node of each key.
struct Numbered {
  LNLList list;
  std::vector<LNLList::Node *> nodes;
  explicit Numbered(int n) {
    nodes.push_back(nullptr);
    for (int k = 1; k <= n; ++k) {
      list.append(std::make_unique<Item>(k));
      nodes.push_back(list.currentNode());
    }
  }
};

int currentKey(const LNLList &list) {
  const Item *current = list.currentAs<Item>();
  return current == nullptr ? -1 : current->key;
}

// Position, current key, and the keys in order (cursor put back).
struct State {
  uint32_t position;
  int current;
  std::vector<int> keys;
  bool operator==(const State &) const = default;
};
State stateOf(LNLList &list) {
  State state{list.position(), currentKey(list), {}};
  const uint32_t at = list.position();
  for (uint32_t n = 1; list.goTo(n); ++n) state.keys.push_back(currentKey(list));
  if (at != 0) list.goTo(at);
  return state;
}

TEST(LNLListRemove, LeavesWhatMovingThereAndRemovingLeaves) {
  constexpr int kSize = 5;
  // What follows a removal: nothing, a move on, a move back, inserts.
  enum class Then { Nothing, Next, Previous, InsertAfter, InsertBefore };
  for (Then then : {Then::Nothing, Then::Next, Then::Previous, Then::InsertAfter, Then::InsertBefore}) {
    for (int removed = 1; removed <= kSize; ++removed) {
      for (uint32_t cursor = 1; cursor <= kSize; ++cursor) {
        Numbered byNode(kSize), byCursor(kSize);
        ASSERT_TRUE(byNode.list.goTo(cursor));
        ASSERT_TRUE(byNode.list.remove(byNode.nodes[removed]));
        ASSERT_TRUE(byCursor.list.goTo(static_cast<uint32_t>(removed)));
        ASSERT_TRUE(byCursor.list.removeCurrent());
        for (LNLList *list : {&byNode.list, &byCursor.list}) {
          switch (then) {
            case Then::Nothing: break;
            case Then::Next: list->next(); break;
            case Then::Previous: list->previous(); break;
            case Then::InsertAfter: list->insertAfter(std::make_unique<Item>(9)); break;
            case Then::InsertBefore: list->insertBefore(std::make_unique<Item>(9)); break;
          }
        }
        EXPECT_EQ(stateOf(byNode.list), stateOf(byCursor.list))
            << "removed " << removed << " cursor " << cursor << " then " << static_cast<int>(then);
        EXPECT_EQ(byNode.list.count(), byCursor.list.count());
      }
    }
  }
}

TEST(LNLListRemove, EveryElementByNodeInAnyOrder) {
  Numbered numbered(6);
  std::vector<int> left = {1, 2, 3, 4, 5, 6};
  for (int k : {4, 6, 1, 3, 5, 2}) {
    ASSERT_TRUE(numbered.list.remove(numbered.nodes[k]));
    std::erase(left, k);
    EXPECT_EQ(stateOf(numbered.list).keys, left);
  }
  EXPECT_EQ(numbered.list.count(), 0u);
  EXPECT_EQ(numbered.list.position(), 0u);
  EXPECT_EQ(numbered.list.currentNode(), nullptr);
  EXPECT_FALSE(numbered.list.remove(nullptr));
}

}  // namespace
}  // namespace talvorin
