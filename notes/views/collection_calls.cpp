// The C entries of notes/api/view.h: finding design notes, opening, updating
// and closing collections, key lookup and reading entries. Each runs in the
// database layer's guard (NotesInit check, API lock, failures to statuses);
// the work is collection.cpp's and the index's.
#include <cstring>

#include "notes/api/memory.h"
#include "notes/api/view.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"
#include "notes/formula/value.h"
#include "notes/store/time_keys.h"
#include "notes/views/collection.h"

using notesrt::db::guarded;
using notesrt::store::fail;

namespace {

using namespace notesrt;

// Passed to OSMemAlloc for each buffer that NIFReadEntries returns.
constexpr WORD kEntriesBlock = 0x0301;

// The cast lets through only handles whose object is an open collection. A null from findObject,
// or an object of another kind, gives a null pointer and ends in ERR_BAD_COLLECTION, so callers
// may use the reference unchecked.
views::OpenCollection &collectionHandle(HCOLLECTION handle) {
  auto *collection = dynamic_cast<views::OpenCollection *>(db::findObject(handle));
  if (collection == nullptr) fail(ERR_BAD_COLLECTION);
  return *collection;
}

// The database is looked up from its handle on each call, so no pointer to it is kept in the
// collection.
db::OpenDatabase &databaseOf(const views::OpenCollection &collection) {
  return db::databaseHandle(collection.database);
}

// The $TITLE names of a note, read from its items.
std::vector<std::string> namesOfNote(store::Connection &connection, NOTEID id) {
  // The order by position decides which item counts when a note holds several $TITLE items: the
  // first one is returned and the rest are not read.
  store::Query items(connection, "SELECT name, type, value FROM items WHERE noteid = ?1 ORDER BY position");
  items.bind(1, id);
  while (items.step()) {
    if (formula::equalNoCase(items.blob(0), "$TITLE"))
      return views::titleNames(static_cast<WORD>(items.integer(1)), items.blob(2));
  }
  return {};
}

// Compares the names of each live note of the class in ascending note ID, so when two notes share
// a name the lower ID wins. *retNoteID is written only on a match; on ERR_NOT_FOUND it keeps what
// the caller had there.
STATUS findDesignNote(DBHANDLE db, const char *name, WORD noteClass, NOTEID *retNoteID) {
  if (name == nullptr || retNoteID == nullptr) return ERR_BAD_PARAMETER;
  const std::string wanted = name;
  // An empty name, or one of blanks and tabs only, is refused here rather than looked up.
  if (wanted.find_first_not_of(" \t") == std::string::npos) return ERR_BAD_PARAMETER;
  store::Connection &connection = db::databaseHandle(db).file->connection();
  // One read transaction spans the candidate list and the item reads that follow, so both see the
  // same state of the file.
  store::Transaction transaction(connection, store::Transaction::Kind::Read);
  std::vector<NOTEID> candidates;
  {
    // Design notes of the class, the default one of the class included.
    store::Query notes(connection,
                       "SELECT noteid FROM notes WHERE note_class IN (?1, ?2) AND deleted = 0 ORDER BY noteid");
    // The class is compared whole, not bit by bit. If noteClass already carries
    // NOTE_CLASS_DEFAULT, both parameters are equal and only default notes are candidates.
    notes.bind(1, noteClass).bind(2, noteClass | NOTE_CLASS_DEFAULT);
    while (notes.step()) candidates.push_back(static_cast<NOTEID>(notes.integer(0)));
  }
  for (NOTEID id : candidates) {
    if (views::nameMatches(namesOfNote(connection, id), wanted)) {
      *retNoteID = id;
      return NOERROR;
    }
  }
  return ERR_NOT_FOUND;
}

}  // namespace

NOTESAPI STATUS NIFFindDesignNote(DBHANDLE db, const char *name, WORD noteClass, NOTEID *retNoteID) {
  return guarded([&] { return findDesignNote(db, name, noteClass, retNoteID); });
}

NOTESAPI STATUS NIFFindView(DBHANDLE db, const char *name, NOTEID *retNoteID) {
  return guarded([&] { return findDesignNote(db, name, NOTE_CLASS_VIEW, retNoteID); });
}

