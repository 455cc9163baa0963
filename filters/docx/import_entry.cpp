// The DOCX import filter library's entry point.
#include "filters/common/filter_io.h"
#include "filters/docx/docx_filter.h"

TALVORIN_IMPORT_FILTER_ENTRY(talvorin::filters::importDocx)
