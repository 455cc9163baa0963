// The C API of notes/api/fulltext.h: handle and access checks, the stop-word
// file, search contexts (memory blocks with a mark and the text of the last
// query error) and the results buffer. The work itself is index_upkeep.cpp's
// and search_run.cpp's.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "notes/api/fulltext.h"
#include "notes/api/memory.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"
#include "notes/db/id_tables.h"
#include "notes/fulltext/index_tables.h"
#include "notes/fulltext/index_upkeep.h"
#include "notes/fulltext/search_run.h"
#include "notes/fulltext/tokenizer.h"

namespace notesrt::fulltext {

namespace {

// Offers indexing and searching through C functions that answer with status codes and memory
// handles. A search context is opened by FTOpenSearch, passed to FTSearch, which leaves the text
// of a failed query in it, read by FTGetQueryError and released by FTCloseSearch; LockedSearch
// checks the handle on each of these uses after opening. Output parameters are cleared before the
// work starts, so a caller finds an empty result after a failure. FTSearch returns its hits in a
// separate memory block, a header followed by IDs and, on request, scores.
constexpr DWORD kSearchMark = 0x48435346;  // "FSCH"
constexpr WORD kSearchBlock = 0x0F5C;
constexpr WORD kResultsBlock = 0x0F5D;
constexpr size_t kErrorBytes = 512;

// Lives in memory from OSMemAlloc and is reached by a cast, so it has to stay plain data of fixed
// size, without pointers or members that need construction.
struct SearchBlock {
  DWORD mark;
  DWORD reserved;
  char error[kErrorBytes];
};

// A search context locked for the life of the object; block() is null for a
// handle that is none.
class LockedSearch {
 public:
  // Relies on the order of the members: handle_, then bytes_. A null handle is not locked at all.
  explicit LockedSearch(DHANDLE handle) : handle_(handle), bytes_(handle ? OSLock(handle) : nullptr) {
    DWORD size = 0;
    // The size is compared before the mark is read, so a smaller block of another kind is not read
    // past its end.
    if (bytes_ && OSMemGetSize(handle, &size) == NOERROR && size == sizeof(SearchBlock) &&
        static_cast<SearchBlock *>(bytes_)->mark == kSearchMark)
      block_ = static_cast<SearchBlock *>(bytes_);
  }
  ~LockedSearch() {
    // Depends on bytes_, not block_: a block that failed the check was locked all the same.
    if (bytes_) OSUnlock(handle_);
  }
  // A copy would unlock the same handle a second time.
  LockedSearch(const LockedSearch &) = delete;
  LockedSearch &operator=(const LockedSearch &) = delete;
  SearchBlock *block() const { return block_; }
  // Requires a non-null block(). Text beyond 511 bytes is cut to leave room for the terminator.
  void setError(const std::string &text) const {
    const size_t length = std::min(text.size(), kErrorBytes - 1);
    std::memcpy(block_->error, text.data(), length);
    block_->error[length] = '\0';
  }

 private:
  DHANDLE handle_;
  void *bytes_;
  SearchBlock *block_ = nullptr;
};

std::string stopFilePath(const char *stopFile) {
  std::string path(stopFile);
  // A relative name is looked up in the data directory; an absolute one is used as given.
  if (!path.empty() && path[0] != '/') path = db::dataDirectory() + "/" + path;
  return path;
}

std::set<std::string> readStopFile(const char *stopFile) {
  std::ifstream in(stopFilePath(stopFile), std::ios::binary);
  if (!in) store::fail(ERR_FT_STOP_FILE);
  std::ostringstream text;
  text << in.rdbuf();
  // A read error midway would otherwise pass off part of the file as the whole list. An empty file
  // is no error and gives empty text to parse.
  if (in.bad()) store::fail(ERR_FT_STOP_FILE);
  return parseStopWords(text.str());
}

// The IDs of an ID table, sorted (IDScan goes in ascending order).
std::vector<NOTEID> idsOf(DHANDLE table) {
  std::vector<NOTEID> ids;
  NOTEID id = 0;
  // The second argument is 1 to start the scan and 0 to go on from the ID found last.
  for (BOOL more = IDScan(table, 1, &id); more; more = IDScan(table, 0, &id)) ids.push_back(id);
  return ids;
}

}  // namespace

}  // namespace notesrt::fulltext

using namespace notesrt;
using namespace notesrt::fulltext;

