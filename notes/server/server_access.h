// What the local server knows of the ID that reaches a database through one
// of its server paths, besides its name: the groups the directory (names.nsf
// of the data directory) puts it in, and whether the server holds it to the
// -Default- entry because it is not certified. The ACL evaluation of
// notes/acl takes the access from this; reading the directory is
// notes/directory's (once per change of names.nsf, not per request).
#pragma once

#include <string>

#include "notes/acl/access.h"

namespace notesrt {

// The standing of the current ID, whose canonical name is idName, through a
// server path of the running runtime: the directory's groups of idName, and
// heldToDefault when the current ID is not certified while the server has a
// certifier (SECKFMGetCertification). Never throws; no directory: no groups.
acl::Standing serverStanding(const std::string &idName);

}  // namespace notesrt
