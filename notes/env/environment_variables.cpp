// NOTES.INI variables for callers of the C API: the checks a name and a value
// must pass, and the hand-over to NotesIni (notes_ini.h), which does the
// locking, the atomic replacement and the keeping of other lines.
#include <algorithm>
#include <cstring>
#include <string>

#include "notes/api/environment.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/env/notes_ini.h"

namespace {

// The NOTES.INI of the running runtime; "" before NotesInit.
std::string currentIniPath() {
  char path[MAXPATH];
  return OSGetNotesIniPath(path) == NOERROR ? std::string(path) : std::string();
}

bool validName(const char *name) {
  if (name == nullptr || *name == '\0') return false;
  const size_t length = std::strlen(name);
  if (std::strpbrk(name, "=\r\n") != nullptr) return false;
  if (name[0] == '[' || name[0] == ';' || name[0] == '#') return false;
  return name[0] != ' ' && name[0] != '\t' && name[length - 1] != ' ' && name[length - 1] != '\t';
}

}  // namespace

NOTESAPI BOOL OSGetEnvironmentString(const char *name, char *retValue, WORD bufferLength) {
  if (retValue != nullptr && bufferLength != 0) retValue[0] = '\0';
  if (retValue == nullptr || bufferLength == 0 || name == nullptr || *name == '\0') return 0;
  try {
    const std::string path = currentIniPath();
    if (path.empty()) return 0;
    std::string value;
    bool found = false;
    if (notesrt::NotesIni(path).get(name, &value, &found) != NOERROR || !found) return 0;
    const size_t length = std::min<size_t>(value.size(), bufferLength - 1u);
    std::memcpy(retValue, value.data(), length);
    retValue[length] = '\0';
    return 1;
  } catch (...) {
    return 0;
  }
}

NOTESAPI STATUS OSSetEnvironmentVariable(const char *name, const char *value) {
  try {
    const std::string path = currentIniPath();
    if (path.empty()) return ERR_NOT_INITIALIZED;
    if (!validName(name)) return ERR_ENV_NAME_INVALID;
    notesrt::NotesIni ini(path);
    if (value == nullptr) return ini.remove(name);
    if (std::strlen(value) > MAXENVVALUE || std::strpbrk(value, "\r\n") != nullptr) return ERR_ENV_VALUE_INVALID;
    return ini.set(name, value);
  } catch (...) {
    return ERR_MEMORY;
  }
}
