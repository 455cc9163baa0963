// DatabaseFTIndex, DatabaseFTIndexTime, DatabaseFTIndexDelete and
// DatabaseFTSearch: the runtime's full-text calls on an adopted database ID,
// the restriction stem read into LNDoc objects of this database, the ID table
// built from them, and the result stem written from the search's results
// buffer (note IDs, then one score byte per hit). The hits are kept as note
// ID and score pairs: a document object per hit would adopt the database ID
// once per hit, a read of the database file each, for nothing the result
// stem needs.
#include "package/databases/fulltext_operations.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "notes/api/fulltext.h"
#include "notes/api/memory.h"
#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/gathered_sets.h"
#include "package/core/rexx_variables.h"
#include "package/databases/ln_database.h"
#include "package/databases/note_id_stem.h"
#include "package/databases/operation_support.h"
#include "package/documents/ln_doc.h"
#include "package/timedate/ln_timedate.h"

namespace talvorin {

using namespace databases;

namespace {

constexpr int32_t kDefaultIndexOptions = FT_INDEX_AUTOOPTIONS;
constexpr uint32_t kStatsCount = 4;
constexpr WORD kQueryErrorLength = 256;
// Of the low byte of the caller's search options only the two date orders
// reach the runtime; scores are always asked for.
constexpr DWORD kPassedLowBits = FT_SEARCH_SORT_DATE | FT_SEARCH_SORT_ASCEND;

// The documents of the restriction stem, each bound to the searched database.
struct Restriction {
  bool given = false;
  LNLList docs;
};

// An ID table of the runtime, destroyed with the object.
class IdTableHolder {
 public:
  IdTableHolder() = default;
  ~IdTableHolder() {
    if (handle != NULLHANDLE) IDDestroyTable(handle);
  }
  IdTableHolder(const IdTableHolder &) = delete;
  IdTableHolder &operator=(const IdTableHolder &) = delete;
  DHANDLE handle = NULLHANDLE;
};

// Reads stem.0 (a whole number, no default) and stem.1 to stem.n (4 raw bytes
// each, shorter ones zero-padded, no default) into documents of databaseId.
// False after the readers' texts.
bool readRestrictionStem(RXSTRING &stemArgument, uint16_t databaseId, Restriction *restriction) {
  char element[kVariableNameBufferSize];
  if (stemElementName(element, stemArgument, 0) != 0) return false;
  uint32_t count = 0;
  if (varULong(element, false, 0, &count) != kReadOk) return false;
  const std::string stem(stemArgument.strptr, stemArgument.strlength);
  for (uint32_t i = 1; i <= count; ++i) {
    if (stemElementName(element, stem.c_str(), i) != 0) return false;
    unsigned char bytes[kNoteIdSize] = {};
    if (varFixed(element, false, nullptr, 0, bytes, sizeof bytes) != kReadOk) return false;
    const NOTEID noteId = static_cast<NOTEID>(bytes[0]) | (static_cast<NOTEID>(bytes[1]) << 8) |
                          (static_cast<NOTEID>(bytes[2]) << 16) | (static_cast<NOTEID>(bytes[3]) << 24);
    restriction->docs.append(std::make_unique<LNDoc>(databaseId, noteId));
  }
  restriction->given = true;
  return true;
}

// The ID table of the restriction: the note IDs of the listed documents that
// are bound to this database's handle; the others are left out. The reported
// status of the runtime.
int32_t buildIdTable(const LNDatabase &database, LNLList &docs, DHANDLE *table) {
  std::vector<NOTEID> ids;
  ids.reserve(docs.count());
  for (bool more = docs.goTo(1); more; more = docs.next()) {
    const LNDoc *doc = docs.currentAs<LNDoc>();
    if (doc == nullptr || doc->database() == nullptr || !doc->database()->isUsable()) continue;
    if (doc->database()->handle() != database.handle()) continue;
    ids.push_back(doc->noteId());
  }
  STATUS status = IDCreateTableOf(ids.empty() ? nullptr : ids.data(), static_cast<DWORD>(ids.size()), table);
  reportNotesStatus(status);
  return status;
}

struct Hit {
  NOTEID noteId;
  uint32_t score;
};

// Appends every hit of the locked results buffer, in buffer order.
void collectHits(const unsigned char *buffer, std::vector<Hit> &hits) {
  FT_SEARCH_RESULTS header;
  std::memcpy(&header, buffer, sizeof header);
  const bool scored = (header.Flags & FT_RESULTS_SCORES) != 0;
  const unsigned char *ids = buffer + sizeof header;
  const unsigned char *scores = ids + static_cast<size_t>(header.NumHits) * sizeof(NOTEID);
  hits.reserve(hits.size() + header.NumHits);
  for (DWORD i = 0; i < header.NumHits; ++i) {
    NOTEID noteId = 0;
    std::memcpy(&noteId, ids + static_cast<size_t>(i) * sizeof noteId, sizeof noteId);
    const uint32_t score = scored ? scores[i] : 0;
    hits.push_back({noteId, score});
  }
}

// Algorithm of the search: the hits, in the runtime's order, appended to hits.
int32_t runFullTextSearch(LNDatabase &database, const std::string &query, int32_t options,
                          Restriction &restriction, std::vector<Hit> &hits) {
  if (const int32_t status = database.checkUsable(); status != 0) return status;
  IdTableHolder table;
  if (restriction.given) {
    if (const int32_t status = buildIdTable(database, restriction.docs, &table.handle); status != 0)
      return status;
  }
  DWORD passed = (static_cast<DWORD>(options) & ~0xFFu) | (static_cast<DWORD>(options) & kPassedLowBits);
  passed |= FT_SEARCH_SCORES;
  if (table.handle != NULLHANDLE) passed |= FT_SEARCH_REFINE;

  DHANDLE search = NULLHANDLE;
  STATUS status = FTOpenSearch(&search);
  if (status != NOERROR) {
    reportNotesStatus(status);
    return status;
  }
  DWORD numDocs = 0;
  DHANDLE results = NULLHANDLE;
  status = FTSearch(database.handle(), search, NULLHANDLE, query.c_str(), passed, 0, table.handle, &numDocs,
                    &results);
  if (status != NOERROR) {
    char queryError[kQueryErrorLength];
    FTGetQueryError(search, queryError, sizeof queryError);
    FTCloseSearch(search);
    if (results != NULLHANDLE) OSMemFree(results);
    reportNotesStatus(status);
    if (queryError[0] != '\0') addErrorText(queryError);
    return status;
  }
  if (results != NULLHANDLE) {
    const auto *buffer = static_cast<const unsigned char *>(OSLock(results));
    if (buffer != nullptr) {
      try {
        collectHits(buffer, hits);
      } catch (...) {
        OSUnlock(results);
        OSMemFree(results);
        FTCloseSearch(search);
        throw;
      }
      OSUnlock(results);
    }
    OSMemFree(results);
  }
  status = FTCloseSearch(search);
  reportNotesStatus(status);
  return status;
}

// stem.i = the hit's note ID and stem.i.1 = its score for every hit, then
// stem.0 = the count. False after the setters' texts. The elements are made
// in the order of gathered_sets.h: the interpreter makes the elements of a new
// stem in time that grows with the square of their number otherwise (in
// bench/relay's new_variables_bench, 2 x 100,000 new elements: 14.6 s every
// stem.i first, 1.1 s in that order; 2 x 10,000 alternating: 1.8 s).
bool setHitStem(const std::string &stem, const std::vector<Hit> &hits) {
  GatheredSets gathered(stem.size());
  char element[kVariableNameBufferSize];
  const auto setElements = [&] {
    char scoreName[kVariableNameBufferSize];
    uint32_t i = 0;
    for (const Hit &hit : hits) {
      if (stemElementName(element, stem.c_str(), ++i) != 0) return false;
      const char bytes[kNoteIdSize] = {static_cast<char>(hit.noteId), static_cast<char>(hit.noteId >> 8),
                                       static_cast<char>(hit.noteId >> 16), static_cast<char>(hit.noteId >> 24)};
      if (setVarBytes(element, bytes, sizeof bytes) != 0) return false;
    }
    i = 0;
    for (const Hit &hit : hits) {
      if (stemElementName(element, stem.c_str(), ++i) != 0) return false;
      if (stemElementName(scoreName, element, 1) != 0) return false;
      if (setVarULong(scoreName, hit.score) != 0) return false;
    }
    return true;
  };
  // The elements gathered before a name that fails its check are made too.
  const bool named = setElements();
  if (gathered.send() != 0 || !named) return false;
  if (stemElementName(element, stem.c_str(), 0) != 0) return false;
  return setVarULong(element, static_cast<uint32_t>(hits.size())) == 0;
}

}  // namespace

int16_t opDatabaseFTIndex(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 2) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    int32_t options = 0;
    if (readConvertedSilent(argumentOrEmpty(argc, argv, 2), kFetchOk, true, kDefaultIndexOptions,
                            flagParser(kFtIndexFlags), &options) != kReadOk)
      return finish(kBadArgumentBase + 2, result);
    std::string stopFile;
    if (given(argc, argv, 3) && argCopy(&stopFile, argv[3]) != 0) return finish(kBadArgumentBase + 3, result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    if (const int32_t status = database.checkUsable(); status != 0) return finish(status, result);
    FT_INDEX_STATS stats{};
    STATUS status = FTIndex(database.handle(), static_cast<WORD>(options),
                            stopFile.empty() ? nullptr : stopFile.c_str(), &stats);
    if (status != NOERROR) {
      reportNotesStatus(status);
      return finish(status, result);
    }
    if (given(argc, argv, 4)) {
      const std::string stem = trimmedText(argv[4]);
      const DWORD counts[kStatsCount] = {stats.DocsAdded, stats.DocsUpdated, stats.DocsDeleted,
                                         stats.BytesIndexed};
      char element[kVariableNameBufferSize];
      if (stemElementName(element, stem.c_str(), 0) != 0 || setVarULong(element, kStatsCount) != 0)
        return finish(kSetFailedBase + 4, result);
      for (uint32_t n = 1; n <= kStatsCount; ++n) {
        if (stemElementName(element, stem.c_str(), n) != 0 || setVarULong(element, counts[n - 1]) != 0)
          return finish(kSetFailedBase + 4, result);
      }
    }
    return finish(0, result);
  });
}

