// The directory's documents: the writers that registration calls (and that
// may write a Group too), the look-ups by name over the snapshot, and the
// groups a name belongs to. Keys and certificates are kept as base64 text
// (libsodium's standard variant) so that DocRead shows them as text.
#include <sodium.h>

#include <cstring>
#include <functional>

#include "notes/api/note.h"
#include "notes/api/status.h"
#include "notes/core/text.h"
#include "notes/db/in_use_lock.h"
#include "notes/directory/directory_file.h"
#include "notes/names/distinguished_name.h"
#include "notes/store/time_keys.h"

namespace notesrt::directory {

namespace {

// Every item written here carries ITEM_SUMMARY; kNamesField adds ITEM_NAMES for the fields that
// hold names of people, servers, certifiers or groups.
constexpr WORD kField = ITEM_SUMMARY;
constexpr WORD kNamesField = ITEM_SUMMARY | ITEM_NAMES;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

std::string base64(const std::string &bytes) {
  // No bytes give an empty text, which put() then leaves out, so a document without a key has no
  // PublicKey item at all.
  if (bytes.empty()) return "";
  // The length macro counts padding and the closing NUL: 32 bytes need 44 characters plus 1, so
  // text starts at 45 and the resize below cuts it to 44. Without that cut the NUL would be stored
  // as part of the item.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    kBase64);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// false when text is not base64.
bool unbase64(const std::string &text, std::string *bytes) {
  // Decoding yields at most three bytes for four characters, so a buffer as long as the text is
  // large enough; it is cut to the real length afterwards. Empty text decodes to no bytes and
  // counts as success.
  bytes->assign(text.size(), '\0');
  size_t length = 0;
  // With no ignore set and no end pointer, libsodium fails on any character outside the alphabet,
  // blanks and line ends included, and on text left over after the data.
  if (sodium_base642bin(reinterpret_cast<unsigned char *>(bytes->data()), bytes->size(), text.data(), text.size(),
                        nullptr, &length, nullptr, kBase64) != 0)
    return false;
  bytes->resize(length);
  return true;
}

// Runs work so that no exception reaches the caller of the public functions. A StoreError keeps
// its own status, a failed allocation becomes ERR_MEMORY, and whatever else is thrown is reported
// as ERR_DB_IO.
STATUS guardedStatus(const std::function<STATUS()> &work) {
  try {
    return work();
  } catch (const store::StoreError &error) {
    return error.status;
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    return ERR_DB_IO;
  }
}

// A key fit for a directory document: not empty, no line end or control
// character, at most 255 bytes in canonical form.
bool fitName(std::string_view name) {
  // Blanks at either end are dropped before the checks, so a name of blanks alone is refused as
  // empty. The cast to unsigned char lets bytes from 0x80 up pass; as negative chars they would
  // look like control characters.
  const std::string_view text = trimBlanks(name);
  if (text.empty()) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  // The canonical form is measured because it can be longer than what was typed, as with component
  // labels added to an abbreviated name.
  return canonicalName(text).size() < MAXUSERNAME;
}

// An empty dataDirectory means the runtime's own; when that is unknown dataDirectoryOf throws, so
// callers run this inside guardedStatus or a try block.
std::string pathFor(const std::string &dataDirectory) {
  return dataDirectoryOf(dataDirectory) + "/" + kDirectoryFile;
}

// Empty text adds no item. On reading, a missing item gives an empty string again, so the two are
// equivalent for the snapshot.
void put(store::NoteRecord &note, const char *name, const std::string &text, WORD flags = kField) {
  if (!text.empty()) note.items.push_back(textItem(name, text, flags));
}

// Writes note, a new document or the one stored at existingId (its NOTEID
// and UNID kept), into the directory of path.
NOTEID save(const std::string &path, store::NoteRecord note, NOTEID existingId) {
  // Must come first: it makes the file when there is none and adds missing views, and the
  // DatabaseFile opened below needs the file to exist.
  ensureDirectoryFile(path);
  // Held while the document is written, so that the directory is not
  // deleted or replaced under the write.
  const auto inUse = db::InUseLock::take(path, db::InUseLock::Kind::Shared);
  store::DatabaseFile file(path, 0);
  if (existingId != 0) {
    // Identity, change data and class come from the stored document, but none of its items do. The
    // caller's note must therefore hold every field that is to remain, because a field left empty
    // is not carried over.
    const store::NoteRecord stored = file.loadNote(existingId);
    note.id = stored.id;
    note.oid = stored.oid;
    note.changed = stored.changed;
    note.noteClass = stored.noteClass;
  }
  file.saveNote(note, UPDATE_FORCE);
  // Read after saveNote because a new document has no NOTEID of its own before it is stored.
  return note.id;
}

// Returns the NOTEID of the first document whose field is the same name as key, or 0 for none.
// Just that one field is compared, so a person's other names do not count as an existing entry
// here.
template <class Document>
NOTEID existingOf(const std::vector<std::pair<NOTEID, Document>> &documents, std::string_view key,
                  std::string Document::*field) {
  for (const auto &[id, document] : documents)
    if (sameName(document.*field, key)) return id;
  return 0;
}

// The common path of the four writers: check the key, look for a document of the same kind with
// that key, then refuse, overwrite or create. The member pointers select the snapshot list and its
// key field. build runs after the refusal check, and retNoteId may be null and is set on success
// alone.
template <class Document>
STATUS write(const std::string &dataDirectory, std::string_view key, Existing existing, NOTEID *retNoteId,
             const std::vector<std::pair<NOTEID, Document>> Snapshot::*documents, std::string Document::*field,
             const std::function<store::NoteRecord()> &build) {
  return guardedStatus([&]() -> STATUS {
    if (!fitName(key)) return ERR_ID_BAD_NAME;
    // Held from the look-up to the end of the save, so two threads of this process cannot both
    // find the name free and both add it. snapshotOf locks the same mutex again, which is why it
    // has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(directoryMutex());
    const std::string path = pathFor(dataDirectory);
    const std::shared_ptr<const Snapshot> snapshot = snapshotOf(path);
    const NOTEID found = existingOf((*snapshot).*documents, key, field);
    if (found != 0 && existing == Existing::Refuse) return ERR_DIRECTORY_ENTRY_EXISTS;
    // found is 0 for a new name, which makes save create a document; otherwise the document with
    // that NOTEID is rewritten in place.
    const NOTEID id = save(path, build(), found);
    if (retNoteId) *retNoteId = id;
    return NOERROR;
  });
}

// Form decides which views select the document and which snapshot list it is read into, so a note
// without it would be found by no look-up.
store::NoteRecord baseNote(const char *form) {
  store::NoteRecord note;
  note.items.push_back(textItem("Form", form, kField));
  note.items.push_back(textItem("Type", form, kField));
  return note;
}

// Stores the double's raw bytes, the exact size that the snapshot reader demands before it accepts
// a number. Unlike put(), it writes a zero too.
void putNumber(store::NoteRecord &note, const char *name, double number) {
  std::string value(sizeof number, '\0');
  std::memcpy(value.data(), &number, sizeof number);
  note.items.push_back(store::makeItem(name, kField, TYPE_NUMBER, value));
}

// Decodes the base64 fields of a snapshot document; false when one is not base64.
template <class Document>
bool decoded(Document *document) {
  // Both fields are decoded into locals first, so a failure in the second leaves the document as
  // it was. An empty field decodes to empty and is no failure.
  std::string key, certificate;
  if (!unbase64(document->publicKey, &key) || !unbase64(document->certificate, &certificate)) return false;
  document->publicKey = std::move(key);
  document->certificate = std::move(certificate);
  return true;
}

// Look-up for the kinds with a single name. The first match decides: if its key or certificate is
// not base64 the result is ERR_ID_DAMAGED, with no search for a later match. A directory that is
// absent reads as an empty snapshot and gives ERR_NOT_FOUND.
template <class Document>
STATUS find(const std::string &dataDirectory, std::string_view name, Document *retDocument,
            const std::vector<std::pair<NOTEID, Document>> Snapshot::*documents) {
  return guardedStatus([&]() -> STATUS {
    if (retDocument == nullptr) return ERR_BAD_PARAMETER;
    // The shared pointer keeps this snapshot alive through the loop even if another thread has a
    // newer one read meanwhile.
    const std::shared_ptr<const Snapshot> snapshot = snapshotOf(pathFor(dataDirectory));
    for (const auto &[id, document] : (*snapshot).*documents)
      if (sameName(document.fullName, name)) {
        // The snapshot is shared and const, so decoding works on a copy; retDocument is assigned
        // after it succeeds and stays untouched on any error.
        Document copy = document;
        if (!decoded(&copy)) return ERR_ID_DAMAGED;
        *retDocument = std::move(copy);
        return NOERROR;
      }
    return ERR_NOT_FOUND;
  });
}

}  // namespace

STATUS writeCertifier(const std::string &dataDirectory, const CertifierDocument &document, Existing existing,
                      NOTEID *retNoteId) {
  // build captures document by reference, which holds because write calls it before returning.
  return write<CertifierDocument>(dataDirectory, document.fullName, existing, retNoteId, &Snapshot::certifiers,
                                  &CertifierDocument::fullName, [&] {
                                    store::NoteRecord note = baseNote(kCertifierForm);
                                    put(note, "FullName", canonicalName(document.fullName), kNamesField);
                                    put(note, "IssuedBy", canonicalName(document.issuedBy), kNamesField);
                                    put(note, "PublicKey", base64(document.publicKey));
                                    put(note, "Certificate", base64(document.certificate));
                                    put(note, "IDFile", document.idFile);
                                    put(note, "Country", document.country);
                                    put(note, "Comment", document.comment);
                                    putNumber(note, "MinPasswordLength", document.minPasswordLength);
                                    return note;
                                  });
}

STATUS writeServer(const std::string &dataDirectory, const ServerDocument &document, Existing existing,
                   NOTEID *retNoteId) {
  return write<ServerDocument>(dataDirectory, document.fullName, existing, retNoteId, &Snapshot::servers,
                               &ServerDocument::fullName, [&] {
                                 store::NoteRecord note = baseNote(kServerForm);
                                 put(note, "FullName", canonicalName(document.fullName), kNamesField);
                                 put(note, "IssuedBy", canonicalName(document.issuedBy), kNamesField);
                                 put(note, "PublicKey", base64(document.publicKey));
                                 put(note, "Certificate", base64(document.certificate));
                                 put(note, "Domain", document.domain);
                                 put(note, "Administrator", canonicalName(document.administrator), kNamesField);
                                 put(note, "Network", document.network);
                                 put(note, "IDFile", document.idFile);
                                 put(note, "Comment", document.comment);
                                 return note;
                               });
}

STATUS writePerson(const std::string &dataDirectory, const PersonDocument &document, Existing existing,
                   NOTEID *retNoteId) {
  return write<PersonDocument>(dataDirectory, document.fullName, existing, retNoteId, &Snapshot::persons,
                               &PersonDocument::fullName, [&] {
                                 store::NoteRecord note = baseNote(kPersonForm);
                                 // The canonical name has to stand first, since the snapshot takes
                                 // the first entry as fullName and the second as its abbreviation
                                 // when both are the same name. For example CN=Ada/O=Org is stored
                                 // as that, then Ada/Org, then the other names.
                                 std::vector<std::string> names = {canonicalName(document.fullName),
                                                                   abbreviatedName(document.fullName)};
                                 // A name whose two forms are identical text is listed once.
                                 if (names[1] == names[0]) names.pop_back();
                                 for (const std::string &other : document.otherNames)
                                   if (!trimBlanks(other).empty()) names.emplace_back(trimBlanks(other));
                                 note.items.push_back(textListItem("FullName", names, kNamesField));
                                 put(note, "FirstName", document.firstName);
                                 put(note, "MiddleInitial", document.middleInitial);
                                 put(note, "LastName", document.lastName);
                                 put(note, "ShortName", document.shortName);
                                 put(note, "IssuedBy", canonicalName(document.issuedBy), kNamesField);
                                 put(note, "PublicKey", base64(document.publicKey));
                                 put(note, "Certificate", base64(document.certificate));
                                 put(note, "MailSystem", document.mailSystem);
                                 put(note, "MailServer", canonicalName(document.mailServer), kNamesField);
                                 put(note, "MailFile", document.mailFile);
                                 put(note, "IDFile", document.idFile);
                                 put(note, "Comment", document.comment);
                                 return note;
                               });
}

STATUS writeGroup(const std::string &dataDirectory, const GroupDocument &document, Existing existing,
                  NOTEID *retNoteId) {
  return write<GroupDocument>(dataDirectory, document.listName, existing, retNoteId, &Snapshot::groups,
                              &GroupDocument::listName, [&] {
                                store::NoteRecord note = baseNote(kGroupForm);
                                // The list name and the members are trimmed but kept as given, not
                                // made canonical as the names in the other kinds are.
                                put(note, "ListName", std::string(trimBlanks(document.listName)), kNamesField);
                                std::vector<std::string> members;
                                for (const std::string &member : document.members)
                                  if (!trimBlanks(member).empty()) members.emplace_back(trimBlanks(member));
                                // Written even with no members: the value is then just a count of
                                // 0, which reads back as an empty list.
                                note.items.push_back(textListItem("Members", members, kNamesField));
                                put(note, "ListDescription", document.description);
                                return note;
                              });
}

STATUS findCertifier(const std::string &dataDirectory, std::string_view name, CertifierDocument *retDocument) {
  return find(dataDirectory, name, retDocument, &Snapshot::certifiers);
}

STATUS findServer(const std::string &dataDirectory, std::string_view name, ServerDocument *retDocument) {
  return find(dataDirectory, name, retDocument, &Snapshot::servers);
}

// Unlike find(), matches any entry of the FullName item, so abbreviated and other names work too.
STATUS findPerson(const std::string &dataDirectory, std::string_view name, PersonDocument *retDocument) {
  return guardedStatus([&]() -> STATUS {
    if (retDocument == nullptr) return ERR_BAD_PARAMETER;
    const std::shared_ptr<const Snapshot> snapshot = snapshotOf(pathFor(dataDirectory));
    // personNames[i] belongs to persons[i]: both lists gain one entry per person document, in the
    // same order, and this index relies on it.
    for (size_t i = 0; i < snapshot->persons.size(); ++i)
      for (const std::string &entry : snapshot->personNames[i])
        if (sameName(entry, name)) {
          PersonDocument copy = snapshot->persons[i].second;
          if (!decoded(&copy)) return ERR_ID_DAMAGED;
          *retDocument = std::move(copy);
          return NOERROR;
        }
    return ERR_NOT_FOUND;
  });
}

// Matches any of the group's list names through groupRecords, which runs parallel to groups.
// Groups hold no base64 fields, so the document is copied out without decoding.
STATUS findGroup(const std::string &dataDirectory, std::string_view listName, GroupDocument *retDocument) {
  return guardedStatus([&]() -> STATUS {
    if (retDocument == nullptr) return ERR_BAD_PARAMETER;
    const std::shared_ptr<const Snapshot> snapshot = snapshotOf(pathFor(dataDirectory));
    for (size_t i = 0; i < snapshot->groups.size(); ++i)
      for (const std::string &entry : snapshot->groupRecords[i].names)
        if (sameName(entry, listName)) {
          *retDocument = snapshot->groups[i].second;
          return NOERROR;
        }
    return ERR_NOT_FOUND;
  });
}

// Any failure yields an empty list, so the caller cannot tell an unreadable directory from a name
// that is in no group.
std::vector<std::string> groupsOf(const std::string &dataDirectory, std::string_view name) {
  try {
    const std::shared_ptr<const Snapshot> snapshot = snapshotOf(pathFor(dataDirectory));
    return snapshot->groupIndex.groupsContaining(name);
  } catch (...) {
    return {};
  }
}

// Returns an empty string when the data directory cannot be determined; the file itself need not
// exist.
std::string directoryPath(const std::string &dataDirectory) {
  try {
    return pathFor(dataDirectory);
  } catch (...) {
    return "";
  }
}

}  // namespace notesrt::directory
