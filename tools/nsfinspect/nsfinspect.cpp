// nsfinspect: looks into a Notes data directory and its databases. Lists the
// databases with titles and replica IDs, shows one database's information, its
// notes with their items as text, its access control list, its views and a
// view's entries, checks databases' integrity, and builds and searches their
// full-text indexes. It only reads (unless "view --update" or "ft-index" asks
// it to bring an index up to date); rendering values is item_text.cpp's. Usage: docs/tools/nsfinspect.md.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "notes/api/acl.h"
#include "notes/api/fulltext.h"
#include "notes/api/identity.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/search.h"
#include "notes/api/view.h"
#include "notes/db/handles.h"
#include "notes/db/paths.h"
#include "notes/store/database_file.h"
#include "notes/store/time_keys.h"
#include "notes/views/view_index.h"
#include "tools/nsfinspect/item_text.h"

namespace {

using nsfinspect::idText;
using nsfinspect::timeText;

// The argument words pick one command function, which opens the database it is given through the
// Database guard, prints to stdout and returns the process exit code; check instead resolves paths
// and examines the files itself. Notes API enumerations run through captureless callbacks that
// either print at once or collect into a vector or struct passed as the context pointer. Index
// state is read straight from the store under the API mutex, and the view commands use it to
// describe an index or to refuse one before opening it. Work on handles has to lie between
// NotesInit and NotesTerm.
constexpr const char *kUsage =
    "usage: nsfinspect [--data DIRECTORY] COMMAND ...\n"
    "  list [DIRECTORY] [--recursive]   databases with titles and replica IDs\n"
    "  info DATABASE                    a database's information\n"
    "  notes DATABASE [NOTEID...]       notes with their items (all notes, stubs too, without NOTEIDs)\n"
    "  acl DATABASE                     the access control list: roles, entries, the current ID's own entry\n"
    "  views DATABASE                   views: names, selection, columns, the state of each index\n"
    "  view DATABASE NAME [--key TEXT] [--update]\n"
    "                                   a view's entries as its index holds them (--key: the matches of\n"
    "                                   a text key on the first sorted column; --update: bring the\n"
    "                                   index up to date first, which writes to the file)\n"
    "  check DATABASE...                integrity check (exit 0: sound, 1: problems found)\n"
    "  ft-index DATABASE [--reindex] [--stem] [--case] [--psw] [--stop FILE]\n"
    "                                   build or update the full-text index (writes to the file)\n"
    "  ft-search DATABASE QUERY [--date] [--ascend] [--limit N]\n"
    "                                   full-text search: NOTEIDs and scores, best first\n"
    "Paths are relative to the data directory (NOTES_DATA or NOTES.INI's Directory=).\n";

// Joins the runtime's message for the code with its number as ERR() gives it, in the form "message
// (status N)". The message is cut to the 256-byte buffer.
std::string statusText(STATUS status) {
  char text[256];
  OSLoadString(0, status, text, sizeof text);
  return text + std::string(" (status ") + std::to_string(ERR(status)) + ")";
}

// Returns 2 so that callers can report and leave in one statement. 2 is the exit code for a
// command that could not do its work, while 1 is kept for a negative answer such as problems found
// or no matching entry.
int failed(const std::string &what, STATUS status) {
  std::fprintf(stderr, "nsfinspect: %s: %s\n", what.c_str(), statusText(status).c_str());
  return 2;
}

// Owns one open database handle for the length of a scope. The constructor does not throw on
// failure, so callers must look at status() before they use handle().
class Database {
 public:
  explicit Database(const std::string &path) : status_(NSFDbOpen(path.c_str(), &handle_)) {}
  ~Database() {
    // A failed open left no handle to give back, so only a successful one is closed.
    if (status_ == NOERROR) NSFDbClose(handle_);
  }
  // A copy would hold the same handle, and both destructors would close it.
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;
  STATUS status() const { return status_; }
  DBHANDLE handle() const { return handle_; }

