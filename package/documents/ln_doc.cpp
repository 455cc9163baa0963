// LNDoc over the Notes runtime's note and item calls: designating, opening
// and closing a note, the item scan that fills the field and attachment
// lists, adding and deleting items, attachments, header members, saving and
// deleting. The note handle and every memory block are released on every
// path out of the object.
#include "package/documents/ln_doc.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "package/core/error_context.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

// Returning the code lets callers record, describe and return a failure in one expression, as in
// return fail(code, text).
int32_t fail(int32_t code, const char *text) {
  setErrorCode(code);
  addErrorText(text);
  return code;
}

int32_t invalidDatabase() { return fail(kDbInvalidId, kDbInvalidIdText); }

// Passes the full status on to the caller. Places that compare a status with a known error number
// strip it with ERR() first.
int32_t notesFailure(STATUS status) {
  reportNotesStatus(status);
  return status;
}

// A memory block of the runtime, freed with the object.
class MemoryBlock {
 public:
  // The handle is public so that its address can go straight to OSMemAlloc or NSFDbReadObject. It
  // starts as NULLHANDLE, so a call that fails before setting it leaves nothing to free. Copying
  // is deleted because two owners would free one block twice.
  MemoryBlock() = default;
  ~MemoryBlock() {
    if (handle != NULLHANDLE) OSMemFree(handle);
  }
  MemoryBlock(const MemoryBlock &) = delete;
  MemoryBlock &operator=(const MemoryBlock &) = delete;
  DHANDLE handle = NULLHANDLE;
};

// A lock on a block of the runtime, undone with the object.
class BlockLock {
 public:
  // Callers test address() for null before reading. A lock that gave no address is not undone in
  // the destructor.
  explicit BlockLock(BLOCKID block) : block_(block), address_(static_cast<const uint8_t *>(OSLockBlock(block))) {}
  ~BlockLock() {
    if (address_ != nullptr) OSUnlockBlock(block_);
  }
  BlockLock(const BlockLock &) = delete;
  BlockLock &operator=(const BlockLock &) = delete;
  const uint8_t *address() const { return address_; }

 private:
  BLOCKID block_;
  const uint8_t *address_;
};

// A private temporary file (mode 0600) beside its final path: closed with
// the object, and removed with it unless keepAs renamed it into place.
class TemporaryFile {
 public:
  // mkstemp replaces the trailing XXXXXX inside path_ itself, so path_ must be initialised before
  // fd_. Members are initialised in declaration order, so the two declarations below must keep
  // theirs.
  explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)), fd_(mkstemp(path_.data())) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created() && !kept_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
  // Stays true after keepAs has given up the descriptor, so the destructor still removes the file
  // when closing or renaming it failed.
  bool created() const { return fd_ >= 0 || closed_; }
  // Writes every byte; false on an error.
  bool writeAll(const uint8_t *bytes, size_t count) {
    while (count > 0) {
      const ssize_t written = ::write(fd_, bytes, count);
      // An interrupted write is repeated. A short one continues with the remainder, since write
      // may accept fewer bytes than it was given.
      if (written < 0 && errno == EINTR) continue;
      // Zero counts as an error too, because a write that makes no progress would keep this loop
      // running.
      if (written <= 0) return false;
      bytes += written;
      count -= static_cast<size_t>(written);
    }
    return true;
  }
  // Closes the file and renames it to path; false when either fails.
  bool keepAs(const char *path) {
    // Giving up fd_ first keeps the destructor from closing the same descriptor a second time,
    // whatever happens below.
    const int fd = std::exchange(fd_, -1);
    closed_ = true;
    // The close is checked because some file systems report a failed write only then. The rename
    // comes last, so an incomplete file does not take the final name.
    if (::close(fd) != 0 || std::rename(path_.c_str(), path) != 0) return false;
    kept_ = true;
    return true;
  }

 private:
  std::string path_;
  int fd_;
  bool closed_ = false;
  bool kept_ = false;
};

// The item scan's context: the document's two lists and its name index.
struct ScanContext {
  // Pointers to the members of the scanning LNDoc, valid for the length of its NSFItemScan call.
  LNLList *fields;
  LNLList *attachments;
  LNDoc::FieldIndex *index;
};

