// File2RichText and RichText2File: a foreign file into a rich-text value and
// back, through a conversion filter run in a short-lived talvohst
// (filter_run.h). Worker process only.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

int16_t opFile2RichText(int16_t argc, RXSTRING *argv, RXSTRING *result);
int16_t opRichText2File(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
