// AttachmentIndex: where the attachments of a loaded document are, so that
// finding one by object identifier, and its item in the note, costs the same
// however many attachments the document holds. It leaves the lists and the
// note to LNDoc, which keeps it in step with every append, removal and
// reload. Worker process only; it lives with its document within one call.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "notes/api/item.h"
#include "notes/api/note.h"
#include "package/documents/ln_llist.h"

namespace talvorin {

// Two sides, each answering what a walk from the front would find first: the
// attachment list's node of an object identifier, and the note's object item
// of an item name (ASCII letters folded, as the runtime matches names) and
// object identifier. An identifier held more than once on a side is marked
// repeated there and left to the walk (the first of several is not kept in
// step when one of them goes); a note of sound attachments has none. Each
// side (the item side name by name) is read at its second lookup, the first
// one walking as before, so that a call that opens a document to find one
// attachment (Attachment2File) builds nothing; it is kept from then on.
// Copying is disabled: the entries name places in one document.
class AttachmentIndex {
 public:
  // An object item of the note and the object type its value records.
  struct ObjectItem {
    BLOCKID item;
    WORD objectType;
  };

  // The index of this attachment list (of LNObjects), which outlives it.
  explicit AttachmentIndex(LNLList &attachments) : attachments_(attachments) {}
  AttachmentIndex(const AttachmentIndex &) = delete;
  AttachmentIndex &operator=(const AttachmentIndex &) = delete;

  // Forgets both sides: the lists were emptied or are loaded again.
  void clear();

  // Puts the list's cursor on the first attachment with this object
  // identifier (0: the first attachment) and returns true; false, cursor
  // unchanged, when none has it.
  bool select(DWORD objectId);
  // addNode: an attachment appended at the end of the list. removeNode: that
  // node is about to leave the list.
  void addNode(DWORD objectId, LNLList::Node *node);
  void removeNode(DWORD objectId, const LNLList::Node *node);

  // The first item of the note named name whose type is TYPE_OBJECT, whose
  // value holds at least a descriptor, and whose object identifier is
  // objectId: NOERROR and *found; ERR_ITEM_NOT_FOUND (not reported) when none;
  // or the status of a failing item call of the note when no such item came
  // before it.
  STATUS findItem(NOTEHANDLE note, std::string_view name, DWORD objectId, ObjectItem *found);
  // An object item with a descriptor, appended at the end of the note.
  void addItem(std::string_view name, DWORD objectId, const ObjectItem &item);
  // The item is about to leave the note.
  void removeItem(std::string_view name, DWORD objectId, const BLOCKID &item);
  // Items of this name changed in a way the index was not told: they are
  // read from the note again.
  void forgetName(std::string_view name);

 private:
  // The object items of one name.
  struct NameItems {
    bool read = false;  // false after the first lookup, which walked
    std::unordered_map<DWORD, ObjectItem> items;
    std::unordered_set<DWORD> repeated;
  };

  // Lookups of the list side until it is read: 0, 1, then 2 (read).
  enum class Reading { None, Once, Read };

  void readNodes();

  LNLList &attachments_;
  Reading nodesRead_ = Reading::None;
  std::unordered_map<DWORD, LNLList::Node *> nodes_;
  std::unordered_set<DWORD> repeatedNodes_;
  std::unordered_map<std::string, NameItems> names_;  // by folded item name
};

}  // namespace talvorin
