// The save rules of the update flags and the release of objects a saved note
// no longer refers to. Names are compared with ASCII letters folded, as item
// names are everywhere in the runtime. The SQL lives here so that the save in
// database_file.cpp only calls these steps.
#include "notes/store/save_rules.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "notes/api/item.h"
#include "notes/api/status.h"
#include "notes/core/text.h"
#include "notes/store/time_keys.h"

namespace notesrt::store {

namespace {

// Item types whose values are kept in several items of one name by design.
constexpr WORD kMultiItemTypes[] = {TYPE_COMPOSITE, TYPE_OBJECT, TYPE_USERDATA};

// The object ID inside a TYPE_OBJECT value: after the object type word.
constexpr size_t kObjectIdOffset = 2;

std::string folded(std::string_view name) {
  std::string out(name);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool isMultiItemType(WORD type) { return std::ranges::find(kMultiItemTypes, type) != std::end(kMultiItemTypes); }

// Several items of one name are allowed only when all are of one type that
// is kept that way. The items are sorted by name through their positions,
// without a folded copy of any name.
bool hasDisallowedDuplicates(const std::vector<StoredItem> &items) {
  if (items.size() < 2) return false;
  std::vector<uint32_t> order(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return compareIgnoringCase(items[a].name, items[b].name) < 0; });
  for (size_t i = 1; i < order.size(); ++i) {
    const StoredItem &previous = items[order[i - 1]], &item = items[order[i]];
    if (compareIgnoringCase(previous.name, item.name) != 0) continue;
    if (item.type() != previous.type() || !isMultiItemType(item.type())) return true;
  }
  return false;
}

bool nameKnown(Connection &connection, const std::string &foldedName) {
  Query query(connection,
              "SELECT 1 FROM items WHERE lower(CAST(name AS TEXT)) = CAST(?1 AS TEXT) LIMIT 1");
  query.bindBlob(1, foldedName);
  return query.step();
}

bool objectReferenced(Connection &connection, DWORD objectId) {
  std::string id;
  putDword(id, objectId);
  Query query(connection, "SELECT 1 FROM items WHERE type = ?1 AND substr(value, 3, 4) = ?2 LIMIT 1");
  query.bind(1, TYPE_OBJECT).bindBlob(2, id);
  return query.step();
}

}  // namespace

void checkSaveRules(Connection &connection, const NoteRecord &note, WORD updateFlags) {
  if (!(updateFlags & UPDATE_DUPLICATES) && hasDisallowedDuplicates(note.items)) fail(ERR_DUPLICATE_ITEMS);
  if (updateFlags & UPDATE_NAME_KEY_WARNING) {
    std::set<std::string> names;
    for (const StoredItem &item : note.items) names.insert(folded(item.name));
    for (const std::string &name : names)
      if (!nameKnown(connection, name)) fail(ERR_NEW_ITEM_NAMES);
  }
}

std::vector<DWORD> objectsOfItems(const std::vector<StoredItem> &items) {
  std::vector<DWORD> ids;
  for (const StoredItem &item : items)
    if (item.type() == TYPE_OBJECT && item.value().size() >= kObjectIdOffset + 4)
      ids.push_back(dwordAt(item.value(), kObjectIdOffset));
  return ids;
}

void freeUnreferencedObjects(Connection &connection, const std::vector<DWORD> &candidates) {
  std::set<DWORD> unique(candidates.begin(), candidates.end());
  for (DWORD objectId : unique) {
    if (objectId == 0 || objectReferenced(connection, objectId)) continue;
    Query chunks(connection, "DELETE FROM object_chunks WHERE objectid = ?1");
    chunks.bind(1, objectId).run();
    Query object(connection, "DELETE FROM objects WHERE objectid = ?1");
    object.bind(1, objectId).run();
  }
}

void DatabaseFile::freeUnreferencedObjects(const std::vector<DWORD> &candidates) {
  if (candidates.empty()) return;
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    store::freeUnreferencedObjects(*connection_, candidates);
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

}  // namespace notesrt::store
