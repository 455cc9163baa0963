// NSFSearch and NSFDbLocateByReplicaID: the file-type search over a directory
// (which files match, and the summary items of each), the note search of a
// database by class, change time and selection formula, and the look-up of a
// database by its replica ID. Databases met on the way are only read
// (readHeaderOnly), never opened for writing. The formula is evaluated
// through notes/search; the language itself is notes/formula's.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "notes/api/search.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"
#include "notes/db/paths.h"
#include "notes/search/search_page.h"
#include "notes/search/selection.h"
#include "notes/store/time_keys.h"

using notesrt::db::guarded;
using notesrt::store::fail;

namespace {

using namespace notesrt;

enum class Kind { File, Directory };

// Which names each file type takes (extension compared without regard to
// case; an empty list takes every file).
struct FileTypeRule {
  WORD type;
  bool directoriesOnly;
  const char *extensions[4];
};

constexpr FileTypeRule kFileTypes[] = {
    {FILE_ANY, false, {}},
    {0x0001, false, {".nsf"}},  // replicas: note files
    {0x0002, false, {".ntf"}},  // design templates
    {0x0003, false, {".box"}},  // mailboxes
    {FILE_DBANY, false, {".nsf", ".ntf", ".box"}},
    {FILE_FTANY, false, {".ft"}},
    {FILE_MDMTYPE, false, {".mdm"}},
    {FILE_DIRSONLY, true, {}},
    {FILE_VPCTYPE, false, {".vpc"}},
};

// Files that belong to a database file beside them, never listed on their own.
constexpr const char *kCompanionSuffixes[] = {"-wal", "-shm", "-journal", db::kInUseLockSuffix};

bool hasSuffixIgnoringCase(const std::string &name, const char *suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

bool isDatabaseName(const std::string &name) {
  return hasSuffixIgnoringCase(name, ".nsf") || hasSuffixIgnoringCase(name, ".ntf") ||
         hasSuffixIgnoringCase(name, ".box");
}

bool takes(const FileTypeRule &rule, const std::string &name) {
  if (rule.extensions[0] == nullptr) return true;
  for (const char *extension : rule.extensions)
    if (extension != nullptr && hasSuffixIgnoringCase(name, extension)) return true;
  return false;
}

struct Found {
  std::string absolute;
  Kind kind;
  struct stat info;
};

struct DirCloser {
  void operator()(DIR *dir) const { closedir(dir); }
};

// Every entry below directory (sorted by path at the end), hidden names and
// database companions left out; descends when recurse.
void walk(const std::string &directory, bool recurse, std::vector<Found> *out) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return;  // unreadable directories are passed over
  std::vector<std::string> names;
  while (const dirent *entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    bool companion = false;
    for (const char *suffix : kCompanionSuffixes) companion = companion || hasSuffixIgnoringCase(name, suffix);
    if (!companion) names.push_back(name);
  }
  dir.reset();
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    Found found{directory + "/" + name, Kind::File, {}};
    if (stat(found.absolute.c_str(), &found.info) != 0) continue;
    if (S_ISDIR(found.info.st_mode)) {
      found.kind = Kind::Directory;
      out->push_back(found);
      if (recurse) walk(found.absolute, true, out);
    } else if (S_ISREG(found.info.st_mode)) {
      out->push_back(found);
    }
  }
}

// Builds an ITEM_TABLE summary buffer.
class SummaryBuilder {
 public:
  void text(const char *name, const std::string &value) {
    std::string typed;
    store::putWord(typed, TYPE_TEXT);
    add(name, typed + value);
  }
  void number(const char *name, double value) {
    std::string typed;
    store::putWord(typed, TYPE_NUMBER);
    typed.append(reinterpret_cast<const char *>(&value), sizeof value);
    add(name, typed);
  }
  void time(const char *name, const TIMEDATE &value) {
    std::string typed;
    store::putWord(typed, TYPE_TIME);
    add(name, typed + store::bytesOf(value));
  }
  void item(const std::string &name, const std::string &typedValue) { add(name, typedValue); }

  // The buffer (items that would take it beyond 64 KB were left out).
  std::string finish() const {
    std::string out;
    const size_t total = 4 + 4 * items_.size() + body_.size();
    store::putWord(out, static_cast<uint16_t>(total));
    store::putWord(out, static_cast<uint16_t>(items_.size()));
    for (const auto &item : items_) {
      store::putWord(out, item.first);
      store::putWord(out, item.second);
    }
    return out + body_;
  }
  size_t size() const { return 4 + 4 * items_.size() + body_.size(); }

