// The files of a conversion: private temporary files (mode 0600) and the
// intermediate file that carries a rich-text value between the worker and
// the conversion run (the 16-bit item type 1, then the record stream).
// Worker process only; the filter run itself is filter_run.h's.
#pragma once

#include <cstdint>
#include <string>

namespace talvorin {

class LNRich;

inline constexpr int32_t kIntermediateOpenFailed = 71402;  // "LNRich: Error opening file"
inline constexpr int32_t kNoTemporaryName = 71502;        // "Unable to create a unique tempfile."
inline constexpr int32_t kIntermediateWriteFailed = 71504;  // "Error writing to tempfile"
// An import block holds the intermediate file's name in 100 bytes, NUL included.
inline constexpr size_t kTemporaryNameLimit = 99;
// Blocks of an intermediate file are read this many bytes at a time.
inline constexpr size_t kIntermediateReadSize = 45000;

// A file this process created, removed when the object is destroyed unless
// released. Not copyable.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
  const std::string &name() const { return name_; }
  void adopt(std::string name) {
    remove();
    name_ = std::move(name);
  }
  void remove();                        // removes the file (if any) now
  void release() { name_.clear(); }     // keeps the file

 private:
  std::string name_;
};

// Creates a new empty file, mode 0600, with a unique name of at most 99
// bytes in the first folder where one fits and can be made: the data
// directory's tmp folder (made, mode 0700, when missing), then $TMPDIR, then
// /tmp. 0 with file holding it; 71502 after adding "Unable to create a unique
// tempfile.".
int32_t makeTemporaryFile(TemporaryFile *file);

// Creates a new empty file, mode 0600, beside target (in its folder), whose
// name starts with "." and the target's own name. 0, or the errno of the
// failure (no text).
int makeFileBeside(const std::string &target, TemporaryFile *file);

// Writes rich (segmented first) to fileName as an intermediate file. 0; 71504
// after adding the file name and "Error writing to tempfile".
int32_t writeIntermediateFile(LNRich &rich, const std::string &fileName);

// Reads the intermediate file fileName into rich (empty, in raw form: made
// with typed false) and
// deletes the file: the item type is dropped, the records are read in blocks
// of 45000 bytes, and a paragraph reference to paragraph definition 1 is put
// ahead of them (a file without records adds "LNRich: Failure due to lack of
// data to work with" and records 71401, and reads as an empty value). rich
// ends in raw form. 0; 71402 after adding the file name and "LNRich: Error
// opening file" when the file cannot be opened.
int32_t readIntermediateFile(LNRich &rich, const std::string &fileName);

}  // namespace talvorin