 private:
  // Must stay declared before status_. Members are initialized in declaration order, and the open
  // that initializes status_ writes this handle; in the other order the 0 here would overwrite the
  // handle just opened.
  DBHANDLE handle_ = 0;
  STATUS status_;
};

// Finds one item's value in a summary table, comparing the name with case. Returns the bytes after
// the type word without looking at the type, so it suits text items; a missing item, or one
// shorter than a type word, gives "".
std::string summaryText(const ITEM_TABLE *table, const char *wanted) {
  const auto *bytes = reinterpret_cast<const char *>(table);
  const auto *items = reinterpret_cast<const ITEM *>(bytes + sizeof(ITEM_TABLE));
  // The table is a header, then one ITEM of lengths for each item, then the names and values
  // packed in the same order. With lengths 5/8 and 6/4, the first value starts 5 bytes past the
  // cursor and holds 6 bytes of text after its type word, and the second name starts at 13.
  const char *cursor = bytes + sizeof(ITEM_TABLE) + table->Items * sizeof(ITEM);
  for (WORD i = 0; i < table->Items; ++i) {
    const std::string name(cursor, items[i].NameLength);
    const char *value = cursor + items[i].NameLength;
    if (name == wanted && items[i].ValueLength >= 2) return std::string(value + 2, items[i].ValueLength - 2);
    cursor = value + items[i].ValueLength;
  }
  return "";
}

// Opens the directory as if it were a database and searches it for files, first gathering the
// paths and then opening each one for its title and replica ID. An empty directory name stands for
// the data directory.
int list(const std::string &directory, bool recursive) {
  Database dir(directory);
  if (dir.status() != NOERROR) return failed(directory.empty() ? "data directory" : directory, dir.status());
  std::vector<std::string> paths;
  // With SEARCH_FILETYPE set, NSFSearch takes this argument as a mask of file types instead of
  // note classes.
  const WORD flags = FILE_DBANY | (recursive ? FILE_RECURSE : 0);
  const STATUS status = NSFSearch(
      dir.handle(), NULLHANDLE, nullptr, SEARCH_FILETYPE | SEARCH_SUMMARY, flags, nullptr,
      [](void *context, const SEARCH_MATCH *, const ITEM_TABLE *summary) -> STATUS {
        // The summary is read inside the callback and only the path string is kept, so nothing
        // points into the search's buffer afterwards.
        static_cast<std::vector<std::string> *>(context)->push_back(summaryText(summary, "$Path"));
        return NOERROR;
      },
      &paths, nullptr);
  if (status != NOERROR) return failed("search", status);
  std::printf("%-17s  %-40s  %s\n", "REPLICA ID", "PATH", "TITLE");
  for (const std::string &path : paths) {
    Database db(path);
    // A database that does not open still gets its row, with the reason in place of the title. The
    // listing goes on and the exit code stays 0.
    if (db.status() != NOERROR) {
      std::printf("%-17s  %-40s  (%s)\n", "-", path.c_str(), statusText(db.status()).c_str());
      continue;
    }
    DBREPLICAINFO replica{};
    char info[NSF_INFO_SIZE], title[NSF_INFO_SIZE];
    NSFDbReplicaInfoGet(db.handle(), &replica);
    NSFDbInfoGet(db.handle(), info);
    NSFDbInfoParse(info, INFOPARSE_TITLE, title, sizeof title);
    std::printf("%-17s  %-40s  %s\n", idText(replica.ID).c_str(), path.c_str(), title);
  }
  return 0;
}

// Collects the facts through one handle first and prints them afterwards. Only a failed open ends
// the command with an error.
int info(const std::string &path) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  const DBHANDLE h = db.handle();
  char canonical[MAXPATH], expanded[MAXPATH], buffer[NSF_INFO_SIZE];
  DBREPLICAINFO replica{};
  TIMEDATE dbId{}, data{}, nonData{};
  WORD dbClass = 0, version = 0;
  DWORD used = 0, unused = 0;
  NSFDbPathGet(h, canonical, expanded);
  NSFDbInfoGet(h, buffer);
  NSFDbReplicaInfoGet(h, &replica);
  NSFDbIDGet(h, &dbId);
  NSFDbClassGet(h, &dbClass);
  NSFDbGetBuildVersion(h, &version);
  NSFDbSpaceUsage(h, &used, &unused);
  NSFDbModifiedTime(h, &data, &nonData);
  struct Field {
    const char *label;
    WORD what;
  };
  std::printf("%-22s %s\n%-22s %s\n", "Path:", canonical, "File:", expanded);
  // All four texts are packed in the one information buffer, so NSFDbInfoParse is run on it once
  // for each part.
  for (Field f : {Field{"Title:", INFOPARSE_TITLE}, Field{"Categories:", INFOPARSE_CATEGORIES},
                  Field{"Template name:", INFOPARSE_CLASS}, Field{"Inherits from:", INFOPARSE_DESIGN_CLASS}}) {
    char field[NSF_INFO_SIZE];
    NSFDbInfoParse(buffer, f.what, field, sizeof field);
    std::printf("%-22s %s\n", f.label, field);
  }
  std::printf("%-22s %s\n", "Replica ID:", idText(replica.ID).c_str());
  std::printf("%-22s 0x%04X\n", "Replication flags:", replica.Flags);
  std::printf("%-22s %u days\n", "Cutoff interval:", replica.CutoffInterval);
  std::printf("%-22s %s\n", "Cutoff:", timeText(replica.Cutoff).c_str());
  std::printf("%-22s %s (created %s)\n", "Database ID:", idText(dbId).c_str(), timeText(dbId).c_str());
  std::printf("%-22s 0x%04X\n", "Class:", dbClass);
  std::printf("%-22s %u\n", "Format version:", version);
  std::printf("%-22s %u bytes used, %u bytes free\n", "Space:", used, unused);
  std::printf("%-22s %s\n", "Data modified:", timeText(data).c_str());
  std::printf("%-22s %s\n", "Design modified:", timeText(nonData).c_str());
  TIMEDATE wildcard, until{};
  // All bits set is the wildcard time, which asks for the notes of any modification time instead
  // of those changed since a moment.
  wildcard.Innards[0] = wildcard.Innards[1] = 0xFFFFFFFFu;
  DHANDLE table = NULLHANDLE;
  DWORD live = 0, stubs = 0;
  if (NSFDbGetModifiedNoteTable(h, NOTE_CLASS_ALL, wildcard, &until, &table) == NOERROR) {
    NOTEID id = 0;
    // IDScan takes 1 to start at the first ID and 0 to go on from the previous one. Deletion stubs
    // come in the same table, marked by RRV_DELETED in the ID, and that bit picks the counter to
    // raise. If the table could not be made, both counts print as 0.
    for (BOOL more = IDScan(table, 1, &id); more; more = IDScan(table, 0, &id)) ++((id & RRV_DELETED) ? stubs : live);
    IDDestroyTable(table);
  }
  std::printf("%-22s %u, and %u deletion stubs\n", "Notes:", live, stubs);
  return 0;
}