// One item of the scan into the lists (see loadFields). Nothing may escape
// this callback of the runtime, so an allocation failure stops the scan.
STATUS scanItem(WORD, WORD itemFlags, const char *name, WORD nameLength, const void *value, DWORD valueLength,
                void *context) {
  try {
    auto *lists = static_cast<ScanContext *>(context);
    // A stored value begins with its two-byte type word. Anything shorter has no type to read, so
    // the item is skipped and the scan goes on.
    if (valueLength < 2) return NOERROR;
    const auto *bytes = static_cast<const char *>(value);
    WORD type = 0;
    // Copied rather than read through a WORD pointer, so the value need not be aligned.
    std::memcpy(&type, bytes, sizeof type);
    // The fields hold values without the type word: an item value of 10 bytes becomes a raw value
    // of 8. A value of exactly 2 bytes gives an empty one.
    std::string raw(bytes + 2, valueLength - 2);
    const std::string_view itemName(name, nameLength);
    // Objects go into their own list before the name index is consulted, so several attachments
    // under one item name are all kept.
    if (type == TYPE_OBJECT) {
      lists->attachments->append(std::make_unique<LNObject>(itemName, itemFlags, std::move(raw)));
      return NOERROR;
    }
    std::string key = foldedItemName(itemName);
    if (const auto found = lists->index->find(key); found != lists->index->end()) {
      // The name has been seen before. Rich-text and user-data items of the same type add a value
      // to the existing field. Another item is left out of the list but stays in the note, where
      // deleteField still finds it.
      LNField *existing = found->second.field;
      // Segments of one rich-text field and values of one user-data field.
      if ((type == TYPE_COMPOSITE || type == TYPE_USERDATA) && existing->type() == type)
        existing->appendValue(std::move(raw));
      return NOERROR;
    }
    auto field = std::make_unique<LNField>(itemName, type, itemFlags);
    field->appendValue(std::move(raw));
    LNField *kept = field.get();
    // The index entry is made before the append so that a failing append can be undone by erasing
    // it. Otherwise the index would keep a pointer to a field that was destroyed with the
    // exception.
    const auto indexed = lists->index->emplace(std::move(key), LNDoc::IndexedField{kept, nullptr}).first;
    try {
      lists->fields->append(std::move(field));
    } catch (...) {
      lists->index->erase(indexed);
      throw;
    }
    // Relies on append leaving the list's cursor on the new element. deleteField later removes the
    // field through this node without searching the list.
    indexed->second.node = lists->fields->currentNode();
    return NOERROR;
  } catch (const std::bad_alloc &) {
    // A status other than NOERROR ends the scan and comes back from NSFItemScan, whereupon
    // loadFields empties the half-filled lists.
    return ERR_MEMORY;
  }
}

}  // namespace

// The designation is set after the binding because bindDatabase resets noteId_ and hasNoteId_. The
// note is not opened here; the first method that needs it does that.
LNDoc::LNDoc(uint16_t databaseId, NOTEID noteId) {
  bindDatabase(databaseId);
  noteId_ = noteId;
  hasNoteId_ = true;
}

LNDoc::LNDoc(uint16_t databaseId, NOTEID noteId, uint32_t searchScore) : LNDoc(databaseId, noteId) {
  // Set last, since the binding in the delegated constructor resets the score to 0.
  searchScore_ = searchScore;
}

LNDoc::LNDoc(uint16_t databaseId, const UNID &unid) {
  // A constructor cannot return the status, so a failed lookup or open shows in isOpen() and in
  // the error context.
  if (bindDatabase(databaseId) == 0) openByUnid(unid);
}

LNDoc::~LNDoc() { close(); }

int32_t LNDoc::bindDatabase(uint16_t databaseId) {
  auto database = std::make_unique<LNDatabase>();
  // The new database object is checked before anything of the document changes. A bad ID therefore
  // leaves the former binding and an open note as they were.
  if (database->adopt(databaseId) != 0 || !database->isUsable()) return invalidDatabase();
  // Same handle: the new object is discarded, and the note stays open with its unsaved changes.
  if (database_ != nullptr && database_->isOpen() && database_->handle() == database->handle()) return 0;
  // Must run while database_ is still the old one, because closing frees unsaved objects through
  // that database's handle.
  close();
  database_ = std::move(database);
  noteId_ = 0;
  hasNoteId_ = false;
  newDocument_ = false;
  searchScore_ = 0;
  return 0;
}

int32_t LNDoc::openById(NOTEID noteId) {
  if (!databaseUsable()) return invalidDatabase();
  // Without this, open() would find the former note's handle and return 0 with the wrong note.
  close();
  noteId_ = noteId;
  hasNoteId_ = true;
  newDocument_ = false;
  searchScore_ = 0;
  return open();
}

int32_t LNDoc::openByUnid(const UNID &unid) {
  if (!databaseUsable()) return invalidDatabase();
  close();
  NOTEID noteId = 0;
  STATUS status = NSFDbGetNoteInfoByUNID(database_->handle(), &unid, &noteId, nullptr, nullptr, nullptr);
  if (status != NOERROR) return notesFailure(status);
  noteId_ = noteId;
  hasNoteId_ = true;
  newDocument_ = false;
  return open();
}

