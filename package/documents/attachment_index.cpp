// AttachmentIndex: the maps of a document's attachments, and the walk over
// the object items of a name that answers a lookup the maps leave open and
// fills the item side of a name.
#include "package/documents/attachment_index.h"

#include <cstring>

#include "package/documents/ln_field.h"
#include "package/documents/ln_object.h"

namespace talvorin {

namespace {

// Walks the items named name in item order and hands visit (objectId,
// ObjectItem) each object item with a descriptor, until visit returns true.
// NOERROR when it did, else the status that ended the walk (ERR_ITEM_NOT_FOUND
// after the last item).
template <typename Visit>
STATUS walkItems(NOTEHANDLE note, std::string_view name, Visit visit) {
  const WORD length = static_cast<WORD>(name.size());
  BLOCKID item = NULLBLOCKID_INIT;
  WORD type = 0;
  BLOCKID value = NULLBLOCKID_INIT;
  DWORD valueLength = 0;
  STATUS status = NSFItemInfo(note, name.data(), length, &item, &type, &value, &valueLength);
  while (status == NOERROR) {
    if (type == TYPE_OBJECT && valueLength >= 2 + sizeof(OBJECT_DESCRIPTOR)) {
      if (const auto *bytes = static_cast<const uint8_t *>(OSLockBlock(value)); bytes != nullptr) {
        OBJECT_DESCRIPTOR descriptor{};
        std::memcpy(&descriptor, bytes + 2, sizeof descriptor);
        OSUnlockBlock(value);
        if (visit(descriptor.ObjectID, AttachmentIndex::ObjectItem{item, descriptor.ObjectType})) return NOERROR;
      }
    }
    const BLOCKID previous = item;
    status = NSFItemInfoNext(note, previous, name.data(), length, &item, &type, &value, &valueLength);
  }
  return status;
}

// The first object item of that name and identifier, by a walk.
STATUS walkFor(NOTEHANDLE note, std::string_view name, DWORD objectId, AttachmentIndex::ObjectItem *found) {
  return walkItems(note, name, [&](DWORD id, const AttachmentIndex::ObjectItem &item) {
    if (id != objectId) return false;
    *found = item;
    return true;
  });
}

bool sameBlock(const BLOCKID &a, const BLOCKID &b) {
  return a.pool == b.pool && a.block == b.block && a.spare == b.spare;
}

}  // namespace

void AttachmentIndex::clear() {
  nodesRead_ = Reading::None;
  nodes_.clear();
  repeatedNodes_.clear();
  names_.clear();
}

void AttachmentIndex::readNodes() {
  LNLList::Node *const cursor = attachments_.currentNode();
  for (bool more = attachments_.goTo(1); more; more = attachments_.next()) {
    if (const auto *object = attachments_.currentAs<LNObject>(); object != nullptr) {
      if (!nodes_.emplace(object->objectId(), attachments_.currentNode()).second)
        repeatedNodes_.insert(object->objectId());
    }
  }
  attachments_.moveTo(cursor);
  nodesRead_ = Reading::Read;
}

bool AttachmentIndex::select(DWORD objectId) {
  // Identifier 0 is accepted by every attachment (LNObject::equals).
  if (objectId != 0 && nodesRead_ != Reading::Read) {
    if (nodesRead_ == Reading::None) nodesRead_ = Reading::Once;
    else readNodes();
  }
  if (objectId == 0 || nodesRead_ != Reading::Read || repeatedNodes_.contains(objectId))
    return attachments_.find(LNObject::probe(objectId)) != 0;
  const auto found = nodes_.find(objectId);
  return found != nodes_.end() && attachments_.moveTo(found->second);
}

void AttachmentIndex::addNode(DWORD objectId, LNLList::Node *node) {
  if (nodesRead_ != Reading::Read) return;  // read whole, this one with it, when needed
  if (!nodes_.emplace(objectId, node).second) repeatedNodes_.insert(objectId);
}

void AttachmentIndex::removeNode(DWORD objectId, const LNLList::Node *node) {
  if (const auto found = nodes_.find(objectId); found != nodes_.end() && found->second == node) nodes_.erase(found);
}

STATUS AttachmentIndex::findItem(NOTEHANDLE note, std::string_view name, DWORD objectId, ObjectItem *found) {
  const auto [named, first] = names_.try_emplace(foldedItemName(name));
  NameItems &entry = named->second;
  if (first || entry.repeated.contains(objectId)) return walkFor(note, name, objectId, found);
  if (!entry.read) {
    const STATUS status = walkItems(note, name, [&entry](DWORD id, const ObjectItem &item) {
      if (!entry.items.emplace(id, item).second) entry.repeated.insert(id);
      return false;
    });
    if (ERR(status) != ERR_ITEM_NOT_FOUND) {
      // The walk broke off: what the note holds is not known.
      names_.erase(named);
      return walkFor(note, name, objectId, found);
    }
    entry.read = true;
    if (entry.repeated.contains(objectId)) return walkFor(note, name, objectId, found);
  }
  const auto match = entry.items.find(objectId);
  if (match == entry.items.end()) return ERR_ITEM_NOT_FOUND;
  *found = match->second;
  return NOERROR;
}

void AttachmentIndex::addItem(std::string_view name, DWORD objectId, const ObjectItem &item) {
  // A name not read yet is read whole, this item with it, when it is needed.
  const auto named = names_.find(foldedItemName(name));
  if (named == names_.end() || !named->second.read) return;
  if (!named->second.items.emplace(objectId, item).second) named->second.repeated.insert(objectId);
}

void AttachmentIndex::removeItem(std::string_view name, DWORD objectId, const BLOCKID &item) {
  const auto named = names_.find(foldedItemName(name));
  if (named == names_.end()) return;
  auto &items = named->second.items;
  if (const auto found = items.find(objectId); found != items.end() && sameBlock(found->second.item, item))
    items.erase(found);
}

void AttachmentIndex::forgetName(std::string_view name) { names_.erase(foldedItemName(name)); }

}  // namespace talvorin
