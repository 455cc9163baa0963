// The four document operations: DocRead (a document into a stem), DocWrite
// (a stem into a new or changed document), DocDelete and Attachment2File.
// Each is an OperationHandler (rexx_saa.h): it returns 0 and writes its
// result code. Worker process only; docs/guide/02-documents.md gives every
// stem, code and text.
#pragma once

#include <cstdint>
#include <string>

#include "package/core/rexx_saa.h"
#include "package/documents/ln_doc.h"

namespace talvorin {

// Arguments after the operation name, [optional]. Result codes besides 0 and
// Notes statuses: 100000 too few arguments, 3000nn argument nn bad, 2000nn the
// variable named by argument nn could not be set, 70000 before NotesInit,
// 400000 out of memory.

// dbId, noteId, stem: the document into stem.1 to stem.7 (549 for a deletion
// stub, whose header is still written).
int16_t opDocRead(int16_t argc, RXSTRING *argv, RXSTRING *result);
// dbId, stem, [mode], [sinceTime]: creates (NEW) or changes (UPDATE) a
// document from the stem; nothing is saved unless every step succeeds.
int16_t opDocWrite(int16_t argc, RXSTRING *argv, RXSTRING *result);
// dbId, noteId, [updateFlags]: deletes the document, leaving a deletion stub.
int16_t opDocDelete(int16_t argc, RXSTRING *argv, RXSTRING *result);
// dbId, noteId, itemName, objectId, fileName: writes the attachment with that
// object identifier into the file.
int16_t opAttachment2File(int16_t argc, RXSTRING *argv, RXSTRING *result);

// Writes the document header into the stem as DocRead does: stem.1 NOTEID,
// stem.3 modification time, stem.4 class names, stem.5.1 to stem.5.5 the
// privileges (not for a deletion stub), stem.7.1 to stem.7.4 the OID. Read
// from the open note, or without opening for a stub. Returns 0; a Notes or
// document status; or kHeaderSetFailed after the setters' texts when a
// variable cannot be set.
inline constexpr int32_t kHeaderSetFailed = -2;
int32_t writeDocumentHeader(LNDoc &doc, const std::string &stem);

}  // namespace talvorin
