// Reads a data directory's databases and ACLs and the ACL manager database's
// definitions through the Notes runtime, and compares them by korvante's rules
// (docs/guide/09-acl-manager.md): entry names canonical and without regard to
// letter case, role slots by number, a database's own definition the first
// (by unique ID) of its replica ID that lists this server. It reads the
// manager database by one search of its documents, never through its views,
// so that a report leaves every file as it was. Writing the forms is
// report_formats.cpp's.
#include "tools/aclreport/acl_report.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "notes/api/acl.h"
#include "notes/api/database.h"
#include "notes/api/environment.h"
#include "notes/api/identity.h"
#include "notes/api/item.h"
#include "notes/api/memory.h"
#include "notes/api/names.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "notes/api/status.h"

namespace aclreport {

namespace {

// Indexed by the numeric ACL level, so the order must follow the runtime's level constants. The
// spelling matters as well: compare matches these texts against the upper-cased ACCESSTYPE of a
// definition, and applicable looks for "MANAGER".
constexpr const char *kLevelNames[ACL_LEVEL_COUNT] = {"NOACCESS", "DEPOSITOR", "READER",  "AUTHOR",
                                                      "EDITOR",   "DESIGNER",  "MANAGER"};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 0x7F can be.
std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Removes blanks only, not tabs or line ends; a text of nothing but blanks becomes "".
std::string strip(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string statusText(STATUS status) {
  char text[256];
  OSLoadString(0, status, text, sizeof text);
  return text;
}

// Ties a database handle to a scope, so early returns still close it. A failed open leaves nothing
// to close, hence the status test in the destructor, and copying is barred because two objects
// would close the same handle. Check status() before using handle().
class OpenDatabase {
 public:
  explicit OpenDatabase(const std::string &path) : status_(NSFDbOpen(path.c_str(), &handle_)) {}
  ~OpenDatabase() {
    if (status_ == NOERROR) NSFDbClose(handle_);
  }
  OpenDatabase(const OpenDatabase &) = delete;
  OpenDatabase &operator=(const OpenDatabase &) = delete;
  STATUS status() const { return status_; }
  DBHANDLE handle() const { return handle_; }

 private:
  // Must stay declared before status_: members are initialised in declaration order, and the open
  // call that initialises status_ writes the handle here. The other way round, the 0 would
  // overwrite the opened handle.
  DBHANDLE handle_ = 0;
  STATUS status_;
};

// The items of a summary buffer by upper-cased name (the first of a name):
// texts and text lists as their entries, numbers as their text.
using Fields = std::map<std::string, std::vector<std::string>>;

// Gives whole numbers without a decimal part, so 2.0 becomes "2" and 1.5 stays "1.5".
// buildDefinedAcl relies on this when a role number is stored as a number, since it accepts digits
// only. The 1e15 limit keeps the cast within the range of long long.
std::string numberText(double value) {
  if (std::floor(value) == value && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Walks a packed buffer: the table header, then one ITEM descriptor per item, then each item's
// name bytes followed directly by its value bytes. A value starts with a two-byte type word. A
// null table yields no fields.
Fields summaryFields(const ITEM_TABLE *table) {
  Fields fields;
  if (table == nullptr) return fields;
  const auto *bytes = reinterpret_cast<const char *>(table);
  const auto *items = reinterpret_cast<const ITEM *>(bytes + sizeof(ITEM_TABLE));
  const char *cursor = bytes + sizeof(ITEM_TABLE) + table->Items * sizeof(ITEM);
  for (WORD i = 0; i < table->Items; ++i) {
    const std::string name = upper(std::string(cursor, items[i].NameLength));
    const char *value = cursor + items[i].NameLength;
    const WORD length = items[i].ValueLength;
    // The cursor has to move on before the skip below; otherwise every later name and value would
    // be read from the wrong place.
    cursor = value + length;
    // A value shorter than two bytes has no type word to read.
    if (length < 2 || fields.count(name) != 0) continue;
    WORD type;
    // Packed values need not be aligned, so type words and numbers are copied out rather than read
    // through a cast pointer.
    std::memcpy(&type, value, sizeof type);
    const char *data = value + 2;
    const DWORD dataLength = length - 2;
    std::vector<std::string> values;
    if (type == TYPE_TEXT) {
      values.emplace_back(data, dataLength);
    } else if (type == TYPE_TEXT_LIST) {
      // The 0 says that the list does not begin with a type word, because data already points past
      // it.
      const WORD count = dataLength >= 2 ? ListGetNumEntries(data, 0) : 0;
      for (WORD e = 0; e < count; ++e) {
        const char *text = nullptr;
        WORD textLength = 0;
        if (ListGetText(data, dataLength, 0, e, &text, &textLength) == NOERROR) values.emplace_back(text, textLength);
      }
    } else if (type == TYPE_NUMBER && dataLength >= sizeof(double)) {
      double number;
      std::memcpy(&number, data, sizeof number);
      values.push_back(numberText(number));
    }
    // An item of another type is stored with no values. It then reads as "" through first, and
    // still blocks a later item of the same name.
    fields.emplace(name, std::move(values));
  }
  return fields;
}

// The name must be given in capitals, since summaryFields upper-cases its keys. A missing item and
// one without values both give "", so a caller that must tell them apart has to search the map
// itself.
std::string first(const Fields &fields, const char *name) {
  const auto found = fields.find(name);
  return found == fields.end() || found->second.empty() ? "" : found->second.front();
}

// The name under which korvante knows an entry (its entryName): "-Default-"
// for the default entry however written; a definition's names canonical.
std::string entryName(const std::string &written, bool canonical) {
  const std::string name = strip(written);
  // A blank name counts as the default entry too. Mapping the spellings to one constant lets
  // applicable compare the name exactly.
  if (name.empty() || upper(name) == "-DEFAULT-") return ACL_DEFAULT_NAME;
  // Names read from a database's ACL are kept as stored; only names from a definition go on to be
  // canonicalized, for example "Srv/Org" to "CN=Srv/O=Org".
  if (!canonical) return name;
  char out[MAXUSERNAME];
  WORD length = 0;
  // A name that cannot be canonicalized is kept in its stripped form, so the entry still takes
  // part in the comparison.
  if (DNCanonicalize(0, nullptr, name.c_str(), out, sizeof out, &length) != NOERROR) return name;
  return std::string(out, length);
}

// Accepts a role with or without brackets: "[ Admin ]" and "Admin" both give "Admin", and "[]"
// gives "". The second strip removes blanks inside the brackets.
std::string roleName(const std::string &written) {
  std::string name = strip(written);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = strip(name.substr(1, name.size() - 2));
  return name;
}

// For "CN=Srv/O=Org" the slash is at 6, so three characters from position 3 give "Srv". Without a
// slash, npos minus 3 is still larger than the text and the rest is taken. A name without the
// "CN=" prefix comes back unchanged.
std::string commonName(const std::string &name) {
  if (name.size() > 3 && upper(name.substr(0, 3)) == "CN=") return name.substr(3, name.find('/') - 3);
  return name;
}

// The high half comes first, and both halves are zero-padded to eight capital hex digits. judge
// compares this text with the REPLICAID of a definition, so the format must match what the
// definitions hold.
std::string replicaText(const TIMEDATE &id) {
  char text[20];
  std::snprintf(text, sizeof text, "%08X:%08X", id.Innards[1], id.Innards[0]);
  return text;
}

// Opens the data directory itself by the empty path and searches it for files instead of
// documents, subdirectories included. If the search fails, error is set and the paths collected up
// to then are still returned.
std::vector<std::string> listDatabases(std::string *error) {
  std::vector<std::string> paths;
  OpenDatabase directory("");
  if (directory.status() != NOERROR) {
    *error = "data directory: " + statusText(directory.status());
    return paths;
  }
  const STATUS status = NSFSearch(
      directory.handle(), NULLHANDLE, nullptr, SEARCH_FILETYPE | SEARCH_SUMMARY, FILE_DBANY | FILE_RECURSE, nullptr,
      [](void *context, const SEARCH_MATCH *, const ITEM_TABLE *summary) -> STATUS {
        // The callback captures nothing, as it must convert to a plain C function pointer; the
        // result vector reaches it through context.
        static_cast<std::vector<std::string> *>(context)->push_back(first(summaryFields(summary), "$PATH"));
        return NOERROR;
      },
      &paths, nullptr);
  if (status != NOERROR) *error = "listing the databases: " + statusText(status);
  return paths;
}

// Fills database->acl, or sets database->error and leaves the ACL empty; readDatabase turns that
// error into the NotReadable standing.
void readAcl(DBHANDLE db, Database *database) {
  DHANDLE handle = NULLHANDLE;
  if (const STATUS status = NSFDbReadACL(db, &handle)) {
    database->error = "ACL not readable: " + statusText(status);
    return;
  }
  Acl &acl = database->acl;
  for (WORD slot = 0; slot < ACL_PRIVCOUNT; ++slot) {
    char name[ACL_PRIVNAMEMAX + 8] = {};
    // A slot whose name cannot be read keeps "", the same as a slot without a name.
    if (ACLGetPrivName(handle, slot, name) == NOERROR) acl.roles[slot] = name;
  }
  ACLEnumEntries(
      handle,
      [](void *context, const char *name, WORD level, const ACL_PRIVILEGES *privileges, WORD flags) -> STATUS {
        Entry entry;
        entry.name = entryName(name, false);
        // A level beyond the table is shown as its number, which avoids reading past the end of
        // kLevelNames.
        entry.level = level < ACL_LEVEL_COUNT ? kLevelNames[level] : std::to_string(level);
        entry.noCreate = (flags & ACL_FLAG_NOCREATE) != 0;
        entry.noDelete = (flags & ACL_FLAG_NODELETE) != 0;
        // Slots are collected in ascending order, which compare depends on when it tests two slot
        // lists for equality.
        for (int slot = 0; slot < ACL_PRIVCOUNT; ++slot)
          if (ACL_IS_PRIV_SET(*privileges, slot)) entry.roleSlots.push_back(slot);
        static_cast<Acl *>(context)->entries.push_back(std::move(entry));
        return NOERROR;
      },
      &acl);
  // NSFDbReadACL hands over a memory object that the caller has to free; acl holds copies of the
  // names by now.
  OSMemFree(handle);
}

Database readDatabase(const std::string &path) {
  Database database;
  database.path = path;
  OpenDatabase db(path);
  if (db.status() != NOERROR) {
    database.error = "not opened: " + statusText(db.status());
    database.standing = Standing::NotReadable;
    return database;
  }
  DBREPLICAINFO replica{};
  // A replica ID or title that cannot be read is left empty and does not make the database
  // unreadable; only a failed open or a failed ACL read does.
  if (NSFDbReplicaInfoGet(db.handle(), &replica) == NOERROR) database.replicaId = replicaText(replica.ID);
  char info[NSF_INFO_SIZE] = {}, title[NSF_INFO_SIZE] = {};
  if (NSFDbInfoGet(db.handle(), info) == NOERROR) NSFDbInfoParse(info, INFOPARSE_TITLE, title, sizeof title);
  database.title = title;
  readAcl(db.handle(), &database);
  if (!database.error.empty()) database.standing = Standing::NotReadable;
  return database;
}

// ---- Definitions ------------------------------------------------------------

struct Document {
  NOTEID id;
  Fields fields;
};

// A definition's ACL from its ACLEntry and Role documents (in NOTEID order),
// as korvante's getDefinedACL builds it: numbered roles take their slots, the
// others the lowest free ones; role members set the bits of defined entries.
void buildDefinedAcl(Definition *definition, const std::vector<const Document *> &documents) {
  // Holds indexes and not pointers, because entries may reallocate while documents are still being
  // added.
  std::map<std::string, size_t> entryAt;  // upper-cased name -> entries index
  struct Role {
    std::string name;
    std::vector<std::string> members;
  };
  std::map<int, Role> slots;
  std::vector<Role> pending;
  for (const Document *document : documents) {
    const std::string form = upper(strip(first(document->fields, "FORM")));
    if (form == "ACLENTRY") {
      const std::string group = first(document->fields, "GROUP");
      if (strip(group).empty()) {
        // Marks the whole definition unusable, yet the loop goes on, so the remaining entries and
        // roles are still filled in. judge checks the mark before it compares.
        definition->unusable = "an ACLEntry without Group";
        continue;
      }
      Entry entry;
      entry.name = entryName(group, true);
      entry.level = upper(strip(first(document->fields, "ACCESSTYPE")));
      // Permission has to be stated: an absent item, or a value other than YES, means the entry
      // may not create documents. Deletion follows the same rule.
      entry.noCreate = upper(strip(first(document->fields, "ACLCREATE"))) != "YES";
      entry.noDelete = upper(strip(first(document->fields, "ACLDELETE"))) != "YES";
      const std::string key = upper(entry.name);
      const auto at = entryAt.find(key);
      if (at == entryAt.end()) {
        entryAt.emplace(key, definition->acl.entries.size());
        definition->acl.entries.push_back(std::move(entry));
      } else {
        // The replacement keeps the position of the first document, so the index in entryAt stays
        // right.
        definition->acl.entries[at->second] = std::move(entry);  // the later document counts
      }
      continue;
    }
    Role role;
    role.name = roleName(first(document->fields, "ROLENAME"));
    const auto group = document->fields.find("GROUP");
    if (group != document->fields.end())
      for (const std::string &member : group->second)
        if (!strip(member).empty()) role.members.push_back(entryName(member, true));
    const std::string number = strip(first(document->fields, "ROLENR"));
    int slot = 0;
    // The digit and length tests bound stoi to 999, so it cannot throw. "12" goes to index 11,
    // since role numbers count from 1; "0", "81" and "x" fail one of the tests and leave the role
    // pending. Of two roles with the same number, the later one replaces the earlier.
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos && number.size() < 4)
      slot = std::stoi(number);
    if (slot >= 1 && slot <= 80) slots[slot - 1] = std::move(role);
    else pending.push_back(std::move(role));
  }
  // Runs after the numbered roles have been placed, so they keep their slots. With roles 1 and 3
  // numbered, two pending ones become 2 and 4. A slot whose role has an empty name counts as free,
  // and a role that finds no slot among the 80 is dropped.
  for (Role &role : pending) {
    int slot = 0;
    while (slot < 80 && slots.count(slot) != 0 && !slots[slot].name.empty()) ++slot;
    if (slot < 80) slots[slot] = std::move(role);
  }
  for (auto &[slot, role] : slots) {
    definition->acl.roles[slot] = role.name;
    if (role.name.empty()) continue;
    for (const std::string &member : role.members) {
      const auto at = entryAt.find(upper(member));
      // A member without an ACLEntry of its own gains nothing: roles add bits to defined entries
      // and do not create entries.
      if (at == entryAt.end()) continue;
      std::vector<int> &held = definition->acl.entries[at->second].roleSlots;
      // The same member may be listed twice in a role, but the slot must appear once for the lists
      // to compare equal.
      if (std::find(held.begin(), held.end(), slot) == held.end()) held.push_back(slot);
    }
  }
  for (Entry &entry : definition->acl.entries) std::sort(entry.roleSlots.begin(), entry.roleSlots.end());
}

std::vector<Definition> readDefinitions(DBHANDLE manager, std::string *error) {
  std::vector<Document> documents;
  const STATUS status = NSFSearch(
      manager, NULLHANDLE, nullptr, SEARCH_SUMMARY, NOTE_CLASS_DOCUMENT, nullptr,
      [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *summary) -> STATUS {
        // summaryFields copies names and values into strings, so nothing points into the search
        // buffer after the callback returns.
        static_cast<std::vector<Document> *>(context)->push_back({match->ID, summaryFields(summary)});
        return NOERROR;
      },
      &documents, nullptr);
  std::vector<Definition> definitions;
  if (status != NOERROR) {
    *error = "reading the definitions: " + statusText(status);
    return definitions;
  }
  // Collects the parts before any definition is built, because the search may deliver an ACLEntry
  // ahead of its Database document. The pointers lead into documents, which must not grow from
  // here on.
  std::map<std::string, std::vector<const Document *>> parts;  // upper-cased unique ID -> documents
  for (const Document &document : documents) {
    if (first(document.fields, "FORM") == "Database") continue;
    parts[upper(strip(first(document.fields, "UNIQUEID")))].push_back(&document);
  }
  for (const Document &document : documents) {
    if (first(document.fields, "FORM") != "Database") continue;
    Definition definition;
    definition.uniqueId = first(document.fields, "UNIQUEID");
    definition.replicaId = first(document.fields, "REPLICAID");
    definition.fileName = first(document.fields, "FILENAME");
    definition.title = first(document.fields, "TITLE");
    const auto servers = document.fields.find("SERVER");
    if (servers != document.fields.end()) definition.servers = servers->second;
    definition.incomplete = upper(strip(first(document.fields, "INCOMPLETE"))) == "YES";
    // Unique IDs are matched without regard to case or outer blanks. For a definition with no
    // parts the lookup adds an empty list, and its ACL stays empty.
    buildDefinedAcl(&definition, parts[upper(strip(definition.uniqueId))]);
    definitions.push_back(std::move(definition));
  }
  // The order of korvante's view of definitions: replica ID, then unique ID.
  std::stable_sort(definitions.begin(), definitions.end(), [](const Definition &a, const Definition &b) {
    // This order decides results, not just display: judge takes the first definition that lists
    // the server, so of two candidates with one replica ID the lower unique ID wins.
    const std::string ra = upper(a.replicaId), rb = upper(b.replicaId);
    return ra != rb ? ra < rb : upper(a.uniqueId) < upper(b.uniqueId);
  });
  return definitions;
}

// ---- Comparison ----------------------------------------------------------------

std::string rolesText(const Acl &acl, const std::vector<int> &slots) {
  std::string text;
  for (int slot : slots) {
    const std::string &name = acl.roles[slot];
    // Slots are shown counting from 1, so a nameless slot 2 next to a role Admin in slot 0 reads
    // "[Admin] #3".
    text += (text.empty() ? "" : " ") + (name.empty() ? "#" + std::to_string(slot + 1) : "[" + name + "]");
  }
  return text.empty() ? "(none)" : text;
}

// The loop does not stop at a match, so the last of several entries with one name is returned, as
// the later document counts in a definition. The pointer leads into acl.entries and is valid while
// that vector is unchanged.
const Entry *findEntry(const Acl &acl, const std::string &name) {
  const std::string key = upper(name);
  const Entry *found = nullptr;
  for (const Entry &entry : acl.entries)
    if (upper(entry.name) == key) found = &entry;
  return found;
}

// Every way the current ACL differs from the defined one: empty exactly when
// korvante finds the two identical.
std::vector<Difference> compare(const Acl &defined, const Acl &current) {
  std::vector<Difference> out;
  // Slot comes last here so that it can default to -1; the lambda puts it back in the third place
  // that Difference expects.
  const auto add = [&out](std::string kind, std::string entry, std::string definedText, std::string currentText,
                          std::string text, int slot = -1) {
    out.push_back({std::move(kind), std::move(entry), slot, std::move(definedText), std::move(currentText),
                   std::move(text)});
  };
  for (const Entry &entry : defined.entries)
    if (findEntry(current, entry.name) == nullptr)
      add("entry-missing", entry.name, entry.level, "", entry.name + ": defined " + entry.level + ", not in the ACL");
  for (const Entry &entry : current.entries) {
    const Entry *wanted = findEntry(defined, entry.name);
    if (wanted == nullptr) {
      add("entry-not-defined", entry.name, "", entry.level, entry.name + ": " + entry.level + " in the ACL, not defined");
      // An entry that is not defined has nothing to compare against, so it yields this one
      // difference and no level, flag or role ones.
      continue;
    }
    if (wanted->level != entry.level)
      add("level", entry.name, wanted->level, entry.level,
          entry.name + ": level " + entry.level + ", defined " + wanted->level);
    if (wanted->noCreate != entry.noCreate)
      add("create", entry.name, wanted->noCreate ? "NOCREATE" : "CREATE", entry.noCreate ? "NOCREATE" : "CREATE",
          entry.name + (entry.noCreate ? ": may not create documents, defined may" : ": may create documents, defined may not"));
    if (wanted->noDelete != entry.noDelete)
      add("delete", entry.name, wanted->noDelete ? "NODELETE" : "DELETE", entry.noDelete ? "NODELETE" : "DELETE",
          entry.name + (entry.noDelete ? ": may not delete documents, defined may" : ": may delete documents, defined may not"));
    // Compares slot numbers and not role names. If two slots merely exchange their names, the
    // entries still agree and the change shows up as role-slot differences below.
    if (wanted->roleSlots != entry.roleSlots)
      add("roles", entry.name, rolesText(defined, wanted->roleSlots), rolesText(current, entry.roleSlots),
          entry.name + ": roles " + rolesText(current, entry.roleSlots) + ", defined " +
              rolesText(defined, wanted->roleSlots));
  }
  for (int slot = 0; slot < ACL_PRIVCOUNT; ++slot)
    if (strip(defined.roles[slot]) != strip(current.roles[slot]))
      add("role-slot", "", defined.roles[slot], current.roles[slot],
          "role slot " + std::to_string(slot + 1) + ": " +
              (current.roles[slot].empty() ? "(none)" : "[" + current.roles[slot] + "]") + ", defined " +
              (defined.roles[slot].empty() ? "(none)" : "[" + defined.roles[slot] + "]"),
          slot);
  return out;
}

bool listsServer(const Definition &definition, const std::string &server) {
  for (const std::string &name : definition.servers)
    if (upper(strip(name)) == upper(strip(server))) return true;
  return false;
}

// The two conditions may be met by different entries: some entry at MANAGER level, and the default
// entry at whatever level.
bool applicable(const Acl &defined) {
  bool manager = false, byDefault = false;
  for (const Entry &entry : defined.entries) {
    if (entry.level == "MANAGER") manager = true;
    if (entry.name == ACL_DEFAULT_NAME) byDefault = true;
  }
  return manager && byDefault;
}

// korvante's decision for one database (its checkDefinitions).
void judge(Database *database, std::vector<Definition> *definitions, const std::string &server) {
  if (database->standing == Standing::NotReadable) return;
  // Pointers into the caller's vector, so notes made through them stay in the report. They keep
  // the sorted order, which settles which candidate comes first.
  std::vector<Definition *> mine;
  for (Definition &definition : *definitions)
    if (!definition.incomplete && upper(strip(definition.replicaId)) == upper(database->replicaId))
      mine.push_back(&definition);
  for (Definition *definition : mine) {
    definition->database = database->path;
    definition->listsServer = listsServer(*definition, server);
  }
  for (Definition *own : mine) {
    // The first definition listing this server settles the matter: both ways out of the rest of
    // this loop return, even when the ACL differs or the definition is unusable.
    if (!own->listsServer) continue;
    database->definition = own->uniqueId;
    database->serverListed = true;
    own->compared = true;
    if (!own->unusable.empty()) {
      database->standing = Standing::Differs;
      // An unusable definition of its own still rules out those of other servers; the database is
      // reported as differing, with nothing that could be applied.
      database->applicable = false;
      database->differences.push_back({"unusable", "", -1, "", "", "the definition has " + own->unusable +
                                                                     ": korvante does not use it"});
      own->differences = database->differences;
      return;
    }
    database->differences = compare(own->acl, database->acl);
    own->differences = database->differences;
    database->standing = database->differences.empty() ? Standing::InLine : Standing::Differs;
    database->applicable = applicable(own->acl);
    return;
  }
  // Reached when no definition lists this server. One that matches exactly makes the database
  // InLine while serverListed stays false. Differences from the others are kept on those
  // definitions and not on the database.
  for (Definition *other : mine) {
    if (!other->unusable.empty()) continue;
    other->differences = compare(other->acl, database->acl);
    other->compared = true;
    if (other->differences.empty()) {
      database->standing = Standing::InLine;
      database->definition = other->uniqueId;
      return;
    }
  }
  // Also the outcome when no definition has this replica ID; otherDefinitions is then empty.
  // Otherwise it names the unusable ones as well.
  database->standing = Standing::NoDefinition;
  for (Definition *other : mine) database->otherDefinitions.push_back(other->uniqueId);
}

std::string serverName(const Options &options) {
  if (!options.server.empty()) return commonName(options.server);
  char value[MAXPATH] = {};
  ID_FILE_INFO info{};
  // The tests depend on their order: the ID file is read only if the setting exists and is not
  // empty. If either step fails, the name of the session's current user is used instead.
  if (OSGetEnvironmentString("ServerKeyFileName", value, sizeof value) && value[0] != '\0' &&
      IDReadFile(value, &info) == NOERROR)
    return commonName(info.Name);
  char name[MAXUSERNAME + 1] = {};
  SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr);
  return commonName(name);
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

const char *standingName(Standing standing) {
  switch (standing) {
    case Standing::InLine: return "in-line";
    case Standing::Differs: return "differs";
    case Standing::NoDefinition: return "no-definition";
    case Standing::NotReadable: return "not-readable";
  }
  // Reached only by a value outside the enumeration. Leaving out a default case lets the compiler
  // warn when a new standing has no name here.
  return "";
}

std::vector<std::string> Acl::roleNames(const Entry &entry) const {
  std::vector<std::string> names;
  // Gives role names without brackets, unlike rolesText; a nameless slot 2 becomes "#3".
  for (int slot : entry.roleSlots) names.push_back(roles[slot].empty() ? "#" + std::to_string(slot + 1) : roles[slot]);
  return names;
}

size_t Report::count(Standing standing) const {
  return static_cast<size_t>(std::count_if(databases.begin(), databases.end(),
                                           [standing](const Database &d) { return d.standing == standing; }));
}

std::string managerFileName(std::string name) {
  name = upper(strip(name));
  if (name.empty()) name = "ACLDEMO";
  // The search for a dot starts after the last separator, so dots in directory names survive, and
  // the name is cut at the first dot found. "sub.dir/acl.old.nsf" becomes "SUB.DIR/ACL.NSF", and a
  // blank name gives "ACLDEMO.NSF".
  const size_t last = name.find_last_of("/\\");
  const size_t dot = name.find('.', last == std::string::npos ? 0 : last + 1);
  if (dot != std::string::npos) name.erase(dot);
  return name + ".NSF";
}

Report buildReport(const Options &options) {
  Report report;
  report.generated = utcNow();
  char directory[MAXPATH] = {};
  OSGetDataDirectory(directory);
  report.dataDirectory = directory;
  report.server = serverName(options);

  std::string error;
  const std::vector<std::string> paths = listDatabases(&error);
  if (!error.empty()) report.managerError = error;

  // With an empty manager name no definitions are read, and each readable database ends up as
  // NoDefinition. The definitions must be complete before the loop below, where judge both reads
  // them and writes its findings into them.
  if (!options.manager.empty()) {
    const std::string manager = managerFileName(options.manager);
    OpenDatabase db(manager);
    if (db.status() == NOERROR) {
      report.managerDatabase = manager;
      report.definitions = readDefinitions(db.handle(), &report.managerError);
    } else {
      report.managerError = manager + ": " + statusText(db.status());
    }
  }

  std::map<std::string, std::string> names;  // upper-cased -> as first met
  for (const std::string &path : paths) {
    Database database = readDatabase(path);
    judge(&database, &report.definitions, report.server);
    // emplace ignores a key that is already there, so a name appears in the spelling of the first
    // database that has it. This has to happen before the database is moved into the report.
    for (const Entry &entry : database.acl.entries) names.emplace(upper(entry.name), entry.name);
    report.databases.push_back(std::move(database));
  }
  // The map is ordered by upper-cased name, which gives the alphabetical columns; the default
  // entry is put ahead of them and then skipped in the loop.
  const std::string byDefault = upper(ACL_DEFAULT_NAME);
  if (names.count(byDefault) != 0) report.entryNames.push_back(names[byDefault]);
  for (const auto &[key, name] : names)
    if (key != byDefault) report.entryNames.push_back(name);
  return report;
}

}  // namespace aclreport