void LNDoc::newDoc() {
  close();
  // open() tests hasNoteId_ before newDocument_. Left set, it would reopen the former note instead
  // of creating one.
  hasNoteId_ = false;
  newDocument_ = true;
}

int32_t LNDoc::open() {
  if (!databaseUsable()) {
    // Closing first makes the document forget its note handle and lists before the database object
    // goes away.
    close();
    database_.reset();
    return invalidDatabase();
  }
  // An open note is kept as it is, which is why the other methods can begin with open() without
  // losing changes.
  if (noteHandle_) return 0;
  NOTEHANDLE handle = NULLHANDLE;
  if (hasNoteId_) {
    if (STATUS status = NSFNoteOpen(database_->handle(), noteId_, 0, &handle); status != NOERROR)
      return notesFailure(status);
    // The items are read later, by the first method that calls ensureLoaded().
    fieldsLoaded_ = false;
  } else if (newDocument_) {
    if (STATUS status = NSFNoteCreate(database_->handle(), &handle); status != NOERROR) return notesFailure(status);
    // A new note has no items, so the empty lists already match it and no scan is needed.
    fieldsLoaded_ = true;
  } else {
    return fail(kDocNoNoteId, "Must use newDoc() to create a new document.");
  }
  // Stored after success alone, so a failed open leaves isOpen() false.
  noteHandle_ = handle;
  return 0;
}

void LNDoc::clearLists() {
  // The indexes hold pointers into the lists and are emptied before the elements they point to are
  // destroyed.
  attachmentIndex_.clear();
  fieldIndex_.clear();
  fields_.removeAll();
  attachments_.removeAll();
}

int32_t LNDoc::close() {
  clearLists();
  freeAppendBlock();
  fieldsLoaded_ = false;
  // Decides once whether runtime calls are still possible. When they are not, the handle and the
  // object identifiers are merely forgotten, and close still returns 0.
  const bool reachable = notesLayerReady() && databaseUsable();
  if (noteHandle_) {
    // A note handle dies with its database handle; closing it then is not needed.
    if (reachable) NSFNoteClose(*noteHandle_);
    noteHandle_.reset();
  }
  if (reachable) {
    // These objects were allocated by attachRawObject, but no saved note refers to them. Without
    // this they would stay in the database with no owner. update() empties the vector once the
    // note is saved.
    for (DWORD objectId : unsavedObjects_) NSFDbFreeObject(database_->handle(), objectId);
  }
  unsavedObjects_.clear();
  return 0;
}

// ---------------------------------------------------------------------------
// Fields and attachments

int32_t LNDoc::loadFields() {
  if (const int32_t status = open(); status != 0) return status;
  // A reload starts from empty lists. Otherwise the attachments would be listed twice and the
  // merged fields would gain their values again.
  clearLists();
  fieldsLoaded_ = false;
  ScanContext context{&fields_, &attachments_, &fieldIndex_};
  if (STATUS status = NSFItemScan(*noteHandle_, scanItem, &context); status != NOERROR) {
    // A partial result is dropped. fieldsLoaded_ is still false, so the next ensureLoaded() scans
    // again.
    clearLists();
    return notesFailure(status);
  }
  fieldsLoaded_ = true;
  return 0;
}

// The entry check of the methods that work on the lists: the note is scanned at most once per
// opening unless something clears fieldsLoaded_ or calls loadFields() directly.
int32_t LNDoc::ensureLoaded() {
  if (const int32_t status = open(); status != 0) return status;
  return fieldsLoaded_ ? 0 : loadFields();
}

// A note that cannot be loaded counts as 0 here; the reason is left in the error context.
uint32_t LNDoc::fieldCount() { return ensureLoaded() == 0 ? fields_.count() : 0; }

LNField *LNDoc::field(uint32_t n) {
  // Positions start at 1, so 0 is refused before the list is asked. goTo moves the list's cursor,
  // which currentAs then reads.
  if (ensureLoaded() != 0 || n == 0 || !fields_.goTo(n)) return nullptr;
  return fields_.currentAs<LNField>();
}

uint32_t LNDoc::attachmentCount() { return ensureLoaded() == 0 ? attachments_.count() : 0; }

LNObject *LNDoc::attachment(uint32_t n) {
  // The cursor set by goTo is also what deleteAttachment and extractAttachment act on, so this
  // call selects the attachment for them.
  if (ensureLoaded() != 0 || n == 0 || !attachments_.goTo(n)) return nullptr;
  return attachments_.currentAs<LNObject>();
}