// Prints the note's header line and then its items, which the scan callback writes as it meets
// them. Returns 0 for a note or a stub that was shown and 2 when its information or the note
// itself could not be read.
int showNote(DBHANDLE db, NOTEID id) {
  ORIGINATORID oid{};
  TIMEDATE modified{};
  WORD noteClass = 0;
  const STATUS status = NSFDbGetNoteInfo(db, id, &oid, &modified, &noteClass);
  // ERR_NOTE_DELETED is let through because a stub still has an originator ID, a class and times
  // to show.
  if (status != NOERROR && ERR(status) != ERR_NOTE_DELETED) return failed("note " + std::to_string(id), status);
  std::printf("Note %u (0x%X)%s\n", id, id, ERR(status) == ERR_NOTE_DELETED ? " DELETED (stub)" : "");
  std::printf("  Class: %s   UNID: %s%s   Sequence: %u at %s\n  Modified: %s\n",
              nsfinspect::noteClassText(noteClass).c_str(), idText(oid.File).c_str(),
              idText(oid.Note).c_str(), oid.Sequence, timeText(oid.SequenceTime).c_str(),
              timeText(modified).c_str());
  // A stub has no items to list, so it ends here instead of failing at the open below.
  if (ERR(status) == ERR_NOTE_DELETED) return 0;
  NOTEHANDLE note = 0;
  if (STATUS opened = NSFNoteOpen(db, id, 0, &note)) return failed("note " + std::to_string(id), opened);
  NSFItemScan(
      note,
      [](WORD, WORD flags, const char *name, WORD nameLength, const void *value, DWORD valueLength,
         void *) -> STATUS {
        const auto *bytes = static_cast<const unsigned char *>(value);
        // The value starts with its type word, low byte first: bytes 0x00 0x05 make 0x0500, which
        // is TYPE_TEXT. The item's length counts these two bytes, so the data handed to valueText
        // is 2 shorter.
        const WORD type = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
        const std::string_view data(reinterpret_cast<const char *>(bytes) + 2, valueLength - 2);
        std::printf("  %-20.*s %-12s %-16s %s\n", static_cast<int>(nameLength), name,
                    nsfinspect::typeName(type).c_str(), nsfinspect::itemFlagsText(flags).c_str(),
                    nsfinspect::valueText(type, data).c_str());
        return NOERROR;
      },
      nullptr);
  NSFNoteClose(note);
  return 0;
}

// Shows the notes asked for in the order given, or the whole file in ascending NOTEID order when
// no IDs are given.
int notes(const std::string &path, const std::vector<std::string> &ids) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  std::vector<NOTEID> wanted;
  // Base 0 lets IDs be written as showNote prints them, in decimal or with 0x: "0x8FA" and "2298"
  // are the same note. A leading 0 means octal, so "010" is 8.
  for (const std::string &text : ids) wanted.push_back(static_cast<NOTEID>(std::strtoul(text.c_str(), nullptr, 0)));
  if (wanted.empty()) {
    TIMEDATE wildcard, until{};
    wildcard.Innards[0] = wildcard.Innards[1] = 0xFFFFFFFFu;
    DHANDLE table = NULLHANDLE;
    const STATUS status = NSFDbGetModifiedNoteTable(db.handle(), NOTE_CLASS_ALL, wildcard, &until, &table);
    // A file without any notes answers ERR_NO_MODIFIED_NOTES. That is an empty list here and not a
    // failure, and the tests of table below cover the handle that stayed null.
    if (status != NOERROR && status != ERR_NO_MODIFIED_NOTES) return failed(path, status);
    NOTEID id = 0;
    // The deletion bit is cleared because showNote needs the plain NOTEID and finds out about
    // stubs by itself. Clearing it can leave stub IDs out of order, hence the sort after the scan.
    for (BOOL more = table && IDScan(table, 1, &id); more; more = IDScan(table, 0, &id))
      wanted.push_back(id & ~RRV_DELETED);
    if (table) IDDestroyTable(table);
    std::sort(wanted.begin(), wanted.end());
  }
  int result = 0;
  // One note that fails does not stop the others. The highest code is kept, so a single 2 among
  // zeros makes the command return 2.
  for (NOTEID id : wanted) result = std::max(result, showNote(db.handle(), id));
  return result;
}

// The names of the levels, lowest first, and of the two enforced flags.
constexpr const char *kLevelNames[ACL_LEVEL_COUNT] = {"NOACCESS", "DEPOSITOR", "READER",  "AUTHOR",
                                                      "EDITOR",   "DESIGNER",  "MANAGER"};
