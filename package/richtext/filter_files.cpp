// Temporary and intermediate files of the conversions. Temporary files are
// created (mkstemp: mode 0600, never an existing name or link), not merely
// named, so no other user can take a name between choosing and use.
#include "package/richtext/filter_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "notes/api/runtime.h"
#include "package/core/error_context.h"
#include "package/richtext/cd_builders.h"
#include "package/richtext/ln_rich.h"

namespace talvorin {

namespace {

// mkstemp in folder; the name fits the limit or nothing is made.
bool createIn(const std::string &folder, const std::string &stem, size_t limit, std::string *name) {
  if (folder.empty()) return false;
  std::string pattern = folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += stem + "XXXXXX";
  // The limit counts the name without its NUL. mkstemp swaps the six X characters in place, so the
  // length checked here is the final one: /tmp with the stem rt gives 4 + 1 + 2 + 6 = 13 bytes.
  if (pattern.size() > limit) return false;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return false;
  // The result is a name, not a descriptor; the empty file stays behind and keeps that name taken
  // until the caller opens it.
  close(fd);
  name->assign(buffer.data());
  return true;
}

}  // namespace

void TemporaryFile::remove() {
  if (!name_.empty()) unlink(name_.c_str());
  // Forgetting the name makes a second call do nothing, so the destructor after an explicit
  // remove() cannot delete a later file of the same name.
  name_.clear();
}

int32_t makeTemporaryFile(TemporaryFile *file) {
  std::vector<std::string> folders;
  char dataDirectory[MAXPATH] = {};
  if (OSGetDataDirectory(dataDirectory) == 0 && dataDirectory[0] != '\0') {
    std::string folder = std::string(dataDirectory) + "/tmp";
    // EEXIST also lets through a tmp that is not a folder; mkstemp then fails in it and the loop
    // below moves on to the next candidate.
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) folders.push_back(folder);
  }
  if (const char *tmp = getenv("TMPDIR"); tmp != nullptr && tmp[0] != '\0') folders.emplace_back(tmp);
  folders.emplace_back("/tmp");
  for (const std::string &folder : folders) {
    std::string name;
    if (createIn(folder, "rt", kTemporaryNameLimit, &name)) {
      file->adopt(name);
      return 0;
    }
  }
  addErrorText("Unable to create a unique tempfile.");
  setErrorCode(kNoTemporaryName);
  return kNoTemporaryName;
}

int makeFileBeside(const std::string &target, TemporaryFile *file) {
  const size_t slash = target.rfind('/');
  // The slash stays in the folder part so that /x gives the folder / and not an empty one, which
  // createIn refuses. /a/b.txt leads to the pattern /a/.b.txt.XXXXXX.
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string name;
  // createIn turns down an overlong pattern before it calls mkstemp, which leaves errno at this 0;
  // that is how ENAMETOOLONG is told from an error of mkstemp.
  errno = 0;
  if (!createIn(folder, "." + base + ".", 4096, &name)) return errno != 0 ? errno : ENAMETOOLONG;
  file->adopt(name);
  return 0;
}

int32_t writeIntermediateFile(LNRich &rich, const std::string &fileName) {
  auto failed = [&](FILE *out) {
    if (out != nullptr) std::fclose(out);
    addErrorText(fileName.c_str());
    addErrorText("Error writing to tempfile");
    setErrorCode(kIntermediateWriteFailed);
    return kIntermediateWriteFailed;
  };
  FILE *out = std::fopen(fileName.c_str(), "wb");
  if (out == nullptr) return failed(nullptr);
  const uint8_t type[2] = {1, 0};
  if (std::fwrite(type, 1, 2, out) != 2) return failed(out);
  const uint32_t count = rich.valueCount();
  for (uint32_t n = 1; n <= count; ++n) {
    const std::string *value = rich.value(n);
    if (std::fwrite(value->data(), 1, value->size(), out) != value->size() || std::ferror(out)) return failed(out);
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show here. failed() is
  // not used because it would close the stream a second time.
  if (std::fclose(out) != 0) {
    addErrorText(fileName.c_str());
    addErrorText("Error writing to tempfile");
    setErrorCode(kIntermediateWriteFailed);
    return kIntermediateWriteFailed;
  }
  return 0;
}

int32_t readIntermediateFile(LNRich &rich, const std::string &fileName) {
  CdPabReference reference;
  reference.setPabId(1);
  FILE *in = std::fopen(fileName.c_str(), "rb");
  if (in == nullptr) {
    addErrorText(fileName.c_str());
    addErrorText("LNRich: Error opening file");
    setErrorCode(kIntermediateOpenFailed);
    return kIntermediateOpenFailed;
  }
  uint8_t type[2];
  if (std::fread(type, 1, 2, in) == 2) {
    std::string block(kIntermediateReadSize, '\0');
    for (;;) {
      const size_t got = std::fread(block.data(), 1, block.size(), in);
      // A block may end in the middle of a record; loadWorkingBuffer joins the blocks again before
      // any record is looked at.
      if (got > 0) rich.appendValue(block.substr(0, got));
      if (got < block.size()) break;
    }
  }
  std::fclose(in);
  unlink(fileName.c_str());
  // The order matters: loading gives one continuous buffer without a cursor, start() sets the
  // cursor to the first record, the insert puts the reference ahead of it, and synchronize() cuts
  // the result into segments of whole records.
  rich.loadWorkingBuffer();
  rich.start();
  rich.insertRecordAtCursor(reference.data(), reference.length());
  rich.synchronize();
  return 0;
}

}  // namespace talvorin
