// The object-name mapping: checked character by character so that no outside
// text can reach another directory or object than the one it names.
#include "platform/object_names.h"

#include <cctype>

namespace platform {

ApiRet posixObjectName(std::string_view objectName, std::string *posixName) {
  while (!objectName.empty() && objectName.front() == '\\') objectName.remove_prefix(1);
  if (objectName.empty() || objectName.size() > 200) return ERROR_INVALID_NAME;
  std::string name = "/";
  for (char c : objectName) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\') {
      name += '.';
    } else if (std::isalnum(u) || c == '_' || c == '-' || c == '.') {
      name += c;
    } else {
      return ERROR_INVALID_NAME;
    }
  }
  *posixName = std::move(name);
  return NO_ERROR;
}

}  // namespace platform
