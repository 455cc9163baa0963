// Registration inside the runtime: from a request (what to register, its
// names and options) and the certifier that signs, the new ID's name, key
// pair and certificate, its ID file and its directory document, made in that
// order and taken back on failure. The C API of registration.h and
// talvorin-setup are built on this; certifier contexts are registration_api's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notes/api/notes_types.h"
#include "notes/identity/id_file.h"

namespace notesrt::registration {

enum class Kind { Certifier, Server, Person };

// The certifier a registration is made through (a context's contents).
struct Certifying {
  const CertifierKey *key = nullptr;  // none: no context
  std::optional<int64_t> expires;     // of the certificates it issues; none: never
  std::string logPath;                // absolute; "" for no log
};

struct Request {
  Kind kind = Kind::Person;
  uint16_t type = 0;  // KFM_IDFILE_TYPE_
  std::string regServer;
  std::string country, organization, orgUnit;             // a certifier
  std::string serverName, domain, administrator, network; // a server
  std::string lastName, firstName, middleInitial;         // a person
  std::string mailServer, mailFile, shortName, otherName;
  uint16_t mailSystem = 0;  // REG_MAILSYSTEM_
  std::string comment;
  std::string idFile;  // relative: to the data directory
  uint16_t flags = 0;  // REG_ option bits
  uint16_t minPasswordLength = 0;
};

struct Outcome {
  std::string name;    // canonical name registered
  std::string idPath;  // absolute path of the ID file made; "" when none
  IdFile id;           // the ID made (when an ID file was made)
};

// Registers what request asks through certifying, in dataDirectory
// (absolute; "" for the running runtime's). The password is used for the
// sealing only. Returns 0 with *outcome; otherwise a status and a sentence
// in *message, nothing left behind. inSession: the runtime runs (needed for
// a registration server and a mail file).
STATUS registerEntity(const Certifying &certifying, const Request &request, std::string_view password,
                      const std::string &dataDirectory, bool inSession, Outcome *outcome, std::string *message);

// The kind as the log names it: "certifier", "server", "user".
const char *kindName(Kind kind);

}  // namespace notesrt::registration
