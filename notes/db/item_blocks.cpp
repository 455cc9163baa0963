// Block numbers of the items of open notes and OSLockBlock / OSUnlockBlock,
// which reach either an item's value (a note pool) or a byte offset of a
// memory block (a memory pool). The item calls themselves are note_items.cpp.
#include "notes/db/item_blocks.h"

#include <algorithm>
#include <mutex>

#include "notes/api/memory.h"

namespace notesrt::db {

namespace {

// Process-wide, so that a block of a closed note never names an item of a
// later note that reuses its handle. Callers hold the API lock.
DWORD nextBlockNumber() {
  static DWORD next = 1;
  const DWORD number = next++;
  if (next >= kValueBlockBit) next = 1;
  return number;
}

// The value of the item a note pool's block names; null when pool is not a
// note handle or the block is not a value block of one of its items.
store::StoredItem *valueOfNoteBlock(const BLOCKID &block, bool *isNotePool) {
  *isNotePool = false;
  if (!NotesIsInitialized()) return nullptr;
  try {
    std::lock_guard<std::recursive_mutex> lock(apiMutex());
    OpenNote &note = noteHandle(block.pool);
    *isNotePool = true;
    return &note.record.items[itemIndexOf(block.pool, note, block, true)];
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::vector<DWORD> &blocksOf(OpenNote &note) {
  std::vector<DWORD> &blocks = note.itemBlocks;
  // Only the item calls remove items, and they keep both lists in step; a
  // shorter item list means they were replaced wholesale, so renumber.
  if (blocks.size() > note.record.items.size()) blocks.clear();
  while (blocks.size() < note.record.items.size()) blocks.push_back(nextBlockNumber());
  return blocks;
}

size_t itemIndexOf(NOTEHANDLE handle, OpenNote &note, const BLOCKID &block, bool valueBlock) {
  const bool isValue = (block.block & kValueBlockBit) != 0;
  if (block.pool != handle || isValue != valueBlock || block.spare != 0) store::fail(ERR_BAD_BLOCKID);
  const std::vector<DWORD> &blocks = blocksOf(note);
  const auto found = std::ranges::find(blocks, block.block & ~kValueBlockBit);
  if (found == blocks.end()) store::fail(ERR_BAD_BLOCKID);
  return static_cast<size_t>(found - blocks.begin());
}

BLOCKID itemBlockAt(NOTEHANDLE handle, OpenNote &note, size_t index) {
  return BLOCKID{handle, 0, blocksOf(note).at(index)};
}

BLOCKID valueBlockAt(NOTEHANDLE handle, OpenNote &note, size_t index) {
  return BLOCKID{handle, 0, blocksOf(note).at(index) | kValueBlockBit};
}

size_t appendItem(OpenNote &note, store::StoredItem item) {
  blocksOf(note);
  // Room first, so that the block list cannot fail to grow once the item is
  // in; grown geometrically, since reserving one more each time copies the
  // whole list on every append.
  std::vector<DWORD> &blocks = note.itemBlocks;
  if (blocks.size() == blocks.capacity()) blocks.reserve(std::max<size_t>(16, 2 * blocks.size()));
  note.record.items.push_back(std::move(item));
  note.itemBlocks.push_back(nextBlockNumber());
  return note.record.items.size() - 1;
}

void eraseItem(OpenNote &note, size_t index) {
  std::vector<DWORD> &blocks = blocksOf(note);
  note.record.items.erase(note.record.items.begin() + static_cast<std::ptrdiff_t>(index));
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
}

bool sameItemName(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

void requireItemName(const char *name, WORD length) {
  if (name == nullptr || length == 0 || length > MAXITEMNAME) store::fail(ERR_BAD_ITEM_NAME);
}

}  // namespace notesrt::db

using notesrt::db::valueOfNoteBlock;

NOTESAPI void *OSLockBlock(BLOCKID block) {
  if (block.pool == NULLHANDLE) return nullptr;
  bool isNotePool = false;
  if (notesrt::store::StoredItem *item = valueOfNoteBlock(block, &isNotePool)) return item->typedValue.data();
  if (isNotePool) return nullptr;
  DWORD size = 0;
  if (OSMemGetSize(block.pool, &size) != NOERROR || block.block >= size) return nullptr;
  char *bytes = static_cast<char *>(OSLock(block.pool));
  return bytes ? bytes + block.block : nullptr;
}

NOTESAPI BOOL OSUnlockBlock(BLOCKID block) {
  if (block.pool == NULLHANDLE) return 0;
  bool isNotePool = false;
  if (valueOfNoteBlock(block, &isNotePool)) return 1;
  if (isNotePool) return 0;
  return OSUnlock(block.pool);
}
