// The items of a note held in memory behind a note handle (handles.h's
// OpenNote), in the note's item order. Appending at the end and removing any
// item leave the others in place, and the items of a name and the item of a
// block number are found without walking the note, so that editing every item
// of a wide note costs the same per item however many it holds. The block
// numbers themselves are given out by item_blocks.cpp; the item calls are
// note_items.cpp's.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "notes/store/database_file.h"

namespace notesrt::db {

// Not thread-safe: callers hold the API lock. Copying and moving are
// disabled: entries point at each other.
class ItemList {
 public:
  // One item in the list. Its address is stable until it is erased.
  class Entry {
   public:
    store::StoredItem item;
    // The item block number given out for it (item_blocks.cpp); 0 while none.
    DWORD block() const { return block_; }

   private:
    friend class ItemList;
    DWORD block_ = 0;
    uint64_t order_ = 0;  // grows in item order
    // The neighbours among the items of its name, while names are indexed.
    Entry *nextSame_ = nullptr;
    Entry *previousSame_ = nullptr;
    std::list<Entry>::iterator self_;
  };

  ItemList() = default;
  ItemList(const ItemList &) = delete;
  ItemList &operator=(const ItemList &) = delete;

  // Replaces every item by items, in their order; no item has a block number.
  void reset(std::vector<store::StoredItem> items);

  size_t size() const { return entries_.size(); }
  const std::list<Entry> &entries() const { return entries_; }

  // The first item, or the one after `after`, in item order; nullptr when
  // there is none.
  Entry *first();
  Entry *next(const Entry &after);
  // The first item named name (ASCII letters folded), or the first such item
  // after `after` in item order; nullptr when there is none.
  Entry *firstNamed(std::string_view name);
  Entry *nextNamed(const Entry &after, std::string_view name);

  // The item whose item block number is block; nullptr for a number no item
  // holds (never given, or its item erased).
  Entry *byBlock(DWORD block);
  // Records block (a number never given before) as entry's block number.
  void setBlock(Entry &entry, DWORD block);

  // Appends item at the end and returns its entry.
  Entry &append(store::StoredItem item);
  // Removes entry; its block number then names no item.
  void erase(Entry &entry);

  // Moves every item out, in item order, leaving the entries (and their block
  // numbers) without their items until giveBack hands the same number of
  // items back in the same order. For saving, which reads items in a vector.
  std::vector<store::StoredItem> takeAll();
  void giveBack(std::vector<store::StoredItem> items);
  // A copy of every item, in item order.
  std::vector<store::StoredItem> copyAll() const;

 private:
  struct Chain {
    Entry *first = nullptr;
    Entry *last = nullptr;
  };

  // Builds the name index at the first lookup by name; kept from then on.
  void indexNames();
  void link(Entry &entry);
  void unlink(Entry &entry);

  std::list<Entry> entries_;
  uint64_t nextOrder_ = 0;
  bool namesIndexed_ = false;
  std::unordered_map<std::string, Chain> names_;  // folded name to its items
  std::unordered_map<DWORD, Entry *> blocks_;     // block numbers given out
};

}  // namespace notesrt::db
