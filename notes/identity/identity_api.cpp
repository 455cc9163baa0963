// The ID-file calls of identity.h: paths resolved against the data directory,
// TIMEDATEs turned into seconds, and id_file.h doing the work.
#include <cstring>
#include <string>

#include "notes/api/identity.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/id_file.h"

namespace {

// Relative paths are relative to the data directory while the runtime runs.
std::string resolvedPath(const char *path) {
  if (path[0] == '/') return path;
  char directory[MAXPATH];
  // Without a data directory the path is returned unchanged, so the system resolves it against the
  // current directory.
  if (OSGetDataDirectory(directory) == NOERROR) return std::string(directory) + "/" + path;
  return path;
}

}  // namespace

NOTESAPI STATUS IDCreateFile(const char *path, WORD type, const char *name, const char *certifier,
                             const char *password, const TIMEDATE *expiration) {
  if (path == nullptr || *path == '\0') return ERR_BAD_PARAMETER;
  // Exceptions must not cross the C interface, so whatever is thrown below is returned as
  // ERR_MEMORY.
  try {
    std::optional<int64_t> expires;
    // A null expiration and the wildcard TIMEDATE both leave expires empty, meaning never; a time
    // without a date is refused.
    if (expiration != nullptr && !notesrt::timeDateToSeconds(expiration->Innards, &expires)) return ERR_BAD_PARAMETER;
    notesrt::IdFile id;
    // Null strings count as empty: no certifier, no password, and for the name ERR_ID_BAD_NAME
    // from makeIdFile.
    if (STATUS status = notesrt::makeIdFile(type, name ? name : "", certifier ? certifier : "",
                                            password ? password : "", expires, &id))
      return status;
    return notesrt::writeIdFile(resolvedPath(path), id);
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS IDReadFile(const char *path, ID_FILE_INFO *retInfo) {
  if (path == nullptr || *path == '\0' || retInfo == nullptr) return ERR_BAD_PARAMETER;
  try {
    notesrt::IdFile id;
    if (STATUS status = notesrt::readIdFile(resolvedPath(path), &id)) return status;
    // Cleared after the file has been read successfully, so on an earlier error the caller's
    // structure is unchanged.
    std::memset(retInfo, 0, sizeof *retInfo);
    retInfo->Type = id.type;
    // The extra byte copies the terminating NUL; parseIdFile has already held both names below
    // MAXUSERNAME.
    std::memcpy(retInfo->Name, id.name.c_str(), id.name.size() + 1);
    std::memcpy(retInfo->Certifier, id.certifier.c_str(), id.certifier.size() + 1);
    std::memcpy(retInfo->License.ID, id.license.data(), sizeof retInfo->License.ID);
    notesrt::secondsToTimeDate(id.created, retInfo->Created.Innards);
    notesrt::secondsToTimeDate(id.expires, retInfo->Expiration.Innards);
    retInfo->HasPassword = id.hasPassword() ? 1 : 0;
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS IDCheckPassword(const char *path, const char *password) {
  if (path == nullptr || *path == '\0') return ERR_BAD_PARAMETER;
  try {
    notesrt::IdFile id;
    if (STATUS status = notesrt::readIdFile(resolvedPath(path), &id)) return status;
    // A null password is treated as the empty one, which is what an ID without a password accepts.
    return notesrt::checkIdPassword(id, password ? password : "") ? NOERROR : ERR_ID_WRONG_PASSWORD;
  } catch (...) {
    return ERR_MEMORY;
  }
}