 private:
  void add(const std::string &name, const std::string &typedValue) {
    // Items that would not fit the 16-bit lengths are left out.
    if (name.size() > 0xFFFF || typedValue.size() > 0xFFFF) return;
    if (size() + 4 + name.size() + typedValue.size() > 0xFFFF) return;
    items_.emplace_back(static_cast<uint16_t>(name.size()), static_cast<uint16_t>(typedValue.size()));
    body_ += name;
    body_ += typedValue;
  }
  std::vector<std::pair<uint16_t, uint16_t>> items_;
  std::string body_;
};

STATUS deliver(NSFSEARCHPROC callback, void *context, SEARCH_MATCH &match, const std::string *summary) {
  match.SummaryLength = summary ? static_cast<WORD>(summary->size()) : 0;
  // The callback may call back into the runtime: the API lock is recursive.
  return callback(context, &match, summary ? reinterpret_cast<const ITEM_TABLE *>(summary->data()) : nullptr);
}

STATUS fileTypeSearch(const db::OpenDatabase &directory, WORD searchFlags, WORD fileFlags, NSFSEARCHPROC callback,
                      void *context) {
  const WORD type = fileFlags & FILE_TYPEMASK;
  const FileTypeRule *rule = nullptr;
  for (const FileTypeRule &candidate : kFileTypes)
    if (candidate.type == type) rule = &candidate;
  if (rule == nullptr) return ERR_BAD_PARAMETER;
  std::vector<Found> entries;
  walk(directory.absolute, (fileFlags & FILE_RECURSE) != 0, &entries);
  const std::string dataDirectory = db::dataDirectory();
  std::vector<std::pair<std::string, const Found *>> matches;
  for (const Found &entry : entries) {
    const std::string name = entry.absolute.substr(entry.absolute.rfind('/') + 1);
    const bool wanted = entry.kind == Kind::Directory ? rule->directoriesOnly || (fileFlags & FILE_DIRS) != 0
                                                      : !rule->directoriesOnly && takes(*rule, name);
    if (wanted) matches.emplace_back(db::canonicalOf(entry.absolute, dataDirectory), &entry);
  }
  std::sort(matches.begin(), matches.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[path, entry] : matches) {
    const std::string name = entry->absolute.substr(entry->absolute.rfind('/') + 1);
    const bool database = entry->kind == Kind::File && isDatabaseName(name);
    SEARCH_MATCH match{};
    match.SERetFlags = SE_FMATCH;
    std::string summary;
    if (searchFlags & SEARCH_SUMMARY) {
      SummaryBuilder builder;
      builder.text("$Path", path);
      builder.text("$Type", entry->kind == Kind::Directory ? "$DIR" : database ? "$NOTEFILE" : "$FILE");
      builder.number("$Length", static_cast<double>(entry->info.st_size));
      builder.time("$Modified", store::timeDateOfUnix(entry->info.st_mtim.tv_sec, entry->info.st_mtim.tv_nsec));
      if (database) {
        try {
          const store::DatabaseHeader header = store::DatabaseFile::readHeaderOnly(entry->absolute);
          builder.text("$Title", header.info.substr(0, header.info.find('\n')));
          builder.text("$Info", header.info);
        } catch (const store::StoreError &) {
          // Not readable as a database: listed without a title.
        }
      }
      summary = builder.finish();
    }
    if (STATUS status = deliver(callback, context, match, (searchFlags & SEARCH_SUMMARY) ? &summary : nullptr))
      return status;
  }
  return NOERROR;
}

constexpr size_t kSearchPage = 256;

// A since-time that asks for every note: none, the wildcard or zero.
bool sinceEverything(const TIMEDATE *since) {
  return since == nullptr || store::isWildcard(*since) || (since->Innards[0] == 0 && since->Innards[1] == 0);
}