struct FlagName {
  WORD flag;
  const char *name;
};
constexpr FlagName kAclFlagNames[] = {{ACL_FLAG_NOCREATE, "NOCREATE"}, {ACL_FLAG_NODELETE, "NODELETE"}};

// A level outside the name table is shown as its number instead of being used as an index: 4 gives
// "EDITOR", while 900 gives "900".
std::string levelText(WORD level) { return level < ACL_LEVEL_COUNT ? kLevelNames[level] : std::to_string(level); }

// Writes the known flags by name and whatever bits remain as one hexadecimal number, so no set bit
// is dropped. NOCREATE with a leftover bit 0x0200 gives "NOCREATE 0x0200", and no flags at all
// give "-".
std::string aclFlagsText(WORD flags) {
  std::string text;
  for (const FlagName &f : kAclFlagNames)
    if (flags & f.flag) text += (text.empty() ? "" : " ") + std::string(f.name);
  WORD others = flags;
  for (const FlagName &f : kAclFlagNames) others = static_cast<WORD>(others & ~f.flag);
  if (others != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", others);
    text += (text.empty() ? "" : " ") + std::string(hex);
  }
  return text.empty() ? "-" : text;
}

// Holds copies of what the list contains, so that the ACL's memory can be freed before anything is
// printed.
struct AclView {
  std::vector<std::string> roles;  // by slot, "" for none
  struct Entry {
    std::string name;
    WORD level;
    WORD flags;
    ACL_PRIVILEGES privileges;
  };
  std::vector<Entry> entries;
};

// Reads roles, entries and the current user's access while the ACL handle is alive, frees it, and
// then prints from the copies.
int acl(const std::string &path) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  DHANDLE handle = NULLHANDLE;
  if (STATUS status = NSFDbReadACL(db.handle(), &handle)) return failed(path + ": ACL", status);
  AclView view;
  for (WORD slot = 0; slot < ACL_PRIVCOUNT; ++slot) {
    // Zero-filled so that a slot for which no name is written reads as "". One string is added for
    // each slot regardless, which keeps the index in roles equal to the slot number.
    char name[ACL_PRIVNAMEMAX + 1] = {};
    ACLGetPrivName(handle, slot, name);
    view.roles.emplace_back(name);
  }
  ACLEnumEntries(
      handle,
      [](void *context, const char *name, WORD level, const ACL_PRIVILEGES *privileges, WORD flags) -> STATUS {
        // The name becomes a std::string and the privileges are copied by value, since both
        // pointers belong to the enumeration.
        static_cast<AclView *>(context)->entries.push_back({name, level, flags, *privileges});
        return NOERROR;
      },
      &view);
  char me[MAXUSERNAME + 1] = {};
  // The name of the current ID is the one looked up, so the last printed line tells what access
  // this user gets and which entry grants it. The lookup needs the ACL handle and must come before
  // OSMemFree.
  SECKFMUserInfo(KFM_ui_GetUserInfo, me, nullptr);
  WORD myLevel = 0;
  char myEntry[MAXUSERNAME] = {};
  ACLLookupAccess(handle, me, &myLevel, nullptr, nullptr, myEntry);
  OSMemFree(handle);

  std::printf("%-40s  %-9s  %-17s  %s\n", "ENTRY", "LEVEL", "FLAGS", "ROLES");
  for (const AclView::Entry &entry : view.entries) {
    std::string roles;
    for (WORD slot = 0; slot < ACL_PRIVCOUNT; ++slot) {
      if (!ACL_IS_PRIV_SET(entry.privileges, slot)) continue;
      // A privilege bit can be set for a slot that has no role name. Such a slot is shown by
      // number, for example "#5", and a named one as "[Name]".
      const std::string role = view.roles[slot].empty() ? "#" + std::to_string(slot) : "[" + view.roles[slot] + "]";
      roles += (roles.empty() ? "" : " ") + role;
    }
    std::printf("%-40s  %-9s  %-17s  %s\n", entry.name.c_str(), levelText(entry.level).c_str(),
                aclFlagsText(entry.flags).c_str(), roles.c_str());
  }
  std::string roles;
  for (WORD slot = 0; slot < ACL_PRIVCOUNT; ++slot)
    if (!view.roles[slot].empty()) roles += (roles.empty() ? "" : ", ") + std::to_string(slot) + " [" + view.roles[slot] + "]";
  std::printf("Roles: %s\n", roles.empty() ? "none" : roles.c_str());
  std::printf("Entry of %s: %s (entry %s)\n", me, levelText(myLevel).c_str(), myEntry);
  return 0;
}

// ---- Views -----------------------------------------------------------------

struct ViewItems {
  // Filled by viewItems from $TITLE, $FORMULA, $ColumnFormulas and $ColumnOptions. An empty text
  // means that the item is absent or empty, or that the note could not be opened.
  std::string title, selection, formulas, options;
  NOTEID id = 0;
  int64_t changed = 0;
};