NOTESAPI STATUS FTIndex(DBHANDLE db, WORD options, const char *stopFile, FT_INDEX_STATS *retStats) {
  if (retStats) *retStats = FT_INDEX_STATS{};
  return db::guarded([&]() -> STATUS {
    db::OpenDatabase &database = db::databaseHandle(db);
    db::requireRead(database, NOTE_CLASS_DOCUMENT);
    // Stays without a value when no file is named (null or ""), which is distinct from the empty
    // set of a file without words.
    std::optional<std::set<std::string>> stopWords;
    if (stopFile && *stopFile) stopWords = readStopFile(stopFile);
    const FT_INDEX_STATS stats = updateFullTextIndex(*database.file, options, stopWords);
    // Copied only after the update has returned, so a failed run leaves the zeros set at the top.
    if (retStats) *retStats = stats;
    return NOERROR;
  });
}

NOTESAPI STATUS FTGetLastIndexTime(DBHANDLE db, TIMEDATE *retTime) {
  if (retTime == nullptr) return ERR_BAD_PARAMETER;
  *retTime = TIMEDATE{};
  return db::guarded([&]() -> STATUS {
    db::OpenDatabase &database = db::databaseHandle(db);
    store::Connection &connection = database.file->connection();
    store::Transaction read(connection, store::Transaction::Kind::Read);
    const std::optional<IndexState> state = readIndexState(connection);
    read.commit();
    // An index whose state is not marked complete is reported as if there were none.
    if (!state || !state->complete) return ERR_FT_NOT_INDEXED;
    *retTime = state->indexedAt;
    return NOERROR;
  });
}

NOTESAPI STATUS FTDeleteIndex(DBHANDLE db) {
  return db::guarded([&]() -> STATUS {
    db::OpenDatabase &database = db::databaseHandle(db);
    // The right is checked before the read-only state, and both before the write transaction
    // begins.
    db::requireRight(database, acl::Right::ChangeDesign);
    if (database.file->readOnly()) return ERR_DB_READONLY;
    store::Connection &connection = database.file->connection();
    store::Transaction write(connection, store::Transaction::Kind::Write);
    const bool had = dropIndexTables(connection);
    write.commit();
    // The transaction is committed either way; the status only tells whether there were tables to
    // drop.
    return had ? NOERROR : ERR_FT_NOT_INDEXED;
  });
}

NOTESAPI STATUS FTOpenSearch(DHANDLE *retSearch) {
  if (retSearch == nullptr) return ERR_BAD_PARAMETER;
  *retSearch = NULLHANDLE;
  DHANDLE handle = NULLHANDLE;
  if (STATUS status = OSMemAlloc(kSearchBlock, sizeof(SearchBlock), &handle)) return status;
  auto *block = static_cast<SearchBlock *>(OSLock(handle));
  // LockedSearch refuses the block without this mark, so it is written before the caller gets the
  // handle.
  block->mark = kSearchMark;
  OSUnlock(handle);
  *retSearch = handle;
  return NOERROR;
}

NOTESAPI STATUS FTCloseSearch(DHANDLE search) {
  {
    // The inner scope ends the lock before OSMemFree is called on the handle.
    LockedSearch locked(search);
    if (locked.block() == nullptr) return ERR_FT_BAD_SEARCH;
    // With the mark cleared, the block no longer passes for a search context.
    locked.block()->mark = 0;
  }
  return OSMemFree(search);
}

NOTESAPI WORD FTGetQueryError(DHANDLE search, char *buffer, WORD bufferLength) {
  if (buffer == nullptr || bufferLength == 0) return 0;
  buffer[0] = '\0';
  LockedSearch locked(search);
  if (locked.block() == nullptr) return 0;
  // bufferLength counts the terminator: a buffer of 10 receives at most 9 bytes. It is at least 1
  // here, so the subtraction cannot wrap.
  const size_t length = std::min<size_t>(std::strlen(locked.block()->error), bufferLength - 1u);
  std::memcpy(buffer, locked.block()->error, length);
  buffer[length] = '\0';
  return static_cast<WORD>(length);
}

