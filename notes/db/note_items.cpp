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
  bool matches(const store::StoredItem &item) const { return !name || db::sameItemName(*name, item.name); }
};

NameFilter filterOf(const char *name, WORD nameLength) {
  if (nameLength == 0) return NameFilter{};
  db::requireItemName(name, nameLength);
  return NameFilter{std::string_view(name, nameLength)};
}

void describe(NOTEHANDLE handle, db::OpenNote &note, size_t index, BLOCKID *retItem, WORD *retType,
              BLOCKID *retValue, DWORD *retValueLength) {
  const store::StoredItem &item = note.record.items[index];
  if (retItem) *retItem = db::itemBlockAt(handle, note, index);
  if (retType) *retType = item.type();
  if (retValue) *retValue = db::valueBlockAt(handle, note, index);
  if (retValueLength) *retValueLength = static_cast<DWORD>(item.typedValue.size());
}

STATUS findFrom(NOTEHANDLE handle, db::OpenNote &note, size_t start, const NameFilter &filter, BLOCKID *retItem,
                WORD *retType, BLOCKID *retValue, DWORD *retValueLength) {
  const std::vector<store::StoredItem> &items = note.record.items;
  for (size_t index = start; index < items.size(); ++index)
    if (filter.matches(items[index])) {
      describe(handle, note, index, retItem, retType, retValue, retValueLength);
      return NOERROR;
    }
  return ERR_ITEM_NOT_FOUND;
}

// The bytes a value block (of a note or a memory pool) holds, copied.
std::string bytesOfBlock(const BLOCKID &value, DWORD length) {
  if (value.pool == NULLHANDLE) fail(ERR_BAD_PARAMETER);
  try {
    db::OpenNote &source = db::noteHandle(value.pool);
    const store::StoredItem &item = source.record.items[db::itemIndexOf(value.pool, source, value, true)];
    if (length != item.typedValue.size()) fail(ERR_BAD_PARAMETER);
    return item.typedValue;
  } catch (const store::StoreError &error) {
    if (error.status != ERR_BAD_NOTEHANDLE) throw;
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
    return findFrom(note, open, 0, filterOf(name, nameLength), retItem, retType, retValue, retValueLength);
  });
}

NOTESAPI STATUS NSFItemInfoNext(NOTEHANDLE note, BLOCKID previousItem, const char *name, WORD nameLength,
                                BLOCKID *retItem, WORD *retType, BLOCKID *retValue, DWORD *retValueLength) {
  return guarded([&] {
    db::OpenNote &open = db::noteHandle(note);
    const NameFilter filter = filterOf(name, nameLength);
    const size_t previous = db::itemIndexOf(note, open, previousItem);
    return findFrom(note, open, previous + 1, filter, retItem, retType, retValue, retValueLength);
  });
}

NOTESAPI STATUS NSFItemQuery(NOTEHANDLE note, BLOCKID item, char *retName, WORD nameBufferLength,
                             WORD *retNameLength, WORD *retFlags, WORD *retType, BLOCKID *retValue,
                             DWORD *retValueLength) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    const size_t index = db::itemIndexOf(note, open, item);
    const store::StoredItem &found = open.record.items[index];
    if (retName) {
      if (nameBufferLength <= found.name.size()) return ERR_BAD_PARAMETER;
      std::memcpy(retName, found.name.data(), found.name.size());
      retName[found.name.size()] = '\0';
    }
    if (retNameLength) *retNameLength = static_cast<WORD>(found.name.size());
    if (retFlags) *retFlags = found.flags;
    describe(note, open, index, nullptr, retType, retValue, retValueLength);
    return NOERROR;
  });
}

NOTESAPI STATUS NSFItemDelete(NOTEHANDLE note, const char *name, WORD nameLength) {
  return guarded([&]() -> STATUS {
    db::OpenNote &open = db::noteHandle(note);
    db::requireItemName(name, nameLength);
    const NameFilter filter{std::string_view(name, nameLength)};
    const std::vector<store::StoredItem> &items = open.record.items;
    for (size_t index = 0; index < items.size(); ++index)
      if (filter.matches(items[index])) {
        db::eraseItem(open, index);
        return NOERROR;
      }
    return ERR_ITEM_NOT_FOUND;
  });
}

NOTESAPI STATUS NSFItemDeleteByBLOCKID(NOTEHANDLE note, BLOCKID item) {
  return guarded([&] {
    db::OpenNote &open = db::noteHandle(note);
    db::eraseItem(open, db::itemIndexOf(note, open, item));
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
    const size_t index = db::appendItem(open, std::move(item));
    if (retItem) *retItem = db::itemBlockAt(note, open, index);
    return NOERROR;
  });
}
