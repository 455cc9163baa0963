// The REXX interpreter's application interface as the package uses it.
// Includes Regina's rexxsaa.h with the parts the package needs switched on;
// every package file that speaks RXSTRING or SHVBLOCK includes this one.
#pragma once

#define INCL_RXSHV
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#include <rexxsaa.h>

#include <cstdint>

namespace talvorin {

// An operation handler (see operation_table.h): argument count including the
// operation name, the arguments (element 0 the name; omitted ones have length 0),
// and the result whose buffer is the 300-byte result area, length 0 on entry.
using OperationHandler = int16_t (*)(int16_t argc, RXSTRING *argv, RXSTRING *result);

inline constexpr uint32_t kResultAreaSize = 300;

}  // namespace talvorin
