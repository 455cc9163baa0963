// Helpers of the attachment tests: files of known content written and
// compared piece by piece (so that large files are never whole in memory),
// the descriptor of an attachment item, and a look at the objects a database
// file holds, read straight from the file.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/unit/notes/items/items_fixture.h"

namespace itemtest {

// Deterministic bytes: every other run of 4 KB random, the others a repeated
// sentence, so that the content both compresses and does not.
class ContentStream {
 public:
  explicit ContentStream(uint64_t seed, bool compressible = true) : state_(seed | 1), compressible_(compressible) {}
  void fill(char *out, size_t length) {
    static const char kSentence[] = "The quick brown fox jumps over the lazy dog. ";
    for (size_t i = 0; i < length; ++i, ++position_) {
      if (compressible_ && (position_ / 4096) % 2 == 1) {
        out[i] = kSentence[position_ % (sizeof kSentence - 1)];
      } else {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        out[i] = static_cast<char>(state_ >> 24);
      }
    }
  }

 private:
  uint64_t state_;
  bool compressible_;
  uint64_t position_ = 0;
};

// Writes size bytes of ContentStream(seed) to path, 1 MB at a time.
inline void writeContent(const std::string &path, uint64_t size, uint64_t seed, bool compressible = true) {
  FILE *out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  ContentStream content(seed, compressible);
  std::string piece(1 << 20, '\0');
  for (uint64_t done = 0; done < size;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - done));
    content.fill(piece.data(), take);
    ASSERT_EQ(std::fwrite(piece.data(), 1, take, out), take);
    done += take;
  }
  ASSERT_EQ(std::fclose(out), 0);
}

// Whether two files hold the same bytes, compared 1 MB at a time.
inline bool sameFiles(const std::string &a, const std::string &b) {
  FILE *fa = std::fopen(a.c_str(), "rb");
  FILE *fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  std::string pa(1 << 20, '\0'), pb(1 << 20, '\0');
  while (same) {
    const size_t na = std::fread(pa.data(), 1, pa.size(), fa);
    const size_t nb = std::fread(pb.data(), 1, pb.size(), fb);
    if (na != nb || std::memcmp(pa.data(), pb.data(), na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// The descriptor and file name of an attachment item.
struct Attachment {
  FILE_OBJECT descriptor{};
  std::string fileName;
};
inline std::optional<Attachment> attachmentOf(NOTEHANDLE note, BLOCKID item) {
  BLOCKID value{};
  DWORD length = 0;
  WORD type = 0;
  if (NSFItemQuery(note, item, nullptr, 0, nullptr, nullptr, &type, &value, &length) != NOERROR) return std::nullopt;
  if (type != TYPE_OBJECT || length < 2 + FILE_OBJECT_SIZE) return std::nullopt;
  const char *bytes = static_cast<const char *>(OSLockBlock(value));
  Attachment out;
  std::memcpy(&out.descriptor, bytes + 2, FILE_OBJECT_SIZE);
  out.fileName.assign(bytes + 2 + FILE_OBJECT_SIZE, length - 2 - FILE_OBJECT_SIZE);
  OSUnlockBlock(value);
  return out;
}

// The objects in a database file and their sizes, read with SQLite itself.
inline std::vector<std::pair<DWORD, DWORD>> objectsInFile(const std::string &path) {
  std::vector<std::pair<DWORD, DWORD>> objects;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT objectid, size FROM objects ORDER BY objectid", -1, &query, nullptr);
    while (query && sqlite3_step(query) == SQLITE_ROW)
      objects.emplace_back(static_cast<DWORD>(sqlite3_column_int64(query, 0)),
                           static_cast<DWORD>(sqlite3_column_int64(query, 1)));
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return objects;
}

// Names in a directory that extraction would use for its temporary files.
inline std::vector<std::string> leftoverTemporaries(const std::string &directory) {
  std::vector<std::string> found;
  if (DIR *dir = opendir(directory.c_str())) {
    while (dirent *entry = readdir(dir))
      if (std::string(entry->d_name).rfind(".notesrt-extract-", 0) == 0) found.emplace_back(entry->d_name);
    closedir(dir);
  }
  return found;
}

}  // namespace itemtest