// The design items of a view note, as text.
ViewItems viewItems(DBHANDLE db, NOTEID id) {
  ViewItems items;
  items.id = id;
  NOTEHANDLE note = 0;
  if (NSFNoteOpen(db, id, 0, &note) != NOERROR) return items;
  NSFItemScan(
      note,
      [](WORD, WORD, const char *name, WORD nameLength, const void *value, DWORD valueLength,
         void *context) -> STATUS {
        auto *out = static_cast<ViewItems *>(context);
        const auto *bytes = static_cast<const unsigned char *>(value);
        const WORD type = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
        const std::string_view data(reinterpret_cast<const char *>(bytes) + 2, valueLength - 2);
        const std::string itemName(name, nameLength);
        // Item names are matched without regard to case. Items other than these four leave target
        // null and are passed over.
        std::string *target = strcasecmp(itemName.c_str(), "$TITLE") == 0            ? &out->title
                              : strcasecmp(itemName.c_str(), "$FORMULA") == 0         ? &out->selection
                              : strcasecmp(itemName.c_str(), "$ColumnFormulas") == 0  ? &out->formulas
                              : strcasecmp(itemName.c_str(), "$ColumnOptions") == 0   ? &out->options
                                                                                       : nullptr;
        // The first item with content wins, so a later item of the same name does not replace it.
        // Text is taken as it is, and other types, such as a compiled formula, go through
        // valueText.
        if (target != nullptr && target->empty())
          *target = type == TYPE_TEXT ? std::string(data) : nsfinspect::valueText(type, data);
        return NOERROR;
      },
      &items);
  NSFNoteClose(note);
  return items;
}

// Collects the NOTEIDs of the view notes. The formula is null, so the note class alone selects.
std::vector<NOTEID> viewNotes(DBHANDLE db) {
  std::vector<NOTEID> ids;
  NSFSearch(
      db, NULLHANDLE, nullptr, 0, NOTE_CLASS_VIEW, nullptr,
      [](void *context, const SEARCH_MATCH *match, const ITEM_TABLE *) -> STATUS {
        static_cast<std::vector<NOTEID> *>(context)->push_back(match->ID);
        return NOERROR;
      },
      &ids, nullptr);
  return ids;
}

// What the file holds of a view's index, read without writing: its state,
// and whether it was built from the view note as it is now.
struct IndexFacts {
  notesrt::views::IndexState state;
  // True only when an index exists, the view note was found with the same change key that the
  // index recorded, and the index has the format this program knows. The counts and times in state
  // are shown only then.
  bool followsDesign = false;
  int64_t lastChange = 0;
};

// Goes beneath the API to the file's own connection, because opening the collection could create
// or update the index. The caller must pass the handle of an open database.
IndexFacts indexFacts(DBHANDLE db, NOTEID view) {
  IndexFacts facts;
  // The API's lock covers both the handle lookup and the reads, so the file and its index cannot
  // be changed halfway by an API call on another thread.
  std::lock_guard<std::recursive_mutex> lock(notesrt::db::apiMutex());
  try {
    notesrt::store::DatabaseFile &file = *notesrt::db::databaseHandle(db).file;
    facts.state = notesrt::views::readIndexState(file.connection(), view);
    facts.lastChange = notesrt::views::lastChangeOf(file.connection());
    const std::optional<notesrt::store::NoteRecord> note = file.noteInfo(view);
    facts.followsDesign = facts.state.exists && note && note->changed == facts.state.designChanged &&
                          facts.state.format == notesrt::views::kIndexFormat;
  } catch (const notesrt::store::StoreError &) {
    // A store that cannot be read is reported like a view without an index, so callers need to
    // test only exists and followsDesign.
    facts.state.exists = false;
  }
  return facts;
}

// How many documents changed after the index's last update.
DWORD documentsChangedSince(DBHANDLE db, int64_t untilKey) {
  // The index stores its time as a 64-bit key, while the modified-note table is asked with a
  // TIMEDATE. When no table comes back, including when nothing changed, the count is 0.
  const TIMEDATE since = notesrt::store::timeDateOfKey(untilKey);
  TIMEDATE until{};
  DHANDLE table = NULLHANDLE;
  if (NSFDbGetModifiedNoteTable(db, NOTE_CLASS_DOCUMENT, since, &until, &table) != NOERROR) return 0;
  const DWORD count = IDEntries(table);
  IDDestroyTable(table);
  return count;
}

// Prints each view's design and then one of three index states: missing, of an older design, or
// usable with its counts. The order of the tests matters, as followsDesign is also false for a
// missing index.
int views(const std::string &path) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  const std::vector<NOTEID> ids = viewNotes(db.handle());
  if (ids.empty()) std::printf("No views.\n");
  for (NOTEID id : ids) {
    const ViewItems items = viewItems(db.handle(), id);
    std::printf("View %u (0x%X): %s\n", id, id, items.title.c_str());
    std::printf("  Selection: %s\n", items.selection.empty() ? "(every document)" : items.selection.c_str());
    std::printf("  Columns:   %s\n", items.formulas.empty() ? "(none)" : items.formulas.c_str());
    std::printf("  Options:   %s\n", items.options.empty() ? "(none)" : items.options.c_str());
    const IndexFacts facts = indexFacts(db.handle(), id);
    if (!facts.state.exists) {
      std::printf("  Index:     none yet (made at the first open)\n");
    } else if (!facts.followsDesign) {
      std::printf("  Index:     of an older design (rebuilt at the next open)\n");
    } else {
      std::printf("  Index:     %lld documents, %lld categories, complete up to %s",
                  static_cast<long long>(facts.state.documents), static_cast<long long>(facts.state.categories),
                  timeText(notesrt::store::timeDateOfKey(facts.state.untilKey)).c_str());
      // Comparing the two keys first saves building a note table for an index that is up to date.
      // The change may have been to something other than a document, so the count can still be 0
      // and is then left out.
      const DWORD pending = facts.lastChange > facts.state.untilKey
                                ? documentsChangedSince(db.handle(), facts.state.untilKey)
                                : 0;
      if (pending > 0) std::printf("; %u documents changed since", pending);
      std::printf("\n");
    }
  }
  return 0;
}

