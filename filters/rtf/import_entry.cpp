// The RTF import filter library's entry point.
#include "filters/common/filter_io.h"
#include "filters/rtf/rtf_filter.h"

TALVORIN_IMPORT_FILTER_ENTRY(talvorin::filters::importRtf)
