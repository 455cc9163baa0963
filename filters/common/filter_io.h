// What every bundled filter does around its converter: reads the foreign or
// the intermediate file (bounded), checks the item type, writes the other
// file whole or not at all, and turns the outcome into the entry's status.
// The entry macros define TalvorinFilterEntry (include/talvorin/filter.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "filters/common/rich_document.h"
#include "talvorin/filter.h"

namespace talvorin::filters {

// Statuses of the bundled filters' entry points.
enum FilterStatus : uint16_t {
  kFilterOk = 0,
  kFilterReadFailed = 1,   // the input file cannot be read, or is larger than kMaxInputBytes
  kFilterBadInput = 2,     // the input is refused (not of the format, over a limit)
  kFilterWriteFailed = 3,  // the output file cannot be written (nothing is left of it)
  kFilterBadCall = 4,      // a missing file name or block, or a failure inside the filter
};

// An import converter: input bytes to a document; false refuses the input.
using ImportConverter = bool (*)(std::string_view input, RichDocument *document);
// An export converter: a document to output bytes.
using ExportConverter = bool (*)(const RichDocument &document, std::string *output);

// The whole of file, at most limit bytes; false when it cannot be read or is larger.
bool readFileBytes(const char *path, size_t limit, std::string *bytes);
// Writes bytes into path (created with mode, less the umask, or truncated);
// false, and no file, on failure.
bool writeFileBytes(const char *path, std::string_view bytes, mode_t mode);

// The intermediate file: the 16-bit item type 1, then the record stream.
std::string intermediateBytes(std::string_view stream);
// The record stream of intermediate file bytes; false when the type is not 1.
bool intermediateStream(std::string_view bytes, std::string_view *stream);

// The two directions, for the entry points and for tests that call the
// converters in memory.
uint16_t runImportFilter(const char *file, void *block, ImportConverter convert);
uint16_t runExportFilter(const char *file, void *block, ExportConverter convert);

}  // namespace talvorin::filters

#define TALVORIN_FILTER_EXPORTED extern "C" TALVORIN_FILTER_EXPORT

// Defines the entry point of an import filter library around convert.
#define TALVORIN_IMPORT_FILTER_ENTRY(convert)                                                             \
  TALVORIN_FILTER_EXPORTED uint16_t TalvorinFilterEntry(const char *file, const char *, uint16_t, uint16_t, \
                                                        void *block) {                                    \
    return ::talvorin::filters::runImportFilter(file, block, convert);                                    \
  }

// Defines the entry point of an export filter library around convert.
#define TALVORIN_EXPORT_FILTER_ENTRY(convert)                                                             \
  TALVORIN_FILTER_EXPORTED uint16_t TalvorinFilterEntry(const char *file, const char *, uint16_t, uint16_t, \
                                                        void *block) {                                    \
    return ::talvorin::filters::runExportFilter(file, block, convert);                                    \
  }
