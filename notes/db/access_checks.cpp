// The checks of access_checks.h over the rights table of notes/acl: which
// right each call needs, and the author items (ITEM_READWRITERS, text or
// text list) that give Author access a document of its own.
#include "notes/db/access_checks.h"

#include <algorithm>
#include <cstring>

#include "notes/api/identity.h"
#include "notes/api/status.h"
#include "notes/store/time_keys.h"

namespace notesrt::db {

namespace {

using acl::Right;

bool isDocument(WORD noteClass) { return (noteClass & NOTE_CLASS_DOCUMENT) != 0; }

// A status of 0 from acl::refusal means the right is granted; anything else is thrown by
// store::fail, so code after a require call runs only when access allows it. Callers that leave
// namedAuthor out have Author access judged as if no author item named the ID.
void require(const acl::Access &access, Right right, bool namedAuthor = false) {
  if (STATUS refused = acl::refusal(access, right, namedAuthor)) store::fail(refused);
}

}  // namespace

// A plain text gives one entry, even when it is empty. Other item types, and a list too short for
// its count word, give none.
std::vector<std::string_view> nameEntries(const store::StoredItem &item) {
  const std::string_view value = item.value();
  if (item.type() == TYPE_TEXT) return {value};
  if (item.type() != TYPE_TEXT_LIST || value.size() < 2) return {};
  const size_t count = store::wordAt(value, 0);
  // The texts start after the count word and one length word per entry. With count 2 and lengths 3
  // and 5, they start at 2 + 2 * 2 = 6 and 9, and the value must hold at least 14 bytes.
  size_t offset = 2 + 2 * count;
  if (offset > value.size()) return {};
  std::vector<std::string_view> entries;
  for (size_t i = 0; i < count; ++i) {
    const size_t length = store::wordAt(value, 2 + 2 * i);
    // offset never passes value.size(), here or before the loop, so the subtraction cannot wrap.
    // One length that does not fit discards the entries already gathered too.
    if (length > value.size() - offset) return {};
    entries.push_back(value.substr(offset, length));
    offset += length;
  }
  return entries;
}

namespace {

bool namedInAuthorItems(const std::vector<store::StoredItem> &items, const acl::Access &access) {
  for (const store::StoredItem &item : items) {
    if (!(item.flags & ITEM_READWRITERS)) continue;
    for (std::string_view entry : nameEntries(item))
      if (acl::namesAccess(access, entry)) return true;
  }
  return false;
}

// Whether Author access counts for the stored note id (only Author access
// needs the note's items read).
bool namedAuthor(OpenDatabase &database, NOTEID id) {
  if (database.access->level != ACL_LEVEL_AUTHOR) return false;
  return namedInAuthorItems(database.file->loadNote(id).items, *database.access);
}

}  // namespace

std::string currentIdName() {
  char name[MAXUSERNAME + 1] = {};
  if (SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr) != NOERROR) return "";
  return name;
}

acl::Access openingAccess(store::DatabaseFile &file) {
  acl::Access access = acl::accessFor(file.readAcl(), currentIdName());
  require(access, Right::Open);
  return access;
}

void refreshAccess(OpenDatabase &database) {
  // A handle without access stays unchecked. Right::Open is not tested again here; later checks on
  // the handle simply use the new access.
  if (database.access) database.access = acl::accessFor(database.file->readAcl(), currentIdName());
}

void requireRight(const OpenDatabase &database, Right right) {
  if (database.access) require(*database.access, right);
}

bool mayRead(const OpenDatabase &database, WORD noteClass) {
  // The order matters: access is dereferenced only after the first test has shown that it is set.
  return !database.access || !isDocument(noteClass) || acl::refusal(*database.access, Right::ReadDocument) == 0;
}

void requireRead(const OpenDatabase &database, WORD noteClass) {
  if (!mayRead(database, noteClass)) store::fail(ERR_NOT_AUTHORIZED_READ);
}

void requireSave(OpenDatabase &database, const store::NoteRecord &note) {
  if (!database.access) return;
  const acl::Access &access = *database.access;
  if (note.id == 0) {
    require(access, isDocument(note.noteClass) ? Right::CreateDocument : Right::ChangeDesign);
    return;
  }
  // The class in the file, not the one in memory, picks the right needed to replace the note.
  const std::optional<store::NoteRecord> stored = database.file->noteInfo(note.id);
  if (!stored || stored->deleted) return;
  if (isDocument(stored->noteClass)) require(access, Right::EditDocument, namedAuthor(database, note.id));
  else require(access, Right::ChangeDesign);
  // A stored document saved under a design class therefore needs both EditDocument and
  // ChangeDesign.
  if (!isDocument(note.noteClass)) require(access, Right::ChangeDesign);
}

void requireDelete(OpenDatabase &database, NOTEID id) {
  if (!database.access) return;
  const std::optional<store::NoteRecord> stored = database.file->noteInfo(id);
  if (!stored || stored->deleted) return;
  // The author items are read before the note is deleted, and only for Author access.
  if (isDocument(stored->noteClass)) require(*database.access, Right::DeleteDocument, namedAuthor(database, id));
  else require(*database.access, Right::ChangeDesign);
}

void requireCopyFrom(const OpenDatabase &source, WORD classMask) {
  if (source.access && isDocument(classMask)) require(*source.access, Right::ReadDocument);
}

void requireCopyInto(const OpenDatabase &destination, WORD classMask) {
  if (!destination.access) return;
  if (isDocument(classMask))
    for (Right right : {Right::CreateDocument, Right::EditDocument, Right::DeleteDocument})
      require(*destination.access, right);
  // Class bits outside NOTE_CLASS_ALL are ignored. A mask with documents and design classes needs
  // all four rights; the first one lacking decides the status thrown.
  if ((classMask & NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT) != 0) require(*destination.access, Right::ChangeDesign);
}

void requireObjectAlloc(const OpenDatabase &database) {
  if (!database.access) return;
  const acl::Access &access = *database.access;
  // No particular note is known here, so EditDocument is tested as if an author item named the ID;
  // requireSave later tests the stored note itself.
  const bool writesSomething = acl::refusal(access, Right::CreateDocument) == 0 ||
                               acl::refusal(access, Right::EditDocument, true) == 0 ||
                               acl::refusal(access, Right::ChangeDesign) == 0;
  if (!writesSomething) store::fail(ERR_NOT_AUTHORIZED_EDIT);
}

void requireObjectChange(const OpenDatabase &database, DWORD objectId) {
  // EditDocument is asked without a named author, so access that depends on author items falls
  // through to the list of objects made through this handle.
  if (!database.access || acl::refusal(*database.access, Right::EditDocument) == 0) return;
  const auto &made = database.objectsMade;
  if (std::find(made.begin(), made.end(), objectId) == made.end()) store::fail(ERR_NOT_AUTHORIZED_EDIT);
}

}  // namespace notesrt::db
