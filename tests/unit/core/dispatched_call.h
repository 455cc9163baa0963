// Test support: one call through dispatchCall with text arguments, as the
// worker makes it (argument 0 the operation name, a 300-byte result area),
// for unit tests that run operations without a relay.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "package/core/dispatcher.h"

namespace talvorin::testing {

struct DispatchedCall {
  explicit DispatchedCall(std::initializer_list<std::string> arguments) : texts(arguments) {
    for (std::string &text : texts) args.push_back({text.size(), text.data()});
    result.strptr = area;
    result.strlength = 0;
  }
  // Runs the call; 1 when the worker would end after it (NOTESTERM).
  int dispatch() { return dispatchCall(static_cast<int16_t>(args.size()), args.data(), &result); }
  // Runs the call and answers its result code.
  std::string run() {
    dispatch();
    return code();
  }
  std::string code() const { return std::string(result.strptr, result.strlength); }

  std::vector<std::string> texts;
  std::vector<RXSTRING> args;
  char area[300] = {};
  RXSTRING result{};
};

}  // namespace talvorin::testing
