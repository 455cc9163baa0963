// The table itself. Keep the rows in byte order of the names: a unit test
// checks the order, and findOperation relies on it.
#include "package/core/operation_table.h"

#include <cstring>

#include "package/core/session.h"

namespace talvorin {

namespace {

constexpr OperationEntry kOperations[] = {
    {"NOTESINIT", opNotesInit},
    {"NOTESTERM", opNotesTerm},
    {"RXVERSION", opRxVersion},
};

}  // namespace

std::span<const OperationEntry> operationTable() { return kOperations; }

OperationHandler findOperation(const char *upperCaseName) {
  size_t low = 0;
  size_t high = std::size(kOperations);
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = std::strcmp(upperCaseName, kOperations[middle].name);
    if (order == 0) return kOperations[middle].handler;
    if (order < 0) high = middle;
    else low = middle + 1;
  }
  return nullptr;
}

}  // namespace talvorin
