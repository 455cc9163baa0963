// Path resolution for databases and directories: the SERVER!! prefix, '\' and
// '/' as separators, "." and "..", and a case-insensitive match per component
// for names that do not exist as written (as Notes servers treat file names).
#include "notes/db/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/core/text.h"
#include "notes/server/local_server.h"

namespace notesrt::db {

namespace {

// Limit in bytes for one name between separators; a longer one gives ERR_PATH_TOO_LONG even if the
// whole path is short.
constexpr size_t kMaxComponent = 255;

// Lets unique_ptr close the directory on each return from the search.
struct DirCloser {
  void operator()(DIR *dir) const { closedir(dir); }
};

// Denied is kept apart from Missing so that an unreadable directory is reported as such and not
// taken for a name free to create.
enum class Lookup { Found, Missing, Denied };

// Finds the entry of `directory` named `name` in some letter case.
Lookup findIgnoringCase(const std::string &directory, const std::string &name, std::string *found) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return errno == EACCES ? Lookup::Denied : Lookup::Missing;
  bool any = false;
  while (const dirent *entry = readdir(dir.get())) {
    const std::string candidate = entry->d_name;
    if (!equalIgnoringCase(candidate, name)) continue;
    // readdir gives entries in no set order, so the smallest name in byte order is kept to make
    // the choice repeatable: of "mail" and "Mail", "Mail" wins.
    if (!any || candidate < *found) *found = candidate;
    any = true;
  }
  return any ? Lookup::Found : Lookup::Missing;
}

}  // namespace

// A blank server name is never local here; resolvePath tests for blanks itself and lets such a
// prefix through.
bool isLocalServer(const std::string &server, const std::string &localServer) {
  return !trimBlanks(server).empty() && namesServer(server, localServer);
}

std::string canonicalOf(const std::string &absolute, const std::string &dataDirectory) {
  if (absolute == dataDirectory) return "";
  // The added '/' keeps siblings out: for "/data", "/data/a.nsf" becomes "a.nsf", while
  // "/database/a.nsf" stays absolute.
  const std::string prefix = dataDirectory == "/" ? "/" : dataDirectory + "/";
  if (absolute.compare(0, prefix.size(), prefix) == 0) return absolute.substr(prefix.size());
  return absolute;
}

// Walks the path one component at a time, matching each against the disk until one is missing.
// After that, ForCreate appends the rest as written.
STATUS resolvePath(const char *path, const std::string &dataDirectory, const std::string &serverName, Resolve mode,
                   ResolvedPath *result) {
  if (path == nullptr || result == nullptr) return ERR_BAD_PARAMETER;
  *result = ResolvedPath{};
  std::string text = path;
  // Measured before the server prefix is cut off, so the prefix counts towards this limit.
  if (text.size() >= MAXPATH) return ERR_PATH_TOO_LONG;
  std::string serverPrefix;
  const size_t bang = text.find("!!");
  if (bang != std::string::npos) {
    const std::string server = text.substr(0, bang);
    if (!trimBlanks(server).empty() && !isLocalServer(server, serverName)) return ERR_SERVER_NOT_LOCAL;
    // Kept as written, "!!" included, to be put back in front of the canonical path.
    serverPrefix = text.substr(0, bang + 2);
    text = text.substr(bang + 2);
  }
  for (char &c : text)
    if (c == '\\') c = '/';

  std::vector<std::string> parts;
  // Runs to start == size so that an empty text or a trailing '/' ends cleanly; the empty parts
  // this yields are dropped below.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (part.size() > kMaxComponent) return ERR_PATH_TOO_LONG;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }

  // An empty current stands for the root, so that adding "/" and a part never doubles the slash.
  std::string current = !text.empty() && text[0] == '/' ? std::string() : dataDirectory;
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string &part = parts[i];
    if (part == "..") {
      const size_t slash = current.rfind('/');
      // Drops the last component by text alone; at the root it stays at the root.
      current = slash == std::string::npos || slash == 0 ? std::string() : current.substr(0, slash);
      continue;
    }
    const std::string parent = current.empty() ? "/" : current;
    std::string next = current + "/" + part;
    if (!missing) {
      struct stat info {};
      // The name as written is tried first; only when this fails is the directory searched for
      // another letter case.
      if (stat(next.c_str(), &info) != 0) {
        if (errno == EACCES) return ERR_ACCESS_DENIED;
        std::string found;
        const Lookup lookup = findIgnoringCase(parent, part, &found);
        if (lookup == Lookup::Denied) return ERR_ACCESS_DENIED;
        if (lookup == Lookup::Found) next = current + "/" + found;
        else missing = true;
      }
      // A component with more after it must be a directory; a plain file there ends the look-up in
      // either mode.
      if (!missing && i + 1 < parts.size()) {
        struct stat info2 {};
        if (stat(next.c_str(), &info2) == 0 && !S_ISDIR(info2.st_mode)) return ERR_FILE_NOT_FOUND;
      }
    }
    if (missing && (mode == Resolve::Existing)) return ERR_FILE_NOT_FOUND;
    current = next;
  }
  if (current.empty()) current = "/";
  // Checked again because the data directory has been put in front and may push a short relative
  // path over the limit.
  if (current.size() >= MAXPATH) return ERR_PATH_TOO_LONG;

  struct stat info {};
  result->absolute = current;
  result->exists = !missing && stat(current.c_str(), &info) == 0;
  result->isDirectory = result->exists && S_ISDIR(info.st_mode);
  result->canonical = serverPrefix + canonicalOf(current, dataDirectory);
  // Cuts the "!!" off before the test, so "!!a.nsf" does not count as naming a server but
  // "Hub!!a.nsf" does.
  result->viaServer = !trimBlanks(serverPrefix.substr(0, serverPrefix.size() >= 2 ? serverPrefix.size() - 2 : 0)).empty();
  // Still needed after the loop: a path without components, such as "", names the data directory
  // itself, which no step above has looked up.
  if (mode == Resolve::Existing && !result->exists) return ERR_FILE_NOT_FOUND;
  return NOERROR;
}

}  // namespace notesrt::db