LNField *LNDoc::findField(std::string_view name) {
  if (ensureLoaded() != 0) return nullptr;
  // The lookup folds the name with the same function that built the keys in scanItem and
  // appendFieldItems; a different folding would miss fields.
  const auto found = fieldIndex_.find(foldedItemName(name));
  return found != fieldIndex_.end() ? found->second.field : nullptr;
}

int32_t LNDoc::addField(LNField &field) {
  std::string key;
  // The items go into the note before the field goes into the list, so a failed append leaves no
  // field listed that the note lacks.
  if (const int32_t status = appendFieldItems(field, &key); status != 0) return status;
  keepField(std::make_unique<LNField>(field), std::move(key));
  return 0;
}

int32_t LNDoc::addField(std::unique_ptr<LNField> field) {
  std::string key;
  if (const int32_t status = appendFieldItems(*field, &key); status != 0) return status;
  keepField(std::move(field), std::move(key));
  return 0;
}

int32_t LNDoc::appendFieldItems(LNField &field, std::string *key) {
  if (const int32_t status = ensureLoaded(); status != 0) return status;
  *key = foldedItemName(field.name());
  if (fieldIndex_.contains(*key)) {
    fail(kDocFieldExists, "A field with the same name already exists in this document.");
    addErrorText(field.name().c_str());
    return kDocFieldExists;
  }
  // Must precede valueCount() and value(n), because it builds the raw values they return.
  if (const int32_t status = field.synchronize(); status != 0) return status;
  // Object items of that name are found through the attachment index, which
  // reads them from the note again after this change.
  if (field.type() == TYPE_OBJECT) attachmentIndex_.forgetName(field.name());
  const uint32_t count = field.valueCount();
  std::vector<BLOCKID> appended;
  STATUS status = NOERROR;
  // A field without values still makes one pass, with a null value, and yields an item of 2 bytes
  // that holds just the type. Three values make three items of the same name, and a value of 8
  // bytes is appended with length 10.
  for (uint32_t n = 1; status == NOERROR && n <= std::max<uint32_t>(count, 1); ++n) {
    const std::string *value = count == 0 ? nullptr : field.value(n);
    const size_t length = value == nullptr ? 0 : value->size();
    status = stageValue(field.type(), value);
    if (status != NOERROR) break;
    BLOCKID item = NULLBLOCKID_INIT;
    // Built anew in each pass because stageValue may have replaced the block with a larger one.
    const BLOCKID source = {appendBlock_, 0, 0};
    status = NSFItemAppendByBLOCKID(*noteHandle_, field.flags(), field.name().data(),
                                    static_cast<WORD>(field.name().size()), source, static_cast<DWORD>(length + 2),
                                    &item);
    if (status == NOERROR) appended.push_back(item);
  }
  if (status != NOERROR) {
    reportNotesStatus(status);
    // Takes back the items appended before the failure, so a field of several values is not left
    // half written. The first delete that fails ends this, and the caller gets the status of the
    // append.
    for (const BLOCKID &item : appended) {
      if (NSFItemDeleteByBLOCKID(*noteHandle_, item) != NOERROR) break;
    }
    return status;
  }
  return 0;
}

void LNDoc::keepField(std::unique_ptr<LNField> field, std::string key) {
  // The caller has already checked that the key is not in the index, so this creates a new entry.
  // As in scanItem, it comes before the append so that it can be erased if the append throws.
  const auto indexed = fieldIndex_.emplace(std::move(key), IndexedField{field.get(), nullptr}).first;
  try {
    fields_.append(std::move(field));
  } catch (...) {
    fieldIndex_.erase(indexed);
    throw;
  }
  indexed->second.node = fields_.currentNode();
}

STATUS LNDoc::stageValue(WORD type, const std::string *value) {
  const size_t length = value == nullptr ? 0 : value->size();
  // The block grows but does not shrink. A value of 100 bytes allocates 102; a following one of 20
  // bytes uses the first 22, and the length given to the append says how much counts.
  if (length + 2 > appendBlockSize_) {
    // The old contents are not needed, so the block is freed before the larger one is requested.
    // If that allocation fails, the size is 0 and the next call tries again.
    freeAppendBlock();
    DHANDLE handle = NULLHANDLE;
    if (const STATUS status = OSMemAlloc(0, static_cast<DWORD>(length + 2), &handle); status != NOERROR) return status;
    appendBlock_ = handle;
    appendBlockSize_ = length + 2;
  }
  auto *bytes = static_cast<uint8_t *>(OSLock(appendBlock_));
  std::memcpy(bytes, &type, sizeof type);
  if (length != 0) std::memcpy(bytes + 2, value->data(), length);
  OSUnlock(appendBlock_);
  return NOERROR;
}

