// The HTML export filter library's entry point.
#include "filters/common/filter_io.h"
#include "filters/html/html_filter.h"

TALVORIN_EXPORT_FILTER_ENTRY(talvorin::filters::exportHtml)
