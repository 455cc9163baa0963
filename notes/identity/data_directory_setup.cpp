// The one-step data directory: checks first (names, nothing there already),
// then the three ID files, then NOTES.INI last, so that a directory holds a
// NOTES.INI only when everything it names exists. On failure what was made is
// removed again.
#include "notes/identity/data_directory_setup.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "notes/api/identity.h"
#include "notes/api/status.h"
#include "notes/env/notes_ini.h"
#include "notes/identity/id_file.h"

namespace notesrt {

namespace {

bool fitCommonName(const std::string &name) {
  return !name.empty() && name.find_first_of("/=\r\n") == std::string::npos &&
         name.find_first_not_of(" \t") != std::string::npos && name.size() < 128;
}

bool exists(const std::string &path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

// Removes the files it was given unless released.
class Cleanup {
 public:
  ~Cleanup() {
    for (const std::string &path : paths_) unlink(path.c_str());
  }
  void add(const std::string &path) { paths_.push_back(path); }
  void release() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

STATUS setUpDataDirectory(const DataDirectorySetup &request, DataDirectoryLayout *layout, std::string *problem) {
  const std::string &organization = request.organization;
  if (organization.size() < 3 || organization.size() > 64 || !fitCommonName(organization)) {
    *problem = "The organization name must have 3 to 64 characters and no \"/\" or \"=\".";
    return ERR_ID_BAD_NAME;
  }
  if (!fitCommonName(request.serverName) || !fitCommonName(request.userName)) {
    *problem = "Server and user names must be common names: not empty, no \"/\" or \"=\", under 128 characters.";
    return ERR_ID_BAD_NAME;
  }
  if (request.directory.empty() || !makeDirectories(request.directory)) {
    *problem = "The data directory cannot be made: " + request.directory;
    return ERR_DATA_DIRECTORY;
  }
  char absolute[PATH_MAX];
  if (realpath(request.directory.c_str(), absolute) == nullptr || access(absolute, R_OK | W_OK | X_OK) != 0) {
    *problem = "The data directory cannot be reached: " + request.directory;
    return ERR_DATA_DIRECTORY;
  }
  DataDirectoryLayout made;
  made.directory = absolute;
  made.notesIni = made.directory + "/notes.ini";
  made.certifierId = made.directory + "/" + kSetupCertifierFile;
  made.serverId = made.directory + "/" + kSetupServerFile;
  made.userId = made.directory + "/" + kSetupUserFile;
  for (const std::string *path : {&made.notesIni, &made.certifierId, &made.serverId, &made.userId}) {
    if (exists(*path)) {
      *problem = "The directory is set up already: " + *path + " exists.";
      return ERR_ID_EXISTS;
    }
  }

  struct IdToMake {
    const std::string *path;
    uint16_t type;
    std::string name;
    std::string certifier;
    const std::string *password;
    bool expires;
    std::string *canonical;
  };
  const std::string noPassword;
  const std::string certifier = "O=" + organization;
  const IdToMake ids[] = {
      {&made.certifierId, KFM_IDFILE_TYPE_ORG, certifier, "", &request.certifierPassword, false, &made.certifierName},
      {&made.serverId, KFM_IDFILE_TYPE_STD, "CN=" + request.serverName + "/" + certifier, certifier, &noPassword,
       true, &made.serverName},
      {&made.userId, KFM_IDFILE_TYPE_STD, "CN=" + request.userName + "/" + certifier, certifier,
       &request.userPassword, true, &made.userName},
  };
  Cleanup cleanup;
  const int64_t now = static_cast<int64_t>(time(nullptr));
  for (const IdToMake &wanted : ids) {
    IdFile id;
    const std::optional<int64_t> expires =
        wanted.expires ? std::optional<int64_t>(now + kSetupCertificateSeconds) : std::nullopt;
    STATUS status = makeIdFile(wanted.type, wanted.name, wanted.certifier, *wanted.password, expires, &id);
    if (status == NOERROR) status = writeIdFile(*wanted.path, id);
    if (status != NOERROR) {
      *problem = "The ID file cannot be made: " + *wanted.path;
      return status;
    }
    cleanup.add(*wanted.path);
    *wanted.canonical = id.name;
  }

  NotesIni ini(made.notesIni);
  cleanup.add(made.notesIni);
  cleanup.add(made.notesIni + ".lock");
  const std::pair<const char *, std::string> variables[] = {
      {"KeyFileName", kSetupUserFile},
      {"ServerKeyFileName", kSetupServerFile},
      {"ServerName", made.serverName},
      {"CertifierIDFile", kSetupCertifierFile},
  };
  STATUS status = ini.createIfMissing(made.directory);
  for (const auto &[name, value] : variables)
    if (status == NOERROR) status = ini.set(name, value);
  if (status != NOERROR) {
    *problem = "NOTES.INI cannot be written: " + made.notesIni;
    return status;
  }
  cleanup.release();
  *layout = std::move(made);
  return NOERROR;
}

}  // namespace notesrt
