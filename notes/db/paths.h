// Database paths as callers write them, made into file-system paths: the
// SERVER!! prefix (only the local server is reachable), separators, paths
// relative to the data directory, and names resolved without regard to letter
// case when they do not exist as written. Opening the files is the caller's.
#pragma once

#include <string>

#include "notes/api/notes_types.h"

namespace notesrt::db {

struct ResolvedPath {
  std::string absolute;   // file-system path, no trailing '/'
  std::string canonical;  // relative to the data directory ("" for it), with the server prefix as given
  bool exists = false;
  bool isDirectory = false;
  bool viaServer = false;  // the path named a server ("SERVER!!file"): the ACL is enforced
};

enum class Resolve {
  Existing,  // every component must exist (ERR_FILE_NOT_FOUND otherwise)
  ForCreate  // the last component may be missing (and directories before it)
};

// Resolves path for dataDirectory (absolute, no trailing '/'); serverName is
// NOTES.INI's ServerName ("" when unset). Returns 0 or ERR_SERVER_NOT_LOCAL,
// ERR_PATH_TOO_LONG, ERR_FILE_NOT_FOUND, ERR_ACCESS_DENIED, ERR_BAD_PARAMETER.
// Among several names that differ only in case, the one written wins, else the
// first in byte order. Reads the file system, never changes it.
STATUS resolvePath(const char *path, const std::string &dataDirectory, const std::string &serverName, Resolve mode,
                   ResolvedPath *result);

// Whether server (not empty) names localServer, by the runtime's one rule
// (notes/server/local_server.h).
bool isLocalServer(const std::string &server, const std::string &localServer);

// The canonical form of an absolute path for dataDirectory: relative when below it.
std::string canonicalOf(const std::string &absolute, const std::string &dataDirectory);

}  // namespace notesrt::db
