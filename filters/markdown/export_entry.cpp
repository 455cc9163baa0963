// The Markdown export filter library's entry point.
#include "filters/common/filter_io.h"
#include "filters/markdown/markdown_filter.h"

TALVORIN_EXPORT_FILTER_ENTRY(talvorin::filters::exportMarkdown)
