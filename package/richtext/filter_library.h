// Where a filter library name leads on disk. "$NAME" (the NOTES.INI form, or
// a caller's "_NAME") and a bare NAME are the file lower-cased NAME + ".so" in
// the installed filter folder, <prefix>/lib/talvorin/filters/; a name with a
// "/" is a path to the library file, taken as it stands.
#pragma once

#include <string>

namespace talvorin {

// The installed filter folder: talvorin/filters/ beside libtalvorin.so (the
// library this code is in). Ends without a slash.
std::string filtersDirectory();

// The library file for a filter name, as above. A name that would leave the
// folder (".." alone, an empty name) gives the empty string.
std::string resolveFilterLibrary(const std::string &name);

}  // namespace talvorin
