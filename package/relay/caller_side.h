// The caller side of the relay: runs in the REXX process. It creates the
// relay objects on the first call, starts the worker (again after NOTESTERM or
// a worker's death), carries each call's arguments to the worker, serves the
// worker's variable-pool requests with the interpreter, and copies the result
// back. One thread of one REXX process at a time; no locking.
#pragma once

#include <cstdint>
#include <string>

#include "package/core/rexx_saa.h"
#include "package/relay/request_block.h"

namespace talvorin::relay {

// 0 when the call went through (the result text is in *returned); otherwise a
// relay failure code (50 to 67, printed on standard output), or 65533 when
// the worker ended during the call. At most the first 20 arguments are carried.
uint32_t relayCall(const RelayNames &names, uint32_t argc, const RXSTRING *argv, RXSTRING *returned);

// The worker program's file name on this platform: "TALVOHST.EXE" -> "talvohst".
std::string workerFileName(const char *programName);

}  // namespace talvorin::relay
