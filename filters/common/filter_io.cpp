// File handling and status mapping shared by the bundled filters' entries.
#include "filters/common/filter_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "filters/common/cd_stream.h"

namespace talvorin::filters {

namespace {

// Runs a converter between two files and turns the outcome into a status. Import reads the foreign
// file, converts and normalizes it, and writes the intermediate file, a two-byte type followed by
// the record stream; export goes the other way and checks the type before it reads the records.
// Both bound their input by kMaxInputBytes and stop exceptions at their own boundary.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so the destructor no longer closes the descriptor.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

bool readFileBytes(const char *path, size_t limit, std::string *bytes) {
  FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat s;
  // Anything but a regular file is refused, and one that is too large is turned down before memory
  // is reserved for it.
  if (::fstat(fd.get(), &s) != 0 || !S_ISREG(s.st_mode) || static_cast<size_t>(s.st_size) > limit) return false;
  bytes->clear();
  bytes->reserve(static_cast<size_t>(s.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    // Checked again while reading, since the file can grow after fstat.
    if (bytes->size() + static_cast<size_t>(got) > limit) return false;
    bytes->append(buffer, static_cast<size_t>(got));
  }
  return true;
}

bool writeFileBytes(const char *path, std::string_view bytes, mode_t mode) {
  FileDescriptor fd(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so each round goes on from done.
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure too, or the loop could go on without progress.
    if (put <= 0) {
      ::unlink(path);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  // close can report a write error that came late, so its result counts. The descriptor is
  // released first so that it is not closed twice.
  if (::close(fd.release()) != 0) {
    ::unlink(path);
    return false;
  }
  return true;
}

std::string intermediateBytes(std::string_view stream) {
  std::string bytes;
  bytes.reserve(stream.size() + 2);
  // Low byte first whatever the host's byte order, as intermediateStream reads it back.
  bytes += static_cast<char>(TALVORIN_FILTER_TYPE_RICHTEXT & 0xFF);
  bytes += static_cast<char>(TALVORIN_FILTER_TYPE_RICHTEXT >> 8);
  bytes.append(stream);
  return bytes;
}

// The stream points into bytes, which must outlive it.
bool intermediateStream(std::string_view bytes, std::string_view *stream) {
  if (bytes.size() < 2) return false;
  const unsigned type = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
  if (type != TALVORIN_FILTER_TYPE_RICHTEXT) return false;
  *stream = bytes.substr(2);
  return true;
}

uint16_t runImportFilter(const char *file, void *block, ImportConverter convert) {
  if (file == nullptr || block == nullptr) return kFilterBadCall;
  const auto *importBlock = static_cast<const TalvorinImportBlock *>(block);
  const char *intermediate = importBlock->intermediateFile;
  // A length equal to the field's size means there is no terminating NUL, so the name cannot be
  // used as a C string.
  if (::strnlen(intermediate, sizeof importBlock->intermediateFile) == sizeof importBlock->intermediateFile ||
      intermediate[0] == '\0') {
    return kFilterBadCall;
  }
  try {
    std::string input;
    if (!readFileBytes(file, kMaxInputBytes, &input)) return kFilterReadFailed;
    RichDocument document;
    if (!convert(input, &document)) return kFilterBadInput;
    // Done whatever the converter did, so the writer gets rows of equal width and no cell without
    // a paragraph.
    normalize(document);
    if (!writeFileBytes(intermediate, intermediateBytes(writeCdStream(document)), 0600)) return kFilterWriteFailed;
    return kFilterOk;
  } catch (...) {  // no exception leaves the library
    ::unlink(intermediate);
    return kFilterBadCall;
  }
}

uint16_t runExportFilter(const char *file, void *block, ExportConverter convert) {
  if (file == nullptr || block == nullptr) return kFilterBadCall;
  const auto *exportBlock = static_cast<const TalvorinExportBlock *>(block);
  const char *intermediate = exportBlock->intermediateFile;
  // An empty name passes this test, but opening it fails, which gives kFilterReadFailed.
  if (::strnlen(intermediate, sizeof exportBlock->intermediateFile) == sizeof exportBlock->intermediateFile) {
    return kFilterBadCall;
  }
  try {
    std::string bytes;
    if (!readFileBytes(intermediate, kMaxInputBytes, &bytes)) return kFilterReadFailed;
    std::string_view stream;
    if (!intermediateStream(bytes, &stream)) return kFilterBadInput;
    std::string output;
    if (!convert(readCdStream(stream), &output)) return kFilterBadInput;
    if (!writeFileBytes(file, output, 0666)) return kFilterWriteFailed;
    return kFilterOk;
  } catch (...) {
    return kFilterBadCall;
  }
}

}  // namespace talvorin::filters
