// The DOCX export filter library's entry point.
#include "filters/common/filter_io.h"
#include "filters/docx/docx_filter.h"

TALVORIN_EXPORT_FILTER_ENTRY(talvorin::filters::exportDocx)
