// korvante: runs the ACL manager procedure carried inside its own program
// file. It reads the tokenized REXX image from its ELF section, checks it,
// takes the manager database's run lock, and starts the image with the
// interpreter, the command line as the program's argument string; its exit
// code is the procedure's. It tells the procedure (KORVANTE_PROGRESS) whether
// standard error is a terminal, for the progress line. The procedure itself registers the function
// package; korvante only makes the installed one findable for it.
#define INCL_RXSYSEXIT
#define INCL_RXFUNC
#include <dlfcn.h>
#include <rexxsaa.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aclmanager/run_lock.h"
#include "aclmanager/script_image.h"
#include "notes/env/notes_ini.h"

namespace {

// The exit code for what the procedure returned: its whole number from 0 to
// 255; 0 when it returned nothing; 1 for anything else.
int procedureExitCode(const RXSTRING &result) {
  if (result.strptr == nullptr || result.strlength == 0) return 0;
  const std::string text(result.strptr, result.strlength);
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string::npos) return 0;
  const std::string digits = text.substr(first, last - first + 1);
  if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 1;
  const int value = std::atoi(digits.c_str());
  return value <= 255 ? value : 1;
}

// Loads the function package of this installation (../lib beside the program
// file) so that the procedure's RxFuncAdd finds it by its name without a
// library path: the dynamic loader hands a loaded library to a later dlopen of
// its soname, so the installation's own package is the one used. Without one
// (a build tree, a program file copied elsewhere) Regina searches as usual.
void loadInstalledPackage(const std::string &program) {
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return;
  const std::string library = program.substr(0, slash) + "/../lib/libtalvorin.so";
  if (access(library.c_str(), R_OK) == 0) dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// NOTES.INI's KeyFileName as it was when korvante started. The procedure
// points it at the server's ID for the moment of its session switch and back
// at once; when the run ends with it still naming the server's ID (the
// session could not be started under a damaged server ID, so the procedure had
// no way to write NOTES.INI), korvante puts it back, so that later programs
// start under the user's ID. A value anyone else wrote meanwhile is kept.
class KeyFileNameGuard {
 public:
  KeyFileNameGuard() : ini_(notesrt::locateNotesIni()) { readable_ = ini_.get("KeyFileName", &value_, &found_) == 0; }
  KeyFileNameGuard(const KeyFileNameGuard &) = delete;
  KeyFileNameGuard &operator=(const KeyFileNameGuard &) = delete;

  void restore() {
    if (!readable_) return;
    std::string now;
    bool found = false;
    if (ini_.get("KeyFileName", &now, &found) != 0 || !found || (found_ && now == value_)) return;
    std::string server;
    bool serverFound = false;
    if (ini_.get("ServerKeyFileName", &server, &serverFound) != 0 || !serverFound || server != now) return;
    const STATUS status = found_ ? ini_.set("KeyFileName", value_) : ini_.remove("KeyFileName");
    if (status == 0)
      std::printf("korvante: KeyFileName set back to %s\n", found_ ? value_.c_str() : "(none)");
  }

 private:
  notesrt::NotesIni ini_;
  std::string value_;
  bool found_ = false;
  bool readable_ = false;
};

}  // namespace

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
  korvante::RunLock lock;
  const std::string manager = korvante::managerDatabaseFile(korvante::managerDatabaseName(arguments));
  if (!manager.empty() && lock.acquire(manager) == korvante::LockStatus::Busy) {
    std::printf("Error 6:  ACL manager database in use by another run: %s\n", manager.c_str());
    return 6;
  }
  loadInstalledPackage(program);
  KeyFileNameGuard keyFileName;
  // The procedure shows its progress on standard error only when that is a
  // terminal, which it cannot tell by itself; the log on standard output never
  // carries it.
  setenv("KORVANTE_PROGRESS", isatty(STDERR_FILENO) ? "1" : "0", 1);

  RXSTRING argument;
  MAKERXSTRING(argument, const_cast<char *>(arguments.c_str()), arguments.size());
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], nullptr, 0);
  MAKERXSTRING(instore[1], image.data(), image.size());
  char resultBuffer[250];
  RXSTRING result;
  MAKERXSTRING(result, resultBuffer, sizeof resultBuffer);
  short returnCode = 0;  // the result as a number, when it is one; the text is read instead
  const APIRET rc = RexxStart(argc > 1 ? 1 : 0, argc > 1 ? &argument : nullptr, program.c_str(), instore,
                              const_cast<char *>("CMD"), RXCOMMAND, nullptr, &returnCode, &result);
  // A REXX error in the procedure: the interpreter's (negative) return value,
  // as before; else what the procedure exited with.
  const int exitCode = rc != 0 ? static_cast<int>(rc) : procedureExitCode(result);
  if (result.strptr != nullptr && result.strptr != resultBuffer) RexxFreeMemory(result.strptr);
  keyFileName.restore();
  return exitCode;
}
