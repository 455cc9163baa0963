// Inside view of the memory handles of notes/api/memory.h: their limits and
// how many are in use, for the runtime's own code and its tests. The C API
// itself lives in memory_handles.cpp.
#pragma once

#include <cstddef>

#include "notes/api/notes_types.h"
#include "notes/core/handle_table.h"

namespace notesrt {

// Largest block OSMemAlloc gives (64 MB), and how many blocks may exist at once.
inline constexpr DWORD kMaxMemoryBlockSize = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxMemoryHandles = kHandleTableCapacity;

// Number of blocks allocated and not yet freed in this process. Thread-safe.
std::size_t memoryHandlesInUse();

}  // namespace notesrt
