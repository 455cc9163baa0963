// What a save of a note checks and frees besides writing it: the item rules of
// the update flags UPDATE_DUPLICATES and UPDATE_NAME_KEY_WARNING, and the
// objects a new version of a note no longer refers to. Runs inside the save's
// write transaction (DatabaseFile::saveNote); throws StoreError.
#pragma once

#include <vector>

#include "notes/store/database_file.h"

namespace notesrt::store {

// Throws ERR_DUPLICATE_ITEMS or ERR_NEW_ITEM_NAMES when note may not be saved
// with updateFlags (the rules are item.h's). Call before the stored version of
// the note is replaced: its own names count as known.
void checkSaveRules(Connection &connection, const NoteRecord &note, WORD updateFlags);

// The object IDs that items refer to (TYPE_OBJECT items of at least 6 bytes).
std::vector<DWORD> objectsOfItems(const std::vector<StoredItem> &items);

// Frees each of candidates that no item of any saved note refers to; call
// after the new version of the note is written.
void freeUnreferencedObjects(Connection &connection, const std::vector<DWORD> &candidates);

}  // namespace notesrt::store