// Everything that can fail runs before *retCollection is set, so a caller that gets an error holds
// no collection handle. The view note is read once, by designOf, and serves the design, the UNID
// and the optional note handle.
NOTESAPI STATUS NIFOpenCollection(DBHANDLE viewDb, DBHANDLE dataDb, NOTEID viewNoteID, WORD openFlags,
                                  DHANDLE unreadList, HCOLLECTION *retCollection, NOTEHANDLE *retViewNote,
                                  UNID *retViewUNID, DHANDLE *retCollapsedList, DHANDLE *retSelectedList) {
  return guarded([&]() -> STATUS {
    if (retCollection == nullptr || unreadList != NULLHANDLE) return ERR_BAD_PARAMETER;
    *retCollection = NULLHANDLE;
    if (retViewNote != nullptr) *retViewNote = NULLHANDLE;
    db::OpenDatabase &database = db::databaseHandle(viewDb);
    const db::OpenDatabase &documents = db::databaseHandle(dataDb);
    // Device and inode are compared instead of the handles, so two separate handles on the same
    // file are accepted.
    if (database.device != documents.device || database.inode != documents.inode) return ERR_VIEW_OTHER_DATABASE;
    // Entries show documents: a handle of a server path needs the right to read them.
    db::requireRight(documents, acl::Right::ReadDocument);
    store::NoteRecord viewNote;
    auto collection = std::make_unique<views::OpenCollection>();
    collection->view = viewNoteID;
    collection->design = views::designOf(database, viewNoteID, &viewNote);
    views::prepareIndex(database, *collection->design, openFlags);
    // Taken now because viewNote is moved from when the note handle is made below.
    const UNID unid{viewNote.oid.File, viewNote.oid.Note};
    // From here the handle table owns the collection, so a later failure has to close it by its
    // handle.
    const HCOLLECTION handle = db::addObject(viewDb, std::move(collection));
    if (retViewNote != nullptr) {
      try {
        *retViewNote = db::addNote(viewDb, std::move(viewNote));
      } catch (...) {
        // The caller never learns this handle, so the collection would stay open if it were not
        // closed before the exception goes on to the guard.
        db::closeObject(handle);
        throw;
      }
    }
    if (retViewUNID != nullptr) *retViewUNID = unid;
    if (retCollapsedList != nullptr) *retCollapsedList = NULLHANDLE;
    if (retSelectedList != nullptr) *retSelectedList = NULLHANDLE;
    *retCollection = handle;
    return NOERROR;
  });
}

NOTESAPI STATUS NIFCloseCollection(HCOLLECTION collection) {
  return guarded([&]() -> STATUS {
    // Called for its check alone: closeObject is not specific to collections, and a handle of
    // another kind must not be closed through this entry.
    collectionHandle(collection);
    db::closeObject(collection);
    return NOERROR;
  });
}

// Reads the design again before the index, so changes to the view note since opening take effect.
// If designOf throws, the collection keeps its former design.
NOTESAPI STATUS NIFUpdateCollection(HCOLLECTION handle) {
  return guarded([&]() -> STATUS {
    views::OpenCollection &collection = collectionHandle(handle);
    db::OpenDatabase &database = databaseOf(collection);
    collection.design = views::designOf(database, collection.view, nullptr);
    views::prepareIndex(database, *collection.design, 0);
    return NOERROR;
  });
}

NOTESAPI STATUS NIFGetCollectionInfo(HCOLLECTION handle, COLLECTIONINFO *retInfo) {
  return guarded([&]() -> STATUS {
    if (retInfo == nullptr) return ERR_BAD_PARAMETER;
    views::OpenCollection &collection = collectionHandle(handle);
    db::OpenDatabase &database = databaseOf(collection);
    // The counts and the time come from the index as the file holds it now, without bringing it up
    // to date. The column counts further down come from the design loaded at opening or at the
    // last NIFUpdateCollection.
    const views::IndexState state = views::readIndexState(database.file->connection(), collection.view);
    *retInfo = COLLECTIONINFO{};
    retInfo->DocumentEntries = static_cast<DWORD>(state.documents);
    retInfo->CategoryEntries = static_cast<DWORD>(state.categories);
    retInfo->Updated = store::timeDateOfKey(state.untilKey);
    retInfo->Columns = static_cast<WORD>(collection.design->columns.size());
    retInfo->SortedColumns = static_cast<WORD>(collection.design->sortedColumns.size());
    retInfo->CategorizedColumns = static_cast<WORD>(collection.design->categorizedColumns.size());
    return NOERROR;
  });
}