void LNDoc::freeAppendBlock() {
  // When the runtime is not ready the block is merely forgotten. Handle and size are reset
  // together, so that stageValue does not write to a block that is gone.
  if (appendBlock_ != NULLHANDLE && notesLayerReady()) OSMemFree(appendBlock_);
  appendBlock_ = NULLHANDLE;
  appendBlockSize_ = 0;
}

int32_t LNDoc::deleteField(std::string_view name) {
  if (const int32_t status = ensureLoaded(); status != 0) return status;
  if (name.empty() || !fieldIndex_.contains(foldedItemName(name))) return 0;
  const WORD length = static_cast<WORD>(name.size());
  BLOCKID item = NULLBLOCKID_INIT;
  WORD type = 0;
  STATUS found = NSFItemInfo(*noteHandle_, name.data(), length, &item, &type, nullptr, nullptr);
  while (found == NOERROR) {
    BLOCKID next = NULLBLOCKID_INIT;
    WORD nextType = 0;
    // The next item is looked up before the current one is deleted, because the search continues
    // from the current item's block.
    found = NSFItemInfoNext(*noteHandle_, item, name.data(), length, &next, &nextType, nullptr, nullptr);
    // Attachments of that name are the attachment list's, not the field's.
    if (type != TYPE_OBJECT) {
      if (STATUS status = NSFItemDeleteByBLOCKID(*noteHandle_, item); status != NOERROR) {
        reportNotesStatus(status);
        // Earlier items of the name may already be gone, so the lists are read from the note
        // again. The result of the reload is ignored in favour of the status that caused it.
        loadFields();
        return status;
      }
    }
    item = next;
    type = nextType;
  }
  // Running out of items is the normal end of the walk. Any other status means it broke off,
  // possibly with some items deleted.
  if (ERR(found) != ERR_ITEM_NOT_FOUND) {
    reportNotesStatus(found);
    loadFields();
    return found;
  }
  if (const auto indexed = fieldIndex_.find(foldedItemName(name)); indexed != fieldIndex_.end()) {
    // The list element goes first, since its node is read from the index entry erased next.
    fields_.remove(indexed->second.node);
    fieldIndex_.erase(indexed);
  }
  return 0;
}

// Reads the item back from the note, so the list shows the flags, type and object identifier as
// recorded there rather than as the caller gave them. Gives nullptr when the item cannot be read.
std::unique_ptr<LNObject> LNDoc::objectOfItem(BLOCKID item) {
  char name[MAXITEMNAME + 1] = {};
  WORD nameLength = 0;
  WORD flags = 0;
  BLOCKID valueBlock = NULLBLOCKID_INIT;
  DWORD valueLength = 0;
  if (NSFItemQuery(*noteHandle_, item, name, sizeof name, &nameLength, &flags, nullptr, &valueBlock, &valueLength) !=
      NOERROR)
    return nullptr;
  // Held until the value bytes have been copied into the string for the new object. The + 2 below
  // skips the type word.
  const BlockLock lock(valueBlock);
  if (lock.address() == nullptr || valueLength < 2) return nullptr;
  return std::make_unique<LNObject>(std::string_view(name, nameLength), flags,
                                    std::string(reinterpret_cast<const char *>(lock.address()) + 2, valueLength - 2));
}

int32_t LNDoc::attachFile(LNObject &object) {
  if (const int32_t status = ensureLoaded(); status != 0) return status;
  const WORD kind = object.objectType() & OBJECT_KIND_MASK;
  if (kind == OBJECT_FILE) {
    BLOCKID item = NULLBLOCKID_INIT;
    const std::string &path = object.attachPath();
    // The attach path is passed twice, as the file to read and as the name to record.
    STATUS status = NSFNoteAttachFile(*noteHandle_, object.name().data(), static_cast<WORD>(object.name().size()),
                                      path.c_str(), path.c_str(), object.compression(), &item);
    if (status != NOERROR) return notesFailure(status);
    // The file is in the note by now. If its item cannot be read back, the index forgets what it
    // knew of that item name, with ATTACHMENT_ITEM_NAME standing for an empty one.
    if (auto attached = objectOfItem(item)) keepAttachment(std::move(attached), item);
    else attachmentIndex_.forgetName(object.name().empty() ? ATTACHMENT_ITEM_NAME : object.name());
    return 0;
  }
  if (kind == 3) return attachRawObject(object);
  return 0;
}

