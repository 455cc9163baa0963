// The plain-text filter (UTF-8), one source for both libraries: built with
// TALVORIN_TEXT_EXPORT it is textexp.so, otherwise textimp.so. Both directions
// are the runtime's own text conversions (notes/api/convert.h), so a file
// imported here and a text converted by Text2RichText give the same records,
// and an export reads as RichText2ASCII does. Invalid UTF-8 passes through
// byte for byte; a byte-order mark at the start of an imported file is dropped.
//
// Import options (blank-separated words, any case): ANYLINE (the default:
// each line a paragraph), BLANKLINE (paragraphs end at an empty line; the
// line ends inside one are line breaks), INDENTED (an indented line begins a
// paragraph; may join BLANKLINE). Export options: a number, the line length
// to wrap at (default 0: no wrapping); CRLF (lines end with CR LF, not LF).
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "notes/api/convert.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "talvorin/filter.h"

namespace {

enum Status : uint16_t { kOk = 0, kReadFailed = 1, kBadInput = 2, kWriteFailed = 3, kBadCall = 4 };

// Files above this size are refused: the runtime's conversions stop at 64 MB.
constexpr size_t kMaxInputBytes = 64u * 1024 * 1024;

bool readFile(const char *path, std::string *bytes) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    if (bytes->size() + static_cast<size_t>(got) > kMaxInputBytes) {
      close(fd);
      return false;
    }
    bytes->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

bool writeFile(const char *path, const std::string &bytes) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      close(fd);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

// The options as upper-cased words.
std::string upperWords(const char *options) {
  std::string text = options != nullptr ? options : "";
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Runs one conversion over value (type word included); *out gets the result
// block's bytes. A status of the runtime, or 0.
template <typename Convert>
STATUS convertBlock(const std::string &value, std::string *out, Convert convert) {
  DHANDLE input = NULLHANDLE;
  STATUS status = OSMemAlloc(0, static_cast<DWORD>(value.size()), &input);
  if (status != NOERROR) return status;
  char *address = static_cast<char *>(OSLock(input));
  if (address == nullptr) {
    OSMemFree(input);
    return ERR_MEMORY;
  }
  std::memcpy(address, value.data(), value.size());
  OSUnlock(input);
  DHANDLE result = NULLHANDLE;
  DWORD length = 0;
  status = convert(BLOCKID{input, 0, 0}, static_cast<DWORD>(value.size()), &result, &length);
  OSMemFree(input);
  out->clear();
  if (status != NOERROR || result == NULLHANDLE) return status;
  const char *bytes = static_cast<const char *>(OSLock(result));
  if (bytes != nullptr) out->assign(bytes, length);
  OSUnlock(result);
  OSMemFree(result);
  return bytes != nullptr ? NOERROR : ERR_MEMORY;
}

}  // namespace

#ifdef TALVORIN_TEXT_EXPORT

extern "C" uint16_t TalvorinFilterEntry(const char *file, const char *options, uint16_t, uint16_t, void *block) {
  if (file == nullptr || block == nullptr) return kBadCall;
  const auto *exportBlock = static_cast<const TalvorinExportBlock *>(block);
  std::string value;
  if (!readFile(exportBlock->intermediateFile, &value)) return kReadFailed;
  if (value.size() < 2 || static_cast<uint8_t>(value[0]) != TALVORIN_FILTER_TYPE_RICHTEXT || value[1] != 0)
    return kBadInput;
  const std::string words = upperWords(options);
  std::istringstream stream(words);
  std::string word, delimiter = "\n";
  long lineLength = 0;
  while (stream >> word) {
    if (word == "CRLF") delimiter = "\r\n";
    else if (std::isdigit(static_cast<unsigned char>(word[0]))) lineLength = std::strtol(word.c_str(), nullptr, 10);
  }
  if (lineLength < 0 || lineLength > 65535) lineLength = 0;
  std::string text;
  const STATUS status = convertBlock(value, &text, [&](BLOCKID id, DWORD length, DHANDLE *result, DWORD *size) {
    return ConvertItemToText(id, length, delimiter.c_str(), static_cast<WORD>(lineLength), result, size, 0);
  });
  if (status != NOERROR) return kBadInput;
  return writeFile(file, text) ? kOk : kWriteFailed;
}

#else

extern "C" uint16_t TalvorinFilterEntry(const char *file, const char *options, uint16_t, uint16_t, void *block) {
  if (file == nullptr || block == nullptr) return kBadCall;
  const auto *importBlock = static_cast<const TalvorinImportBlock *>(block);
  std::string text;
  if (!readFile(file, &text)) return kReadFailed;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const std::string words = " " + upperWords(options) + " ";
  WORD delimiters = 0;
  if (words.find(" BLANKLINE ") != std::string::npos) delimiters |= PARADELIM_BLANKLINE;
  if (words.find(" INDENTED ") != std::string::npos) delimiters |= PARADELIM_INDENTEDLINE;
  if (delimiters == 0) delimiters = PARADELIM_ANYLINE;
  const std::string value = std::string{static_cast<char>(TYPE_TEXT & 0xFF), static_cast<char>(TYPE_TEXT >> 8)} + text;
  std::string composite;
  const STATUS status = convertBlock(value, &composite, [&](BLOCKID id, DWORD length, DHANDLE *result, DWORD *size) {
    return ConvertItemToComposite(id, length, importBlock->defaultFont, nullptr, delimiters, result, size, 0, nullptr,
                                  0, 0);
  });
  if (status != NOERROR) return kBadInput;
  // The result block begins with its own type word (TYPE_COMPOSITE, 1): the
  // intermediate file's, as it stands; an empty text gives the word alone.
  if (composite.empty()) composite = std::string("\x01\x00", 2);
  return writeFile(importBlock->intermediateFile, composite) ? kOk : kWriteFailed;
}

#endif
