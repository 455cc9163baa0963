// LNDoc: the document object, one note of an open database within one call.
// It designates a note (by NOTEID, by UNID, or as a new one), opens it, loads
// its items into field objects (fields and attachments), adds and deletes
// fields, attaches, finds, extracts and detaches files, reads and writes the
// header members, saves and deletes the note. Worker process only; objects
// live within one call and close their note on every path out of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "notes/api/item.h"
#include "notes/api/note.h"
#include "package/databases/ln_database.h"
#include "package/documents/attachment_index.h"
#include "package/documents/ln_field.h"
#include "package/documents/ln_llist.h"
#include "package/documents/ln_object.h"
#include "package/timedate/ln_timedate.h"

namespace talvorin {

// Status codes of the document object (each adds its message and records its code).
inline constexpr int32_t kDocFieldExists = 71102;     // "A field with the same name already exists in this document."
inline constexpr int32_t kDocNoNoteId = 71103;        // "Must use newDoc() to create a new document."
inline constexpr int32_t kDocBadPrivilege = 71104;    // "Bad privilege number. Must be 1-5 inclusive."
// The object allocation of a raw attachment writes in pieces of this size.
inline constexpr size_t kObjectWritePiece = 60000;

// States: unbound (no database), bound (bindDatabase), designated (a NOTEID,
// a UNID or newDoc), open (a note handle held), loaded (field and attachment
// lists filled). Methods returning int32_t return 0 or a status: 71003 (with
// "Invalid Database ID, function aborted") when the database ID is not
// usable, a code above, or the error number of a failing Notes call after
// reportNotesStatus. Changes to an open note reach the database only through
// update(); an object destroyed without update() leaves the database as it
// was. Copying is disabled: the object owns its note handle.
class LNDoc : public LNListElement {
 public:
  // A field of the field list and its place there.
  struct IndexedField {
    LNField *field;
    LNLList::Node *node;
  };
  // Field name (ASCII letters folded) to the field of that name in the list.
  using FieldIndex = std::unordered_map<std::string, IndexedField>;

  LNDoc() = default;
  // Binds the database (as bindDatabase; a failure leaves the document
  // unbound, and open then fails with 71003) and designates the note.
  LNDoc(uint16_t databaseId, NOTEID noteId);
  // The same, with the score a full-text search gave the document.
  LNDoc(uint16_t databaseId, NOTEID noteId, uint32_t searchScore);
  // Binds and opens the note with this UNID (as openByUnid).
  LNDoc(uint16_t databaseId, const UNID &unid);
  // Closes the note.
  ~LNDoc() override;
  LNDoc(const LNDoc &) = delete;
  LNDoc &operator=(const LNDoc &) = delete;

  // Binds the document to the registered database databaseId through a
  // database object of its own that never owns the handle. Nothing happens
  // when it is bound to that handle already; otherwise the note is closed and
  // the document forgets its note. 71003 when the ID is not usable.
  int32_t bindDatabase(uint16_t databaseId);

  // Closes the note and designates noteId, then opens it (as open()).
  int32_t openById(NOTEID noteId);
  // Looks the note up by UNID (only its NOTEID is kept), then opens it.
  int32_t openByUnid(const UNID &unid);
  // Closes the note; the next open creates a new note in the database.
  void newDoc();
  // Opens the designated note (open flags 0) unless it is open already, or
  // creates the new note (with no items; the lists count as loaded).
  // 71003 when the database is not usable (the database is then dropped);
  // 71103 when no note is designated; a deletion stub gives 549.
  int32_t open();
  // Empties both lists and closes the note handle when one is held; always 0.
  // Unsaved changes are dropped.
  int32_t close();

  // Opens, then reads every item into the lists: rich-text and user-data
  // items of one name merge into one field with one value per item; every
  // TYPE_OBJECT item becomes an LNObject of the attachment list; of other
  // types only the first item of a name is kept.
  int32_t loadFields();
  // Open and load if needed, then the list's count or element (nullptr when n
  // is outside 1..count or the note cannot be loaded). Owned by the document.
  uint32_t fieldCount();
  LNField *field(uint32_t n);
  uint32_t attachmentCount();
  LNObject *attachment(uint32_t n);
  // The field named name (ASCII case ignored) or nullptr; loads if needed.
  LNField *findField(std::string_view name);

  // Appends the field's values as items (one per raw value; a field without
  // values as one empty item) and keeps a copy in the field list. 71102 (and
  // then the name) when a field of that name is loaded; a field status when
  // its values cannot be built; a Notes status after removing the items of
  // that name appended so far.
  int32_t addField(LNField &field);
  // The same, keeping the field itself in the list instead of a copy (on
  // failure the field is destroyed).
  int32_t addField(std::unique_ptr<LNField> field);
  // Deletes every item of the name and the field; 0 when the document has no
  // such field (or name is empty). On a Notes failure the lists are reloaded.
  int32_t deleteField(std::string_view name);
  // Attaches the object: a file object from its attach path (item name the
  // object's name, file name recorded the path's last component, the object's
  // compression); an object of kind 3 from its data. Any other kind: nothing,
  // 0. On success the attachment list holds the object as Notes recorded it.
  int32_t attachFile(LNObject &object);
  // Position in the attachment list of the attachment with that object
  // identifier (loads if needed; the list's cursor is left there), 0 when
  // none. Identifier 0 matches the first attachment.
  uint32_t findAttachment(DWORD objectId);
  // The same without counting the position: true with the list's cursor on
  // the first attachment with that object identifier, false (cursor
  // unchanged) when none. The first lookup of a loaded document walks the
  // list; from the second on, a lookup costs the same however many
  // attachments the document holds.
  bool selectAttachment(DWORD objectId);
  // Detaches (file) or deletes (other object) the attachment at the list's
  // cursor and removes it from the list; 546 when its item is not in the note.
  int32_t deleteAttachment();
  // Copies the attachment at the list's cursor into the file fileName: a file
  // attachment through the runtime's extraction (the file appears whole or not
  // at all); another object by reading it in pieces into a private temporary
  // file beside fileName, renamed over it when complete (mode 0600). 546 when
  // its item is not in the note.
  int32_t extractAttachment(const char *fileName);

