// The directory of a data directory: the database names.nsf beside NOTES.INI,
// holding Certifier, Server, Person and Group documents, and the look-up views
// over them (docs/formats/directory.md). Registration writes the first three
// kinds through the writers here; users keep Group documents with DocWrite like
// any document. The ACL evaluation of server paths reads groups through
// groupsOf. Everything here works on the store directly (no handle, no ACL
// check, NotesInit not needed), so set-up tools can fill a directory before any
// session runs. Calls are serialised inside; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/database.h"

namespace notesrt::directory {

// The directory's file name inside the data directory.
inline constexpr const char *kDirectoryFile = "names.nsf";
// The directory's title.
inline constexpr const char *kDirectoryTitle = "Directory";

// The look-up views, each sorted (case ignored) by its key column.
inline constexpr const char *kUsersView = "($Users)";            // Person: each FullName entry
inline constexpr const char *kServersView = "($Servers)";        // Server: FullName
inline constexpr const char *kCertifiersView = "($Certifiers)";  // Certifier: FullName
inline constexpr const char *kGroupsView = "($Groups)";          // Group: ListName

// Forms.
inline constexpr const char *kCertifierForm = "Certifier";
inline constexpr const char *kServerForm = "Server";
inline constexpr const char *kPersonForm = "Person";
inline constexpr const char *kGroupForm = "Group";

// Fields of a certificate-bearing document (stored as base64 text: the
// standard alphabet with padding) are given and returned as raw bytes here.
struct CertifierDocument {
  std::string fullName;      // canonical ("O=Acme", "OU=Sales/O=Acme"); the key
  std::string issuedBy;      // canonical name of its certifier; "" for an organization certifier
  std::string publicKey;     // raw bytes; stored base64 in PublicKey
  std::string certificate;   // raw bytes; stored base64 in Certificate
  std::string idFile;        // the ID file's path as registration wrote it; "" for none
  std::string country;       // "" for none
  std::string comment;       // "" for none
  WORD minPasswordLength = 0;
};

struct ServerDocument {
  std::string fullName;      // canonical ("CN=Hub/O=Acme"); the key
  std::string issuedBy;      // canonical name of its certifier
  std::string publicKey;     // raw bytes
  std::string certificate;   // raw bytes
  std::string domain;        // "" for none
  std::string administrator; // canonical; "" for none
  std::string network;       // "" for none
  std::string idFile;        // "" for none
  std::string comment;       // "" for none
};

struct PersonDocument {
  std::string fullName;      // canonical ("CN=Ann Lee/OU=Sales/O=Acme"); stored as the text list
                             // canonical, abbreviated (and then each of otherNames)
  std::vector<std::string> otherNames;  // further names the person is found by; may be empty
  std::string firstName;
  std::string middleInitial;
  std::string lastName;
  std::string shortName;     // "" for none
  std::string issuedBy;      // canonical name of its certifier
  std::string publicKey;     // raw bytes
  std::string certificate;   // raw bytes
  std::string mailSystem;    // "Notes", "cc:Mail", "Other", "None"; "" for none
  std::string mailServer;    // canonical; "" for none
  std::string mailFile;      // "" for none
  std::string idFile;        // "" for none
  std::string comment;       // "" for none
};

struct GroupDocument {
  std::string listName;               // the group's name as ACL entries name it; the key
  std::vector<std::string> members;   // names (any form), groups, or wildcards ("*/OU=Sales/O=Acme")
  std::string description;            // "" for none
};

// What a writer does when the directory already holds a document of the
// same form whose key equals the new one's (names compared as Notes compares them).
enum class Existing {
  Refuse,   // ERR_DIRECTORY_ENTRY_EXISTS; nothing written
  Replace,  // the stored document is rewritten in place (same NOTEID and UNID)
};

// dataDirectory: absolute path of the data directory; "" means the running
// runtime's (NOTES.INI Directory=, which needs NotesInit). The directory
// database is created there on first use (title kDirectoryTitle, its views,
// the default ACL entry at Reader and the current ID, when one is loaded, at
// Manager). Writers return 0 and *retNoteId (may be null) the document's
// NOTEID; ERR_DIRECTORY_ENTRY_EXISTS (Existing::Refuse); ERR_ID_BAD_NAME for
// an empty or unfit key; or the store's status (ERR_DATA_DIRECTORY when there
// is no data directory). The document is written in one transaction; the
// look for an existing one is not part of it, so two processes that write
// the same new key at the same moment may both write one.
STATUS writeCertifier(const std::string &dataDirectory, const CertifierDocument &document, Existing existing,
                      NOTEID *retNoteId);
STATUS writeServer(const std::string &dataDirectory, const ServerDocument &document, Existing existing,
                   NOTEID *retNoteId);
STATUS writePerson(const std::string &dataDirectory, const PersonDocument &document, Existing existing,
                   NOTEID *retNoteId);
STATUS writeGroup(const std::string &dataDirectory, const GroupDocument &document, Existing existing,
                  NOTEID *retNoteId);

// Look-ups by name (any form; compared as Notes compares names; for a person
// any entry of its FullName list counts). 0 with *retDocument filled;
// ERR_NOT_FOUND when the directory holds no such document (or no directory
// exists: nothing is created by a look-up); ERR_ID_DAMAGED when a key or
// certificate field is not base64; the store's status.
STATUS findCertifier(const std::string &dataDirectory, std::string_view name, CertifierDocument *retDocument);
STATUS findServer(const std::string &dataDirectory, std::string_view name, ServerDocument *retDocument);
STATUS findPerson(const std::string &dataDirectory, std::string_view name, PersonDocument *retDocument);
STATUS findGroup(const std::string &dataDirectory, std::string_view listName, GroupDocument *retDocument);

// The groups name belongs to (any form; wildcard members match by their
// organization path), directly or through groups that are members of groups,
// each once, as their ListName is stored; cycles are followed once. Read
// from the directory's in-memory copy, taken anew only when names.nsf has
// changed (its latest change key or the file itself) since it was taken.
// No directory: none. Never throws.
std::vector<std::string> groupsOf(const std::string &dataDirectory, std::string_view name);

// The absolute path of the directory database of dataDirectory ("": the
// running runtime's); "" when there is none to name.
std::string directoryPath(const std::string &dataDirectory);

}  // namespace notesrt::directory
