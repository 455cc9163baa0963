// The item calls of item.h on notes held in memory: finding the items of a
// name (first, next, by block), deleting one by name or block, and appending
// one whose value lies in a block. Saving is note_calls.cpp's; attachments
// are attachments.cpp's.
#include <cstring>
#include <optional>

#include "notes/api/item.h"
#include "notes/db/handles.h"
#include "notes/db/item_blocks.h"

using notesrt::db::guarded;
using notesrt::store::fail;

namespace {

using namespace notesrt;

// A name to look for: nameLength 0 means any item.
struct NameFilter {
  std::optional<std::string_view> name;
};

NameFilter filterOf(const char *name, WORD nameLength) {
  if (nameLength == 0) return NameFilter{};
  db::requireItemName(name, nameLength);
  return NameFilter{std::string_view(name, nameLength)};
}

void describe(NOTEHANDLE handle, db::OpenNote &note, db::ItemList::Entry &entry, BLOCKID *retItem, WORD *retType,
              BLOCKID *retValue, DWORD *retValueLength) {
  const store::StoredItem &item = entry.item;
  if (retItem) *retItem = db::itemBlockOf(handle, note, entry);
  if (retType) *retType = item.type();
  if (retValue) *retValue = db::valueBlockOf(handle, note, entry);
  if (retValueLength) *retValueLength = static_cast<DWORD>(item.typedValue.size());
}

// The first item the filter takes: the first of the note, or the first after
// `after` when it is given.
db::ItemList::Entry *findFrom(db::OpenNote &note, const db::ItemList::Entry *after, const NameFilter &filter) {
  db::ItemList &items = note.items;
  if (!filter.name) return after == nullptr ? items.first() : items.next(*after);
  return after == nullptr ? items.firstNamed(*filter.name) : items.nextNamed(*after, *filter.name);
}

STATUS found(NOTEHANDLE handle, db::OpenNote &note, db::ItemList::Entry *entry, BLOCKID *retItem, WORD *retType,
             BLOCKID *retValue, DWORD *retValueLength) {
  if (entry == nullptr) return ERR_ITEM_NOT_FOUND;
  describe(handle, note, *entry, retItem, retType, retValue, retValueLength);
  return NOERROR;
}

// The bytes a value block (of a note or a memory pool) holds, copied.
std::string bytesOfBlock(const BLOCKID &value, DWORD length) {
  if (value.pool == NULLHANDLE) fail(ERR_BAD_PARAMETER);
  // A note's value block, or else (the usual case) a memory pool's bytes.
  if (db::OpenNote *source = db::findNote(value.pool)) {
    const store::StoredItem &item = db::itemOfBlock(value.pool, *source, value, true).item;
    if (length != item.typedValue.size()) fail(ERR_BAD_PARAMETER);
    return item.typedValue;
  }
  DWORD size = 0;
  if (OSMemGetSize(value.pool, &size) != NOERROR) fail(ERR_BAD_HANDLE);
  if (static_cast<uint64_t>(value.block) + length > size) fail(ERR_BAD_PARAMETER);
  const char *bytes = static_cast<const char *>(OSLock(value.pool));
  if (bytes == nullptr) fail(ERR_BAD_HANDLE);
  std::string copy(bytes + value.block, length);
  OSUnlock(value.pool);
  return copy;
}

}  // namespace

NOTESAPI STATUS NSFItemInfo(NOTEHANDLE note, const char *name, WORD nameLength, BLOCKID *retItem, WORD *retType,
                            BLOCKID *retValue, DWORD *retValueLength) {
  return guarded([&] {
    db::OpenNote &open = db::noteHandle(note);
    const NameFilter filter = filterOf(name, nameLength);
    return found(note, open, findFrom(open, nullptr, filter), retItem, retType, retValue, retValueLength);
  });
}

NOTESAPI STATUS NSFItemInfoNext(NOTEHANDLE note, BLOCKID previousItem, const char *name, WORD nameLength,
                                BLOCKID *retItem, WORD *retType, BLOCKID *retValue, DWORD *retValueLength) {
  return guarded([&] {
    db::OpenNote &open = db::noteHandle(note);
    const NameFilter filter = filterOf(name, nameLength);
    const db::ItemList::Entry &previous = db::itemOfBlock(note, open, previousItem);
    return found(note, open, findFrom(open, &previous, filter), retItem, retType, retValue, retValueLength);
  });
}

NOTESAPI STATUS NSFItemQuery(NOTEHANDLE note, BLOCKID item, char *retName, WORD nameBufferLength,
                             WORD *retNameLength, WORD *retFlags, WORD *retType, BLOCKID *retValue,
                             DWORD *retValueLength) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    db::ItemList::Entry &entry = db::itemOfBlock(note, open, item);
    const store::StoredItem &queried = entry.item;
    if (retName) {
      if (nameBufferLength <= queried.name.size()) return ERR_BAD_PARAMETER;
      std::memcpy(retName, queried.name.data(), queried.name.size());
      retName[queried.name.size()] = '\0';
    }
    if (retNameLength) *retNameLength = static_cast<WORD>(queried.name.size());
    if (retFlags) *retFlags = queried.flags;
    describe(note, open, entry, nullptr, retType, retValue, retValueLength);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFItemDelete(NOTEHANDLE note, const char *name, WORD nameLength) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    db::requireItemName(name, nameLength);
    db::ItemList::Entry *first = open.items.firstNamed(std::string_view(name, nameLength));
    if (first == nullptr) return ERR_ITEM_NOT_FOUND;
    open.items.erase(*first);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFItemDeleteByBLOCKID(NOTEHANDLE note, BLOCKID item) {
  return guarded([&] {
    db::OpenNote &open = db::noteHandle(note);
    open.items.erase(db::itemOfBlock(note, open, item));
    return NOERROR;
  });
}

NOTESAPI STATUS NSFItemAppendByBLOCKID(NOTEHANDLE note, WORD flags, const char *name, WORD nameLength,
                                       BLOCKID value, DWORD valueLength, BLOCKID *retItem) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    db::requireItemName(name, nameLength);
    if (valueLength < 2) return ERR_BAD_PARAMETER;
    store::StoredItem item;
    item.name.assign(name, nameLength);
    item.flags = flags;
    item.typedValue = bytesOfBlock(value, valueLength);
    // bytesOfBlock may have looked up another note; this one is still valid
    // (nothing was closed), and its items are only now changed.
    db::ItemList::Entry &appended = open.items.append(std::move(item));
    if (retItem) *retItem = db::itemBlockOf(note, open, appended);
    return NOERROR;
  });
}