NOTESAPI STATUS FTSearch(DBHANDLE db, DHANDLE search, DHANDLE collection, const char *query, DWORD options,
                         WORD limit, DHANDLE idTable, DWORD *retNumDocs, DHANDLE *retResults) {
  if (retNumDocs) *retNumDocs = 0;
  if (retResults) *retResults = NULLHANDLE;
  if (query == nullptr || retNumDocs == nullptr || collection != NULLHANDLE) return ERR_BAD_PARAMETER;
  // Without a place for the results only a count can be asked for.
  if (retResults == nullptr && !(options & FT_SEARCH_NUMDOCS_ONLY)) return ERR_BAD_PARAMETER;
  return db::guarded([&]() -> STATUS {
    LockedSearch context(search);
    if (context.block() == nullptr) return ERR_FT_BAD_SEARCH;
    // Drops the text of an earlier search, so FTGetQueryError speaks of this one.
    context.setError("");
    db::OpenDatabase &database = db::databaseHandle(db);
    std::vector<NOTEID> only;
    // Needs both the option and a table: the option with a null table searches all documents, and
    // a table without the option is ignored.
    const bool restricted = (options & FT_SEARCH_REFINE) != 0 && idTable != NULLHANDLE;
    if (restricted) {
      DWORD size = 0;
      // Only the status matters here: it tells whether the handle is valid before IDScan uses it.
      if (OSMemGetSize(idTable, &size) != NOERROR) return ERR_BAD_IDTABLE;
      only = idsOf(idTable);
    }
    std::vector<Hit> hits;
    // Without read access the search is skipped and the call succeeds with 0 documents; the query
    // is not looked at, so no query error arises either.
    if (db::mayRead(database, NOTE_CLASS_DOCUMENT)) {
      SearchRequest request;
      request.query = query;
      request.options = options;
      request.limit = limit;
      // An empty table gives a pointer to an empty list, not null, and so stays distinct from an
      // unrestricted search. The list outlives the call of runSearch.
      request.only = restricted ? &only : nullptr;
      request.access = database.access ? &*database.access : nullptr;
      try {
        hits = runSearch(*database.file, request);
      } catch (const SearchFailure &failure) {
        context.setError(failure.text);
        return failure.status;
      }
    }
    *retNumDocs = static_cast<DWORD>(hits.size());
    // With no hits there is no results block: retResults stays NULLHANDLE and the caller has
    // nothing to free.
    if ((options & FT_SEARCH_NUMDOCS_ONLY) || hits.empty()) return NOERROR;
    const bool scores = (options & FT_SEARCH_SCORES) != 0;
    const size_t size = sizeof(FT_SEARCH_RESULTS) + hits.size() * (sizeof(NOTEID) + (scores ? 1 : 0));
    // OSMemAlloc takes the size as a DWORD, so a larger one would be cut by the cast.
    if (size > 0xFFFFFFFFu) return ERR_BAD_SIZE;
    DHANDLE results = NULLHANDLE;
    if (STATUS status = OSMemAlloc(kResultsBlock, static_cast<DWORD>(size), &results)) return status;
    auto *bytes = static_cast<unsigned char *>(OSLock(results));
    const FT_SEARCH_RESULTS header{static_cast<DWORD>(hits.size()), static_cast<WORD>(scores ? FT_RESULTS_SCORES : 0),
                                   0};
    std::memcpy(bytes, &header, sizeof header);
    unsigned char *ids = bytes + sizeof header;
    // The scores follow all the IDs instead of alternating with them: with 3 hits the IDs take 3 *
    // 4 = 12 bytes and score i is at byte 12 + i after the header.
    unsigned char *scoreBytes = ids + hits.size() * sizeof(NOTEID);
    for (size_t i = 0; i < hits.size(); ++i) {
      std::memcpy(ids + i * sizeof(NOTEID), &hits[i].id, sizeof(NOTEID));
      if (scores) scoreBytes[i] = hits[i].score;
    }
    OSUnlock(results);
    *retResults = results;
    return NOERROR;
  });
}

NOTESAPI STATUS IDCreateTableOf(const NOTEID *ids, DWORD count, DHANDLE *retTable) {
  // A null ids is accepted with a count of 0 and leads to an empty list.
  if (retTable == nullptr || (ids == nullptr && count != 0)) return ERR_BAD_PARAMETER;
  *retTable = NULLHANDLE;
  try {
    std::vector<NOTEID> list(ids, ids + count);
    // std::unique removes only neighbouring duplicates, hence the sort first: {8, 4, 8} becomes
    // {4, 8, 8}, then {4, 8}.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    *retTable = db::makeIdTable(list);
    return NOERROR;
  } catch (const store::StoreError &error) {
    // This function does not run inside db::guarded, so it turns exceptions into status codes
    // itself.
    return error.status;
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  }
}