NOTESAPI STATUS NIFFindByKey(HCOLLECTION handle, const void *keyBuffer, WORD findFlags,
                             COLLECTIONPOSITION *retPosition, DWORD *retNumMatches) {
  return guarded([&]() -> STATUS {
    views::OpenCollection &collection = collectionHandle(handle);
    // A buffer with the single text key "AB" is 12 bytes: 4 of header, 4 of lengths (name 0, value
    // 4), 2 of type and 2 of text. The value starts at 8 and 8 + 0 + 4 does not exceed 12, so it
    // parses.
    const std::vector<views::KeyValue> keys = views::parseKeyBuffer(keyBuffer);
    if (!views::findKeys(databaseOf(collection), collection, keys, findFlags, retPosition, retNumMatches))
      return ERR_NOT_FOUND;
    return NOERROR;
  });
}

NOTESAPI STATUS NIFFindByName(HCOLLECTION handle, const char *name, WORD findFlags,
                              COLLECTIONPOSITION *retPosition, DWORD *retNumMatches) {
  return guarded([&]() -> STATUS {
    if (name == nullptr) return ERR_BAD_PARAMETER;
    views::OpenCollection &collection = collectionHandle(handle);
    // An Element is text unless its kind is set, so filling in text is enough. The single key is
    // matched against the leftmost sorted column.
    views::Element text;
    text.text = name;
    const std::vector<views::KeyValue> keys{views::KeyValue{text}};
    if (!views::findKeys(databaseOf(collection), collection, keys, findFlags, retPosition, retNumMatches))
      return ERR_NOT_FOUND;
    return NOERROR;
  });
}

NOTESAPI STATUS NIFReadEntries(HCOLLECTION handle, COLLECTIONPOSITION *position, WORD skipNavigator,
                               DWORD skipCount, WORD returnNavigator, DWORD returnCount, DWORD returnMask,
                               DHANDLE *retBuffer, WORD *retBufferLength, DWORD *retNumEntriesSkipped,
                               DWORD *retNumEntriesReturned, WORD *retSignalFlags) {
  return guarded([&]() -> STATUS {
    if (retBuffer == nullptr || position == nullptr) return ERR_BAD_PARAMETER;
    *retBuffer = NULLHANDLE;
    // The results are cleared before the handle is checked, so after a later failure they read as
    // nothing returned.
    if (retBufferLength != nullptr) *retBufferLength = 0;
    if (retNumEntriesSkipped != nullptr) *retNumEntriesSkipped = 0;
    if (retNumEntriesReturned != nullptr) *retNumEntriesReturned = 0;
    if (retSignalFlags != nullptr) *retSignalFlags = 0;
    views::OpenCollection &collection = collectionHandle(handle);
    // Reading advances this copy. The caller's position changes only once the buffer is ready, so
    // after a failed allocation the same read can be repeated from the same place.
    COLLECTIONPOSITION place = *position;
    const views::ReadOutcome out = views::readEntries(databaseOf(collection), collection, &place, skipNavigator,
                                                      skipCount, returnNavigator, returnCount, returnMask);
    DHANDLE buffer = NULLHANDLE;
    // With no bytes to return the call still succeeds: *retBuffer stays NULLHANDLE, while the
    // position, the skipped count and the signals are reported as usual.
    if (!out.buffer.empty()) {
      if (STATUS status = OSMemAlloc(kEntriesBlock, static_cast<DWORD>(out.buffer.size()), &buffer)) return status;
      void *bytes = OSLock(buffer);
      if (bytes == nullptr) {
        // The block has not been handed to the caller yet, so it is freed here.
        OSMemFree(buffer);
        return ERR_MEMORY;
      }
      std::memcpy(bytes, out.buffer.data(), out.buffer.size());
      // The caller receives the block unlocked, and owns it from then on.
      OSUnlock(buffer);
    }
    *position = place;
    *retBuffer = buffer;
    if (retBufferLength != nullptr) *retBufferLength = static_cast<WORD>(out.buffer.size());
    if (retNumEntriesSkipped != nullptr) *retNumEntriesSkipped = out.skipped;
    if (retNumEntriesReturned != nullptr) *retNumEntriesReturned = out.returned;
    if (retSignalFlags != nullptr) *retSignalFlags = out.signals;
    return NOERROR;
  });
}
