// Moving through a view index entry by entry: where a read stands (the start,
// an entry, or the place of an entry that has left the index) and what one
// step of each navigator reaches. Consecutive steps in one direction share
// one scan of the index. The reading of entries into buffers is
// collection.cpp's.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "notes/store/sqlite_raii.h"
#include "notes/views/view_index.h"

namespace notesrt::views {

struct Place {
  bool start = true;  // before the first entry
  std::string key;    // the entry's sort key (not at the start)
  int level = -1;
  std::optional<EntryRow> row;  // the entry, while it is in the index

  static Place of(const EntryRow &row) { return Place{false, row.sortKey, row.level, row}; }
};

// Whether navigator is one this runtime knows (NAVIGATE_ of view.h).
bool knownNavigator(WORD navigator);

class Walker {
 public:
  Walker(store::Connection &connection, NOTEID view) : connection_(connection), view_(view) {}
  Walker(const Walker &) = delete;
  Walker &operator=(const Walker &) = delete;

  // The entry one step of navigator reaches from `from`; nullopt when there
  // is none. NAVIGATE_CURRENT reaches the entry itself (from the start, or
  // from an entry that has left the index: the next entry). Throws
  // StoreError(ERR_BAD_NAVIGATOR) for an unknown navigator.
  std::optional<EntryRow> step(WORD navigator, const Place &from);
  // The entry of this number, looked for where it was (key): nullopt when it
  // has left the index. The forward steps from it go on in the same scan.
  std::optional<EntryRow> entryAt(uint32_t entry, const std::string &key);

 private:
  std::optional<EntryRow> nextForward(const Place &from);
  std::optional<EntryRow> nextBackward(const Place &from);

  store::Connection &connection_;
  NOTEID view_;
  // The scans of the last steps and the key of the row each returned last.
  std::unique_ptr<EntryScan> forward_, backward_;
  std::optional<std::string> forwardAt_, backwardAt_;
};

}  // namespace notesrt::views
