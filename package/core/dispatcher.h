// The worker-side dispatcher: finds an operation by name in the operation
// table, applies the NotesInit gate, runs the handler and publishes the
// outcome into ZEPHLINK_LAST_ERROR. Worker process only, one call at a time.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// Runs one call. argv[0] is the operation name; result's buffer is the result
// area (at least 300 bytes), length 0 on entry. Returns 1 when the worker must
// end after replying (the operation was NOTESTERM), else 0. A call with
// nothing to report (result 0, no texts, no error code) leaves its held-back
// sets to the variable-pool link when the link takes them for the answer
// (VariablePoolLink::holdSetsForAnswer); the link then publishes a failure
// among them with publishLastError.
int dispatchCall(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
