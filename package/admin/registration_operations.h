// The three registration operations: a certifier, a server, a workstation or
// user, each through an optional certifier stem (argument 1) and the
// registration routines of the runtime (notes/api/registration.h). Each is an
// OperationHandler (rexx_saa.h). Worker process only;
// docs/guide/13-registration.md is the user's view, with every argument.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// [certStem], idType, texts 3..11, regOptions, [number]
int16_t opRegNewCertifier(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [certStem], idType, texts 3..13, regOptions, [number]
int16_t opRegNewServer(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [certStem], idType, texts 3..11, mailSystem, texts 13..15, regOptions, [number]
int16_t opRegNewWorkstation(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
