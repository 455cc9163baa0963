// The bundled filters' NOTES.INI entries: one table, each filter's
// description, its two libraries and its extensions.
#include "tools/setup/filter_entries.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "notes/api/status.h"
#include "notes/env/notes_ini.h"

namespace talvorin::setup {

namespace {

// Keeps a table of conversion filters and writes those a NOTES.INI lacks into it as numbered
// entries. First for imports, then for exports, the existing entries are read from 1 upwards and
// reduced to library names by libraryOf; table rows whose library is not among them are set at the
// numbers that follow. A failed read or write ends the run at once with *problem filled.
struct BundledFilter {
  const char *description;
  const char *importLibrary;
  const char *exportLibrary;
  const char *extensions;  // each with its dot and a comma after it
};

constexpr BundledFilter kBundledFilters[] = {
    {"Plain text (UTF-8)", "_TEXTIMP", "_TEXTEXP", ".TXT,"},
    {"HTML", "_HTMLIMP", "_HTMLEXP", ".HTM,.HTML,"},
    {"Markdown", "_MDIMP", "_MDEXP", ".MD,"},
    {"Rich Text Format", "_RTFIMP", "_RTFEXP", ".RTF,"},
    {"Word document", "_DOCXIMP", "_DOCXEXP", ".DOCX,"},
};

std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The library field (3) of an entry, trimmed and upper-cased, with its first
// character dropped (the package makes it "$" anyway).
std::string libraryOf(const std::string &value) {
  // Two commas are skipped to reach the third field: in "HTML,0,_HTMLIMP,,.HTM,.HTML," start goes
  // from 0 to 5 to 7, and the result is "HTMLIMP". A value with fewer than two commas gives an
  // empty string, which matches no table row.
  size_t start = 0;
  for (int comma = 0; comma < 2; ++comma) {
    start = value.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = value.find(',', start);
  std::string field = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!field.empty() && field.front() == ' ') field.erase(0, 1);
  while (!field.empty() && field.back() == ' ') field.pop_back();
  return field.size() > 1 ? upper(field.substr(1)) : std::string();
}

}  // namespace

STATUS addBundledFilterEntries(const std::string &notesIni, int *added, std::string *problem) {
  *added = 0;
  struct stat info{};
  if (stat(notesIni.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *problem = "There is no NOTES.INI to add to: " + notesIni;
    return ERR_NOTES_INI;
  }
  notesrt::NotesIni ini(notesIni);
  for (const char *prefix : {"EDITIMP", "EDITEXP"}) {
    // Index 4 is the first letter in which the prefixes differ: 'I' in EDITIMP, 'E' in EDITEXP.
    const bool importing = prefix[4] == 'I';
    std::vector<std::string> listed;
    int next = 1;
    // Ends at the first number not found: with entries 1 and 2 set, next is left at 3 for the
    // first new entry.
    for (;; ++next) {
      std::string value;
      bool found = false;
      if (ini.get(prefix + std::to_string(next), &value, &found) != NOERROR) {
        *problem = "NOTES.INI cannot be read: " + notesIni;
        return ERR_NOTES_INI;
      }
      if (!found) break;
      listed.push_back(libraryOf(value));
    }
    for (const BundledFilter &filter : kBundledFilters) {
      const std::string library = importing ? filter.importLibrary : filter.exportLibrary;
      // Both sides are upper-cased and lack their first character, so an existing "$htmlimp"
      // counts as "_HTMLIMP" and is not added again.
      if (std::find(listed.begin(), listed.end(), upper(library.substr(1))) != listed.end()) continue;
      const std::string value = std::string(filter.description) + (importing ? ",0," : ",2,") + library + ",," +
                                filter.extensions;
      if (ini.set(prefix + std::to_string(next), value) != NOERROR) {
        *problem = "NOTES.INI cannot be written: " + notesIni;
        return ERR_NOTES_INI;
      }
      ++next;
      ++*added;
    }
  }
  return NOERROR;
}

}  // namespace talvorin::setup