  // Header members of the open note (each opens first).
  int32_t getClass(WORD *noteClass);
  int32_t setClass(WORD noteClass);
  // Privilege n (1 to 5): bit n - 1 of the privileges word. 71104 for n 0 or
  // above 5.
  int32_t getPrivilege(uint32_t n, bool *on);
  int32_t setPrivilege(uint32_t n, bool on);
  int32_t getOid(ORIGINATORID *oid);
  int32_t setOid(const ORIGINATORID &oid);
  int32_t getModified(LNTimeDate *modified);
  // OID, modification time and class of the designated NOTEID without
  // opening it (any pointer may be null); a deletion stub gives 0 with the
  // information filled.
  int32_t noteInfo(ORIGINATORID *oid, TIMEDATE *modified, WORD *noteClass);
  // Whether the designated note is a deletion stub (probing adds no text and
  // records no code).
  bool isDeleted();

  // Saves the note with the update flags (UPDATE_FORCE, UPDATE_DUPLICATES,
  // UPDATE_NOREVISION, UPDATE_NAME_KEY_WARNING). A new document gets its
  // NOTEID here and is an ordinary document from then on.
  int32_t update(WORD updateFlags);
  // Deletes the designated note from the database, leaving a deletion stub
  // (UPDATE_NOREVISION honoured); the note must open (else its status).
  int32_t deleteNote(WORD updateFlags);

  NOTEID noteId() const { return noteId_; }
  bool hasNoteId() const { return hasNoteId_; }
  bool isNewDocument() const { return newDocument_; }
  uint32_t searchScore() const { return searchScore_; }
  bool isOpen() const { return noteHandle_.has_value(); }
  // The note handle while open, else NULLHANDLE.
  NOTEHANDLE noteHandle() const { return noteHandle_.value_or(NULLHANDLE); }
  // The document's database object, or nullptr while unbound.
  LNDatabase *database() const { return database_.get(); }

 private:
  bool databaseUsable() const { return database_ != nullptr && database_->isUsable(); }
  int32_t ensureLoaded();
  // The item block of the attachment's item: first and next items of its
  // name, type 3, same object identifier. 546 (not reported) when none.
  STATUS findAttachmentItem(const LNObject &object, BLOCKID *item, WORD *objectType);
  // Builds the LNObject of an item block of the open note.
  std::unique_ptr<LNObject> objectOfItem(BLOCKID item);
  int32_t attachRawObject(LNObject &object);
  int32_t copyObjectToFile(const LNObject &object, const char *fileName);
  // Both lists emptied, the name index and the attachment index with them.
  void clearLists();
  // Appends the attachment of the note's item to the list, and both to the
  // attachment index.
  void keepAttachment(std::unique_ptr<LNObject> attached, BLOCKID item);
  // addField's steps: the checks and the items appended (*key receives the
  // field's index key), then the field kept in the list under it.
  int32_t appendFieldItems(LNField &field, std::string *key);
  void keepField(std::unique_ptr<LNField> field, std::string key);
  // Writes the data type and the value (empty for nullptr) into the append
  // block, allocating a larger one when the value does not fit.
  STATUS stageValue(WORD type, const std::string *value);
  void freeAppendBlock();


  std::unique_ptr<LNDatabase> database_;
  NOTEID noteId_ = 0;
  std::optional<NOTEHANDLE> noteHandle_;
  bool fieldsLoaded_ = false;
  bool hasNoteId_ = false;
  LNLList fields_;       // LNField and its typed subclasses
  // The fields of fields_ by name with ASCII letters folded (a loaded note
  // keeps one field per name), with their places in the list, so that
  // loading, adding, finding and deleting a field costs the same however many
  // fields the document has.
  FieldIndex fieldIndex_;
  LNLList attachments_;  // LNObject
  // The attachments of attachments_ by object identifier and the note's object
  // items by name and object identifier, so that finding, extracting and
  // detaching an attachment costs the same however many the document holds.
  AttachmentIndex attachmentIndex_{attachments_};
  bool newDocument_ = false;
  // Passed as the key when a sealed file attachment is extracted. Nothing
  // fills it: the runtime keeps sealed attachments unencrypted.
  std::array<uint8_t, 16> decryptionKey_{};
  uint32_t searchScore_ = 0;
  // Objects allocated for raw attachments and not yet saved with the note;
  // freed again when the document is closed without a successful update.
  std::vector<DWORD> unsavedObjects_;
  // The runtime memory block the values of added fields are copied into for
  // their appends (the runtime copies them on), kept from one append to the
  // next so that a document of many fields allocates it once; freed on close.
  DHANDLE appendBlock_ = NULLHANDLE;
  size_t appendBlockSize_ = 0;
};

}  // namespace talvorin
