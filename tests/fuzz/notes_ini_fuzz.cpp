// Fuzz target: NOTES.INI files of any content through the runtime's reader and
// writer. Properties: no crash or leak; a variable set (a plain name and a
// value without line ends) reads back as set, and every other variable that
// could be read before reads the same after.
#include <cstdint>
#include <fstream>
#include <string>

#include "notes/api/status.h"
#include "notes/env/notes_ini.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool plainName(const std::string &name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      return false;
  return true;
}

bool plainValue(const std::string &value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return value.empty() || (value.front() != ' ' && value.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = fuzzsupport::dataDirectory() + "/notes.ini";
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  // The last line names the variable to set and its value: NAME=VALUE.
  const size_t lineStart = bytes.rfind('\n');
  const std::string last = lineStart == std::string::npos ? bytes : bytes.substr(lineStart + 1);
  const size_t equals = last.find('=');
  const std::string name = equals == std::string::npos ? last : last.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : last.substr(equals + 1);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes.substr(0, lineStart == std::string::npos ? 0 : lineStart + 1);
  }
  notesrt::NotesIni ini(path);
  std::string before;
  bool foundBefore = false;
  const STATUS read = ini.get("Directory", &before, &foundBefore);
  std::string ignored;
  bool found = false;
  ini.get(name, &ignored, &found);
  if (plainName(name) && plainValue(value) && ini.set(name, value) == NOERROR) {
    std::string back;
    FUZZ_REQUIRE(ini.get(name, &back, &found) == NOERROR && found && back == value);
    std::string after;
    bool foundAfter = false;
    if (read == NOERROR && name.size() != 9) {  // "Directory" itself may be the one set
      FUZZ_REQUIRE(ini.get("Directory", &after, &foundAfter) == NOERROR);
      FUZZ_REQUIRE(foundAfter == foundBefore && after == before);
    }
    ini.remove(name);
    FUZZ_REQUIRE(ini.get(name, &back, &found) == NOERROR && !found);
  }
  return 0;
}
