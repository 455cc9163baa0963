// NotesInit and NotesTerm: find or create NOTES.INI and the data directory,
// and keep where they are for the rest of the runtime. Later parts of the
// runtime (databases, identities) start and stop from here as well.
#include "notes/api/runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "notes/api/status.h"
#include "notes/env/notes_ini.h"
#include "notes/identity/current_identity.h"

namespace {

// Starts and stops the runtime behind one state guarded by its mutex. NotesInit works in local
// variables and stores the paths and the flag only after each step has succeeded, so a failed
// start leaves the state as it was. The path getters refuse to answer until then. NotesTerm just
// clears the flag: the old paths stay stored, but out of reach, until the next NotesInit replaces
// them.
struct RuntimeState {
  std::mutex mutex;
  bool initialized = false;
  std::string iniPath;
  std::string dataDirectory;
};

RuntimeState &state() {
  // Never freed, so a call made from a static destructor still finds a live mutex.
  static RuntimeState *instance = new RuntimeState;
  return *instance;
}

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  // /a/notes.ini gives /a; /notes.ini and a bare notes.ini both give /.
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

STATUS copyOut(const std::string &text, char *buffer) {
  if (buffer == nullptr) return ERR_BAD_PARAMETER;
  // MAXPATH counts the closing NUL: the longest text that fits has MAXPATH - 1 bytes.
  if (text.size() >= MAXPATH) {
    buffer[0] = '\0';
    return ERR_BAD_SIZE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return NOERROR;
}

}  // namespace

NOTESAPI STATUS NotesInit(void) {
  RuntimeState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.initialized) return ERR_ALREADY_INITIALIZED;
  const std::string iniPath = notesrt::locateNotesIni();
  notesrt::NotesIni ini(iniPath);
  if (STATUS status = ini.createIfMissing(directoryOf(iniPath))) return status;
  std::string directory;
  bool found = false;
  if (STATUS status = ini.get("Directory", &directory, &found)) return status;
  // With the ini file at /a/notes.ini, a Directory of data/ ends up as /a/data, and an empty or
  // missing one as /a.
  if (!found || directory.empty()) directory = directoryOf(iniPath);
  else if (directory[0] != '/') directory = directoryOf(iniPath) + "/" + directory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (!notesrt::makeDirectories(directory) || access(directory.c_str(), R_OK | W_OK | X_OK) != 0)
    return ERR_DATA_DIRECTORY;
  if (STATUS status = notesrt::startIdentity(ini, directory)) return status;
  s.iniPath = iniPath;
  s.dataDirectory = directory;
  s.initialized = true;
  return NOERROR;
}

NOTESAPI STATUS NotesTerm(void) {
  RuntimeState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.initialized) return ERR_NOT_INITIALIZED;
  s.initialized = false;
  return NOERROR;
}

NOTESAPI BOOL NotesIsInitialized(void) {
  RuntimeState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.initialized ? 1 : 0;
}

NOTESAPI STATUS OSGetNotesIniPath(char *buffer) {
  RuntimeState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Copying an empty text first leaves the buffer empty and lets a null buffer win as
  // ERR_BAD_PARAMETER.
  if (!s.initialized) return copyOut("", buffer) ? ERR_BAD_PARAMETER : ERR_NOT_INITIALIZED;
  return copyOut(s.iniPath, buffer);
}

NOTESAPI STATUS OSGetDataDirectory(char *buffer) {
  RuntimeState &s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.initialized) return copyOut("", buffer) ? ERR_BAD_PARAMETER : ERR_NOT_INITIALIZED;
  return copyOut(s.dataDirectory, buffer);
}
