// DatabaseCreate, DatabaseDelete, DatabaseCompact (by path) and DatabaseCopy,
// DatabaseInfoSet, DatabaseReplicaInfoSet, DatabaseDeletions (on open
// database IDs): their arguments, the replica-information stem as a table,
// and the collection of deletion stubs.
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/core/session.h"
#include "package/databases/database_operations.h"
#include "package/databases/ln_database.h"
#include "package/databases/note_id_stem.h"
#include "package/databases/operation_support.h"

namespace talvorin {

using namespace databases;

namespace {

constexpr const char *kNoDatabaseNameText = "Must provide a Database name";
constexpr int32_t kDefaultDbClass = DBCLASS_NOTEFILE;
constexpr int32_t kDefaultDocClasses = NOTE_CLASS_DOCUMENT;
// All bits set is the Notes wildcard time. It serves as the since-time DatabaseCopy falls back to,
// the start of the first round of DatabaseDeletions, and the default cutoff time of tail 4.
constexpr TIMEDATE kWildcard = {{0xFFFFFFFFu, 0xFFFFFFFFu}};

// The path argument of the by-path operations; false when it is empty (with
// text, when given) or cannot be copied.
bool readPath(int16_t argc, RXSTRING *argv, const char *emptyText, std::string *path) {
  if (!given(argc, argv, 1)) {
    if (emptyText != nullptr) addErrorText(emptyText);
    return false;
  }
  return argCopy(path, argv[1]) == 0;
}

// Runs a by-path Notes call after the session check; the reported status.
template <typename Call>
int32_t byPath(Call call) {
  // The Notes call comes in as a callable so that none of it runs before NotesInit: a refusal
  // returns here with call not invoked.
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  STATUS status = call();
  reportNotesStatus(status);
  return status;
}

// ---------------------------------------------------------------------------
// DatabaseReplicaInfoSet: the stem, tail by tail

// Reads one tail of the stem into the record; the read status.
using ReplicaTailReader = int (*)(const char *name, DBREPLICAINFO *info);

struct ReplicaTail {
  uint32_t tail;
  ReplicaTailReader read;
  const char *failureText;  // added after the reader's texts; nullptr: none of its own
};

int readReplicaId(const char *name, DBREPLICAINFO *info) {
  // This tail alone passes false and no default; the other three pass true with a default (0 or
  // the wildcard), so there is no fallback value for the replica ID.
  return varFixed(name, false, nullptr, 0, &info->ID, sizeof info->ID);
}

int readReplicationFlags(const char *name, DBREPLICAINFO *info) {
  // The parser yields 32 bits while the record holds a WORD, so the value goes through a local and
  // is narrowed after a good read; a failed read leaves info->Flags as it was.
  int32_t flags = 0;
  const int status = varConverted(name, true, 0, flagParser(kReplFlags), &flags);
  if (status == kReadOk) info->Flags = static_cast<WORD>(flags);
  return status;
}

int readCutoffInterval(const char *name, DBREPLICAINFO *info) {
  return varUShort(name, true, 0, &info->CutoffInterval);
}

int readCutoffTime(const char *name, DBREPLICAINFO *info) {
  return varFixed(name, true, reinterpret_cast<const char *>(&kWildcard), sizeof kWildcard, &info->Cutoff,
                  sizeof info->Cutoff);
}

// The tails DatabaseOpen writes below name.2, read back in the same order.
constexpr ReplicaTail kReplicaTails[] = {
    {1, readReplicaId, "Error getting ReplicaID information"},
    {2, readReplicationFlags, nullptr},
    {3, readCutoffInterval, "Error getting CutoffInterval"},
    {4, readCutoffTime, "Error getting Cutoff value"},
};

// The whole record from the stem; false after the texts of the first bad tail.
bool readReplicaStem(const std::string &stem, DBREPLICAINFO *info) {
  char element[kVariableNameBufferSize];
  for (const ReplicaTail &tail : kReplicaTails) {
    // A tail name that cannot be built ends the read before the reader runs, so the row's own text
    // is not added. Values read earlier stay in info, so the record is complete only after true.
    if (stemElementName(element, stem.c_str(), tail.tail) != 0) return false;
    if (tail.read(element, info) != kReadOk) {
      if (tail.failureText != nullptr) addErrorText(tail.failureText);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// DatabaseDeletions: the stubs among the notes changed since a time

// An ID table of the runtime, destroyed with the object.
class IdTable {
 public:
  explicit IdTable(DHANDLE handle) : handle_(handle) {}
  ~IdTable() {
    if (handle_ != NULLHANDLE) IDDestroyTable(handle_);
  }
  // A copy would destroy the same table a second time.
  IdTable(const IdTable &) = delete;
  IdTable &operator=(const IdTable &) = delete;
  DHANDLE handle() const { return handle_; }

 private:
  DHANDLE handle_;
};

// Both members grow over all rounds of collectDeletions. IDs are not compared across rounds, so
// one that turns up in two tables counts twice, and a stub is then listed twice.
struct Deletions {
  uint32_t examined = 0;
  std::vector<NOTEID> stubs;  // NOTEID of each deleted note
};

// Takes the changed-note tables round after round, each from the until-time
// of the one before, until Notes reports that nothing changed since.
int32_t collectDeletions(LNDatabase &database, Deletions *found) {
  // adopt() returns 0 even for an ID the registry lacks; this check turns that case into 71002
  // before the handle is used.
  if (const int32_t unusable = database.checkUsable(); unusable != 0) return unusable;
  TIMEDATE since = kWildcard;
  for (;;) {
    TIMEDATE until = kWildcard;
    DHANDLE handle = NULLHANDLE;
    STATUS status = NSFDbGetModifiedNoteTable(database.handle(), NOTE_CLASS_ALL, since, &until, &handle);
    // Takes ownership before the status is looked at, so each return below, and the end of each
    // round, destroys the table.
    const IdTable table(handle);
    // Having nothing newer is the normal end of the loop, so it is not reported as an error; in
    // the first round it leaves both counts at 0. ERR() strips the flag bits from the status
    // before the comparison.
    if (ERR(status) == ERR_NO_MODIFIED_NOTES) return 0;
    if (status != NOERROR) {
      reportNotesStatus(status);
      return status;
    }
    NOTEID id = 0;
    // first tells IDScan to start at the beginning of the table; afterwards it moves on from the
    // value in id, so the loop body must leave id as IDScan set it.
    for (BOOL first = 1; IDScan(table.handle(), first, &id); first = 0) {
      ++found->examined;
      // RRV_DELETED is the top bit, set on the IDs of deleted notes. It is cleared in the stored
      // copy: 0x80000902 is listed as 0x00000902, while a scanned 0x00000902 is counted but not
      // listed.
      if ((id & RRV_DELETED) != 0) found->stubs.push_back(id & ~RRV_DELETED);
    }
    // An until-time that does not advance would give the same table forever.
    if (std::memcmp(&until, &since, sizeof until) == 0) return 0;
    since = until;
  }
}

// Sets the variable named by argument n to text when a name was given; 0 or 200000 + n.
int32_t setOptionalCount(int16_t argc, RXSTRING *argv, int n, uint32_t count) {
  if (!given(argc, argv, n)) return 0;
  const std::string text = std::to_string(count);
  return setArgNamedVar(argv[n], text.data(), text.size()) == 0 ? 0 : kSetFailedBase + n;
}

}  // namespace

// ---------------------------------------------------------------------------
// By path

int16_t opDatabaseCreate(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 2) return finish(kTooFewArguments, result);
    std::string path;
    if (!readPath(argc, argv, kNoDatabaseNameText, &path)) return finish(kBadArgumentBase + 1, result);
    int32_t dbClass = 0;
    if (readConvertedSilent(argumentOrEmpty(argc, argv, 2), kFetchOk, true, kDefaultDbClass,
                            flagParser(kDbClassFlags), &dbClass) != kReadOk)
      return finish(kBadArgumentBase + 2, result);
    uint16_t force = 0;
    if (readUShort(argumentOrEmpty(argc, argv, 3), kFetchOk, true, 0, &force) != kReadOk)
      return finish(kBadArgumentBase + 3, result);
    // A nonzero force lets Notes overwrite an existing file; with the default 0 the create fails
    // when the file exists.
    return finish(byPath([&] { return NSFDbCreate(path.c_str(), static_cast<WORD>(dbClass), force != 0); }),
                  result);
  });
}

int16_t opDatabaseDelete(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 2) return finish(kTooFewArguments, result);
    std::string path;
    // No text is passed for an empty path, so the code alone reports it here, unlike in create and
    // compact.
    if (!readPath(argc, argv, nullptr, &path)) return finish(kBadArgumentBase + 1, result);
    return finish(byPath([&] { return NSFDbDelete(path.c_str()); }), result);
  });
}

