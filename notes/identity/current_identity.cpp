// The session's identity: the default user ID of a fresh data directory, the
// loading and verifying of the KeyFileName ID at NotesInit against the
// organization the server ID (ServerKeyFileName) is certified by, and
// SECKFMUserInfo and SECKFMGetCertification over it.
#include "notes/identity/current_identity.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "notes/api/identity.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/id_file.h"

namespace notesrt {

namespace {

// Keeps one process-wide record of the loaded ID behind a mutex and answers the session's
// questions from it. startIdentity makes a default ID when NOTES.INI names none, reads and
// verifies the ID and works out the server's trust in local variables, and stores the result under
// the lock as its last step. serverTrust and checkTrusted decide whether a verified chain still
// counts as certified. sessionTrust and the two SECKFM functions take the same mutex and copy
// values out, so callers get no pointer into the record.
constexpr const char *kKeyFileVariable = "KeyFileName";
constexpr const char *kServerKeyFileVariable = "ServerKeyFileName";
constexpr const char *kDefaultIdFile = "user.id";
constexpr const char *kDefaultUser = "user";

// loaded turns true at the first successful startIdentity and is not reset here; until then the
// SECKFM functions answer ERR_NOT_INITIALIZED.
struct Identity {
  std::mutex mutex;
  bool loaded = false;
  std::string name;
  std::string license;
  bool certified = false;
  std::string organization;
  Trust trust;
};

// Allocated once and not deleted, so a call made while static objects are destroyed at exit still
// finds a live mutex.
Identity &identity() {
  static Identity *instance = new Identity;
  return *instance;
}

// With data directory "/data", "user.id" becomes "/data/user.id" while "/ids/a.id" stays as it is.
// An empty path would give the directory itself, so callers test for empty first.
std::string resolved(const std::string &path, const std::string &dataDirectory) {
  return !path.empty() && path[0] == '/' ? path : dataDirectory + "/" + path;
}

// The organization the server ID named by NOTES.INI is certified by. A file
// that is not there gives a server without certifier; one that is there but
// cannot be read or verified gives a server whose certifier is unknown, so
// that no ID counts as certified (the safe side).
STATUS serverTrust(NotesIni &ini, const std::string &dataDirectory, int64_t now, Trust *trust) {
  std::string serverFile;
  bool found = false;
  if (STATUS status = ini.get(kServerKeyFileVariable, &serverFile, &found)) return status;
  *trust = Trust{};
  if (!found || serverFile.empty()) return NOERROR;
  IdFile server;
  const STATUS status = readIdFile(resolved(serverFile, dataDirectory), &server);
  if (status == ERR_ID_NOT_FOUND) return NOERROR;
  bool certified = false;
  ChainFacts facts;
  // rootKey stays empty here, which is how checkTrusted tells an unknown certifier from a known
  // one. A server ID whose chain has expired lands here too: startup goes on, but a certified user
  // ID then loads as not certified.
  if (status != NOERROR || verifyIdFile(server, now, &certified, &facts) != NOERROR) {
    trust->serverHasCertifier = true;
    return NOERROR;
  }
  if (!certified) return NOERROR;
  trust->serverHasCertifier = true;
  trust->organization = facts.organization;
  trust->rootKey = facts.rootKey;
  return NOERROR;
}

}  // namespace

STATUS checkTrusted(const Trust &trust, const ChainFacts &facts, bool *trusted) {
  *trusted = false;
  if (!trust.serverHasCertifier) {
    *trusted = true;
    return NOERROR;
  }
  // Must come before the comparison: an empty rootKey would differ from a real root and give
  // ERR_ID_UNTRUSTED, and startIdentity would fail instead of loading the ID as not certified.
  if (trust.rootKey.empty()) return NOERROR;  // the server's certifier is unknown: nothing is vouched for
  if (trust.rootKey != facts.rootKey) return ERR_ID_UNTRUSTED;
  *trusted = true;
  return NOERROR;
}

Trust sessionTrust() {
  Identity &current = identity();
  std::lock_guard<std::mutex> lock(current.mutex);
  return current.trust;
}

std::string loginUserName() {
  std::string name;
  // The account of the effective user comes first; USER and then LOGNAME are read only while name
  // is still empty.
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
  // One byte is left for the terminator, so the name fits a buffer of MAXUSERNAME bytes.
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
      // lstat does not follow links, so a dangling link counts as present: it is left alone and
      // the read below meets it.
      if (lstat(path.c_str(), &info) != 0) {
        IdFile id;
        if (STATUS status = makeIdFile(KFM_IDFILE_TYPE_FLAT, loginUserName(), "", "", std::nullopt, &id))
          return status;
        const STATUS status = writeIdFile(path, id);
        // When another process won, the ID made here is dropped and the read below loads the one
        // in the file.
        if (status != NOERROR && status != ERR_ID_EXISTS) return status;  // EXISTS: another process was first
      }
      if (STATUS status = ini.set(kKeyFileVariable, kDefaultIdFile)) return status;
      keyFile = kDefaultIdFile;
    }
    IdFile id;
    if (STATUS status = readIdFile(resolved(keyFile, dataDirectory), &id)) return status;
    const int64_t now = static_cast<int64_t>(time(nullptr));
    bool certified = false;
    ChainFacts facts;
    if (STATUS status = verifyIdFile(id, now, &certified, &facts)) return status;
    Trust trust;
    if (STATUS status = serverTrust(ini, dataDirectory, now, &trust)) return status;
    if (certified) {
      bool trusted = false;
      if (STATUS status = checkTrusted(trust, facts, &trusted)) return status;
      // After NOERROR, trusted is false only for an unknown server certifier; a different known
      // root has already returned ERR_ID_UNTRUSTED.
      certified = trusted;
    }
    Identity &current = identity();
    // Taken after the file and key work, so readers are not held up by it and a failure above
    // leaves the earlier record untouched.
    std::lock_guard<std::mutex> lock(current.mutex);
    current.loaded = true;
    current.name = id.name;
    current.license = id.license;
    current.certified = certified;
    current.organization = certified ? facts.organization : "";
    current.trust = std::move(trust);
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
  // The size plus one takes the terminator along. No buffer length is passed, so the caller's
  // buffer must have room for the whole name.
  if (retName != nullptr) std::memcpy(retName, current.name.c_str(), current.name.size() + 1);
  if (retLicense != nullptr) std::memcpy(retLicense->ID, current.license.data(), sizeof retLicense->ID);
  return NOERROR;
}

NOTESAPI STATUS SECKFMGetCertification(BOOL *retCertified, char *retOrganization, BOOL *retServerHasCertifier) {
  if (!NotesIsInitialized()) return ERR_NOT_INITIALIZED;
  notesrt::Identity &current = notesrt::identity();
  std::lock_guard<std::mutex> lock(current.mutex);
  if (!current.loaded) return ERR_NOT_INITIALIZED;
  if (retCertified != nullptr) *retCertified = current.certified ? 1 : 0;
  if (retOrganization != nullptr)
    std::memcpy(retOrganization, current.organization.c_str(), current.organization.size() + 1);
  // Also true when the server ID could not be verified, so a caller can see certified 0 with a
  // server certifier of 1.
  if (retServerHasCertifier != nullptr) *retServerHasCertifier = current.trust.serverHasCertifier ? 1 : 0;
  return NOERROR;
}
