// The operation table: every operation's upper-case name and its handler,
// sorted by plain byte comparison of the names (lookup is a binary search).
// A new operation is inserted at its place in that order.
#pragma once

#include <cstddef>
#include <span>

#include "package/core/rexx_saa.h"

namespace talvorin {

struct OperationEntry {
  const char *name;
  OperationHandler handler;
};

std::span<const OperationEntry> operationTable();

// The handler of the upper-case name, or nullptr when the table has none.
OperationHandler findOperation(const char *upperCaseName);

}  // namespace talvorin
