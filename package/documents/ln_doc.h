// LNDoc: the document object, one note of an open database within one call.
// So far it designates a note by NOTEID, opens and closes it; the fields and
// attachments it loads, and the writing and header methods, come with the
// document operations. Worker process only; objects live within one call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "notes/api/note.h"
#include "package/databases/ln_database.h"
#include "package/documents/ln_llist.h"

namespace talvorin {

inline constexpr int32_t kDocNoNoteId = 71103;  // "Must use newDoc() to create a new document."

// States: unbound (no database), bound (bindDatabase), designated (a NOTEID),
// open (a note handle held). Methods returning int32_t return 0 or a status:
// 71003 (with "Invalid Database ID, function aborted") when the database ID
// is not usable, a code above, or the error number of a failing Notes call
// after reportNotesStatus. Copying is disabled: the object owns its note handle.
class LNDoc : public LNListElement {
 public:
  LNDoc() = default;
  // Binds the database (as bindDatabase; a failure leaves the document
  // unbound, and open then fails with 71003) and designates the note.
  LNDoc(uint16_t databaseId, NOTEID noteId);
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
  // Opens the designated note (open flags 0) unless it is open already.
  // 71003 when the database is not usable (the database is then dropped);
  // 71103 when no note is designated; a deletion stub gives 549.
  int32_t open();
  // Closes the note handle when one is held; always 0.
  int32_t close();

  NOTEID noteId() const { return noteId_; }
  bool hasNoteId() const { return hasNoteId_; }
  bool isOpen() const { return noteHandle_.has_value(); }
  // The note handle while open, else NULLHANDLE.
  NOTEHANDLE noteHandle() const { return noteHandle_.value_or(NULLHANDLE); }
  // The document's database object, or nullptr while unbound.
  LNDatabase *database() const { return database_.get(); }

 private:
  bool databaseUsable() const { return database_ != nullptr && database_->isUsable(); }

  std::unique_ptr<LNDatabase> database_;
  NOTEID noteId_ = 0;
  std::optional<NOTEHANDLE> noteHandle_;
  bool hasNoteId_ = false;
};

}  // namespace talvorin
