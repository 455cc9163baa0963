// An open view collection: the object behind an HCOLLECTION (a database
// handle's OpenObject), how opening and updating bring the index in the file
// up to date, and reading entries and finding keys on it. The C entries of
// view.h are collection_calls.cpp; callers hold the API lock.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "notes/api/view.h"
#include "notes/db/handles.h"
#include "notes/views/key_lookup.h"
#include "notes/views/log_mark.h"
#include "notes/views/view_design.h"

namespace notesrt::views {

struct RememberedPlace {
  std::string key;
  uint16_t level = 0;
};

// What the last key lookup read: the entries from its first match on, and
// the mark of the file taken before it read them.
struct KeptEntries {
  LogMark mark{};
  std::vector<EntryRow> rows;
};

struct OpenCollection : db::OpenObject {
  NOTEID view = 0;
  std::shared_ptr<const ViewDesign> design;
  // The places of the positions handed out, so that a read from one whose
  // entry has left the index goes on from where it was.
  std::map<uint32_t, RememberedPlace> places;
  // Whether marks of the file can be taken on its connection (asked at the
  // first lookup), and what the last lookup read, for a read of entries
  // from its first match made while nothing was committed to the file.
  std::optional<bool> marksWork;
  std::optional<KeptEntries> kept;
};

// Reads the view note and its design. Throws ERR_INVALID_NOTE,
// ERR_NOTE_DELETED, ERR_NOT_A_VIEW, ERR_VIEW_DESIGN.
std::shared_ptr<const ViewDesign> designOf(db::OpenDatabase &database, NOTEID view, store::NoteRecord *note);

// Brings the index of design in database up to what openFlags (OPEN_ of
// view.h) ask; see NIFOpenCollection. Throws.
void prepareIndex(db::OpenDatabase &database, const ViewDesign &design, WORD openFlags);

// The buffer of NIFReadEntries and what it tells.
struct ReadOutcome {
  std::string buffer;
  DWORD skipped = 0;
  DWORD returned = 0;
  WORD signals = 0;
};

// Reads entries as NIFReadEntries says, updating *position. A read from the
// first match of the collection's last key lookup, forward through at most
// the entries that lookup read, while no commit to the file was made since
// the lookup began (the index is then as the lookup saw it), is answered
// from those entries without reading the index again. Throws.
ReadOutcome readEntries(db::OpenDatabase &database, OpenCollection &collection, COLLECTIONPOSITION *position,
                        WORD skipNavigator, DWORD skipCount, WORD returnNavigator, DWORD returnCount,
                        DWORD returnMask);

// Finds keys as NIFFindByKey says. False when nothing matches. Throws.
bool findKeys(db::OpenDatabase &database, OpenCollection &collection, const std::vector<KeyValue> &keys,
              WORD findFlags, COLLECTIONPOSITION *position, DWORD *matches);

}  // namespace notesrt::views
