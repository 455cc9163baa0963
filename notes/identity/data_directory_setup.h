// Setting up a working data directory in one step: NOTES.INI, an organization
// certifier, a server ID with ServerName, and a user ID named by KeyFileName,
// the two certified by the certifier, and their three documents in the
// directory names.nsf (all through the registration routines).
// The talvorin-setup command (tools/setup) is a command line over this; the
// layout it makes is docs/tools/setup.md's. Not thread-safe against another
// setup of the same directory.
#pragma once

#include <string>

#include "notes/api/notes_types.h"

namespace notesrt {

struct DataDirectorySetup {
  std::string directory;          // made (mode 0700) when missing; must hold no NOTES.INI, ID files nor names.nsf
  std::string organization;       // 3 to 64 characters, no "/": the certifier is O=organization
  std::string serverName;         // common name of the server (no "/")
  std::string userName;           // common name of the user (no "/")
  std::string certifierPassword;  // "" for none
  std::string userPassword;       // "" for none; the server ID never has one
};

struct DataDirectoryLayout {
  std::string directory;    // absolute
  std::string notesIni;     // absolute path of NOTES.INI
  std::string certifierId;  // the ID files, absolute
  std::string serverId;
  std::string userId;
  std::string certifierName;  // canonical names
  std::string serverName;
  std::string userName;
};

// File names inside the directory.
inline constexpr const char *kSetupCertifierFile = "cert.id";
inline constexpr const char *kSetupServerFile = "server.id";
inline constexpr const char *kSetupUserFile = "user.id";
// Server and user certificates last this long from the setup; the certifier does not expire.
inline constexpr int64_t kSetupCertificateSeconds = 2LL * 365 * 24 * 3600;

// Makes the data directory. Returns 0 with *layout filled; otherwise a status
// and *problem says what went wrong in a sentence for the user. Nothing it
// made stays behind on failure (a directory it created stays, emptied).
// Statuses: ERR_ID_BAD_NAME (a name or the organization unfit), ERR_ID_EXISTS
// (NOTES.INI or an ID file there already), ERR_DATA_DIRECTORY, ERR_ID_WRITE,
// ERR_NOTES_INI.
STATUS setUpDataDirectory(const DataDirectorySetup &request, DataDirectoryLayout *layout, std::string *problem);

}  // namespace notesrt
