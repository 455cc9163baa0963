// The ID the running runtime works under. NotesInit calls startIdentity while
// it starts; SECKFMUserInfo and SECKFMGetCertification (identity.h) answer
// from what it loaded and verified. The loaded ID stays until the next
// NotesInit. Thread-safe.
#pragma once

#include <string>

#include "notes/api/notes_types.h"
#include "notes/env/notes_ini.h"
#include "notes/identity/certificate.h"

namespace notesrt {

// What the server vouches for: the organization certifier at the root of the
// server ID's chain. serverHasCertifier with an empty rootKey: the server ID
// is there but could not be verified, and no ID is trusted.
struct Trust {
  bool serverHasCertifier = false;
  std::string organization;
  std::string rootKey;
};

// Whether a verified chain (facts) is one the server trusts: *trusted when
// the server has no certifier or the chain's root is the server's.
// ERR_ID_UNTRUSTED for a chain of another organization certifier.
STATUS checkTrusted(const Trust &trust, const ChainFacts &facts, bool *trusted);
// The trust NotesInit found (a server without certifier before it ran).
Trust sessionTrust();

// Called by NotesInit with its NOTES.INI and data directory (NotesInit's own
// lock held: nothing here calls back into runtime.h). When KeyFileName names
// no ID, creates "user.id" in the data directory for the login user (a flat
// name, no password, unless that file exists already) and sets KeyFileName to
// it. Then loads the ID KeyFileName names (relative to the data directory)
// and verifies it: its certificate chain (verifyIdFile) and, when the server
// ID is certified, that the chain ends at the server's organization
// certifier. Returns 0, or the status of the ID file (ERR_ID_CERT_INVALID,
// ERR_ID_EXPIRED, ERR_ID_UNTRUSTED among them) or of NOTES.INI; on failure
// the ID loaded before stays.
STATUS startIdentity(NotesIni &ini, const std::string &dataDirectory);

// The name the runtime gives a new ID of the login user: the login name, with
// "/", "=" and line ends replaced by "_"; "user" when there is none.
std::string loginUserName();

}  // namespace notesrt
