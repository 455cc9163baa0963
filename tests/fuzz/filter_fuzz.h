// What the filter fuzz targets share: an input through one import filter's
// converter, its records written and read back, exported, and the export
// imported again. Properties: no crash, leak or read out of bounds; the text
// is valid UTF-8; a document read from records it wrote writes the same
// records again; an export always succeeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filters/common/cd_stream.h"
#include "filters/common/rich_document.h"
#include "filters/common/utf8.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzzsupport {

using FilterImport = bool (*)(std::string_view, talvorin::filters::RichDocument *);
using FilterExport = bool (*)(const talvorin::filters::RichDocument &, std::string *);

inline int fuzzFilter(const uint8_t *data, size_t size, FilterImport importer, FilterExport exporter) {
  using namespace talvorin::filters;
  RichDocument document;
  if (!importer(std::string_view(reinterpret_cast<const char *>(data), size), &document)) return 0;
  normalize(document);
  const std::string text = plainText(document);
  FUZZ_REQUIRE(validUtf8(text) == text);
  const std::string stream = writeCdStream(document);
  const RichDocument read = readCdStream(stream);
  FUZZ_REQUIRE(writeCdStream(read) == writeCdStream(readCdStream(writeCdStream(read))));
  std::string exported;
  FUZZ_REQUIRE(exporter(read, &exported));
  RichDocument again;
  importer(exported, &again);
  return 0;
}

}  // namespace fuzzsupport