// Works in three steps: an object is allocated in the database, the data is written into it in
// pieces, and an item holding its identifier is appended to the note. The identifier then goes
// into unsavedObjects_ until the note is saved.
int32_t LNDoc::attachRawObject(LNObject &object) {
  const std::string &data = object.objectData();
  DWORD objectId = 0;
  STATUS status = NSFDbAllocObject(database_->handle(), static_cast<DWORD>(data.size()), 1, 0, &objectId);
  if (status != NOERROR) return notesFailure(status);
  // For failures after the allocation: the object is not yet in unsavedObjects_, so close() would
  // not free it.
  const auto release = [&](STATUS failed) {
    NSFDbFreeObject(database_->handle(), objectId);
    return notesFailure(failed);
  };
  if (!data.empty()) {
    MemoryBlock piece;
    // One block of this size serves all the pieces. Data of 130000 bytes is written at offsets 0,
    // 60000 and 120000, with 60000, 60000 and 10000 bytes.
    const size_t pieceSize = std::min(data.size(), kObjectWritePiece);
    if ((status = OSMemAlloc(0, static_cast<DWORD>(pieceSize), &piece.handle)) != NOERROR) return release(status);
    for (size_t offset = 0; offset < data.size(); offset += pieceSize) {
      const size_t count = std::min(pieceSize, data.size() - offset);
      std::memcpy(OSLock(piece.handle), data.data() + offset, count);
      OSUnlock(piece.handle);
      status = NSFDbWriteObject(database_->handle(), objectId, piece.handle, static_cast<DWORD>(offset),
                                static_cast<DWORD>(count));
      if (status != NOERROR) return release(status);
    }
  }
  MemoryBlock value;
  // The item value is 8 bytes: the type word, the object type word and the 4-byte object
  // identifier, in that order.
  if ((status = OSMemAlloc(0, 8, &value.handle)) != NOERROR) return release(status);
  auto *bytes = static_cast<uint8_t *>(OSLock(value.handle));
  const WORD words[2] = {TYPE_OBJECT, object.objectType()};
  std::memcpy(bytes, words, sizeof words);
  std::memcpy(bytes + 4, &objectId, sizeof objectId);
  OSUnlock(value.handle);
  BLOCKID item = NULLBLOCKID_INIT;
  status = NSFItemAppendByBLOCKID(*noteHandle_, object.flags(), object.name().data(),
                                  static_cast<WORD>(object.name().size()), BLOCKID{value.handle, 0, 0}, 8, &item);
  if (status != NOERROR) return release(status);
  // From here close() frees the object unless update() succeeds first.
  unsavedObjects_.push_back(objectId);
  if (auto attached = objectOfItem(item)) {
    // The item holds just the reference to the object, so the data is handed to the list's copy
    // separately.
    attached->setObjectData(data);
    keepAttachment(std::move(attached), item);
  } else {
    attachmentIndex_.forgetName(object.name());
  }
  return 0;
}

void LNDoc::keepAttachment(std::unique_ptr<LNObject> attached, BLOCKID item) {
  // Read before attached is moved into the list; the pointer is empty afterwards.
  const DWORD objectId = attached->objectId();
  try {
    attachmentIndex_.addItem(attached->name(), objectId, AttachmentIndex::ObjectItem{item, attached->objectType()});
    attachments_.append(std::move(attached));
    // Needs the finished append, whose node it takes from the list's cursor.
    attachmentIndex_.addNode(objectId, attachments_.currentNode());
  } catch (...) {
    // The lists are read from the note again at their next use.
    clearLists();
    fieldsLoaded_ = false;
    throw;
  }
}

uint32_t LNDoc::findAttachment(DWORD objectId) {
  return selectAttachment(objectId) ? attachments_.position() : 0;
}

bool LNDoc::selectAttachment(DWORD objectId) {
  if (ensureLoaded() != 0) return false;
  return attachmentIndex_.select(objectId);
}

STATUS LNDoc::findAttachmentItem(const LNObject &object, BLOCKID *item, WORD *objectType) {
  AttachmentIndex::ObjectItem found{};
  // A miss is returned without being reported, so the callers decide when to add texts.
  const STATUS status = attachmentIndex_.findItem(*noteHandle_, object.name(), object.objectId(), &found);
  if (status == NOERROR) {
    *item = found.item;
    *objectType = found.objectType;
  }
  return status;
}

