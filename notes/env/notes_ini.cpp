// NOTES.INI reading and writing: flock on "<path>.lock", whole-file rewrite
// through a temporary file in the same directory, fsync, rename. Lines that
// are not variables (the [Notes] heading, blank lines, comments) are kept.
#include "notes/env/notes_ini.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "notes/api/status.h"

namespace notesrt {

namespace {

// Holds the lock file's lock for as long as it lives.
class IniLock {
 public:
  IniLock(const std::string &iniPath, bool exclusive) {
    fd_ = ::open((iniPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~IniLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  IniLock(const IniLock &) = delete;
  IniLock &operator=(const IniLock &) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string absolute(const std::string &path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// The variable a line sets ("" for other lines) and its value.
bool parseLine(const std::string &line, std::string *name, std::string *value) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0 || line[0] == '[' || line[0] == ';' || line[0] == '#') return false;
  *name = line.substr(0, equals);
  *value = line.substr(equals + 1);
  if (!value->empty() && value->back() == '\r') value->pop_back();
  return true;
}

// Reads the lines; a missing file gives none. false when it cannot be read.
bool readLines(const std::string &path, std::vector<std::string> *lines) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;  // a FIFO or device would hang or mislead us
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines->push_back(line);
  return !in.bad();
}

// Writes the lines to a fresh temporary file beside path (never an existing
// one: mkstemp), then puts it in place: by rename, or with replace false by
// link, which refuses to replace a file that appeared meanwhile.
bool writeAtomically(const std::string &path, const std::vector<std::string> &lines, bool replace = true) {
  std::string pattern = path + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string temporary = pattern;
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = ok && fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) {
    ok = replace ? rename(temporary.c_str(), path.c_str()) == 0 : link(temporary.c_str(), path.c_str()) == 0;
  }
  if (!ok || !replace) unlink(temporary.c_str());
  if (!ok) return false;
  const int directory = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    ::close(directory);
  }
  return true;
}

}  // namespace

std::string locateNotesIni() {
  if (const char *ini = getenv("NOTES_INI"); ini != nullptr && *ini != '\0') return absolute(ini);
  if (const char *data = getenv("NOTES_DATA"); data != nullptr && *data != '\0')
    return absolute(std::string(data) + "/notes.ini");
  struct stat info{};
  if (stat("notes.ini", &info) == 0 && S_ISREG(info.st_mode)) return absolute("notes.ini");
  std::string home;
  if (const char *variable = getenv("HOME"); variable != nullptr && *variable != '\0') {
    home = variable;
  } else if (const passwd *user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;  // never a shared place such as /tmp
  }
  return home + "/notesdata/notes.ini";
}

bool makeDirectories(const std::string &path) {
  struct stat info{};
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::string parent = directoryOf(path);
  if (parent != path && !makeDirectories(parent)) return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

STATUS NotesIni::get(const std::string &name, std::string *value, bool *found) const {
  *found = false;
  IniLock lock(path_, false);
  std::vector<std::string> lines;
  if (!readLines(path_, &lines)) return ERR_NOTES_INI;
  std::string lineName, lineValue;
  for (const std::string &line : lines) {
    if (parseLine(line, &lineName, &lineValue) && strcasecmp(lineName.c_str(), name.c_str()) == 0) {
      *value = lineValue;
      *found = true;
      return NOERROR;
    }
  }
  return NOERROR;
}

STATUS NotesIni::set(const std::string &name, const std::string &value) {
  // A name that get could never read back (a heading, a comment, blanks around
  // it, an equals sign) or a line break in either part is refused.
  if (name.empty() || name.find_first_of("=\n\r") != std::string::npos || name.front() == '[' ||
      name.front() == ';' || name.front() == '#' || name.front() == ' ' || name.back() == ' ' ||
      value.find_first_of("\n\r") != std::string::npos)
    return ERR_BAD_PARAMETER;
  IniLock lock(path_, true);
  if (!lock.held()) return ERR_NOTES_INI;
  std::vector<std::string> lines;
  if (!readLines(path_, &lines)) return ERR_NOTES_INI;
  std::string lineName, lineValue;
  bool replaced = false;
  for (std::string &line : lines) {
    if (parseLine(line, &lineName, &lineValue) && strcasecmp(lineName.c_str(), name.c_str()) == 0) {
      line = lineName + "=" + value;
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    if (lines.empty()) lines.push_back("[Notes]");
    lines.push_back(name + "=" + value);
  }
  return writeAtomically(path_, lines) ? NOERROR : ERR_NOTES_INI;
}

STATUS NotesIni::remove(const std::string &name) {
  IniLock lock(path_, true);
  if (!lock.held()) return ERR_NOTES_INI;
  std::vector<std::string> lines, kept;
  if (!readLines(path_, &lines)) return ERR_NOTES_INI;
  std::string lineName, lineValue;
  for (const std::string &line : lines)
    if (!parseLine(line, &lineName, &lineValue) || strcasecmp(lineName.c_str(), name.c_str()) != 0) kept.push_back(line);
  if (kept.size() == lines.size()) return NOERROR;
  return writeAtomically(path_, kept) ? NOERROR : ERR_NOTES_INI;
}

STATUS NotesIni::createIfMissing(const std::string &dataDirectory) {
  if (!makeDirectories(directoryOf(path_))) return ERR_NOTES_INI;
  IniLock lock(path_, true);
  if (!lock.held()) return ERR_NOTES_INI;
  struct stat info{};
  if (stat(path_.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? NOERROR : ERR_NOTES_INI;
  if (writeAtomically(path_, {"[Notes]", "Directory=" + dataDirectory}, false)) return NOERROR;
  // Another writer without our lock made it meanwhile: keep theirs.
  return stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? NOERROR : ERR_NOTES_INI;
}

}  // namespace notesrt
