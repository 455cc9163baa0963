// The NOTES.INI filter lists: reading EDITIMPn / EDITEXPn in number order
// and matching one entry's fields against a file's extension.
#include "package/richtext/filter_lookup.h"

#include <cctype>
#include <vector>

#include "notes/api/environment.h"
#include "package/core/error_context.h"

namespace talvorin {

namespace {

// Strips spaces but not tabs. The result is a view into the caller's text, so it must not outlive
// that text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The kind field as a decimal number: blanks, an optional sign, digits up to
// the first non-digit (none gives 0).
long kindNumber(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long value = 0;
  // The bound is tested before each multiplication, so the value stays at or below 99999 * 10 + 9
  // = 999999 and cannot overflow; further digits are ignored.
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9' && value < 100000; ++i) value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

}  // namespace

// Searching after the last slash keeps a dot in a folder name from counting: /x.y/readme has no
// extension, a.tar.gz gives .GZ, and a name ending in a dot gives just the dot.
std::string filterExtension(std::string_view fileName, bool *has) {
  const size_t slash = fileName.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = last.rfind('.');
  *has = dot != std::string_view::npos;
  if (!*has) return {};
  std::string extension(last.substr(dot));
  for (char &c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// For the value "Text,0,_ITEXT,,.TXT,.PRN," and the extension .PRN, the four fields are Text, 0,
// _ITEXT and an empty one; .TXT is passed over, .PRN matches, and the library becomes $ITEXT with
// empty options. When the result is false, out is untouched.
bool matchFilterEntry(std::string_view value, FilterKind kind, std::string_view extension, bool hasExtension,
                      FilterChoice *out) {
  std::string_view fields[4];
  size_t position = 0;
  for (std::string_view &field : fields) {
    const size_t comma = value.find(',', position);
    if (comma == std::string_view::npos) return false;
    field = value.substr(position, comma - position);
    position = comma + 1;
  }
  // Extension fields: each one ends with a comma; what follows the last comma is not one.
  for (;;) {
    const size_t comma = value.find(',', position);
    if (comma == std::string_view::npos) return false;
    const std::string_view field = value.substr(position, comma - position);
    position = comma + 1;
    if (hasExtension && field != extension) continue;
    const std::string_view library = trimmed(fields[2]);
    // Library and kind belong to the whole entry, so a later extension field could not change the
    // outcome and the search ends here.
    if (library.empty()) return false;
    // A kind field without digits reads as 0 and therefore counts as an import entry.
    if (kindNumber(fields[1]) != (kind == FilterKind::importer ? 0 : 2)) return false;
    out->library.assign(library);
    if (out->library.find('/') == std::string::npos) out->library[0] = '$';
    out->options.assign(trimmed(fields[3]));
    return true;
  }
}

int32_t findFilter(const std::string &fileName, FilterKind kind, FilterChoice *out) {
  bool hasExtension = false;
  const std::string extension = filterExtension(fileName, &hasExtension);
  const char *prefix = kind == FilterKind::importer ? "EDITIMP" : "EDITEXP";
  for (unsigned n = 1;; ++n) {
    const std::string name = prefix + std::to_string(n);
    char value[kFilterEntryLength + 1] = {};
    // A gap ends the list: with EDITIMP1, EDITIMP2 and EDITIMP4 set, the fourth is not reached.
    if (!OSGetEnvironmentString(name.c_str(), value, sizeof value)) break;
    if (matchFilterEntry(value, kind, extension, hasExtension, out)) {
      if (out->library.size() > kFilterLibraryLength) out->library.resize(kFilterLibraryLength);
      return 0;
    }
  }
  addErrorText(fileName.c_str());
  addErrorText("Could not find a conversion DLL in the INI file that matched the file.");
  setErrorCode(kFilterNotFound);
  return kFilterNotFound;
}

// resolveFilterLibrary drops a leading "$" but not a leading "_", so without this step _ITEXT
// would lead to _itext.so and not to itext.so.
std::string callerFilterLibrary(std::string library) {
  if (!library.empty() && library[0] == '_') library[0] = '$';
  return library;
}

}  // namespace talvorin
