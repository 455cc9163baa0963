// The run lock of korvante: the manager database file named by the command
// line, resolved through the Notes runtime's own NOTES.INI and path rules (so
// that every spelling that opens one file locks that file), and an exclusive
// flock on it. Reads NOTES.INI and the file system only; never creates files.
#include "aclmanager/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "notes/db/paths.h"
#include "notes/env/notes_ini.h"

namespace korvante {

namespace {

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The data directory as NotesInit takes it from NOTES.INI: Directory=, relative
// to NOTES.INI's directory; without one, the directory that holds NOTES.INI.
std::string dataDirectory(const notesrt::NotesIni &ini) {
  std::string directory;
  bool found = false;
  if (ini.get("Directory", &directory, &found) != 0) found = false;
  if (!found || directory.empty()) directory = directoryOf(ini.path());
  else if (directory[0] != '/') directory = directoryOf(ini.path()) + "/" + directory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

}  // namespace

std::string managerDatabaseName(const std::string &arguments) {
  const size_t start = arguments.find_first_not_of(' ');
  std::string name;
  if (start != std::string::npos) name = arguments.substr(start, arguments.find(' ', start) - start);
  for (char &c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (name.empty()) name = "ACLDEMO";
  const size_t last = name.find_last_of("/\\");
  const size_t dot = name.find('.', last == std::string::npos ? 0 : last + 1);
  if (dot != std::string::npos) name.erase(dot);
  return name + ".NSF";
}

std::string managerDatabaseFile(const std::string &name) {
  const notesrt::NotesIni ini(notesrt::locateNotesIni());
  std::string serverName;
  bool found = false;
  if (ini.get("ServerName", &serverName, &found) != 0 || !found) serverName.clear();
  notesrt::db::ResolvedPath resolved;
  if (notesrt::db::resolvePath(name.c_str(), dataDirectory(ini), serverName, notesrt::db::Resolve::Existing,
                               &resolved) != 0 ||
      !resolved.exists || resolved.isDirectory)
    return {};
  return resolved.absolute;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

LockStatus RunLock::acquire(const std::string &path) {
  // Read access is enough for flock, and every user who may run against the
  // database may read it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return LockStatus::NoFile;
  int result;
  do result = flock(fd_, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0) return LockStatus::Held;
  const LockStatus status = errno == EWOULDBLOCK ? LockStatus::Busy : LockStatus::NoFile;
  ::close(fd_);
  fd_ = -1;
  return status;
}

}  // namespace korvante
