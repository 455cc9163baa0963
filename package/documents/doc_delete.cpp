// DocDelete (a document to a deletion stub) and Attachment2File (an
// attachment of a document into a file named by the caller).
#include <string>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/databases/operation_support.h"
#include "package/documents/document_operations.h"

namespace talvorin {

namespace {

using databases::finish;
using databases::given;
using databases::guarded;
using databases::kBadArgumentBase;
using databases::kTooFewArguments;
using databases::readDatabaseId;

// Arguments 1 and 2 of both operations: bind the database, open the note.
// 0, or the result code 300001 / 300002.
int32_t openDocument(LNDoc &doc, RXSTRING *argv) {
  // An unreadable handle and a database that cannot be bound give the same code, 300001; the bind
  // is tried only after the handle has been read.
  uint16_t id = 0;
  if (!readDatabaseId(argv[1], &id) || doc.bindDatabase(id) != 0) return kBadArgumentBase + 1;
  NOTEID noteId = 0;
  // Every non-zero status of the open ends here as 300002, ERR_NOTE_DELETED included, so a
  // deletion stub is refused where DocRead would still return its header.
  if (argToField(argv[2], &noteId, sizeof noteId) != 0 || doc.openById(noteId) != 0) return kBadArgumentBase + 2;
  return 0;
}

}  // namespace

int16_t opDocDelete(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    LNDoc doc;
    if (const int32_t code = openDocument(doc, argv); code != 0) return finish(code, result);
    int32_t flags = 0;
    // The flags are optional: without argument 3 the value stays 0, and one that does not parse
    // gives 300003 before anything is deleted.
    if (given(argc, argv, 3) &&
        readConvertedSilent(argv[3], kFetchOk, true, 0, flagParser(kUpdateFlags), &flags) != 0)
      return finish(kBadArgumentBase + 3, result);
    return finish(doc.deleteNote(static_cast<WORD>(flags)), result);
  });
}

int16_t opAttachment2File(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    // Arguments start at argv[1], so 6 means five of them. argv[3] is required by this count but
    // not read.
    if (argc < 6) return finish(kTooFewArguments, result);
    LNDoc doc;
    if (const int32_t code = openDocument(doc, argv); code != 0) return finish(code, result);
    DWORD objectId = 0;
    if (argToField(argv[4], &objectId, sizeof objectId) != 0) return finish(kBadArgumentBase + 4, result);
    std::string fileName;
    // The name goes on as a C string, which ends at the first NUL: "a\0b" would write to a file
    // called "a", so such a name is refused.
    if (!given(argc, argv, 5) || argCopy(&fileName, argv[5]) != 0 || fileName.find('\0') != std::string::npos)
      return finish(kBadArgumentBase + 5, result);
    // The selection has to come first, since extractAttachment is given only the file name and no
    // identifier.
    if (!doc.selectAttachment(objectId)) {
      STATUS notFound = ERR_ITEM_NOT_FOUND;
      reportNotesStatus(notFound);
      return finish(notFound, result);
    }
    return finish(doc.extractAttachment(fileName.c_str()), result);
  });
}

}  // namespace talvorin
