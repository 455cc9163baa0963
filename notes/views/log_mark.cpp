// The log index header read through the VFS's own mapping of the shared
// memory (xShmMap of the connection's main file, without extending it). The
// header is written twice, the second copy first; the copies are read in the
// other order, so equal copies are a whole header.
#include "notes/views/log_mark.h"

#include <atomic>
#include <cstring>

namespace notesrt::views {

namespace {

constexpr int kShmRegionSize = 32768;  // SQLite's region size for the log index
constexpr size_t kHeaderBytes = 48;

}  // namespace

bool logMarksWork(store::Connection &connection) noexcept {
  if (connection.readOnly() || connection.raw() == nullptr) return false;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(connection.raw(), "PRAGMA main.journal_mode", -1, &statement, nullptr) != SQLITE_OK)
    return false;
  bool wal = false;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char *mode = sqlite3_column_text(statement, 0);
    wal = mode != nullptr && std::strcmp(reinterpret_cast<const char *>(mode), "wal") == 0;
  }
  sqlite3_finalize(statement);
  return wal;
}

std::optional<LogMark> logMarkOf(store::Connection &connection) noexcept {
  sqlite3 *db = connection.raw();
  sqlite3_file *file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr)
    return std::nullopt;
  void volatile *region = nullptr;
  if (file->pMethods->xShmMap(file, 0, kShmRegionSize, 0, &region) != SQLITE_OK || region == nullptr)
    return std::nullopt;
  const auto *header = static_cast<const volatile unsigned char *>(region);
  LogMark first{}, second{};
  for (size_t i = 0; i < kHeaderBytes; ++i) first[i] = header[i];
  std::atomic_thread_fence(std::memory_order_acquire);
  for (size_t i = 0; i < kHeaderBytes; ++i) second[i] = header[kHeaderBytes + i];
  if (first != second) return std::nullopt;
  return first;
}

}  // namespace notesrt::views