// Column values of an entry's ITEM_VALUE_TABLE joined by " | " (only the
// values that are not empty texts, when skipEmpty).
std::string columnsText(const unsigned char *table, size_t *length, bool skipEmpty) {
  // The table is its total length, the number of values, one length word for each value, and then
  // the values, each with a leading type word. With 2 values the data starts at 4 + 2 * 2 = 8;
  // lengths 6 and 10 put the second value at 14 and the end at 24.
  const WORD total = static_cast<WORD>(table[0] | (table[1] << 8));
  const WORD items = static_cast<WORD>(table[2] | (table[3] << 8));
  std::string text;
  size_t at = 4 + 2u * items;
  for (WORD i = 0; i < items; ++i) {
    const WORD valueLength = static_cast<WORD>(table[4 + 2 * i] | (table[5 + 2 * i] << 8));
    const WORD type = static_cast<WORD>(table[at] | (table[at + 1] << 8));
    const std::string_view data(reinterpret_cast<const char *>(table + at + 2), valueLength - 2u);
    at += valueLength;
    if (skipEmpty && type == TYPE_TEXT && data.empty()) continue;
    // Unless empty texts are skipped, an empty first column keeps its separator so that columns
    // stay countable: "" and "a" give " | a". With skipEmpty the same values give just "a".
    text += (text.empty() && (skipEmpty || i == 0) ? "" : " | ") +
            (type == TYPE_TEXT ? std::string(data) : nsfinspect::valueText(type, data));
  }
  *length = total;
  return text;
}

// Prints entries in index order, read in batches. Returns 1 when there is no usable index or no
// match for the key, and 2 when a call fails.
int view(const std::string &path, const std::string &name, const std::string *key, bool update) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  NOTEID id = 0;
  if (STATUS status = NIFFindView(db.handle(), name.c_str(), &id)) return failed("view " + name, status);
  // Without --update a missing or outdated index is refused here with advice, before the
  // collection is opened. With --update this test is skipped, since the open below will build the
  // index.
  if (!update) {
    const IndexFacts facts = indexFacts(db.handle(), id);
    if (!facts.state.exists || !facts.followsDesign) {
      std::fprintf(stderr, "nsfinspect: view %s has %s; --update builds it\n", name.c_str(),
                   facts.state.exists ? "an index of an older design" : "no index yet");
      return 1;
    }
  }
  HCOLLECTION collection = 0;
  // These flags keep the open from updating or creating the index, which is what makes a plain
  // "view" leave the file unchanged.
  const WORD flags = update ? 0 : OPEN_NOUPDATE | OPEN_DO_NOT_CREATE;
  // The database handle is given twice because the view's design and the documents it shows come
  // from the same file.
  if (STATUS status = NIFOpenCollection(db.handle(), db.handle(), id, flags, NULLHANDLE, &collection, nullptr,
                                        nullptr, nullptr, nullptr))
    return failed("view " + name, status);
  COLLECTIONPOSITION position{};
  DWORD limit = 0xFFFFFFFF;
  WORD navigator = NAVIGATE_NEXT;
  int result = 0;
  if (key != nullptr) {
    DWORD matches = 0;
    // FIND_PARTIAL accepts entries that begin with the key. The call sets position to the first
    // match and matches to their number, which becomes the limit of the reading loop.
    const STATUS found = NIFFindByName(collection, key->c_str(), FIND_CASE_INSENSITIVE | FIND_PARTIAL, &position,
                                       &matches);
    if (found == ERR_NOT_FOUND) {
      std::printf("No entry matches \"%s\".\n", key->c_str());
      NIFCloseCollection(collection);
      return 1;
    }
    // Any other failure is kept in result, which stops the loop below from starting and still lets
    // the collection be closed at the end.
    if (found != NOERROR) result = failed("key", found);
    limit = matches;
    navigator = NAVIGATE_NEXT_NONCATEGORY;
  }
  const DWORD mask = READ_MASK_NOTEID | READ_MASK_INDENTLEVELS | READ_MASK_INDEXCHILDREN | READ_MASK_SUMMARYVALUES;
  DWORD shown = 0;
  // With a key the first read starts on the current position and skips 0, so the match itself is
  // included. Without one it skips 1 from the zero position to reach the first entry. Later rounds
  // skip 1 to leave the last entry already read: of 5 matches with 3 returned, the next round asks
  // for 2 more.
  for (WORD skip = key ? NAVIGATE_CURRENT : NAVIGATE_NEXT; result == 0 && shown < limit; skip = navigator) {
    DHANDLE buffer = NULLHANDLE;
    DWORD returned = 0;
    WORD signals = 0;
    if (STATUS status = NIFReadEntries(collection, &position, skip, skip == NAVIGATE_CURRENT ? 0 : 1, navigator,
                                       limit - shown, mask, &buffer, nullptr, nullptr, &returned, &signals)) {
      result = failed("entries", status);
      break;
    }
    // The call can succeed without a buffer when there is nothing to return, and the entry loop
    // then does not run.
    const auto *p = buffer ? static_cast<const unsigned char *>(OSLock(buffer)) : nullptr;
    for (DWORD i = 0; p != nullptr && i < returned; ++i) {
      NOTEID noteId;
      WORD level;
      DWORD children;
      // Each entry is packed in the order of the mask: NOTEID at 0, indent level at 4, child count
      // at 6 and the value table at 10. memcpy is used because entries vary in length and may lie
      // unaligned. A table of 24 bytes puts the next entry at 34.
      std::memcpy(&noteId, p, 4);
      std::memcpy(&level, p + 4, 2);
      std::memcpy(&children, p + 6, 4);
      size_t length = 0;
      // For a category the empty columns are left out, so its line shows just the category text
      // and its child count. Document lines keep them to hold the column order.
      const std::string columns = columnsText(p + 10, &length, (noteId & NOTEID_CATEGORY) != 0);
      const std::string indent(2u * level, ' ');
      if (noteId & NOTEID_CATEGORY) std::printf("%s+ %s (%u)\n", indent.c_str(), columns.c_str(), children);
      else std::printf("%s%-8u %s\n", indent.c_str(), noteId, columns.c_str());
      p += 10 + length;
    }
    if (buffer) {
      OSUnlock(buffer);
      OSMemFree(buffer);
    }
    shown += returned;
    // The signal says that entries remain beyond this buffer; without it the end of the view was
    // reached, even if shown is still below limit.
    if (!(signals & SIGNAL_MORE_TO_DO)) break;
  }
  NIFCloseCollection(collection);
  return result;
}

