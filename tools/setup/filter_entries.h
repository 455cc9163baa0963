// The NOTES.INI entries of the conversion filters that ship with the package
// (EDITIMPn and EDITEXPn, docs/filters.md): written into the NOTES.INI of a
// new data directory, and added to an existing one only when asked
// (talvorin-setup --add-filters). Nothing else of NOTES.INI is changed.
#pragma once

#include <string>

#include "notes/api/notes_types.h"

namespace talvorin::setup {

// Adds an import and an export entry for each bundled filter whose library
// is not listed yet, numbered after the last EDITIMPn / EDITEXPn set. 0 with
// *added the number of entries written; ERR_NOTES_INI (and *problem) when
// there is no NOTES.INI there or it cannot be read or written.
STATUS addBundledFilterEntries(const std::string &notesIni, int *added, std::string *problem);

}  // namespace talvorin::setup