int32_t LNDoc::deleteAttachment() {
  if (const int32_t status = ensureLoaded(); status != 0) return status;
  const LNObject *object = attachments_.currentAs<LNObject>();
  if (object == nullptr) return notesFailure(ERR_ITEM_NOT_FOUND);
  // The node identifies this very entry in the index, and it is taken while the cursor still
  // stands on it.
  const LNLList::Node *node = attachments_.currentNode();
  BLOCKID item = NULLBLOCKID_INIT;
  WORD objectType = 0;
  STATUS status = findAttachmentItem(*object, &item, &objectType);
  if (status != NOERROR) {
    // The note's item could not be found, so the stale entry leaves the list and the index before
    // the status is returned.
    attachmentIndex_.removeNode(object->objectId(), node);
    attachments_.removeCurrent();
    return notesFailure(status);
  }
  // A file is detached, which removes its stored contents along with the item; another kind of
  // object loses its item.
  status = (objectType & OBJECT_KIND_MASK) == OBJECT_FILE ? NSFNoteDetachFile(*noteHandle_, item)
                                                          : NSFItemDeleteByBLOCKID(*noteHandle_, item);
  if (status != NOERROR) {
    reportNotesStatus(status);
    // Reloading destroys the list elements, so object and node must not be used after this call.
    loadFields();
    return status;
  }
  // Both index calls read the name and identifier from object, which removeCurrent destroys, so
  // they come first.
  attachmentIndex_.removeItem(object->name(), object->objectId(), item);
  attachmentIndex_.removeNode(object->objectId(), node);
  attachments_.removeCurrent();
  return 0;
}

int32_t LNDoc::extractAttachment(const char *fileName) {
  if (const int32_t status = ensureLoaded(); status != 0) return status;
  const LNObject *object = attachments_.currentAs<LNObject>();
  if (object == nullptr) return notesFailure(ERR_ITEM_NOT_FOUND);
  BLOCKID item = NULLBLOCKID_INIT;
  WORD objectType = 0;
  if (STATUS status = findAttachmentItem(*object, &item, &objectType); status != NOERROR)
    return notesFailure(status);
  if ((objectType & OBJECT_KIND_MASK) != OBJECT_FILE) return copyObjectToFile(*object, fileName);
  const void *key = (object->flags() & ITEM_SEAL) != 0 ? decryptionKey_.data() : nullptr;
  if (STATUS status = NSFNoteExtractFile(*noteHandle_, item, fileName, key); status != NOERROR)
    return notesFailure(status);
  return 0;
}

int32_t LNDoc::copyObjectToFile(const LNObject &object, const char *fileName) {
  DWORD size = 0;
  STATUS status = NSFDbGetObjectSize(database_->handle(), object.objectId(), &size, nullptr, nullptr);
  if (status != NOERROR) return notesFailure(status);
  // For "out.bin" the temporary name is "out.bin." and six generated characters. Lying in the same
  // directory, it can be renamed over the target in one step. On an error return the object
  // removes it, and an existing target keeps its contents.
  TemporaryFile file(std::string(fileName) + ".XXXXXX");
  if (!file.created()) return notesFailure(errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_ACCESS_DENIED);
  for (DWORD offset = 0; offset < size;) {
    // Declared inside the loop so that the block of one piece is freed before the next is read.
    MemoryBlock piece;
    status = NSFDbReadObject(database_->handle(), object.objectId(), offset, OBJECT_READ_ALL, &piece.handle);
    if (status != NOERROR) return notesFailure(status);
    DWORD count = 0;
    // One read may return less than the rest of the object, so the offset advances by the size of
    // the block received.
    OSMemGetSize(piece.handle, &count);
    // An empty piece would leave offset where it is and repeat the same read without end.
    if (count == 0) return notesFailure(ERR_FILE_IO);
    const bool written = file.writeAll(static_cast<const uint8_t *>(OSLock(piece.handle)), count);
    // Unlocked before the result is tested, so the failure path does not leave the block locked.
    OSUnlock(piece.handle);
    if (!written) return notesFailure(ERR_FILE_IO);
    offset += count;
  }
  if (!file.keepAs(fileName)) return notesFailure(ERR_FILE_IO);
  return 0;
}

// ---------------------------------------------------------------------------
// Header members

int32_t LNDoc::getClass(WORD *noteClass) {
  if (const int32_t status = open(); status != 0) return status;
  if (STATUS status = NSFNoteGetInfo(*noteHandle_, _NOTE_CLASS, noteClass); status != NOERROR)
    return notesFailure(status);
  return 0;
}

int32_t LNDoc::setClass(WORD noteClass) {
  if (const int32_t status = open(); status != 0) return status;
  if (STATUS status = NSFNoteSetInfo(*noteHandle_, _NOTE_CLASS, &noteClass); status != NOERROR)
    return notesFailure(status);
  return 0;
}

int32_t LNDoc::getPrivilege(uint32_t n, bool *on) {
  // Checked before the note is opened, since the shift by n - 1 further down relies on the range 1
  // to 5.
  if (n == 0 || n > 5) return fail(kDocBadPrivilege, "Bad privilege number. Must be 1-5 inclusive.");
  if (const int32_t status = open(); status != 0) return status;
  WORD privileges = 0;
  if (STATUS status = NSFNoteGetInfo(*noteHandle_, _NOTE_PRIVILEGES, &privileges); status != NOERROR)
    return notesFailure(status);
  *on = (privileges & (1u << (n - 1))) != 0;
  return 0;
}