// Examines each path in turn and goes on after a bad one. The result is 1 if any path could not be
// resolved or had problems, otherwise 0.
int check(const std::vector<std::string> &paths) {
  int result = 0;
  for (const std::string &path : paths) {
    // Resolved as the runtime resolves database paths, then checked on a
    // read-only connection: a check never writes to the file.
    notesrt::db::ResolvedPath resolved;
    STATUS status = notesrt::db::resolvePath(path.c_str(), notesrt::db::dataDirectory(),
                                             notesrt::db::localServerName(), notesrt::db::Resolve::Existing, &resolved);
    // A directory resolves without an error but is no database file, so it is turned into an error
    // here.
    if (status == NOERROR && resolved.isDirectory) status = ERR_IS_DIRECTORY;
    if (status != NOERROR) {
      std::printf("%s: %s\n", path.c_str(), statusText(status).c_str());
      result = 1;
      continue;
    }
    const std::vector<std::string> problems = notesrt::store::DatabaseFile::checkFile(resolved.absolute);
    if (problems.empty()) std::printf("%s: sound\n", path.c_str());
    for (const std::string &problem : problems) std::printf("%s: %s\n", path.c_str(), problem.c_str());
    if (!problems.empty()) result = 1;
  }
  return result;
}

// Brings the index up to date with the given options and prints the counts of this run, followed
// by the index time read back from the database. An empty stopFile is passed as null.
int ftIndex(const std::string &path, WORD options, const std::string &stopFile) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  FT_INDEX_STATS stats{};
  if (STATUS status = FTIndex(db.handle(), options, stopFile.empty() ? nullptr : stopFile.c_str(), &stats))
    return failed("full-text index", status);
  TIMEDATE when{};
  FTGetLastIndexTime(db.handle(), &when);
  std::printf("Documents added:    %u\n", stats.DocsAdded);
  std::printf("Documents updated:  %u\n", stats.DocsUpdated);
  std::printf("Documents deleted:  %u\n", stats.DocsDeleted);
  std::printf("Bytes indexed:      %u\n", stats.BytesIndexed);
  std::printf("Index time:         %s\n", timeText(when).c_str());
  return 0;
}

// Asks for scores in addition to the caller's options, since the output has a score column. limit
// is 0 when --limit was not given.
int ftSearch(const std::string &path, const std::string &query, DWORD options, WORD limit) {
  Database db(path);
  if (db.status() != NOERROR) return failed(path, db.status());
  DHANDLE search = NULLHANDLE;
  if (STATUS status = FTOpenSearch(&search)) return failed("search", status);
  DWORD count = 0;
  DHANDLE results = NULLHANDLE;
  const STATUS status = FTSearch(db.handle(), search, NULLHANDLE, query.c_str(), options | FT_SEARCH_SCORES, limit,
                                 NULLHANDLE, &count, &results);
  if (status != NOERROR) {
    char where[256];
    // The detail about the query belongs to the search handle and has to be fetched before that
    // handle is closed.
    FTGetQueryError(search, where, sizeof where);
    FTCloseSearch(search);
    failed("full-text search", status);
    if (where[0] != '\0') std::fprintf(stderr, "nsfinspect: %s\n", where);
    return 2;
  }
  FTCloseSearch(search);
  // No hits is a valid answer, reported by a null handle, so the exit code is 0. The handle must
  // not be locked in that case.
  if (results == NULLHANDLE) {
    std::printf("No document matches.\n");
    return 0;
  }
  const auto *p = static_cast<const unsigned char *>(OSLock(results));
  FT_SEARCH_RESULTS header{};
  // The buffer holds the header, then all NOTEIDs of 4 bytes each, then one score byte for each
  // hit. With 3 hits the IDs are at 0, 4 and 8 after the header and the scores at 12, 13 and 14.
  std::memcpy(&header, p, sizeof header);
  std::printf("%-8s  %s\n", "NOTEID", "SCORE");
  for (DWORD i = 0; i < header.NumHits; ++i) {
    NOTEID id = 0;
    std::memcpy(&id, p + sizeof header + 4u * i, 4);
    // The score bytes are there only if the header says so; reading them without that flag would
    // run past the IDs.
    const unsigned score = (header.Flags & FT_RESULTS_SCORES) ? p[sizeof header + 4u * header.NumHits + i] : 0;
    std::printf("%-8u  %u\n", id, score);
  }
  std::printf("%u documents\n", header.NumHits);
  OSUnlock(results);
  OSMemFree(results);
  return 0;
}

}  // namespace