int16_t opDatabaseFTIndexTime(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    if (const int32_t status = database.checkUsable(); status != 0) return finish(status, result);
    TIMEDATE when{};
    STATUS status = FTGetLastIndexTime(database.handle(), &when);
    if (status != NOERROR) {
      reportNotesStatus(status);
      return finish(status, result);
    }
    const LNTimeDate time(when);
    const std::string bytes = time.bytes();
    if (setArgNamedVar(argv[2], bytes.data(), bytes.size()) != 0) return finish(kSetFailedBase + 2, result);
    return finish(0, result);
  });
}

int16_t opDatabaseFTIndexDelete(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 2) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    if (const int32_t status = database.checkUsable(); status != 0) return finish(status, result);
    STATUS status = FTDeleteIndex(database.handle());
    reportNotesStatus(status);
    return finish(status, result);
  });
}

int16_t opDatabaseFTSearch(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    if (!given(argc, argv, 2)) return finish(kBadArgumentBase + 2, result);
    std::string query;
    if (argCopy(&query, argv[2]) != 0) return finish(kBadArgumentBase + 2, result);
    const std::string stem = trimmedText(argv[3]);
    int32_t options = 0;
    if (readConvertedSilent(argumentOrEmpty(argc, argv, 4), kFetchOk, true, 0, flagParser(kFtSearchFlags),
                            &options) != kReadOk)
      return finish(kBadArgumentBase + 4, result);
    Restriction restriction;
    if (given(argc, argv, 5) && !readRestrictionStem(argv[5], id, &restriction))
      return finish(kSetFailedBase + 5, result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    std::vector<Hit> hits;
    const int32_t status = runFullTextSearch(database, query, options, restriction, hits);
    if (status != 0) return finish(status, result);
    if (!setHitStem(stem, hits)) return finish(kSetFailedBase + 3, result);
    return finish(0, result);
  });
}

}  // namespace talvorin
