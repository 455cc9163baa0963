// Fuzz target: DOCX files through the docx import filter's converter, its
// records and its export (the properties of filter_fuzz.h).
#include "filters/docx/docx_filter.h"
#include "tests/fuzz/filter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzzsupport::fuzzFilter(data, size, talvorin::filters::importDocx, talvorin::filters::exportDocx);
}
