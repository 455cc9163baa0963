// LNDoc over the Notes runtime's note calls: binding to a database ID of the
// registry, opening a note by NOTEID and closing it. The note handle is
// released on every path out of the object.
#include "package/documents/ln_doc.h"

#include "package/core/error_context.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

int32_t fail(int32_t code, const char *text) {
  setErrorCode(code);
  addErrorText(text);
  return code;
}

int32_t invalidDatabase() { return fail(kDbInvalidId, kDbInvalidIdText); }

}  // namespace

LNDoc::LNDoc(uint16_t databaseId, NOTEID noteId) {
  bindDatabase(databaseId);
  noteId_ = noteId;
  hasNoteId_ = true;
}

LNDoc::~LNDoc() { close(); }

int32_t LNDoc::bindDatabase(uint16_t databaseId) {
  auto database = std::make_unique<LNDatabase>();
  if (database->adopt(databaseId) != 0 || !database->isUsable()) return invalidDatabase();
  if (database_ != nullptr && database_->isOpen() && database_->handle() == database->handle()) return 0;
  close();
  database_ = std::move(database);
  noteId_ = 0;
  hasNoteId_ = false;
  return 0;
}

int32_t LNDoc::openById(NOTEID noteId) {
  if (!databaseUsable()) return invalidDatabase();
  close();
  noteId_ = noteId;
  hasNoteId_ = true;
  return open();
}

int32_t LNDoc::open() {
  if (!databaseUsable()) {
    close();
    database_.reset();
    return invalidDatabase();
  }
  if (noteHandle_) return 0;
  if (!hasNoteId_) return fail(kDocNoNoteId, "Must use newDoc() to create a new document.");
  NOTEHANDLE handle = NULLHANDLE;
  STATUS status = NSFNoteOpen(database_->handle(), noteId_, 0, &handle);
  if (status != NOERROR) {
    reportNotesStatus(status);
    return status;
  }
  noteHandle_ = handle;
  return 0;
}

int32_t LNDoc::close() {
  if (noteHandle_) {
    // A note handle dies with its database handle; closing it then is not needed.
    if (notesLayerReady() && databaseUsable()) NSFNoteClose(*noteHandle_);
    noteHandle_.reset();
  }
  return 0;
}

}  // namespace talvorin
