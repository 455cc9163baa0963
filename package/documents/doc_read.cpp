// DocRead: one document of an open database into a REXX stem, and the header
// part of that stem, which DocWrite writes back for a new document.
#include <cstring>
#include <string>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/databases/operation_support.h"
#include "package/documents/document_operations.h"
#include "package/documents/item_values.h"

namespace talvorin {

namespace {

using databases::finish;
using databases::guarded;
using databases::kBadArgumentBase;
using databases::kSetFailedBase;
using databases::kTooFewArguments;
using databases::readDatabaseId;
using databases::trimmedText;

// Sets a variable; false (after the setter's texts and text, when given) on failure.
bool set(const std::string &name, const void *bytes, size_t length, const char *text = nullptr) {
  // The length is passed explicitly, so binary values such as time dates may contain zero bytes.
  if (setVarBytes(name.c_str(), static_cast<const char *>(bytes), length) == 0) return true;
  if (text != nullptr) addErrorText(text);
  return false;
}

bool set(const std::string &name, const std::string &text, const char *failure = nullptr) {
  return set(name, text.data(), text.size(), failure);
}

// One entry of stem.2: base.1 name, base.3 value, base.2 type name, base.4
// flags, in that order. 0, or the first failure.
int32_t writeEntry(const std::string &base, LNField &field) {
  // Failures come back in two kinds, kHeaderSetFailed for a variable set here and
  // renderItemValue's own status for the value. Variables set before the failure stay set.
  if (!set(base + ".1", field.name())) return kHeaderSetFailed;
  if (const int32_t status = renderItemValue((base + ".3").c_str(), field); status != 0) return status;
  const char *typeName = itemTypeName(field.type());
  if (!set(base + ".2", std::string(typeName), (std::string("Error returning Field datatype to ") + typeName).c_str()))
    return kHeaderSetFailed;
  // Set for an item without flags too: DocWrite reads an unset .4 as ITEM_SUMMARY (none for
  // TYPE_COMPOSITE), so leaving it out would add a flag when the stem is written back.
  if (setVarRendered((base + ".4").c_str(), field.flags(), flagRenderer(kFieldFlags)) != 0) return kHeaderSetFailed;
  return 0;
}

// stem.2: the fields, then the attachments.
int32_t writeEntries(LNDoc &doc, const std::string &stem) {
  const uint32_t fields = doc.fieldCount();
  const uint32_t attachments = doc.attachmentCount();
  // The total is set before the entries, so after a failure further down stem.2.0 can be larger
  // than the number of entries filled.
  if (!set(stem + ".2.0", std::to_string(fields + attachments))) return kHeaderSetFailed;
  for (uint32_t i = 1; i <= fields; ++i) {
    LNField *field = doc.field(i);
    if (field == nullptr) return kHeaderSetFailed;
    if (const int32_t status = writeEntry(stem + ".2." + std::to_string(i), *field); status != 0) return status;
  }
  for (uint32_t j = 1; j <= attachments; ++j) {
    LNObject *object = doc.attachment(j);
    if (object == nullptr) return kHeaderSetFailed;
    // Attachments continue the numbering of the fields: with 3 fields and 2 attachments, stem.2.0
    // is 5 and the attachments are entries 4 and 5.
    if (const int32_t status = writeEntry(stem + ".2." + std::to_string(fields + j), *object); status != 0)
      return status;
  }
  return 0;
}

}  // namespace

// Fills .1, .3, .4, .5 and .7, but not the entries under .2. A variable that cannot be set gives
// kHeaderSetFailed, while a failing document call gives its own status; DocWrite relies on that
// difference to choose its result code.
int32_t writeDocumentHeader(LNDoc &doc, const std::string &stem) {
  ORIGINATORID oid{};
  TIMEDATE modified{};
  WORD noteClass = 0;
  // With an open note the three values are read from it one by one; otherwise noteInfo supplies
  // them together, which lets the header be written without an open note.
  if (doc.isOpen()) {
    LNTimeDate time;
    if (const int32_t status = doc.getModified(&time); status != 0) return status;
    modified = time.value();
    if (const int32_t status = doc.getClass(&noteClass); status != 0) return status;
    if (const int32_t status = doc.getOid(&oid); status != 0) return status;
  } else if (const int32_t status = doc.noteInfo(&oid, &modified, &noteClass); status != 0) {
    return status;
  }
  const NOTEID noteId = doc.noteId();
  // Stored as the raw bytes of the NOTEID, the form in which DocWrite reads stem.1 back for
  // UPDATE.
  if (!set(stem + ".1", &noteId, sizeof noteId)) return kHeaderSetFailed;
  if (!set(stem + ".3", &modified, sizeof modified)) return kHeaderSetFailed;
  if (setVarRendered((stem + ".4").c_str(), noteClass, flagRenderer(kDocClassFlags)) != 0) return kHeaderSetFailed;
  // A deleted document gets no .5 variables at all, so a caller has to expect them to be unset.
  if (!doc.isDeleted()) {
    for (uint32_t k = 1; k <= 5; ++k) {
      bool on = false;
      if (const int32_t status = doc.getPrivilege(k, &on); status != 0) return status;
      if (!set(stem + ".5." + std::to_string(k), std::string(on ? "1" : "0"),
               "Error returning Privileges stem - Privilege level"))
        return kHeaderSetFailed;
    }
  }
  // The originator id is split the way DocWrite's writeOid reads it: .1, .2 and .4 are raw bytes,
  // while .3 is decimal text, so a sequence of 12 becomes "12".
  if (!set(stem + ".7.1", &oid.File, sizeof oid.File, "Error returning OID stem .1 - DBID")) return kHeaderSetFailed;
  if (!set(stem + ".7.2", &oid.Note, sizeof oid.Note, "Error returning OID stem .2 - Document Timedate"))
    return kHeaderSetFailed;
  if (!set(stem + ".7.3", std::to_string(oid.Sequence), "Error returning OID stem .3 - Sequence"))
    return kHeaderSetFailed;
  if (!set(stem + ".7.4", &oid.SequenceTime, sizeof oid.SequenceTime, "Error returning OID stem .4 - SequenceTime"))
    return kHeaderSetFailed;
  return 0;
}

int16_t opDocRead(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    LNDoc doc;
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id) || doc.bindDatabase(id) != 0) return finish(kBadArgumentBase + 1, result);
    NOTEID noteId = 0;
    // Only an unreadable identifier is a bad argument here; a failing open returns its own status
    // below.
    if (argToField(argv[2], &noteId, sizeof noteId) != 0) return finish(kBadArgumentBase + 2, result);

    int32_t status = doc.openById(noteId);
    // A deleted document is let through with its status kept, because its header can still be
    // written to the stem.
    if (status != 0 && status != ERR_NOTE_DELETED) return finish(status, result);
    const std::string stem = trimmedText(argv[3]);
    // Without a stem nothing is set, and the result just tells whether the document opened (0) or
    // is deleted.
    if (stem.empty()) return finish(status, result);
    int32_t filled = writeDocumentHeader(doc, stem);
    if (filled == 0 && !doc.isDeleted()) filled = writeEntries(doc, stem);
    // Any failure while filling the stem becomes kSetFailedBase + 3, except ERR_NOTE_DELETED,
    // which is passed on. When all went well the status of the open stands, so a deleted document
    // returns ERR_NOTE_DELETED even though its header was filled.
    if (filled != 0) status = filled == ERR_NOTE_DELETED ? ERR_NOTE_DELETED : kSetFailedBase + 3;
    return finish(status, result);
  });
}

}  // namespace talvorin
