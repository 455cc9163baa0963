// Small pieces every utility operation uses: the result-code families, whether
// an argument was given, argument copies and the result variables they name.
// Header only; worker process only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"

namespace talvorin::admin {

inline constexpr int32_t kTooFewArguments = 100000;
inline constexpr int32_t kSetFailedBase = 200000;
inline constexpr int32_t kBadArgumentBase = 300000;
inline constexpr int32_t kMemoryFailure = 400000;

// Runs an operation's body; memory running out on the way (std::bad_alloc,
// or any other exception) ends the call with 400000 instead of crossing the
// REXX interface.
inline int16_t guarded(int16_t argc, RXSTRING *argv, RXSTRING *result,
                       int16_t (*body)(int16_t, RXSTRING *, RXSTRING *)) {
  try {
    return body(argc, argv, result);
  } catch (...) {
    setResultCode(kMemoryFailure, result);
    return 0;
  }
}

// Whether the operation has at least `minimum` arguments after its name.
inline bool haveArguments(int16_t argc, int minimum) { return argc - 1 >= minimum; }

// Whether argument n was passed and holds more than blanks.
inline bool given(int16_t argc, const RXSTRING *argv, int n) {
  if (n >= argc || argv[n].strptr == nullptr) return false;
  for (size_t i = 0; i < argv[n].strlength; ++i)
    if (argv[n].strptr[i] != ' ') return true;
  return false;
}

// Writes code and returns the handler status (always 0).
inline int16_t finish(int32_t code, RXSTRING *result) {
  setResultCode(code, result);
  return 0;
}

// A copy of argument n (argCopy's limit and texts); nullopt when it is too
// large or memory is short. An argument not passed gives "".
inline std::optional<std::string> argumentText(int16_t argc, const RXSTRING *argv, int n) {
  std::string text;
  if (n >= argc) return text;
  if (argCopy(&text, argv[n]) != 0) return std::nullopt;
  return text;
}

// Sets the variable named by argument n (blanks around it removed) to the
// bytes; 0 or 200000 + n.
inline int32_t setNamedVariable(RXSTRING *argv, int n, const char *bytes, size_t length) {
  return setArgNamedVar(argv[n], bytes, length) == 0 ? 0 : kSetFailedBase + n;
}
inline int32_t setNamedVariable(RXSTRING *argv, int n, const std::string &value) {
  return setNamedVariable(argv, n, value.data(), value.size());
}

// The Notes status, reported when it failed; returns the error number (0 on success).
inline int32_t reported(STATUS status) {
  reportNotesStatus(status);
  return status;
}

}  // namespace talvorin::admin
