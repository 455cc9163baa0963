// The one-step data directory: checks first (names, nothing there already),
// then the certifier, server and user registered as registration registers
// them (certified ID files and directory documents), then NOTES.INI last, so
// that a directory holds a NOTES.INI only when everything it names exists. On
// failure what was made is removed again.
#include "notes/identity/data_directory_setup.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "notes/acl/acl_model.h"
#include "notes/api/acl.h"
#include "notes/api/identity.h"
#include "notes/api/status.h"
#include "notes/env/notes_ini.h"
#include "notes/api/registration.h"
#include "notes/directory/directory.h"
#include "notes/identity/id_file.h"
#include "notes/registration/registrar.h"
#include "notes/store/database_file.h"

namespace notesrt {

namespace {

// Builds a data directory in stages, each of which feeds the next: names and paths are checked,
// the certifier is registered and unlocked, its key certifies the server and the user, and the
// names that come back go into the access control list and NOTES.INI. A Cleanup object collects
// the path of what has been or is about to be made, so an early return removes those files through
// its destructor. It is released once the last write has succeeded, and *layout is filled only
// then.
bool fitCommonName(const std::string &name) {
  return !name.empty() && name.find_first_of("/=\r\n") == std::string::npos &&
         name.find_first_not_of(" \t") != std::string::npos && name.size() < 128;
}

// A dangling link counts as existing, since lstat looks at the link itself.
bool exists(const std::string &path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

// Removes the files it was given unless released.
class Cleanup {
 public:
  // Results of unlink are ignored, because a path may be listed before its file exists or for a
  // file that was not made after all.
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
  // Lengths count bytes, so a letter that takes two bytes in UTF-8 counts twice. fitCommonName
  // adds the rule that a name of blanks alone is refused.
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
  // realpath needs an existing directory, hence its place after makeDirectories. The absolute form
  // keeps the later paths valid if the working directory changes. Write and search permission are
  // both needed to create files inside.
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
  std::string directoryFile = made.directory + "/" + directory::kDirectoryFile;
  // Has to run before Cleanup gets its first path: otherwise a second setup of the same directory
  // would fail and delete the ID files and database of the first.
  for (const std::string *path : {&made.notesIni, &made.certifierId, &made.serverId, &made.userId, &directoryFile}) {
    if (exists(*path)) {
      *problem = "The directory is set up already: " + *path + " exists.";
      return ERR_ID_EXISTS;
    }
  }

  // The three IDs through the registration routines: the organization
  // certifier certifies itself, then certifies the server and the user; each
  // gets its directory document.
  Cleanup cleanup;
  const std::string names = made.directory + "/" + directory::kDirectoryFile;
  // Listed before the first registration, which creates the database, so that a registration
  // failing halfway leaves neither the database nor its SQLite side files.
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) cleanup.add(names + suffix);
  const int64_t now = static_cast<int64_t>(time(nullptr));
  const uint16_t both = REG_CREATE_ID_FILE_NOW | REG_CREATE_DIRECTORY_ENTRY;
  // Holds no key: the organization certifier has nothing above it to sign with.
  registration::Certifying none;
  registration::Request certifier;
  certifier.kind = registration::Kind::Certifier;
  certifier.type = KFM_IDFILE_TYPE_ORG;
  certifier.organization = organization;
  certifier.idFile = kSetupCertifierFile;
  certifier.flags = both;
  registration::Outcome root;
  std::string message;
  STATUS status = registration::registerEntity(none, certifier, request.certifierPassword, made.directory, false,
                                               &root, &message);
  if (status != NOERROR) {
    *problem = "The certifier cannot be registered: " + message;
    return status;
  }
  // root.idPath is known only from a successful registration, so it joins the list here and not
  // with the database files.
  cleanup.add(root.idPath);
  made.certifierName = root.name;
  CertifierKey key;
  // Opens the ID just registered with the digest of the same password, which yields the private
  // key that the next two registrations sign with.
  if ((status = unlockCertifier(root.id, digestPassword(request.certifierPassword), now, &key)) != NOERROR) {
    *problem = "The new certifier cannot be used.";
    return status;
  }
  registration::Certifying certifying;
  // Only a pointer is kept, so key must outlive both registrations below.
  certifying.key = &key;
  // Counted from the same now as the unlocking: 2 * 365 * 24 * 3600 = 63,072,000 seconds, or 730
  // days, with no allowance for leap days.
  certifying.expires = now + kSetupCertificateSeconds;

  registration::Request server;
  server.kind = registration::Kind::Server;
  server.type = KFM_IDFILE_TYPE_STD;
  server.serverName = request.serverName;
  server.idFile = kSetupServerFile;
  server.flags = both;
  registration::Request user;
  user.kind = registration::Kind::Person;
  user.type = KFM_IDFILE_TYPE_STD;
  // fitCommonName has ruled out a name of blanks alone, so a first non-blank character is found
  // and substr gets a valid position.
  const std::string userName = request.userName.substr(request.userName.find_first_not_of(" \t"));
  // The search starts at the last non-blank character, so trailing blanks are not taken for the
  // separator. In "Jane Q Doe" the last blank is at 6, giving last name "Doe" and first name "Jane
  // Q"; a single word becomes the last name.
  const size_t lastBlank = userName.find_last_of(" \t", userName.find_last_not_of(" \t"));
  user.lastName = lastBlank == std::string::npos ? userName : userName.substr(lastBlank + 1);
  user.firstName = lastBlank == std::string::npos ? "" : userName.substr(0, lastBlank);
  user.mailSystem = REG_MAILSYSTEM_NONE;
  user.idFile = kSetupUserFile;
  user.flags = both;
  // A null password stands for none, as for the server. name points into made, so the loop fills
  // the canonical names that the access control list and NOTES.INI need.
  const struct {
    const registration::Request *request;
    const std::string *password;
    std::string *name;
  } entities[] = {{&server, nullptr, &made.serverName}, {&user, &request.userPassword, &made.userName}};
  for (const auto &entity : entities) {
    registration::Outcome outcome;
    status = registration::registerEntity(certifying, *entity.request, entity.password ? *entity.password : "",
                                          made.directory, false, &outcome, &message);
    if (status != NOERROR) {
      *problem = "The " + std::string(registration::kindName(entity.request->kind)) +
                 " cannot be registered: " + message;
      return status;
    }
    // Added inside the loop, so a failure with the user also removes the server's ID file.
    cleanup.add(outcome.idPath);
    *entity.name = outcome.name;
  }

  // The directory: everyone may look names up, the server and the user who
  // set the directory up manage it (a directory made outside a session would
  // otherwise leave -Default- at Manager).
  try {
    // The file object lives only inside the try block, so it is closed before NOTES.INI is
    // written, and whatever it throws becomes a status.
    store::DatabaseFile file(names, 0);
    acl::Acl acl(ACL_LEVEL_READER);
    const ACL_PRIVILEGES none{};
    acl.add(made.serverName, ACL_LEVEL_MANAGER, none, 0);
    acl.add(made.userName, ACL_LEVEL_MANAGER, none, 0);
    file.writeAcl(acl);
  } catch (...) {
    *problem = "The directory's access control list cannot be written: " + names;
    return ERR_DATA_DIRECTORY;
  }

  NotesIni ini(made.notesIni);
  // Both paths are listed before the file is created, so a NOTES.INI with only some of its
  // variables does not remain.
  cleanup.add(made.notesIni);
  cleanup.add(made.notesIni + ".lock");
  // The ID files are given by bare name; startIdentity resolves KeyFileName and ServerKeyFileName
  // against the data directory.
  const std::pair<const char *, std::string> variables[] = {
      {"KeyFileName", kSetupUserFile},
      {"ServerKeyFileName", kSetupServerFile},
      {"ServerName", made.serverName},
      {"CertifierIDFile", kSetupCertifierFile},
  };
  status = ini.createIfMissing(made.directory);
  // The first failure stops further writes and its status is the one returned.
  for (const auto &[name, value] : variables)
    if (status == NOERROR) status = ini.set(name, value);
  if (status != NOERROR) {
    *problem = "NOTES.INI cannot be written: " + made.notesIni;
    return status;
  }
  // Without this the destructor would delete the finished setup on the way out.
  cleanup.release();
  *layout = std::move(made);
  return NOERROR;
}

}  // namespace notesrt
