// korvante: runs the ACL manager procedure carried inside its own program
// file. It reads the tokenized REXX image from its ELF section and starts it
// with the interpreter, the command line as the program's argument string.
// The procedure itself registers the function package; korvante does not.
#define INCL_RXSYSEXIT
#define INCL_RXFUNC
#include <rexxsaa.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aclmanager/script_image.h"

int main(int argc, char **argv) {
  const std::string arguments = korvante::argumentString(argc, argv);

  char own[PATH_MAX] = {};
  const ssize_t ownLength = readlink("/proc/self/exe", own, sizeof own - 1);
  const char *searchPath = std::getenv("PATH");
  const std::string program = korvante::findProgramFile(ownLength > 0 ? std::string(own, ownLength) : std::string(),
                                                        argc > 0 ? argv[0] : "", searchPath ? searchPath : "");
  if (program.empty()) {
    std::printf("Error 4:  Cannot load exe, place exe in path\n");
    return 4;
  }
  std::vector<char> image;
  switch (korvante::readScriptImage(program, &image)) {
    case korvante::ImageStatus::CannotLoadInformation:
      std::printf("Error 2:  Cannot load REXX information\n");
      return 2;
    case korvante::ImageStatus::CannotAccessImage:
      std::printf("Error 3:  Cannot access REXX binary image\n");
      return 3;
    case korvante::ImageStatus::Ok:
      break;
  }

  RXSTRING argument;
  MAKERXSTRING(argument, const_cast<char *>(arguments.c_str()), arguments.size());
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], nullptr, 0);
  MAKERXSTRING(instore[1], image.data(), image.size());
  char resultBuffer[250];
  RXSTRING result;
  MAKERXSTRING(result, resultBuffer, sizeof resultBuffer);
  short returnCode = 0;
  const APIRET rc = RexxStart(argc > 1 ? 1 : 0, argc > 1 ? &argument : nullptr, program.c_str(), instore,
                              const_cast<char *>("CMD"), RXCOMMAND, nullptr, &returnCode, &result);
  if (result.strptr != nullptr && result.strptr != resultBuffer) RexxFreeMemory(result.strptr);
  return static_cast<int>(rc);
}