int32_t LNDoc::setPrivilege(uint32_t n, bool on) {
  if (n == 0 || n > 5) return fail(kDocBadPrivilege, "Bad privilege number. Must be 1-5 inclusive.");
  if (const int32_t status = open(); status != 0) return status;
  WORD privileges = 0;
  // The whole word is read first so that the other privileges survive the change. With 0x0001
  // stored, turning on n = 3 sets bit 0x0004 and writes 0x0005; turning off n = 1 after that
  // writes 0x0004.
  if (STATUS status = NSFNoteGetInfo(*noteHandle_, _NOTE_PRIVILEGES, &privileges); status != NOERROR)
    return notesFailure(status);
  const WORD bit = static_cast<WORD>(1u << (n - 1));
  privileges = on ? static_cast<WORD>(privileges | bit) : static_cast<WORD>(privileges & ~bit);
  if (STATUS status = NSFNoteSetInfo(*noteHandle_, _NOTE_PRIVILEGES, &privileges); status != NOERROR)
    return notesFailure(status);
  return 0;
}

int32_t LNDoc::getOid(ORIGINATORID *oid) {
  if (const int32_t status = open(); status != 0) return status;
  if (STATUS status = NSFNoteGetInfo(*noteHandle_, _NOTE_OID, oid); status != NOERROR) return notesFailure(status);
  return 0;
}

int32_t LNDoc::setOid(const ORIGINATORID &oid) {
  if (const int32_t status = open(); status != 0) return status;
  if (STATUS status = NSFNoteSetInfo(*noteHandle_, _NOTE_OID, &oid); status != NOERROR) return notesFailure(status);
  return 0;
}

int32_t LNDoc::getModified(LNTimeDate *modified) {
  if (const int32_t status = open(); status != 0) return status;
  // Read into a local first, so *modified is unchanged when the call fails.
  TIMEDATE value{};
  if (STATUS status = NSFNoteGetInfo(*noteHandle_, _NOTE_MODIFIED, &value); status != NOERROR)
    return notesFailure(status);
  modified->setValue(value);
  return 0;
}

int32_t LNDoc::noteInfo(ORIGINATORID *oid, TIMEDATE *modified, WORD *noteClass) {
  if (!databaseUsable()) return invalidDatabase();
  STATUS status = NSFDbGetNoteInfo(database_->handle(), noteId_, oid, modified, noteClass);
  // The status for a deletion stub is accepted because the information is filled in for it as
  // well. ERR() strips the flag bits before the comparison.
  if (status != NOERROR && ERR(status) != ERR_NOTE_DELETED) return notesFailure(status);
  return 0;
}

bool LNDoc::isDeleted() {
  // With a note handle held the answer is false without a lookup. Otherwise a note must be
  // designated by its NOTEID.
  if (noteHandle_ || !hasNoteId_ || !databaseUsable()) return false;
  return ERR(NSFDbGetNoteInfo(database_->handle(), noteId_, nullptr, nullptr, nullptr)) == ERR_NOTE_DELETED;
}

// ---------------------------------------------------------------------------
// Saving and deleting

int32_t LNDoc::update(WORD updateFlags) {
  if (const int32_t status = open(); status != 0) return status;
  if (STATUS status = NSFNoteUpdate(*noteHandle_, updateFlags); status != NOERROR) return notesFailure(status);
  unsavedObjects_.clear();  // the saved note owns them now
  if (newDocument_) {
    NOTEID id = 0;
    // The NOTEID is assigned by the save, so it is read back from the note. With the flags changed
    // below, a later open() after close() opens this note instead of creating another.
    if (STATUS status = NSFNoteGetInfo(*noteHandle_, _NOTE_ID, &id); status != NOERROR) return notesFailure(status);
    noteId_ = id;
    hasNoteId_ = true;
    newDocument_ = false;
  }
  return 0;
}

int32_t LNDoc::deleteNote(WORD updateFlags) {
  // Opening serves as the test that the note can be reached; the deletion itself goes by NOTEID.
  if (const int32_t status = open(); status != 0) return status;
  // The handle, the lists and any unsaved objects are released before the note is deleted. The
  // designation stays, so isDeleted() can look the note up afterwards.
  close();
  STATUS status = NSFNoteDelete(database_->handle(), noteId_, updateFlags);
  if (status != NOERROR) reportNotesStatus(status);
  return status;
}

}  // namespace talvorin
