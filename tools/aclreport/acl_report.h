// The ACL report of a data directory: every database's access control list
// and the ACL manager's definitions, compared as korvante compares them (same
// names, same rules, same choice of a database's own definition). Reading is
// acl_report.cpp's; the JSON, CSV and HTML forms are report_formats.cpp's.
// Everything here only reads: no file is written, no view index updated.
#pragma once

#include <string>
#include <vector>

#include "notes/api/notes_types.h"

namespace aclreport {

// One entry of an ACL: its name as korvante knows it ("-Default-" for the
// default entry), its level ("EDITOR"), the two flags and its role slots
// (0 to 79) in order.
struct Entry {
  std::string name;
  std::string level;
  bool noCreate = false;
  bool noDelete = false;
  std::vector<int> roleSlots;
};

// An ACL: the 80 role slots' names ("" for none) and the entries.
struct Acl {
  std::vector<std::string> roles = std::vector<std::string>(80);
  std::vector<Entry> entries;
  // The role names of the entry's slots ("#n" for a slot without a name).
  std::vector<std::string> roleNames(const Entry &entry) const;
};

// One way a database's ACL differs from a definition. kind: "entry-missing"
// (defined, not in the ACL), "entry-not-defined" (in the ACL only), "level",
// "create", "delete", "roles" (of the entry), "role-slot" (the name of slot
// `slot`), "unusable" (the definition cannot be used; text says why).
struct Difference {
  std::string kind;
  std::string entry;  // "" for role slots and the whole definition
  int slot = -1;      // role-slot: 0 to 79
  std::string defined;
  std::string current;
  std::string text;   // the difference in words
};

// A definition (a Database document and its ACLEntry and Role documents).
struct Definition {
  std::string uniqueId;
  std::string replicaId;
  std::string fileName;
  std::string title;
  std::vector<std::string> servers;
  bool incomplete = false;  // still marked Incomplete: korvante removes it
  std::string unusable;     // why the definition cannot be used; "" when it can
  Acl acl;
  // Filled by the comparison: the database of the data directory with its
  // replica ID ("" for none), whether the definition is this server's own,
  // and how that database's ACL differs from it.
  std::string database;
  bool listsServer = false;
  bool compared = false;
  std::vector<Difference> differences;
};

// What korvante does with a database, by the state of its ACL and definitions.
enum class Standing { InLine, Differs, NoDefinition, NotReadable };
const char *standingName(Standing standing);  // "in-line", "differs", "no-definition", "not-readable"

struct Database {
  std::string path;   // as the data directory lists it
  std::string title;
  std::string replicaId;  // "85257A1B:0043C2F7"
  std::string error;      // why it (or its ACL) could not be read; "" when it could
  Acl acl;
  Standing standing = Standing::NoDefinition;
  std::string definition;     // unique ID of the definition it is compared with; "" for none
  bool serverListed = false;  // that definition lists this server (korvante adds it when not)
  bool applicable = true;     // Differs: korvante would apply the definition (it has Manager and -Default-)
  std::vector<Difference> differences;
  std::vector<std::string> otherDefinitions;  // NoDefinition: definitions of other servers
};

struct Report {
  std::string generated;       // UTC, "2026-05-01T12:34:56Z"
  std::string dataDirectory;
  std::string server;          // the name korvante uses (common name)
  std::string managerDatabase; // as opened; "" when there is none
  std::string managerError;    // why it could not be read; "" when it could (or was not asked for)
  std::vector<Database> databases;
  std::vector<Definition> definitions;
  // Entry names met in the databases' ACLs, as the grid's columns: "-Default-"
  // first, then without regard to letter case in alphabetical order.
  std::vector<std::string> entryNames;
  size_t count(Standing standing) const;
};

struct Options {
  std::string manager = "ACLDEMO";  // the manager database, as korvante's first word
  std::string server;               // "" : the server ID's common name
};

// Reads the data directory of the Notes session (NotesInit done). Never
// fails as a whole: a database that cannot be read is reported as such, a
// missing manager database gives a report without definitions.
Report buildReport(const Options &options);

// korvante's manager file name: extension of the last path part replaced by .NSF, in capitals.
std::string managerFileName(std::string name);

}  // namespace aclreport
