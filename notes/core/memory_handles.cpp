// Memory handles: OSMemAlloc, OSLock, OSUnlock, OSMemFree, OSMemRealloc,
// OSMemGetSize.
// Blocks live in one process-wide handle table behind a mutex; they do not
// depend on NotesInit and live until OSMemFree or the end of the process.
// What a block holds is the caller's business.
#include "notes/core/memory_handles.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "notes/api/memory.h"
#include "notes/api/status.h"

namespace notesrt {

namespace {

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};

struct MemoryBlock {
  std::unique_ptr<void, FreeDeleter> bytes;
  DWORD size = 0;
  WORD type = 0;
  DWORD lockCount = 0;
};

struct MemoryTable {
  std::mutex mutex;
  HandleTable<MemoryBlock> blocks{false};
};

// Never destroyed: blocks may still be freed by other static destructors.
MemoryTable &table() {
  static MemoryTable *instance = new MemoryTable;
  return *instance;
}

}  // namespace

std::size_t memoryHandlesInUse() {
  MemoryTable &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  return t.blocks.size();
}

}  // namespace notesrt

using notesrt::MemoryBlock;

NOTESAPI STATUS OSMemAlloc(WORD blockType, DWORD size, DHANDLE *retHandle) {
  if (retHandle == nullptr) return ERR_BAD_PARAMETER;
  *retHandle = NULLHANDLE;
  if (size == 0 || size > notesrt::kMaxMemoryBlockSize) return ERR_BAD_SIZE;
  // calloc: large blocks come zeroed from the system without being touched.
  std::unique_ptr<void, notesrt::FreeDeleter> bytes(std::calloc(1, size));
  if (!bytes) return ERR_MEMORY;
  try {
    notesrt::MemoryTable &t = notesrt::table();
    std::lock_guard<std::mutex> guard(t.mutex);
    const DHANDLE handle = t.blocks.insert(MemoryBlock{std::move(bytes), size, blockType, 0});
    if (handle == NULLHANDLE) return ERR_TOO_MANY_HANDLES;
    *retHandle = handle;
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI void *OSLock(DHANDLE handle) {
  notesrt::MemoryTable &t = notesrt::table();
  std::lock_guard<std::mutex> guard(t.mutex);
  MemoryBlock *block = t.blocks.find(handle);
  if (block == nullptr || block->lockCount == UINT32_MAX) return nullptr;
  ++block->lockCount;
  return block->bytes.get();
}

NOTESAPI BOOL OSUnlock(DHANDLE handle) {
  notesrt::MemoryTable &t = notesrt::table();
  std::lock_guard<std::mutex> guard(t.mutex);
  MemoryBlock *block = t.blocks.find(handle);
  if (block == nullptr || block->lockCount == 0) return 0;
  --block->lockCount;
  return 1;
}

NOTESAPI STATUS OSMemFree(DHANDLE handle) {
  std::unique_ptr<void, notesrt::FreeDeleter> bytes;  // released outside the mutex
  notesrt::MemoryTable &t = notesrt::table();
  std::lock_guard<std::mutex> guard(t.mutex);
  MemoryBlock *block = t.blocks.find(handle);
  if (block == nullptr) return ERR_BAD_HANDLE;
  bytes = std::move(block->bytes);
  t.blocks.erase(handle);
  return NOERROR;
}

NOTESAPI STATUS OSMemRealloc(DHANDLE handle, DWORD newSize) {
  if (newSize == 0 || newSize > notesrt::kMaxMemoryBlockSize) return ERR_BAD_SIZE;
  notesrt::MemoryTable &t = notesrt::table();
  std::lock_guard<std::mutex> guard(t.mutex);
  MemoryBlock *block = t.blocks.find(handle);
  if (block == nullptr) return ERR_BAD_HANDLE;
  if (block->lockCount != 0) return ERR_HANDLE_LOCKED;
  void *moved = std::realloc(block->bytes.get(), newSize);
  if (moved == nullptr) return ERR_MEMORY;
  block->bytes.release();
  block->bytes.reset(moved);
  if (newSize > block->size) std::memset(static_cast<char *>(moved) + block->size, 0, newSize - block->size);
  block->size = newSize;
  return NOERROR;
}

NOTESAPI STATUS OSMemGetSize(DHANDLE handle, DWORD *retSize) {
  if (retSize == nullptr) return ERR_BAD_PARAMETER;
  notesrt::MemoryTable &t = notesrt::table();
  std::lock_guard<std::mutex> guard(t.mutex);
  const MemoryBlock *block = t.blocks.find(handle);
  if (block == nullptr) return ERR_BAD_HANDLE;
  *retSize = block->size;
  return NOERROR;
}
