// What the database operations share when they read their arguments and
// write their result code: the code families, argument presence, database ID
// and TIMEDATE arguments, names taken from arguments, and the guard that keeps
// an allocation failure from leaving a handler. Databases layer only.
#pragma once

#include <cstdint>
#include <string>

#include "notes/api/timedate.h"
#include "package/core/rexx_saa.h"

namespace talvorin::databases {

inline constexpr int32_t kTooFewArguments = 100000;
inline constexpr int32_t kSetFailedBase = 200000;    // + the position of the argument naming the variable
inline constexpr int32_t kBadArgumentBase = 300000;  // + the position of the bad argument
inline constexpr int32_t kMemoryFailure = 400000;

// Whether argument n (1 after the operation name) was passed and is not empty.
bool given(int16_t argc, const RXSTRING *argv, int n);
// Argument n, or an empty argument (null pointer, length 0) when it was not passed.
RXSTRING argumentOrEmpty(int16_t argc, const RXSTRING *argv, int n);

// Writes code as the call's result; returns the handler status (always 0).
int16_t finish(int32_t code, RXSTRING *result);

// A database ID: at most 2 bytes, little-endian, shorter ones padded with
// zero bytes (empty gives 0, which is never registered). False after
// "Parameter value was too long for datatype" for a longer one.
bool readDatabaseId(const RXSTRING &argument, uint16_t *id);

// A TIMEDATE of at most 8 raw bytes, zero-padded; false after "Parameter value
// was too long for datatype". The caller decides what an empty one means.
bool readTimeDate(const RXSTRING &argument, TIMEDATE *value);

// The argument as a name or text: leading and trailing blanks removed in place,
// cut at an embedded NUL.
std::string trimmedText(RXSTRING &argument);

// Runs body (which writes the result code) and turns an allocation failure
// inside it into 400000; handlers return what this returns.
template <typename Body>
int16_t guarded(RXSTRING *result, Body body) {
  try {
    return body();
  } catch (...) {
    return finish(kMemoryFailure, result);
  }
}

}  // namespace talvorin::databases