int16_t opDatabaseCompact(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 2) return finish(kTooFewArguments, result);
    std::string path;
    if (!readPath(argc, argv, kNoDatabaseNameText, &path)) return finish(kBadArgumentBase + 1, result);
    DWORD givenBack = 0;
    return finish(byPath([&] { return NSFDbCompact(path.c_str(), 0, &givenBack); }), result);
  });
}

// ---------------------------------------------------------------------------
// On open database IDs

int16_t opDatabaseCopy(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t sourceId = 0;
    uint16_t destinationId = 0;
    if (!readDatabaseId(argv[1], &sourceId)) return finish(kBadArgumentBase + 1, result);
    if (!readDatabaseId(argv[2], &destinationId)) return finish(kBadArgumentBase + 2, result);
    TIMEDATE since = kWildcard;
    if (given(argc, argv, 3) && !readTimeDate(argv[3], &since)) return finish(kBadArgumentBase + 3, result);
    int32_t classes = 0;
    if (readConvertedSilent(argumentOrEmpty(argc, argv, 4), kFetchOk, true, kDefaultDocClasses,
                            flagParser(kDocClassFlags), &classes) != kReadOk)
      return finish(kBadArgumentBase + 4, result);

    // Both objects adopt their handles and so borrow them: their destructors leave both databases
    // open for later calls.
    LNDatabase source;
    LNDatabase destination;
    if (const int32_t status = source.adopt(sourceId); status != 0) return finish(status, result);
    if (const int32_t status = destination.adopt(destinationId); status != 0) return finish(status, result);
    // Both checks are needed because adopt() also returns 0 for an unregistered ID. The
    // destination comes first, so with two bad IDs its text is the one the caller sees.
    if (const int32_t status = destination.checkUsable(); status != 0) return finish(status, result);
    if (const int32_t status = source.checkUsable(); status != 0) return finish(status, result);
    STATUS status = NSFDbCopy(source.handle(), destination.handle(), since, static_cast<WORD>(classes));
    reportNotesStatus(status);
    return finish(status, result);
  });
}

