// Copies of call arguments into strings and fixed fields, with the size checks
// and texts the operations rely on. Reading arguments as numbers or with
// defaults is the readers' work (rexx_readers.cpp).
#include <cstring>
#include <new>
#include <string>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"

namespace talvorin {

namespace {

constexpr const char *kTooLongForFieldText = "Parameter value was too long for datatype";

size_t argumentLength(const RXSTRING &argument) {
  return argument.strptr == nullptr ? 0 : argument.strlength;
}

}  // namespace

std::optional<std::string> argToCString(const RXSTRING &argument) {
  if (argument.strptr == nullptr) return std::nullopt;
  try {
    return std::string(argument.strptr, argument.strlength);
  } catch (const std::bad_alloc &) {
    return std::nullopt;
  }
}

int argCopy(std::string *out, const RXSTRING &argument) {
  const size_t length = argumentLength(argument);
  if (length > kMaxArgumentCopyLength) {
    addErrorText("REXX data is too large to process");
    return 1;
  }
  try {
    out->assign(length == 0 ? "" : argument.strptr, length);
  } catch (const std::bad_alloc &) {
    addErrorText("Memory Allocation Error");
    return -1;
  }
  return 0;
}

int argToField(const RXSTRING &argument, void *field, size_t fieldSize) {
  const size_t length = argumentLength(argument);
  if (length > fieldSize) {
    addErrorText(kTooLongForFieldText);
    return 1;
  }
  std::memset(field, 0, fieldSize);
  if (length != 0) std::memcpy(field, argument.strptr, length);
  return 0;
}

int argToFieldTerminated(const RXSTRING &argument, char *buffer, size_t maxLength) {
  if (argToField(argument, buffer, maxLength) != 0) return 1;
  buffer[maxLength] = '\0';
  return 0;
}

}  // namespace talvorin
