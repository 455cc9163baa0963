// A filter for the end-to-end tests of the conversion runs, built twice: as
// an import filter (talvtestimp.so) and, with TALVORIN_TEST_EXPORT, as an
// export filter (talvtestexp.so); a third copy without the entry point
// (talvtestnoentry.so). It moves record bytes unchanged: import copies the
// foreign file's bytes after the item type, export copies the intermediate
// file's records into the foreign file. Its options steer it:
//   fail N      return N, writing nothing
//   partial N   write part of the output, then return N
//   crash       end by SIGSEGV
//   hang        sleep until killed
//   ini NAME    import: one text record holding NOTES.INI's NAME (the runtime runs)
//   anything    import: a text record "options=<options>" ahead of the bytes;
//               export: the line "options=<options>" ahead of the bytes
// It returns 90 when the two numbers are not 0 and 3, 91 when an import
// block's font is not the default.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "include/talvorin/filter.h"
#include "notes/api/environment.h"

#ifdef TALVORIN_TEST_NO_ENTRY
// A library that loads but lacks the entry point.
extern "C" __attribute__((visibility("default"))) int talvtestNoEntryHere();
int talvtestNoEntryHere() { return 1; }
#else
namespace {

std::string fileBytes(const char *name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One SIG_CD_TEXT record of text, default font, padded to an even length.
[[maybe_unused]] std::string textRecord(const std::string &text) {
  const uint16_t length = static_cast<uint16_t>(8 + text.size());
  std::string record = {'\x85', '\xFF', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                        '\x01', '\x00', '\x00', '\x0A'};
  record += text;
  if (record.size() % 2) record += '\0';
  return record;
}

bool command(const char *options, const char *word, long *number) {
  const size_t n = std::strlen(word);
  if (options == nullptr || std::strncmp(options, word, n) != 0) return false;
  if (number != nullptr) *number = std::strtol(options + n, nullptr, 10);
  return true;
}

}  // namespace

extern "C" uint16_t TalvorinFilterEntry(const char *file, const char *options, uint16_t zero, uint16_t three,
                                       void *block) {
  if (zero != 0 || three != 3) return 90;
  long number = 0;
  if (command(options, "fail ", &number)) return static_cast<uint16_t>(number);
  if (command(options, "crash", nullptr)) {
    // The default action, whatever handler a sanitizer runtime put in place:
    // the run ends by the signal, as an uninstrumented filter's crash does.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  }
  if (command(options, "hang", nullptr))
    for (;;) pause();
  const bool partial = command(options, "partial ", &number);
#ifdef TALVORIN_TEST_EXPORT
  const auto *exportBlock = static_cast<const TalvorinExportBlock *>(block);
  const std::string records = fileBytes(exportBlock->intermediateFile);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (partial) {
    out << "partial";
    return static_cast<uint16_t>(number);
  }
  if (options != nullptr) out << "options=" << options << "\n";
  if (records.size() >= 2) out << records.substr(2);
  return out.good() ? 0 : 1;
#else
  const auto *importBlock = static_cast<const TalvorinImportBlock *>(block);
  if (importBlock->defaultFont != TALVORIN_FILTER_DEFAULT_FONT) return 91;
  std::ofstream out(importBlock->intermediateFile, std::ios::binary | std::ios::trunc);
  out.write("\x01\x00", 2);
  if (partial) {
    out << textRecord("partial");
    return static_cast<uint16_t>(number);
  }
  if (command(options, "ini ", nullptr)) {
    char value[256] = {};
    OSGetEnvironmentString(options + 4, value, sizeof value);
    out << textRecord(value);
    return out.good() ? 0 : 1;
  }
  if (access(file, R_OK) != 0) return 2;
  if (options != nullptr) out << textRecord(std::string("options=") + options);
  out << fileBytes(file);
  return out.good() ? 0 : 1;
#endif
}
#endif
