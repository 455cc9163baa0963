// Item and value blocks of notes held in memory: the numbers that name one
// item of an open note (item.h's BLOCKID with a note handle as its pool),
// given out lazily and never reused in a process, and the item lookups the
// item and attachment calls share. The items themselves are item_list.h's;
// locking memory pools is memory.h's.
#pragma once

#include <cstddef>
#include <string_view>

#include "notes/api/item.h"
#include "notes/db/handles.h"

namespace notesrt::db {

// Set in the block number of a value block; clear in an item block's.
inline constexpr DWORD kValueBlockBit = 0x80000000u;

// The item of note (handle `handle`) whose item block (valueBlock false) or
// value block (true) block is; throws ERR_BAD_BLOCKID.
ItemList::Entry &itemOfBlock(NOTEHANDLE handle, OpenNote &note, const BLOCKID &block, bool valueBlock = false);

// The item and value blocks of an item of note, numbering it at its first.
BLOCKID itemBlockOf(NOTEHANDLE handle, OpenNote &note, ItemList::Entry &item);
BLOCKID valueBlockOf(NOTEHANDLE handle, OpenNote &note, ItemList::Entry &item);

// Throws ERR_BAD_ITEM_NAME unless name (length bytes) is a usable item name.
void requireItemName(const char *name, WORD length);

}  // namespace notesrt::db