STATUS noteSearch(db::OpenDatabase &database, const formula::CompiledFormula *formula, WORD searchFlags,
                  WORD classMask, const TIMEDATE *since, NSFSEARCHPROC callback, void *context, TIMEDATE *retUntil) {
  const int64_t sinceKey = since ? store::keyOf(*since) : -1;
  // Notes that changed since the time given and no longer match are told as
  // well (SE_FNOMATCH), so that a caller keeping results can drop them.
  const bool tellNonMatches = !sinceEverything(since);
  search::DatabaseFacts facts;
  if (formula != nullptr) facts = search::factsOf(*database.file, database.canonical);
  // Of each note only the items the formula reads and the summary takes.
  const search::ItemChoice items = search::itemsToRead(formula, (searchFlags & SEARCH_SUMMARY) != 0);
  int64_t until = 0;
  bool first = true;
  NOTEID after = 0;
  // Pages of notes, each from its own snapshot, so that the callback may use
  // the database (even write to it) between pages. The until time is the first
  // page's: a note changed during the search may come again in the next round,
  // but none is missed.
  for (;;) {
    int64_t pageUntil = 0;
    std::vector<store::NoteRecord> page =
        search::searchPage(*database.file, classMask, sinceKey, after, kSearchPage, items, &pageUntil);
    if (first) until = pageUntil;
    first = false;
    for (const store::NoteRecord &note : page) {
      if (!db::mayRead(database, note.noteClass)) continue;  // documents stay hidden from Depositor access
      bool selected = true;
      if (formula != nullptr) {
        if (const STATUS status = search::selects(*formula, note, facts, &selected)) return status;
        if (!selected && !tellNonMatches) continue;
      }
      SEARCH_MATCH match{};
      match.ID = note.id;
      match.OriginatorID = note.oid;
      match.NoteClass = note.noteClass;
      match.SERetFlags = selected ? SE_FMATCH : SE_FNOMATCH;
      match.Privileges = static_cast<BYTE>(note.privileges);
      std::string summary;
      if (searchFlags & SEARCH_SUMMARY) {
        SummaryBuilder builder;
        for (const store::StoredItem &item : note.items)
          if (item.flags & ITEM_SUMMARY) builder.item(item.name, item.typedValue);
        summary = builder.finish();
      }
      if (STATUS status = deliver(callback, context, match, (searchFlags & SEARCH_SUMMARY) ? &summary : nullptr))
        return status;
    }
    if (page.size() < kSearchPage) break;
    after = page.back().id;
  }
  if (retUntil) *retUntil = store::timeDateOfKey(until);
  return NOERROR;
}

// Database files below directory in byte order of their paths.
std::vector<std::string> databasesBelow(const std::string &directory) {
  std::vector<Found> entries;
  walk(directory, true, &entries);
  std::vector<std::string> paths;
  for (const Found &entry : entries)
    if (entry.kind == Kind::File && isDatabaseName(entry.absolute.substr(entry.absolute.rfind('/') + 1)))
      paths.push_back(entry.absolute);
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

NOTESAPI STATUS NSFSearch(DBHANDLE handle, DHANDLE formula, const char * /*viewTitle*/, WORD searchFlags,
                          WORD noteClassMask, const TIMEDATE *since, NSFSEARCHPROC callback, void *context,
                          TIMEDATE *retUntil) {
  return guarded([&]() -> STATUS {
    if (callback == nullptr) return ERR_BAD_PARAMETER;
    db::OpenDatabase &target = db::anyHandle(handle);
    if (searchFlags & SEARCH_FILETYPE) {
      if (!target.isDirectory) return ERR_SEARCH_FLAGS;
      return fileTypeSearch(target, searchFlags, noteClassMask, callback, context);
    }
    if (target.isDirectory) return ERR_DIRECTORY_HANDLE;
    if (formula == NULLHANDLE)
      return noteSearch(target, nullptr, searchFlags, noteClassMask, since, callback, context, retUntil);
    formula::CompiledFormula selection;
    if (const STATUS status = search::loadFormulaHandle(formula, selection)) return status;
    return noteSearch(target, &selection, searchFlags, noteClassMask, since, callback, context, retUntil);
  });
}

NOTESAPI STATUS NSFDbLocateByReplicaID(DBHANDLE handle, const TIMEDATE *replicaID, char *retPath,
                                       WORD pathMaxLength) {
  return guarded([&]() -> STATUS {
    if (replicaID == nullptr || retPath == nullptr || pathMaxLength == 0) return ERR_BAD_PARAMETER;
    retPath[0] = '\0';
    const db::OpenDatabase &where = db::anyHandle(handle);
    const std::string directory =
        where.isDirectory ? where.absolute : where.absolute.substr(0, where.absolute.rfind('/'));
    const std::string dataDirectory = db::dataDirectory();
    for (const std::string &path : databasesBelow(directory.empty() ? "/" : directory)) {
      store::DatabaseHeader header;
      try {
        header = store::DatabaseFile::readHeaderOnly(path);
      } catch (const store::StoreError &) {
        continue;  // not a database, or damaged: passed over
      }
      if (header.replica.ID.Innards[0] != replicaID->Innards[0] ||
          header.replica.ID.Innards[1] != replicaID->Innards[1])
        continue;
      const std::string found = db::canonicalOf(path, dataDirectory);
      // A path cut short would name another file: refuse rather than cut.
      if (found.size() >= pathMaxLength) return ERR_PATH_TOO_LONG;
      std::memcpy(retPath, found.c_str(), found.size() + 1);
      return NOERROR;
    }
    return ERR_REPLICA_NOT_FOUND;
  });
}
