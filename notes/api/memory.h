/* Memory handles of the Notes runtime.
 * A handle names a block the runtime owns; the caller locks it to reach the
 * bytes, unlocks it, and frees it when done. A bad, stale or freed handle is a
 * status (ERR_BAD_HANDLE) or a null pointer, never a crash. Thread-safe. */
#ifndef NOTESRT_API_MEMORY_H
#define NOTESRT_API_MEMORY_H

#include "notes_types.h"

/* Allocates size bytes (1 to 64 MB), zero-filled, of the given caller-chosen
 * type; *retHandle receives the handle. ERR_BAD_SIZE, ERR_MEMORY,
 * ERR_TOO_MANY_HANDLES on failure (then *retHandle is NULLHANDLE). */
NOTESAPI STATUS OSMemAlloc(WORD blockType, DWORD size, DHANDLE *retHandle);

/* Locks the block and returns its address, or a null pointer for a bad handle.
 * Locks nest: each OSLock needs its OSUnlock. The address stays valid while locked. */
NOTESAPI void *OSLock(DHANDLE handle);

/* Undoes one OSLock; returns 1, or 0 for a bad handle or a block not locked. */
NOTESAPI BOOL OSUnlock(DHANDLE handle);

/* Frees the block (even when still locked: the lock is dropped). ERR_BAD_HANDLE
 * for a bad handle. NULLHANDLE is refused with ERR_BAD_HANDLE as well. */
NOTESAPI STATUS OSMemFree(DHANDLE handle);

/* Changes the size of an unlocked block to newSize bytes (1 to 64 MB): the
 * bytes up to the smaller size are kept, new bytes are zeros; the handle stays
 * the same. ERR_BAD_HANDLE, ERR_BAD_SIZE, ERR_HANDLE_LOCKED (the block is
 * locked: its address must not move), ERR_MEMORY; the block is then unchanged. */
NOTESAPI STATUS OSMemRealloc(DHANDLE handle, DWORD newSize);

/* Size of the block in bytes. ERR_BAD_HANDLE for a bad handle. */
NOTESAPI STATUS OSMemGetSize(DHANDLE handle, DWORD *retSize);

#endif
