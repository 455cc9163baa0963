// Item and value blocks of notes held in memory: the numbers that name one
// item of an open note (item.h's BLOCKID with a note handle as its pool),
// given out lazily and never reused in a process, and the item lookups the
// item and attachment calls share. Locking memory pools is memory.h's.
#pragma once

#include <cstddef>
#include <string_view>

#include "notes/api/item.h"
#include "notes/db/handles.h"

namespace notesrt::db {

// Set in the block number of a value block; clear in an item block's.
inline constexpr DWORD kValueBlockBit = 0x80000000u;

// The block numbers of note's items, index for index (numbers items that
// have none yet).
std::vector<DWORD> &blocksOf(OpenNote &note);

// The index of the item whose item block (valueBlock false) or value block
// (true) block is, in note (handle `handle`); throws ERR_BAD_BLOCKID.
size_t itemIndexOf(NOTEHANDLE handle, OpenNote &note, const BLOCKID &block, bool valueBlock = false);

BLOCKID itemBlockAt(NOTEHANDLE handle, OpenNote &note, size_t index);
BLOCKID valueBlockAt(NOTEHANDLE handle, OpenNote &note, size_t index);

// Appends item and returns its index; removes the item at index (its blocks
// go stale).
size_t appendItem(OpenNote &note, store::StoredItem item);
void eraseItem(OpenNote &note, size_t index);

// Item names compare with ASCII letters folded.
bool sameItemName(std::string_view a, std::string_view b);

// Throws ERR_BAD_ITEM_NAME unless name (length bytes) is a usable item name.
void requireItemName(const char *name, WORD length);

}  // namespace notesrt::db