// Parses the command line, runs one command between NotesInit and NotesTerm, and returns its code.
int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Accepted only as the first argument, and applied before NotesInit so that the runtime starts
  // with this directory. NOTES_INI is removed so that a setting inherited from the shell is not in
  // effect beside it.
  if (args.size() >= 2 && args[0] == "--data") {
    setenv("NOTES_DATA", args[1].c_str(), 1);
    unsetenv("NOTES_INI");
    args.erase(args.begin(), args.begin() + 2);
  }
  // Answered before the runtime starts, so help works without a data directory. Asked-for help
  // goes to stdout with code 0, a missing command to stderr with 2.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (STATUS status = NotesInit()) return failed("NotesInit", status);
  const std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // Stays 2 whenever no command runs, which covers an unknown command, a wrong number of arguments
  // and an option not understood.
  int result = 2;
  if (command == "list") {
    bool recursive = false;
    std::string directory;
    for (const std::string &a : rest) {
      if (a == "--recursive" || a == "-r") recursive = true;
      else directory = a;
    }
    result = list(directory, recursive);
  } else if (command == "info" && rest.size() == 1) {
    result = info(rest[0]);
  } else if (command == "notes" && !rest.empty()) {
    result = notes(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
  } else if (command == "acl" && rest.size() == 1) {
    result = acl(rest[0]);
  } else if (command == "views" && rest.size() == 1) {
    result = views(rest[0]);
  } else if (command == "view" && rest.size() >= 2) {
    std::string key;
    // keyGiven is kept apart from the text so that an empty key still counts as a key.
    bool keyGiven = false, update = false, understood = true;
    for (size_t i = 2; i < rest.size(); ++i) {
      if (rest[i] == "--update") update = true;
      else if (rest[i] == "--key" && i + 1 < rest.size()) keyGiven = true, key = rest[++i];
      else understood = false;
    }
    if (understood) result = view(rest[0], rest[1], keyGiven ? &key : nullptr, update);
    else std::fputs(kUsage, stderr);
  } else if (command == "check" && !rest.empty()) {
    result = check(rest);
  } else if (command == "ft-index" && !rest.empty()) {
    WORD options = 0;
    std::string stopFile;
    bool understood = true;
    for (size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == "--reindex") options |= FT_INDEX_REINDEX;
      else if (rest[i] == "--stem") options |= FT_INDEX_STEM_INDEX;
      else if (rest[i] == "--case") options |= FT_INDEX_CASE_SENS;
      else if (rest[i] == "--psw") options |= FT_INDEX_PSW;
      else if (rest[i] == "--stop" && i + 1 < rest.size()) stopFile = rest[++i];
      else understood = false;
    }
    // Without options the index keeps the ones it has.
    if (options == 0) options = FT_INDEX_AUTOOPTIONS;
    if (understood) result = ftIndex(rest[0], options, stopFile);
    else std::fputs(kUsage, stderr);
  } else if (command == "ft-search" && rest.size() >= 2) {
    DWORD options = 0;
    long limit = 0;
    bool understood = true;
    for (size_t i = 2; i < rest.size(); ++i) {
      if (rest[i] == "--date") options |= FT_SEARCH_SORT_DATE;
      else if (rest[i] == "--ascend") options |= FT_SEARCH_SORT_ASCEND;
      else if (rest[i] == "--limit" && i + 1 < rest.size()) {
        char *end = nullptr;
        limit = std::strtol(rest[++i].c_str(), &end, 10);
        // The limit is later narrowed to a WORD, where 65536 would turn into 0, so larger values
        // are refused. The test of *end refuses trailing characters, as in "10x".
        if (*end != '\0' || limit < 0 || limit > 65535) understood = false;
      } else understood = false;
    }
    if (understood) result = ftSearch(rest[0], rest[1], options, static_cast<WORD>(limit));
    else std::fputs(kUsage, stderr);
  } else {
    std::fputs(kUsage, stderr);
  }
  // The commands' Database objects were destroyed when their functions returned, so their handles
  // are closed before the runtime ends.
  NotesTerm();
  return result;
}
