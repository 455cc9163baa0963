// NOTES.INI: where it is, and reading and writing its variables. Every access
// takes a lock on a lock file beside it (shared to read, exclusive to write)
// and every write replaces the file atomically, so that any number of
// processes may set variables at once and none is lost. Names are matched
// without regard to case; the first occurrence of a name wins.
#pragma once

#include <string>

#include "notes/api/notes_types.h"

namespace notesrt {

// The NOTES.INI path by the rules: $NOTES_INI; else notes.ini in $NOTES_DATA;
// else ./notes.ini when it exists; else $HOME/notesdata/notes.ini. Absolute.
std::string locateNotesIni();

class NotesIni {
 public:
  explicit NotesIni(std::string path) : path_(std::move(path)) {}
  const std::string &path() const { return path_; }

  // *found tells whether the variable is set; *value gets its value.
  // ERR_NOTES_INI when the file cannot be read (a missing file: not found, 0).
  STATUS get(const std::string &name, std::string *value, bool *found) const;
  // Sets the variable (replacing its first occurrence, else appending it).
  STATUS set(const std::string &name, const std::string &value);
  // Removes every line that sets the variable.
  STATUS remove(const std::string &name);
  // Creates the file, and its directory (mode 0700), when missing: a first
  // line "[Notes]" and Directory=dataDirectory.
  STATUS createIfMissing(const std::string &dataDirectory);

 private:
  std::string path_;
};

// Makes the directory and its missing parents (mode 0700 for new ones).
bool makeDirectories(const std::string &path);

}  // namespace notesrt
