// Finding a conversion filter in NOTES.INI: the EDITIMPn (import) and
// EDITEXPn (export) lists, their comma-separated fields, kinds and
// extensions. Worker process only. Where a library name leads on disk is
// filter_library.h's business; running the filter is filter_run.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvorin {

inline constexpr int32_t kFilterNotFound = 71503;
// The package reads at most this many characters of a NOTES.INI filter entry.
inline constexpr size_t kFilterEntryLength = 150;
// Room the callers give for the library name and the options.
inline constexpr size_t kFilterLibraryLength = 100;
inline constexpr size_t kFilterOptionsLength = 150;

enum class FilterKind { importer, exporter };

struct FilterChoice {
  std::string library;  // "$NAME" (or a path, taken as it stands)
  std::string options;  // blanks trimmed; may be empty
};

// The extension of fileName: from the last "." of its last path component,
// dot included, upper-cased. *has is false (and the result empty) when that
// component holds no dot.
std::string filterExtension(std::string_view fileName, bool *has);

// Whether one entry value (as read from NOTES.INI) matches: fields 1 to 4
// (description, kind, library, options) and then extension fields, each
// ending with a comma. An entry with fewer than four commas, an empty library
// field or a kind other than 0 (import) / 2 (export) never matches. Matches
// when one extension field equals the extension byte for byte, or when the
// file has no extension and the entry has at least one extension field. The
// library field, blanks trimmed, has its first character replaced by "$"
// unless it names a path (holds a "/"); options are trimmed.
bool matchFilterEntry(std::string_view value, FilterKind kind, std::string_view extension, bool hasExtension,
                      FilterChoice *out);

// Looks fileName's extension up in EDITIMP1, EDITIMP2... (import) or
// EDITEXP1... (export), stopping at the first number that is not set. 0 with
// *out filled; 71503 after adding the file name and "Could not find a
// conversion DLL in the INI file that matched the file.". The runtime must
// be started.
int32_t findFilter(const std::string &fileName, FilterKind kind, FilterChoice *out);

// A library given by the caller: a leading "_" becomes "$".
std::string callerFilterLibrary(std::string library);

}  // namespace talvorin
