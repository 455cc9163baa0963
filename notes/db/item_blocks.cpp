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
    return &itemOfBlock(block.pool, note, block, true).item;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

ItemList::Entry &itemOfBlock(NOTEHANDLE handle, OpenNote &note, const BLOCKID &block, bool valueBlock) {
  const bool isValue = (block.block & kValueBlockBit) != 0;
  if (block.pool != handle || isValue != valueBlock || block.spare != 0) store::fail(ERR_BAD_BLOCKID);
  ItemList::Entry *item = note.items.byBlock(block.block & ~kValueBlockBit);
  if (item == nullptr) store::fail(ERR_BAD_BLOCKID);
  return *item;
}

BLOCKID itemBlockOf(NOTEHANDLE handle, OpenNote &note, ItemList::Entry &item) {
  if (item.block() == 0) note.items.setBlock(item, nextBlockNumber());
  return BLOCKID{handle, 0, item.block()};
}

BLOCKID valueBlockOf(NOTEHANDLE handle, OpenNote &note, ItemList::Entry &item) {
  BLOCKID block = itemBlockOf(handle, note, item);
  block.block |= kValueBlockBit;
  return block;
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
