// Argument helpers of the database operations, over the argument copies of
// the REXX variable layer (which add the texts of a refused argument).
#include "package/databases/operation_support.h"

#include <cstring>

#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"

namespace talvorin::databases {

bool given(int16_t argc, const RXSTRING *argv, int n) {
  return n < argc && argv[n].strptr != nullptr && argv[n].strlength != 0;
}

RXSTRING argumentOrEmpty(int16_t argc, const RXSTRING *argv, int n) {
  if (n < argc) return argv[n];
  RXSTRING empty;
  empty.strlength = 0;
  empty.strptr = nullptr;
  return empty;
}

int16_t finish(int32_t code, RXSTRING *result) {
  setResultCode(code, result);
  return 0;
}

bool readDatabaseId(const RXSTRING &argument, uint16_t *id) {
  unsigned char bytes[2];
  if (argToField(argument, bytes, sizeof bytes) != 0) return false;
  *id = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool readTimeDate(const RXSTRING &argument, TIMEDATE *value) {
  return argToField(argument, value, sizeof *value) == 0;
}

std::string trimmedText(RXSTRING &argument) {
  trimBlanks(argument);
  if (argument.strptr == nullptr) return std::string();
  return std::string(argument.strptr, strnlen(argument.strptr, argument.strlength));
}

}  // namespace talvorin::databases
