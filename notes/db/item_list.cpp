// ItemList: a list of entries with a chain per item name and a map of block
// numbers, both kept in step with every append and erase. The name index is
// built only when a name is first looked up, so that a note that is only
// scanned and saved never pays for it.
#include "notes/db/item_list.h"

#include <utility>

namespace notesrt::db {

namespace {

// Item names compare with ASCII letters folded.
std::string folded(std::string_view name) {
  std::string key(name);
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void ItemList::reset(std::vector<store::StoredItem> items) {
  std::list<Entry> entries;
  for (store::StoredItem &item : items) {
    Entry &entry = entries.emplace_back();
    entry.item = std::move(item);
    entry.order_ = nextOrder_++;
    entry.self_ = std::prev(entries.end());
  }
  entries_.swap(entries);
  names_.clear();
  namesIndexed_ = false;
  blocks_.clear();
}

ItemList::Entry *ItemList::first() { return entries_.empty() ? nullptr : &entries_.front(); }

ItemList::Entry *ItemList::next(const Entry &after) {
  const auto following = std::next(after.self_);
  return following == entries_.end() ? nullptr : &*following;
}

void ItemList::indexNames() {
  if (namesIndexed_) return;
  names_.reserve(entries_.size());
  for (Entry &entry : entries_) link(entry);
  namesIndexed_ = true;
}

void ItemList::link(Entry &entry) {
  Chain &chain = names_[folded(entry.item.name)];
  entry.previousSame_ = chain.last;
  entry.nextSame_ = nullptr;
  if (chain.last != nullptr) chain.last->nextSame_ = &entry;
  else chain.first = &entry;
  chain.last = &entry;
}

void ItemList::unlink(Entry &entry) {
  const auto found = names_.find(folded(entry.item.name));
  if (found == names_.end()) return;
  Chain &chain = found->second;
  if (entry.previousSame_ != nullptr) entry.previousSame_->nextSame_ = entry.nextSame_;
  else chain.first = entry.nextSame_;
  if (entry.nextSame_ != nullptr) entry.nextSame_->previousSame_ = entry.previousSame_;
  else chain.last = entry.previousSame_;
  if (chain.first == nullptr) names_.erase(found);
}

ItemList::Entry *ItemList::firstNamed(std::string_view name) {
  indexNames();
  const auto found = names_.find(folded(name));
  return found == names_.end() ? nullptr : found->second.first;
}

ItemList::Entry *ItemList::nextNamed(const Entry &after, std::string_view name) {
  indexNames();
  if (sameName(after.item.name, name)) return after.nextSame_;
  // Another name than the previous item's: the first of its items behind it.
  const auto found = names_.find(folded(name));
  if (found == names_.end()) return nullptr;
  for (Entry *entry = found->second.first; entry != nullptr; entry = entry->nextSame_)
    if (entry->order_ > after.order_) return entry;
  return nullptr;
}

ItemList::Entry *ItemList::byBlock(DWORD block) {
  const auto found = blocks_.find(block);
  return found == blocks_.end() ? nullptr : found->second;
}

void ItemList::setBlock(Entry &entry, DWORD block) {
  blocks_.emplace(block, &entry);
  entry.block_ = block;
}

ItemList::Entry &ItemList::append(store::StoredItem item) {
  // Every allocation before the entry is in, so that a failure leaves the
  // list as it was.
  std::list<Entry> one(1);
  Entry &entry = one.front();
  entry.item = std::move(item);
  if (namesIndexed_) link(entry);
  entry.order_ = nextOrder_++;
  entry.self_ = one.begin();
  entries_.splice(entries_.end(), one);
  return entry;
}

void ItemList::erase(Entry &entry) {
  if (namesIndexed_) unlink(entry);
  if (entry.block_ != 0) blocks_.erase(entry.block_);
  entries_.erase(entry.self_);
}

std::vector<store::StoredItem> ItemList::takeAll() {
  std::vector<store::StoredItem> items;
  items.reserve(entries_.size());
  for (Entry &entry : entries_) items.push_back(std::move(entry.item));
  return items;
}

void ItemList::giveBack(std::vector<store::StoredItem> items) {
  auto item = items.begin();
  for (Entry &entry : entries_) {
    if (item == items.end()) break;
    entry.item = std::move(*item++);
  }
}

std::vector<store::StoredItem> ItemList::copyAll() const {
  std::vector<store::StoredItem> items;
  items.reserve(entries_.size());
  for (const Entry &entry : entries_) items.push_back(entry.item);
  return items;
}

}  // namespace notesrt::db