int16_t opDatabaseInfoSet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    // Every value is checked before the first field is written.
    std::array<std::optional<std::string>, kInfoFieldCount> fields;
    for (int field = 0; field < kInfoFieldCount; ++field) {
      // Field numbers start at 0 and their arguments at 2: the title, field 0, is argument 2, and
      // the design class, field 3, is argument 5.
      const int n = field + 2;
      if (!given(argc, argv, n)) continue;
      if (argv[n].strlength > kInfoFieldMaxLength) {
        addErrorText("New database title is too long.");
        return finish(kBadArgumentBase + n, result);
      }
      std::string text;
      if (argCopy(&text, argv[n]) != 0) return finish(kBadArgumentBase + n, result);
      fields[field] = std::move(text);
    }

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    for (int field = 0; field < kInfoFieldCount; ++field) {
      if (!fields[field]) continue;
      // Each call writes the buffer back on its own, so a failure at field 2 leaves fields 0 and 1
      // stored if they were given. An ID that adopt() found unregistered also surfaces here.
      if (const int32_t status = database.setInfoField(field, fields[field]->c_str()); status != 0)
        return finish(status, result);
    }
    return finish(0, result);
  });
}

int16_t opDatabaseReplicaInfoSet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    const std::string stem = trimmedText(argv[2]);
    DBREPLICAINFO info = {};
    if (stem.empty() || !readReplicaStem(stem, &info)) return finish(kBadArgumentBase + 2, result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    int32_t status = 0;
    // Called to fill the cache, not for the record it returns. Without a cached record
    // replaceCachedReplicaInfo() would change nothing and storeReplicaInfo() would return 0
    // without writing, so the operation would report success with the database unchanged.
    database.replicaInfo(&status);
    if (status != 0) return finish(status, result);
    database.replaceCachedReplicaInfo(info);
    return finish(database.storeReplicaInfo(), result);
  });
}

int16_t opDatabaseDeletions(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);

    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    // The REXX variables are set after the whole collection has succeeded, so a failing round sets
    // none of them.
    Deletions found;
    if (const int32_t status = collectDeletions(database, &found); status != 0) return finish(status, result);

    if (const int32_t failed = setOptionalCount(argc, argv, 2, found.examined); failed != 0)
      return finish(failed, result);
    // The variables are set one after the other: if this one fails, the count named by argument 2
    // is already set and the stem is not written.
    if (const int32_t failed = setOptionalCount(argc, argv, 3, static_cast<uint32_t>(found.stubs.size())); failed != 0)
      return finish(failed, result);
    if (given(argc, argv, 4)) {
      const std::string stem = trimmedText(argv[4]);
      if (setNoteIdStem(stem.c_str(), found.stubs) != 0) return finish(kSetFailedBase + 4, result);
    }
    return finish(0, result);
  });
}

}  // namespace talvorin
