// ID tables as memory blocks: a small header (a mark, the count, the scan
// cursor) followed by the IDs in ascending order. The mark tells an ID table
// from any other memory block handed in.
#include "notes/db/id_tables.h"

#include <algorithm>
#include <cstring>

#include "notes/api/memory.h"
#include "notes/api/status.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::db {

namespace {

constexpr DWORD kMark = 0x4C424449;  // "IDBL"
constexpr WORD kBlockType = 0x0D1D;

struct TableHeader {
  DWORD mark;
  DWORD count;
  DWORD cursor;  // index of the next ID IDScan(first = 0) gives
  DWORD reserved;
};

// Locks a table for the life of the object; header() is null for a block that
// is no ID table.
class LockedTable {
 public:
  explicit LockedTable(DHANDLE handle) : handle_(handle), bytes_(static_cast<char *>(OSLock(handle))) {
    DWORD size = 0;
    if (bytes_ && OSMemGetSize(handle, &size) == NOERROR && size >= sizeof(TableHeader)) {
      auto *candidate = reinterpret_cast<TableHeader *>(bytes_);
      if (candidate->mark == kMark && size >= sizeof(TableHeader) + candidate->count * sizeof(NOTEID))
        header_ = candidate;
    }
  }
  ~LockedTable() {
    if (bytes_) OSUnlock(handle_);
  }
  LockedTable(const LockedTable &) = delete;
  LockedTable &operator=(const LockedTable &) = delete;
  TableHeader *header() const { return header_; }
  NOTEID *ids() const { return reinterpret_cast<NOTEID *>(bytes_ + sizeof(TableHeader)); }

 private:
  DHANDLE handle_;
  char *bytes_;
  TableHeader *header_ = nullptr;
};

}  // namespace

DHANDLE makeIdTable(const std::vector<NOTEID> &unsorted) {
  std::vector<NOTEID> ids = unsorted;
  std::sort(ids.begin(), ids.end());
  DHANDLE handle = NULLHANDLE;
  const size_t size = sizeof(TableHeader) + ids.size() * sizeof(NOTEID);
  if (size > 0xFFFFFFFFu) store::fail(ERR_BAD_SIZE);
  if (STATUS status = OSMemAlloc(kBlockType, static_cast<DWORD>(size), &handle)) store::fail(status);
  char *bytes = static_cast<char *>(OSLock(handle));
  const TableHeader header{kMark, static_cast<DWORD>(ids.size()), 0, 0};
  std::memcpy(bytes, &header, sizeof header);
  if (!ids.empty()) std::memcpy(bytes + sizeof header, ids.data(), ids.size() * sizeof(NOTEID));
  OSUnlock(handle);
  return handle;
}

}  // namespace notesrt::db

using notesrt::db::LockedTable;
using notesrt::db::TableHeader;

NOTESAPI STATUS IDDestroyTable(DHANDLE table) {
  {
    LockedTable locked(table);
    if (locked.header() == nullptr) return ERR_BAD_IDTABLE;
    locked.header()->mark = 0;
  }
  return OSMemFree(table);
}

NOTESAPI DWORD IDEntries(DHANDLE table) {
  LockedTable locked(table);
  return locked.header() ? locked.header()->count : 0;
}

NOTESAPI BOOL IDIsPresent(DHANDLE table, NOTEID id) {
  LockedTable locked(table);
  if (locked.header() == nullptr) return 0;
  const NOTEID *begin = locked.ids(), *end = begin + locked.header()->count;
  return std::binary_search(begin, end, id) ? 1 : 0;
}

NOTESAPI BOOL IDScan(DHANDLE table, BOOL first, NOTEID *retID) {
  LockedTable locked(table);
  TableHeader *header = locked.header();
  if (header == nullptr || retID == nullptr) return 0;
  if (first) header->cursor = 0;
  if (header->cursor >= header->count) return 0;
  *retID = locked.ids()[header->cursor++];
  return 1;
}
