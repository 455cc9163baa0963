// The ID the running runtime works under. NotesInit calls startIdentity while
// it starts; SECKFMUserInfo (identity.h) answers from what it loaded. The
// loaded ID stays until the next NotesInit. Thread-safe.
#pragma once

#include <string>

#include "notes/api/notes_types.h"
#include "notes/env/notes_ini.h"

namespace notesrt {

// Called by NotesInit with its NOTES.INI and data directory (NotesInit's own
// lock held: nothing here calls back into runtime.h). When KeyFileName names
// no ID, creates "user.id" in the data directory for the login user (a flat
// name, no password, unless that file exists already) and sets KeyFileName to
// it. Then loads the ID KeyFileName names (relative to the data directory).
// Returns 0, or the status of the ID file or of NOTES.INI; on failure the ID
// loaded before stays.
STATUS startIdentity(NotesIni &ini, const std::string &dataDirectory);

// The name the runtime gives a new ID of the login user: the login name, with
// "/", "=" and line ends replaced by "_"; "user" when there is none.
std::string loginUserName();

}  // namespace notesrt
