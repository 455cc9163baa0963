// The worker side of the relay: runs in talvohst. CHILDPROCSTART picks the
// mode from the command line; in relay mode the worker opens the caller's
// objects, serves calls through dispatchCall until NOTESTERM or until the
// caller stops or dies, and is the variable-pool link of the package.
#pragma once

#include <cstdint>
#include <string>

#include "package/core/rexx_saa.h"

// Exported by libtalvorin.so; talvohst's main calls it with its command line.
// Returns the process's exit code (low 16 bits used). See worker_side.cpp.
extern "C" __attribute__((visibility("default"))) uint16_t CHILDPROCSTART(int argc, char **argv);

namespace talvorin::relay {

// What the relay runs for each call: dispatchCall in talvohst; test workers
// substitute their own. Returns 1 when the worker must end after replying.
using CallDispatcher = int (*)(int16_t argc, RXSTRING *argv, RXSTRING *result);

// Relay mode: argv is the worker command line (program, STARTUP, MAIN name,
// GET_SET name, request block name). Never returns: the process ends after
// NOTESTERM, when the caller stops or dies, or on a failure (printed).
[[noreturn]] void serveRelay(char **argv, CallDispatcher dispatcher);

// The worker's own program path (empty outside a worker); conversion runs
// start this program again.
const std::string &workerProgramPath();

}  // namespace talvorin::relay
