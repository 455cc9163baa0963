// Fuzz target: HTML files through the html import filter's converter, its
// records and its export (the properties of filter_fuzz.h).
#include "filters/html/html_filter.h"
#include "tests/fuzz/filter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzzsupport::fuzzFilter(data, size, talvorin::filters::importHtml, talvorin::filters::exportHtml);
}
