// The session's identity: the default user ID of a fresh data directory, the
// loading of the KeyFileName ID at NotesInit, and SECKFMUserInfo over it.
#include "notes/identity/current_identity.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "notes/api/identity.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/id_file.h"

namespace notesrt {

namespace {

constexpr const char *kKeyFileVariable = "KeyFileName";
constexpr const char *kDefaultIdFile = "user.id";
constexpr const char *kDefaultUser = "user";

struct Identity {
  std::mutex mutex;
  bool loaded = false;
  std::string name;
  std::string license;
};

Identity &identity() {
  static Identity *instance = new Identity;
  return *instance;
}

std::string resolved(const std::string &path, const std::string &dataDirectory) {
  return !path.empty() && path[0] == '/' ? path : dataDirectory + "/" + path;
}

}  // namespace

std::string loginUserName() {
  std::string name;
  if (const passwd *user = getpwuid(geteuid()); user != nullptr && user->pw_name != nullptr) name = user->pw_name;
  for (const char *variable : {"USER", "LOGNAME"}) {
    if (!name.empty()) break;
    if (const char *value = getenv(variable); value != nullptr) name = value;
  }
  for (char &c : name)
    if (c == '/' || c == '=' || c == '\n' || c == '\r') c = '_';
  const size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return kDefaultUser;
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  return name.size() < MAXUSERNAME ? name : name.substr(0, MAXUSERNAME - 1);
}

STATUS startIdentity(NotesIni &ini, const std::string &dataDirectory) {
  try {
    std::string keyFile;
    bool found = false;
    if (STATUS status = ini.get(kKeyFileVariable, &keyFile, &found)) return status;
    if (!found || keyFile.empty()) {
      const std::string path = resolved(kDefaultIdFile, dataDirectory);
      struct stat info{};
      if (lstat(path.c_str(), &info) != 0) {
        IdFile id;
        if (STATUS status = makeIdFile(KFM_IDFILE_TYPE_FLAT, loginUserName(), "", "", std::nullopt, &id))
          return status;
        const STATUS status = writeIdFile(path, id);
        if (status != NOERROR && status != ERR_ID_EXISTS) return status;  // EXISTS: another process was first
      }
      if (STATUS status = ini.set(kKeyFileVariable, kDefaultIdFile)) return status;
      keyFile = kDefaultIdFile;
    }
    IdFile id;
    if (STATUS status = readIdFile(resolved(keyFile, dataDirectory), &id)) return status;
    Identity &current = identity();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.loaded = true;
    current.name = id.name;
    current.license = id.license;
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

}  // namespace notesrt

NOTESAPI STATUS SECKFMUserInfo(WORD function, char *retName, LICENSEID *retLicense) {
  if (function != KFM_ui_GetUserInfo) return ERR_BAD_PARAMETER;
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  notesrt::Identity &current = notesrt::identity();
  std::lock_guard<std::mutex> lock(current.mutex);
  if (!current.loaded) return ERR_NOT_INITIALIZED;
  if (retName != nullptr) std::memcpy(retName, current.name.c_str(), current.name.size() + 1);
  if (retLicense != nullptr) std::memcpy(retLicense->ID, current.license.data(), sizeof retLicense->ID);
  return NOERROR;
}

NOTESAPI STATUS SECKFMGetCertification(BOOL *retCertified, char *retOrganization, BOOL *retServerHasCertifier) {
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  if (retCertified != nullptr) *retCertified = 0;
  if (retOrganization != nullptr) *retOrganization = '\0';
  if (retServerHasCertifier != nullptr) *retServerHasCertifier = 0;
  return NOERROR;
}
