// Opening, updating and reading a view collection. The index is checked with
// two small reads; only when it must change is a write transaction taken,
// in which its state is read again, since another handle or process may have
// brought it up to date meanwhile. A read of entries runs in one read
// transaction and a key lookup is one statement, so one call sees one version
// of the index; a read that follows a lookup takes the entries the lookup read
// while the file's log mark shows that nothing was committed since.
#include "notes/views/collection.h"

#include "notes/api/status.h"
#include "notes/search/note_context.h"
#include "notes/store/time_keys.h"
#include "notes/views/navigation.h"

namespace notesrt::views {

namespace {

using store::Transaction;

// Remembered places per collection, at most; the oldest numbers go first.
constexpr size_t kMaxRememberedPlaces = 4096;
// Entries a key lookup keeps for the read that follows it, at most.
constexpr size_t kMaxKeptEntries = 256;

constexpr DWORD kKnownReadMask = READ_MASK_NOTEID | READ_MASK_NOTECLASS | READ_MASK_INDEXPOSITION |
                                 READ_MASK_INDENTLEVELS | READ_MASK_INDEXCHILDREN | READ_MASK_SUMMARYVALUES;

void putWord(std::string &out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void putDword(std::string &out, uint32_t value) {
  putWord(out, value & 0xFFFF);
  putWord(out, value >> 16);
}

// Appends the bytes of one entry as the mask asks, in the order of the mask's bits.
void appendEntryBytes(std::string &out, const EntryRow &row, DWORD mask) {
  if (mask & READ_MASK_NOTEID) putDword(out, row.noteId);
  if (mask & READ_MASK_NOTECLASS) putWord(out, row.isCategory() ? 0 : NOTE_CLASS_DOCUMENT);
  if (mask & READ_MASK_INDEXPOSITION) {
    putDword(out, row.entry);
    putWord(out, row.level);
    putWord(out, 0);
  }
  if (mask & READ_MASK_INDENTLEVELS) putWord(out, row.level);
  if (mask & READ_MASK_INDEXCHILDREN) putDword(out, row.members);
  if (mask & READ_MASK_SUMMARYVALUES) out += row.columns;
}

void remember(OpenCollection &collection, const EntryRow &row) {
  if (const auto known = collection.places.find(row.entry); known != collection.places.end()) {
    known->second = RememberedPlace{row.sortKey, row.level};
    return;
  }
  if (collection.places.size() < kMaxRememberedPlaces) {
    collection.places.emplace(row.entry, RememberedPlace{row.sortKey, row.level});
    return;
  }
  // Full: the oldest place's node takes the new one (no allocation).
  auto node = collection.places.extract(collection.places.begin());
  node.key() = row.entry;
  node.mapped().key.assign(row.sortKey);
  node.mapped().level = row.level;
  collection.places.insert(std::move(node));
}

COLLECTIONPOSITION positionOf(const EntryRow &row) { return COLLECTIONPOSITION{row.entry, row.level, 0}; }

// Where a position stands: the start, its entry, or where its entry was.
Place placeOf(store::Connection &connection, OpenCollection &collection, Walker &walker,
              const COLLECTIONPOSITION &position) {
  if (position.Entry == 0) return Place{};
  // A position handed out before: one seek where its entry was, which the
  // steps forward from it then go on with.
  if (const auto known = collection.places.find(position.Entry); known != collection.places.end()) {
    if (std::optional<EntryRow> row = walker.entryAt(position.Entry, known->second.key)) return Place::of(*row);
    if (std::optional<EntryRow> row = entryByNumber(connection, collection.view, position.Entry))
      return Place::of(*row);
    return Place{false, known->second.key, known->second.level, std::nullopt};
  }
  if (std::optional<EntryRow> row = entryByNumber(connection, collection.view, position.Entry)) return Place::of(*row);
  store::fail(ERR_BAD_POSITION);
}

// The read of entries from the kept entries of the last lookup, when the
// read begins at its first match, goes forward through no more than them, and
// nothing was committed to the file since the lookup began; else nullopt.
std::optional<ReadOutcome> readKept(store::Connection &connection, OpenCollection &collection,
                                    COLLECTIONPOSITION *position, WORD skipNavigator, DWORD skipCount,
                                    WORD returnNavigator, DWORD returnCount, DWORD returnMask) {
  if (!collection.kept || returnCount == 0) return std::nullopt;
  const std::vector<EntryRow> &rows = collection.kept->rows;
  if (position->Entry != rows.front().entry || position->Level != rows.front().level) return std::nullopt;
  if (skipNavigator != NAVIGATE_CURRENT && skipCount > 0) return std::nullopt;
  // Without categories the next entry and the next document entry are one.
  const bool forward = returnNavigator == NAVIGATE_NEXT || returnNavigator == NAVIGATE_NEXT_NONCATEGORY;
  if (!forward && returnNavigator != NAVIGATE_CURRENT) return std::nullopt;
  const size_t wanted = returnNavigator == NAVIGATE_CURRENT ? 1 : returnCount;
  if (wanted > rows.size()) return std::nullopt;
  const std::optional<LogMark> now = logMarkOf(connection);
  if (!now || *now != collection.kept->mark) return std::nullopt;
  ReadOutcome out;
  const EntryRow *last = nullptr;
  for (size_t i = 0; i < wanted; ++i) {
    const size_t before = out.buffer.size();
    appendEntryBytes(out.buffer, rows[i], returnMask);
    if (out.buffer.size() > MAXREADENTRIESBUFFER) {
      out.buffer.resize(before);
      out.signals |= SIGNAL_MORE_TO_DO;
      break;
    }
    ++out.returned;
    last = &rows[i];
  }
  if (last != nullptr) {
    remember(collection, *last);
    *position = positionOf(*last);
  }
  return out;
}

}  // namespace

std::shared_ptr<const ViewDesign> designOf(db::OpenDatabase &database, NOTEID view, store::NoteRecord *note) {
  store::NoteRecord record = database.file->loadNote(view);
  if ((record.noteClass & NOTE_CLASS_VIEW) == 0) store::fail(ERR_NOT_A_VIEW);
  std::shared_ptr<const ViewDesign> design = cachedDesign(database.absolute, record);
  if (note != nullptr) *note = std::move(record);
  return design;
}

void prepareIndex(db::OpenDatabase &database, const ViewDesign &design, WORD openFlags) {
  store::DatabaseFile &file = *database.file;
  store::Connection &connection = file.connection();
  const IndexState state = readIndexState(connection, design.noteId);
  if (!state.exists && (openFlags & OPEN_DO_NOT_CREATE)) store::fail(ERR_NO_VIEW_INDEX);
  const bool rebuild = !state.follows(design) || (openFlags & OPEN_REBUILD_INDEX);
  const bool update = !rebuild && !(openFlags & OPEN_NOUPDATE) && state.untilKey < lastChangeOf(connection);
  if (!rebuild && !update) return;
  if (file.readOnly()) {
    // A file that may only be read keeps the index it has, if it fits the design.
    if (!state.follows(design)) store::fail(ERR_DB_READONLY);
    return;
  }
  const search::DatabaseFacts facts = search::factsOf(file, database.canonical);
  Transaction transaction(connection, Transaction::Kind::Write);
  const IndexState now = readIndexState(connection, design.noteId);
  if ((openFlags & OPEN_REBUILD_INDEX) || !now.follows(design)) rebuildIndex(connection, design, facts);
  else if (now.untilKey < lastChangeOf(connection)) updateIndex(connection, design, facts, now);
  dropOrphanIndexes(connection);
  transaction.commit();
}

ReadOutcome readEntries(db::OpenDatabase &database, OpenCollection &collection, COLLECTIONPOSITION *position,
                        WORD skipNavigator, DWORD skipCount, WORD returnNavigator, DWORD returnCount,
                        DWORD returnMask) {
  if (position == nullptr || (returnMask & kKnownReadMask) == 0) store::fail(ERR_BAD_PARAMETER);
  if (!knownNavigator(skipNavigator) || !knownNavigator(returnNavigator)) store::fail(ERR_BAD_NAVIGATOR);
  store::Connection &connection = database.file->connection();
  if (std::optional<ReadOutcome> out = readKept(connection, collection, position, skipNavigator, skipCount,
                                                returnNavigator, returnCount, returnMask))
    return std::move(*out);
  Transaction transaction(connection, Transaction::Kind::Read);
  ReadOutcome out;
  Walker walker(connection, collection.view);
  Place place = placeOf(connection, collection, walker, *position);
  std::optional<EntryRow> last;  // the entry the position ends on
  bool reached = true;
  if (skipNavigator != NAVIGATE_CURRENT) {
    for (DWORD i = 0; i < skipCount; ++i) {
      std::optional<EntryRow> row = walker.step(skipNavigator, place);
      if (!row) {
        reached = false;
        break;
      }
      ++out.skipped;
      place = Place::of(*row);
      last = std::move(row);
    }
  }
  std::optional<EntryRow> row;
  if (reached && returnCount > 0) row = out.skipped > 0 ? place.row : walker.step(NAVIGATE_CURRENT, place);
  while (row) {
    const size_t before = out.buffer.size();
    appendEntryBytes(out.buffer, *row, returnMask);
    if (out.buffer.size() > MAXREADENTRIESBUFFER) {
      out.buffer.resize(before);
      out.signals |= SIGNAL_MORE_TO_DO;
      break;
    }
    ++out.returned;
    place = Place::of(*row);
    last = std::move(row);
    if (out.returned >= returnCount || returnNavigator == NAVIGATE_CURRENT) break;
    row = walker.step(returnNavigator, place);
  }
  transaction.commit();
  if (last) {
    remember(collection, *last);
    *position = positionOf(*last);
  }
  return out;
}

bool findKeys(db::OpenDatabase &database, OpenCollection &collection, const std::vector<KeyValue> &keys,
              WORD findFlags, COLLECTIONPOSITION *position, DWORD *matches) {
  store::Connection &connection = database.file->connection();
  collection.kept.reset();
  // The entries after a match are the next ones in collection order only
  // where there are no category entries (the lookup reads none).
  std::optional<LogMark> mark;
  if (collection.design->categorizedColumns.empty()) {
    if (!collection.marksWork) collection.marksWork = logMarksWork(connection);
    // Taken before the lookup reads: a commit made after it changes the mark.
    if (*collection.marksWork) mark = logMarkOf(connection);
  }
  // One statement: it reads one version of the index by itself.
  KeyMatches found = findByKey(connection, *collection.design, keys, findFlags, mark ? kMaxKeptEntries : 0);
  if (found.count == 0) return false;
  if (mark && !found.following.empty()) collection.kept = KeptEntries{*mark, std::move(found.following)};
  remember(collection, *found.first);
  if (position != nullptr) *position = positionOf(*found.first);
  if (matches != nullptr) *matches = found.count;
  return true;
}

}  // namespace notesrt::views
