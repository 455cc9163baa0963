// The storage engine's view of one database file: creation, the header row,
// saving and reading notes and stubs, change keys, copies, objects in chunks,
// compaction and the full check. Each change runs in one write transaction
// (BEGIN IMMEDIATE) and reads the header row inside it, so that NOTEIDs and
// change keys handed out by concurrent processes never collide.
#include "notes/store/database_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "notes/api/status.h"
#include "notes/core/text.h"
#include "notes/store/acl_tables.h"
#include "notes/store/file_probe.h"
#include "notes/store/save_rules.h"
#include "notes/store/schema.h"
#include "notes/store/time_keys.h"
#include "notes/time/calendar.h"

namespace notesrt::store {

namespace {

constexpr const char *kLogSuffixes[] = {"-wal", "-shm", "-journal"};

// A TIMEDATE for a new database ID: the current second with a random
// hundredth, strictly later than the last one this process made. It names the
// creation time; replica IDs are newReplicaId's.
TIMEDATE uniqueCreationTime() {
  static std::atomic<int64_t> last{0};
  thread_local std::mt19937 random{std::random_device{}()};
  const TIMEDATE now = currentTimeDate();
  const int64_t nowKey = keyOf(now);
  const int64_t candidate = nowKey - nowKey % 100 + static_cast<int64_t>(random() % 100);
  int64_t previous = last.load();
  int64_t chosen;
  do {
    chosen = std::max(candidate, previous + 1);
  } while (!last.compare_exchange_weak(previous, chosen));
  return timeDateOfKey(chosen, now);
}

uint64_t randomWord() {
  uint64_t value = 0;
  size_t done = 0;
  while (done < sizeof value) {
    const ssize_t got = getrandom(reinterpret_cast<char *>(&value) + done, sizeof value - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(ERR_DB_IO);
    }
    done += static_cast<size_t>(got);
  }
  return value;
}

// Uniform in [0, bound).
uint64_t randomBelow(uint64_t bound) {
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  for (;;) {
    const uint64_t value = randomWord();
    if (value < limit) return value % bound;
  }
}

STATUS statusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERR_ACCESS_DENIED;
    case EEXIST: return ERR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERR_DISK_FULL;
    case ENAMETOOLONG: return ERR_PATH_TOO_LONG;
    case EISDIR: return ERR_IS_DIRECTORY;
    default: return ERR_DB_IO;
  }
}

std::string directoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

uint64_t fileSize(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

void removeLogs(const std::string &path) {
  for (const char *suffix : kLogSuffixes) unlink((path + suffix).c_str());
}

bool isDataClass(WORD noteClass) { return (noteClass & NOTE_CLASS_DOCUMENT) != 0; }

std::string unidBytes(const TIMEDATE &file, const TIMEDATE &note) { return bytesOf(file) + bytesOf(note); }

void setUnid(ORIGINATORID &oid, std::string_view bytes) {
  if (bytes.size() != 16) fail(ERR_DAMAGED_DB);
  oid.File = timeDateOfBytes(bytes.substr(0, 8));
  oid.Note = timeDateOfBytes(bytes.substr(8, 8));
}

// The object ID of an item of TYPE_OBJECT: after the object type word.
constexpr size_t kObjectIdOffset = 2;

bool objectIdOfItem(const StoredItem &item, DWORD *objectId) {
  if (item.type() != TYPE_OBJECT || item.value().size() < kObjectIdOffset + 4) return false;
  *objectId = dwordAt(item.value(), kObjectIdOffset);
  return true;
}

struct HeaderWrite {
  int64_t lastChange;
  NOTEID nextNoteId;
  bool data;
  bool nonData;
  // A time of the zone to stamp the change in; the current zone when absent.
  std::optional<TIMEDATE> zoneOf = std::nullopt;
};

constexpr const char *kSelectNote =
    "SELECT noteid, unid, sequence, sequence_time, note_class, privileges, modified, changed, deleted, item_count "
    "FROM notes WHERE noteid = ?1";
constexpr const char *kSelectNoteByUnid =
    "SELECT noteid, unid, sequence, sequence_time, note_class, privileges, modified, changed, deleted, item_count "
    "FROM notes WHERE unid = ?1";
constexpr const char *kSelectHeader =
    "SELECT db_class, info, replica_id, db_id, repl_flags, cutoff_interval, cutoff, data_modified, "
    "nondata_modified, last_change, next_noteid, next_objectid FROM dbheader WHERE id = 1";

// The header row with the format version, read by one statement (one
// snapshot, with no transaction of its own to begin and end).
constexpr const char *kSelectHeaderAndVersion =
    "SELECT db_class, info, replica_id, db_id, repl_flags, cutoff_interval, cutoff, data_modified, "
    "nondata_modified, last_change, next_noteid, next_objectid, (SELECT version FROM schema_version) "
    "FROM dbheader WHERE id = 1";

DatabaseHeader readHeaderRow(Connection &connection, NOTEID *nextNoteId = nullptr, DWORD *nextObjectId = nullptr,
                             bool withVersion = false) {
  Query query(connection, withVersion ? kSelectHeaderAndVersion : kSelectHeader);
  if (!query.step()) fail(ERR_DAMAGED_DB);
  DatabaseHeader header;
  header.dbClass = static_cast<WORD>(query.integer(0));
  header.info = std::string(query.blob(1));
  header.replica.ID = timeDateOfBytes(query.blob(2));
  header.dbId = timeDateOfBytes(query.blob(3));
  header.replica.Flags = static_cast<WORD>(query.integer(4));
  header.replica.CutoffInterval = static_cast<WORD>(query.integer(5));
  header.replica.Cutoff = timeDateOfBytes(query.blob(6));
  header.dataModified = timeDateOfBytes(query.blob(7));
  header.nonDataModified = timeDateOfBytes(query.blob(8));
  header.lastChange = query.integer(9);
  if (nextNoteId) *nextNoteId = static_cast<NOTEID>(query.integer(10));
  if (nextObjectId) *nextObjectId = static_cast<DWORD>(query.integer(11));
  if (withVersion) header.schemaVersion = static_cast<int>(query.integer(12));
  return header;
}

// What a save takes from the header row: the last change key, the next
// NOTEID and the database ID (for new UNIDs); read inside the save's write
// transaction.
struct SaveHeader {
  int64_t lastChange = 0;
  NOTEID nextNoteId = 0;
  TIMEDATE dbId{};
};

SaveHeader readSaveHeader(Connection &connection) {
  Query query(connection, "SELECT last_change, next_noteid, db_id FROM dbheader WHERE id = 1");
  if (!query.step()) fail(ERR_DAMAGED_DB);
  SaveHeader header;
  header.lastChange = query.integer(0);
  header.nextNoteId = static_cast<NOTEID>(query.integer(1));
  header.dbId = timeDateOfBytes(query.blob(2));
  return header;
}

void writeHeaderChange(Connection &connection, const HeaderWrite &change) {
  const std::string stamp =
      bytesOf(change.zoneOf ? timeDateOfKey(change.lastChange, *change.zoneOf) : timeDateOfKey(change.lastChange));
  Query query(connection,
              "UPDATE dbheader SET last_change = ?1, next_noteid = ?2, "
              "data_modified = CASE WHEN ?3 THEN ?5 ELSE data_modified END, "
              "nondata_modified = CASE WHEN ?4 THEN ?5 ELSE nondata_modified END WHERE id = 1");
  query.bind(1, change.lastChange)
      .bind(2, change.nextNoteId)
      .bind(3, change.data)
      .bind(4, change.nonData)
      .bindBlob(5, stamp)
      .run();
}

// Connection settings of every connection that may write.
void configureWriter(Connection &connection) {
  connection.exec("PRAGMA synchronous = NORMAL");
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Removes a half-made file unless released.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      unlink(path_.c_str());
      removeLogs(path_);
    }
  }
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
  const std::string &path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Items of a range of notes (a range of one: a single note's), in note and
// item order.
constexpr const char *kRangeItems =
    "SELECT noteid, name, flags, type, value FROM items WHERE noteid BETWEEN ?1 AND ?2 ORDER BY noteid, position";

// The same taking only the rows of n names (1 to kNamedSlots; ?4 to ?(n+3),
// compared as SQLite's NOCASE does: it folds ASCII letters alone, as item
// names are compared, and takes all that equalIgnoringCase takes) or, with
// summary, of the flags in ?3, so that the rows left out never leave SQLite;
// takes() picks the rows out again. One statement text per count and
// summary, made once (the connection keeps its statements by the text's
// address); without summary the flags are not tested at all.
constexpr size_t kNamedSlots = 8;
const char *namedRangeItems(size_t names, bool summary) {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> made;
    for (const bool withSummary : {false, true}) {
      for (size_t n = 1; n <= kNamedSlots; ++n) {
        std::string sql =
            "SELECT noteid, name, flags, type, value FROM items WHERE noteid BETWEEN ?1 AND ?2 AND (";
        if (withSummary) sql += "(flags & ?3) != 0 OR ";
        sql += "CAST(name AS TEXT) COLLATE NOCASE IN (";
        for (size_t i = 0; i < n; ++i) sql += (i ? ", CAST(?" : "CAST(?") + std::to_string(4 + i) + " AS TEXT)";
        made.push_back(sql + ")) ORDER BY noteid, position");
      }
    }
    return made;
  }();
  return statements[(summary ? kNamedSlots : 0) + names - 1].c_str();
}

bool takes(const ItemFilter *filter, std::string_view name, WORD flags) {
  if (filter == nullptr || (filter->summary && (flags & ITEM_SUMMARY))) return true;
  for (const std::string &wanted : filter->names)
    if (equalIgnoringCase(wanted, name)) return true;
  return false;
}

// The items filter (null: every item) takes of the notes from NOTEID from to
// to, into the notes of page (ascending NOTEIDs) they belong to, from
// page[at] on.
void readItemsOfRange(Connection &connection, NOTEID from, NOTEID to, const ItemFilter *filter,
                      std::vector<NoteRecord> &page, size_t at) {
  const bool named = filter != nullptr && !filter->names.empty() && filter->names.size() <= kNamedSlots;
  Query items(connection, named ? namedRangeItems(filter->names.size(), filter->summary) : kRangeItems);
  items.bind(1, from).bind(2, to);
  if (named) {
    if (filter->summary) items.bind(3, ITEM_SUMMARY);
    for (size_t i = 0; i < filter->names.size(); ++i) items.bindBlob(static_cast<int>(4 + i), filter->names[i]);
  }
  while (items.step()) {
    const NOTEID id = static_cast<NOTEID>(items.integer(0));
    while (at < page.size() && page[at].id < id) ++at;
    if (at == page.size()) return;
    if (page[at].id != id) continue;  // a note of the range that is not in the page
    const std::string_view name = items.blob(1);
    const WORD flags = static_cast<WORD>(items.integer(2));
    if (!takes(filter, name, flags)) continue;
    if (page[at].items.empty()) page[at].items.reserve(8);
    page[at].items.push_back(makeItem(name, flags, static_cast<WORD>(items.integer(3)), items.blob(4)));
  }
}

// The items of a page of notes (ascending NOTEIDs) that filter takes: by one
// scan of the NOTEID range the page spans when the page fills most of that
// range, else note by note.
void readItemsOfPage(Connection &connection, std::vector<NoteRecord> &page, const ItemFilter *filter) {
  if (page.empty() || (filter != nullptr && filter->names.empty() && !filter->summary)) return;
  const NOTEID first = page.front().id, last = page.back().id;
  constexpr NOTEID kDenseEnough = 2;  // NOTEIDs in the range per note of the page, at most
  if ((last - first) / kNoteIdStep + 1 <= kDenseEnough * page.size()) {
    readItemsOfRange(connection, first, last, filter, page, 0);
  } else {
    for (size_t at = 0; at < page.size(); ++at) readItemsOfRange(connection, page[at].id, page[at].id, filter, page, at);
  }
}

// Whether SQLite's check of every page finds the file sound. Throws the
// status of a check that cannot run for another reason than damage.
bool pagesAreSound(Connection &connection) {
  try {
    Query check(connection, "PRAGMA quick_check(1)");
    return check.step() && check.blob(0) == "ok";
  } catch (const StoreError &error) {
    if (error.status == ERR_DAMAGED_DB) return false;
    throw;
  }
}

}  // namespace

TIMEDATE newReplicaId() {
  // Every instant of the years 1 to 9999, in hundredths: no two databases
  // should share a replica ID unless one is made a replica of the other.
  constexpr int64_t kInstants = (int64_t{td::kMaxJulianDay} - td::kMinJulianDay + 1) * kTicksPerDay;
  const int64_t key = int64_t{td::kMinJulianDay} * kTicksPerDay + static_cast<int64_t>(randomBelow(kInstants));
  return timeDateOfKey(key, currentTimeDate());
}

StoredItem makeItem(std::string_view name, WORD flags, WORD type, std::string_view value) {
  StoredItem item;
  item.name = std::string(name);
  item.flags = flags;
  item.typedValue.reserve(value.size() + 2);
  putWord(item.typedValue, type);
  item.typedValue.append(value);
  return item;
}

// ---- Whole files -----------------------------------------------------------

void DatabaseFile::create(const std::string &absolutePath, WORD dbClass, bool force, const std::string &creator) {
  const std::string directory = directoryOf(absolutePath);
  const std::string name = absolutePath.substr(directory.size() + (directory == "/" ? 0 : 1));
  TemporaryFile temporary(directory + "/." + name + ".new-" + std::to_string(getpid()) + "-" +
                          std::to_string(keyOf(currentTimeDate())));
  {
    // The file is made under a hidden name, whole, and only then given its
    // name, so that no other process ever opens a half-made database.
    const int fd = open(temporary.path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail(statusOfErrno(errno));
    close(fd);
    Connection connection(temporary.path(), Connection::Mode::ReadWrite);
    // Before the first table: free pages can then be given back to the file
    // system at once (the space of a write that failed) instead of at compaction.
    connection.exec("PRAGMA auto_vacuum = INCREMENTAL");
    connection.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    connection.exec("PRAGMA journal_mode = WAL");
    configureWriter(connection);
    Transaction transaction(connection, Transaction::Kind::Write);
    migrate(connection, 0);
    const TIMEDATE created = uniqueCreationTime();
    const TIMEDATE replica = newReplicaId();
    const TIMEDATE zero{};
    Query insert(connection,
                 "INSERT INTO dbheader (id, db_class, info, replica_id, db_id, repl_flags, cutoff_interval, "
                 "cutoff, data_modified, nondata_modified, last_change, next_noteid, next_objectid) "
                 "VALUES (1, ?1, ?2, ?3, ?4, 0, 0, ?5, ?6, ?6, ?7, ?8, 1)");
    const std::string replicaBytes = bytesOf(replica), createdBytes = bytesOf(created), zeroBytes = bytesOf(zero);
    insert.bind(1, dbClass)
        .bindBlob(2, std::string_view())
        .bindBlob(3, replicaBytes)
        .bindBlob(4, createdBytes)
        .bindBlob(5, zeroBytes)
        .bindBlob(6, createdBytes)
        .bind(7, keyOf(created))
        .bind(8, kFirstNoteId)
        .run();
    writeAclRows(connection, acl::newDatabaseAcl(creator));
    transaction.commit();
  }
  {
    Descriptor fd(open(temporary.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || fsync(fd.get()) != 0) fail(ERR_DB_IO);
  }
  if (force) {
    // The old file's logs would be replayed into the new file: remove them first.
    removeLogs(absolutePath);
    if (rename(temporary.path().c_str(), absolutePath.c_str()) != 0) fail(statusOfErrno(errno));
  } else {
    // link fails when the name exists, even when another process made it just now.
    if (link(temporary.path().c_str(), absolutePath.c_str()) != 0) fail(statusOfErrno(errno));
  }
  Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
}

void DatabaseFile::remove(const std::string &absolutePath) {
  try {
    probeDatabaseFile(absolutePath);
  } catch (const StoreError &error) {
    // A damaged database may go; a file that is not one stays.
    if (error.status != ERR_DAMAGED_DB && error.status != ERR_NEWER_FORMAT) throw;
  }
  if (unlink(absolutePath.c_str()) != 0) fail(statusOfErrno(errno));
  removeLogs(absolutePath);
}

uint64_t DatabaseFile::compact(const std::string &absolutePath) {
  probeDatabaseFile(absolutePath);
  const uint64_t before = fileSize(absolutePath) + fileSize(absolutePath + "-wal");
  {
    Connection connection(absolutePath, Connection::Mode::ReadWrite);
    configureWriter(connection);
    // Every page is read before anything is written: a damaged file stays as
    // it is, and its damage is not met half way through the rebuild, where
    // SQLite may tell it as another failure (a full disk, for a page number
    // past any file). The check reads the file once more.
    if (!pagesAreSound(connection)) fail(ERR_DAMAGED_DB);
    // A file made before free pages could be given back at once gets that here.
    connection.exec("PRAGMA auto_vacuum = INCREMENTAL");
    connection.exec("VACUUM");
    // Moves the rebuilt pages into the file and cuts both the file and its log.
    connection.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  const uint64_t after = fileSize(absolutePath) + fileSize(absolutePath + "-wal");
  return before > after ? before - after : 0;
}

DatabaseHeader DatabaseFile::readHeaderOnly(const std::string &absolutePath) {
  DatabaseFile file(absolutePath, ReadOnlyTag{});
  return file.opened_;
}

// ---- Opening ---------------------------------------------------------------

// The file is checked from its header bytes, then on the connection that will
// use it: one open of the file (each open reads and parses the file's schema),
// not a second one of a probe's own.
DatabaseFile::DatabaseFile(const std::string &absolutePath, WORD options) : path_(absolutePath) {
  checkFileHeader(absolutePath);
  const bool writable = access(absolutePath.c_str(), W_OK) == 0 && access(directoryOf(absolutePath).c_str(), W_OK) == 0;
  connection_ = std::make_unique<Connection>(absolutePath,
                                             writable ? Connection::Mode::ReadWrite : Connection::Mode::ReadOnly);
  try {
    const int version = checkOpenedFile(*connection_);
    if (writable) configureWriter(*connection_);
    if (version < kSchemaVersion) {
      if (!writable) fail(ERR_DB_READONLY);
      Transaction transaction(*connection_, Transaction::Kind::Write);
      migrate(*connection_, schemaVersionOf(*connection_));
      transaction.commit();
    }
    opened_ = readHeaderRow(*connection_, nullptr, nullptr, true);
    if (options & DBOPEN_FORCE_FIXUP) {
      Query query(*connection_, "PRAGMA quick_check(1)");
      if (!query.step() || query.blob(0) != "ok") fail(ERR_DAMAGED_DB);
    }
  } catch (...) {
    abandonConnection();
    throw;
  }
}

DatabaseFile::DatabaseFile(const std::string &absolutePath, ReadOnlyTag) : path_(absolutePath) {
  checkFileHeader(absolutePath);
  connection_ = std::make_unique<Connection>(absolutePath, Connection::Mode::Inspect);
  try {
    checkOpenedFile(*connection_);
    opened_ = readHeaderRow(*connection_, nullptr, nullptr, true);
  } catch (...) {
    abandonConnection();
    throw;
  }
}

void DatabaseFile::abandonConnection() noexcept {
  // A file refused while it was being opened is left as it was found.
  connection_->closeWithoutWriting();
  connection_.reset();
}

DatabaseFile::~DatabaseFile() = default;

void DatabaseFile::requireWritable() const {
  if (damaged_) fail(ERR_DAMAGED_DB);
  if (connection_->readOnly()) fail(ERR_DB_READONLY);
}

void DatabaseFile::noteDamage(const StoreError &error) {
  if (error.status == ERR_DAMAGED_DB) damaged_ = true;
}

int64_t DatabaseFile::nextChangeKey(int64_t lastChange) { return nextChangeKey(lastChange, currentTimeDate()); }

int64_t DatabaseFile::nextChangeKey(int64_t lastChange, const TIMEDATE &now) {
  // Strictly increasing within the file: a reader's until key (the last change
  // it saw) is then below every change it did not see.
  return std::max(keyOf(now), lastChange + 1);
}

// ---- Header ----------------------------------------------------------------

DatabaseHeader DatabaseFile::header() {
  try {
    return readHeaderRow(*connection_, nullptr, nullptr, true);
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

void DatabaseFile::setInfo(std::string_view info) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    NOTEID next = 0;
    const DatabaseHeader header = readHeaderRow(*connection_, &next);
    Query query(*connection_, "UPDATE dbheader SET info = ?1 WHERE id = 1");
    query.bindBlob(1, info).run();
    writeHeaderChange(*connection_, {nextChangeKey(header.lastChange), next, false, true});
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

void DatabaseFile::setReplicaInfo(const DBREPLICAINFO &replica) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    NOTEID next = 0;
    const DatabaseHeader header = readHeaderRow(*connection_, &next);
    Query query(*connection_,
                "UPDATE dbheader SET replica_id = ?1, repl_flags = ?2, cutoff_interval = ?3, cutoff = ?4 "
                "WHERE id = 1");
    const std::string id = bytesOf(replica.ID), cutoff = bytesOf(replica.Cutoff);
    query.bindBlob(1, id).bind(2, replica.Flags).bind(3, replica.CutoffInterval).bindBlob(4, cutoff).run();
    writeHeaderChange(*connection_, {nextChangeKey(header.lastChange), next, false, true});
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

SpaceUsage DatabaseFile::spaceUsage() {
  // Plain pragmas in one snapshot: the table-valued forms cost several times
  // as much to prepare, once on every connection.
  Transaction transaction(*connection_, Transaction::Kind::Read);
  auto figure = [&](const char *sql) {
    Query query(*connection_, sql);
    if (!query.step()) fail(ERR_DAMAGED_DB);
    return static_cast<uint64_t>(query.integer(0));
  };
  const uint64_t count = figure("PRAGMA page_count");
  const uint64_t freeCount = figure("PRAGMA freelist_count");
  const uint64_t size = figure("PRAGMA page_size");
  transaction.commit();
  return SpaceUsage{(count - std::min(count, freeCount)) * size, freeCount * size};
}

// ---- Notes -----------------------------------------------------------------

std::optional<NoteRecord> DatabaseFile::readNoteRow(Query &query) {
  if (!query.step()) return std::nullopt;
  NoteRecord note;
  note.id = static_cast<NOTEID>(query.integer(0));
  setUnid(note.oid, query.blob(1));
  note.oid.Sequence = static_cast<DWORD>(query.integer(2));
  note.oid.SequenceTime = timeDateOfBytes(query.blob(3));
  note.noteClass = static_cast<WORD>(query.integer(4));
  note.privileges = static_cast<WORD>(query.integer(5));
  note.modified = timeDateOfBytes(query.blob(6));
  note.changed = query.integer(7);
  note.deleted = query.integer(8) != 0;
  return note;
}

std::vector<StoredItem> DatabaseFile::readItems(NOTEID id) {
  std::vector<StoredItem> items;
  Query query(*connection_, "SELECT name, flags, type, value FROM items WHERE noteid = ?1 ORDER BY position");
  query.bind(1, id);
  while (query.step())
    items.push_back(makeItem(query.blob(0), static_cast<WORD>(query.integer(1)),
                             static_cast<WORD>(query.integer(2)), query.blob(3)));
  return items;
}

void DatabaseFile::writeItems(NOTEID id, const std::vector<StoredItem> &items) {
  Query insert(*connection_,
               "INSERT INTO items (noteid, position, name, type, flags, value) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  int64_t position = 0;
  for (const StoredItem &item : items) {
    insert.bind(1, id)
        .bind(2, position++)
        .bindBlob(3, item.name)
        .bind(4, item.type())
        .bind(5, item.flags)
        .bindBlob(6, item.value());
    insert.run();
  }
}

// A saved note's row rewritten in place: only the indexes of the columns set
// change (not the UNID's unless one was given, not the class index unless
// the class changed), where a replacing insert would rewrite every one.
// [unid given][class changed]; ?1 to ?9 as the insert of a new note binds them.
constexpr const char *kUpdateNote[2][2] = {
    {"UPDATE notes SET sequence = ?3, sequence_time = ?4, privileges = ?6, modified = ?7, changed = ?8, "
     "item_count = ?9 WHERE noteid = ?1",
     "UPDATE notes SET sequence = ?3, sequence_time = ?4, note_class = ?5, privileges = ?6, modified = ?7, "
     "changed = ?8, item_count = ?9 WHERE noteid = ?1"},
    {"UPDATE notes SET unid = ?2, sequence = ?3, sequence_time = ?4, privileges = ?6, modified = ?7, changed = ?8, "
     "item_count = ?9 WHERE noteid = ?1",
     "UPDATE notes SET unid = ?2, sequence = ?3, sequence_time = ?4, note_class = ?5, privileges = ?6, "
     "modified = ?7, changed = ?8, item_count = ?9 WHERE noteid = ?1"},
};

void DatabaseFile::rewriteItems(NOTEID id, const std::vector<StoredItem> &items, std::vector<DWORD> &objects) {
  // Which positions hold the same item already: those rows stay as they are
  // (their pages unwritten); the others are written, the surplus removed.
  std::vector<char> same(items.size(), 0);
  bool surplus = false;
  {
    Query stored(*connection_, "SELECT position, name, flags, type, value FROM items WHERE noteid = ?1");
    stored.bind(1, id);
    while (stored.step()) {
      const int64_t position = stored.integer(0);
      const WORD type = static_cast<WORD>(stored.integer(3));
      const std::string_view value = stored.blob(4);
      if (type == TYPE_OBJECT && value.size() >= kObjectIdOffset + 4) objects.push_back(dwordAt(value, kObjectIdOffset));
      if (position < 0 || static_cast<uint64_t>(position) >= items.size()) {
        surplus = true;
        continue;
      }
      const StoredItem &item = items[static_cast<size_t>(position)];
      same[static_cast<size_t>(position)] = item.type() == type && item.flags == stored.integer(2) &&
                                            item.value() == value && std::string_view(item.name) == stored.blob(1);
    }
  }
  if (surplus) {
    Query clear(*connection_, "DELETE FROM items WHERE noteid = ?1 AND position >= ?2");
    clear.bind(1, id).bind(2, static_cast<int64_t>(items.size())).run();
  }
  Query put(*connection_,
            "INSERT OR REPLACE INTO items (noteid, position, name, type, flags, value) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (size_t position = 0; position < items.size(); ++position) {
    if (same[position]) continue;
    const StoredItem &item = items[position];
    put.bind(1, id)
        .bind(2, static_cast<int64_t>(position))
        .bindBlob(3, item.name)
        .bind(4, item.type())
        .bind(5, item.flags)
        .bindBlob(6, item.value());
    put.run();
  }
}

void DatabaseFile::saveNote(NoteRecord &note, WORD updateFlags) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    const SaveHeader header = readSaveHeader(*connection_);
    NOTEID nextNoteId = header.nextNoteId;
    // The clock and the zone read once: the zone costs a look at the zone file.
    const TIMEDATE now = currentTimeDate();
    const int64_t change = nextChangeKey(header.lastChange, now);
    const TIMEDATE stamp = timeDateOfKey(change, now);
    const bool keepRevision = (updateFlags & UPDATE_NOREVISION) != 0;
    checkSaveRules(*connection_, note, updateFlags);
    // The objects the stored version refers to (read with its items) and
    // those made since: freed below unless an item still refers to them.
    std::vector<DWORD> released = note.unsavedObjects;
    // The record as it will be once saved, without a copy of the items: they
    // are written from `note` and move over only when the save has committed.
    std::vector<StoredItem> items = std::move(note.items);
    note.items.clear();
    NoteRecord saved;
    try {
      saved = note;
    } catch (...) {
      note.items = std::move(items);
      throw;
    }
    note.items = std::move(items);
    saved.unsavedObjects.clear();
    saved.changed = change;
    saved.modified = stamp;
    saved.deleted = false;
    const bool isNew = note.id == 0;
    bool classChanged = false;
    if (isNew) {
      saved.id = nextNoteId;
      nextNoteId += kNoteIdStep;
      if (!note.oidGiven) {
        saved.oid.File = header.dbId;
        saved.oid.Note = stamp;
        saved.oid.Sequence = 0;
      }
      if (!(keepRevision && note.oidGiven) || saved.oid.Sequence == 0) {
        saved.oid.Sequence += 1;
        saved.oid.SequenceTime = stamp;
      }
    } else {
      Query current(*connection_, kSelectNote);
      current.bind(1, note.id);
      const std::optional<NoteRecord> stored = readNoteRow(current);
      if (!stored) fail(ERR_INVALID_NOTE);
      if (!(updateFlags & UPDATE_FORCE) && stored->changed != note.changed) fail(ERR_CONFLICT);
      if (stored->deleted) fail(ERR_NOTE_DELETED);
      classChanged = stored->noteClass != saved.noteClass;
      if (!note.oidGiven) {
        saved.oid.File = stored->oid.File;
        saved.oid.Note = stored->oid.Note;
        saved.oid.Sequence = stored->oid.Sequence;
        saved.oid.SequenceTime = stored->oid.SequenceTime;
      }
      if (!keepRevision) {
        saved.oid.Sequence = std::max(saved.oid.Sequence, stored->oid.Sequence) + 1;
        saved.oid.SequenceTime = stamp;
      }
    }
    const std::string unid = unidBytes(saved.oid.File, saved.oid.Note);
    const std::string sequenceTime = bytesOf(saved.oid.SequenceTime), modified = bytesOf(saved.modified);
    // The UNID is checked by the table's own UNIQUE constraint (the look-up
    // the write makes anyway): one given that another note holds, or one of
    // this file's time stamps met again, is refused.
    Query write(*connection_,
                isNew ? "INSERT INTO notes (noteid, unid, sequence, sequence_time, note_class, privileges, "
                        "modified, changed, deleted, item_count) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9)"
                      : kUpdateNote[note.oidGiven ? 1 : 0][classChanged ? 1 : 0]);
    write.bind(1, saved.id)
        .bindBlob(2, unid)
        .bind(3, saved.oid.Sequence)
        .bindBlob(4, sequenceTime)
        .bind(5, saved.noteClass)
        .bind(6, saved.privileges)
        .bindBlob(7, modified)
        .bind(8, change)
        .bind(9, static_cast<int64_t>(note.items.size()));
    if (!write.runUnless(SQLITE_CONSTRAINT_UNIQUE)) fail(ERR_DUPLICATE_UNID);
    if (isNew) writeItems(saved.id, note.items);
    else rewriteItems(saved.id, note.items, released);
    if (!released.empty()) {
      // The objects the new version refers to itself stay without a look
      // (each look scans every item of the file).
      const std::vector<DWORD> kept = objectsOfItems(note.items);
      std::erase_if(released, [&](DWORD id) { return std::find(kept.begin(), kept.end(), id) != kept.end(); });
    }
    store::freeUnreferencedObjects(*connection_, released);
    writeHeaderChange(*connection_,
                      {change, nextNoteId, isDataClass(saved.noteClass), !isDataClass(saved.noteClass), now});
    transaction.commit();
    saved.oidGiven = false;
    saved.items = std::move(note.items);
    note = std::move(saved);
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

NoteRecord DatabaseFile::loadNote(NOTEID id) {
  try {
    Transaction transaction(*connection_, Transaction::Kind::Read);
    Query query(*connection_, kSelectNote);
    query.bind(1, id);
    std::optional<NoteRecord> note = readNoteRow(query);
    if (!note) fail(ERR_INVALID_NOTE);
    if (note->deleted) fail(ERR_NOTE_DELETED);
    note->items = readItems(id);
    transaction.commit();
    return std::move(*note);
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

std::optional<NoteRecord> DatabaseFile::noteInfo(NOTEID id) {
  Query query(*connection_, kSelectNote);
  query.bind(1, id);
  return readNoteRow(query);
}

std::optional<NoteRecord> DatabaseFile::noteInfoByUnid(const UNID &unid) {
  Query query(*connection_, kSelectNoteByUnid);
  const std::string bytes = unidBytes(unid.File, unid.Note);
  query.bindBlob(1, bytes);
  return readNoteRow(query);
}

void DatabaseFile::freeObjectsOf(NOTEID id) {
  for (const StoredItem &item : readItems(id)) {
    DWORD objectId = 0;
    if (!objectIdOfItem(item, &objectId)) continue;
    Query chunks(*connection_, "DELETE FROM object_chunks WHERE objectid = ?1");
    chunks.bind(1, objectId).run();
    Query object(*connection_, "DELETE FROM objects WHERE objectid = ?1");
    object.bind(1, objectId).run();
  }
}

void DatabaseFile::deleteNote(NOTEID id, WORD updateFlags) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    NOTEID nextNoteId = 0;
    const DatabaseHeader header = readHeaderRow(*connection_, &nextNoteId);
    Query current(*connection_, kSelectNote);
    current.bind(1, id);
    const std::optional<NoteRecord> stored = readNoteRow(current);
    if (!stored) fail(ERR_INVALID_NOTE);
    if (stored->deleted) fail(ERR_NOTE_DELETED);
    const int64_t change = nextChangeKey(header.lastChange);
    const std::string stamp = bytesOf(timeDateOfKey(change));
    const bool keepRevision = (updateFlags & UPDATE_NOREVISION) != 0;
    freeObjectsOf(id);
    Query clear(*connection_, "DELETE FROM items WHERE noteid = ?1");
    clear.bind(1, id).run();
    Query stub(*connection_,
               "UPDATE notes SET deleted = 1, item_count = 0, changed = ?2, modified = ?3, "
               "sequence = sequence + ?4, sequence_time = CASE WHEN ?4 THEN ?3 ELSE sequence_time END "
               "WHERE noteid = ?1");
    stub.bind(1, id).bind(2, change).bindBlob(3, stamp).bind(4, keepRevision ? 0 : 1).run();
    writeHeaderChange(*connection_,
                      {change, nextNoteId, isDataClass(stored->noteClass), !isDataClass(stored->noteClass)});
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

ChangedNotes DatabaseFile::changedSince(WORD classMask, int64_t sinceKey) {
  try {
    ChangedNotes result;
    Transaction transaction(*connection_, Transaction::Kind::Read);
    const DatabaseHeader header = readHeaderRow(*connection_);
    Query query(*connection_,
                "SELECT noteid, deleted FROM notes WHERE changed > ?1 AND (note_class & ?2) != 0 ORDER BY noteid");
    query.bind(1, sinceKey).bind(2, classMask);
    while (query.step()) {
      NOTEID id = static_cast<NOTEID>(query.integer(0));
      if (query.integer(1) != 0) id |= RRV_DELETED;
      result.ids.push_back(id);
    }
    transaction.commit();
    result.untilKey = std::max(header.lastChange, sinceKey);
    return result;
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

int64_t DatabaseFile::forEachChanged(WORD classMask, int64_t sinceKey, bool includeStubs,
                                     const std::function<bool(NoteRecord &)> &visit) {
  try {
    Transaction transaction(*connection_, Transaction::Kind::Read);
    const DatabaseHeader header = readHeaderRow(*connection_);
    std::vector<NOTEID> ids;
    {
      Query query(*connection_,
                  "SELECT noteid FROM notes WHERE changed > ?1 AND (note_class & ?2) != 0 AND deleted <= ?3 "
                  "ORDER BY noteid");
      query.bind(1, sinceKey).bind(2, classMask).bind(3, includeStubs ? 1 : 0);
      while (query.step()) ids.push_back(static_cast<NOTEID>(query.integer(0)));
    }
    for (NOTEID id : ids) {
      Query row(*connection_, kSelectNote);
      row.bind(1, id);
      std::optional<NoteRecord> note = readNoteRow(row);
      if (!note) continue;
      if (!note->deleted) note->items = readItems(id);
      if (!visit(*note)) break;
    }
    transaction.commit();
    return std::max(header.lastChange, sinceKey);
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

std::vector<NoteRecord> DatabaseFile::changedPage(WORD classMask, int64_t sinceKey, NOTEID afterId, size_t limit,
                                                  int64_t *untilKey, const ItemFilter *items) {
  try {
    std::vector<NoteRecord> notes;
    Transaction transaction(*connection_, Transaction::Kind::Read);
    const DatabaseHeader header = readHeaderRow(*connection_);
    {
      Query query(*connection_,
                  "SELECT noteid, unid, sequence, sequence_time, note_class, privileges, modified, changed, deleted, "
                  "item_count FROM notes WHERE changed > ?1 AND (note_class & ?2) != 0 AND deleted = 0 "
                  "AND noteid > ?3 ORDER BY noteid LIMIT ?4");
      query.bind(1, sinceKey).bind(2, classMask).bind(3, afterId).bind(4, static_cast<int64_t>(limit));
      while (std::optional<NoteRecord> note = readNoteRow(query)) notes.push_back(std::move(*note));
    }
    readItemsOfPage(*connection_, notes, items);
    transaction.commit();
    if (untilKey) *untilKey = std::max(header.lastChange, sinceKey);
    return notes;
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

// ---- Copy ------------------------------------------------------------------

DWORD DatabaseFile::copyObjectInto(DatabaseFile &destination, DWORD objectId, DWORD &nextObjectId) {
  Query object(*connection_, "SELECT object_class, privileges, size FROM objects WHERE objectid = ?1");
  object.bind(1, objectId);
  if (!object.step()) return 0;  // a dangling reference stays dangling
  const DWORD newId = nextObjectId++;
  Query insert(*destination.connection_,
               "INSERT INTO objects (objectid, object_class, privileges, size) VALUES (?1, ?2, ?3, ?4)");
  insert.bind(1, newId).bind(2, object.integer(0)).bind(3, object.integer(1)).bind(4, object.integer(2)).run();
  Query chunks(*connection_, "SELECT chunk, data FROM object_chunks WHERE objectid = ?1 ORDER BY chunk");
  chunks.bind(1, objectId);
  while (chunks.step()) {
    Query put(*destination.connection_, "INSERT INTO object_chunks (objectid, chunk, data) VALUES (?1, ?2, ?3)");
    put.bind(1, newId).bind(2, chunks.integer(0)).bindBlob(3, chunks.blob(1)).run();
  }
  return newId;
}

void DatabaseFile::copyInto(DatabaseFile &destination, int64_t sinceKey, WORD classMask) {
  destination.requireWritable();
  try {
    Transaction target(*destination.connection_, Transaction::Kind::Write);
    NOTEID nextNoteId = 0;
    DWORD nextObjectId = 0;
    const DatabaseHeader targetHeader = readHeaderRow(*destination.connection_, &nextNoteId, &nextObjectId);
    const int64_t change = destination.nextChangeKey(targetHeader.lastChange);
    bool data = false, nonData = false;
    forEachChanged(classMask, sinceKey, true, [&](NoteRecord &note) {
      const std::string unid = unidBytes(note.oid.File, note.oid.Note);
      NOTEID targetId = 0;
      {
        Query existing(*destination.connection_, "SELECT noteid FROM notes WHERE unid = ?1");
        existing.bindBlob(1, unid);
        if (existing.step()) targetId = static_cast<NOTEID>(existing.integer(0));
      }
      if (targetId != 0) {
        destination.freeObjectsOf(targetId);
        Query clear(*destination.connection_, "DELETE FROM items WHERE noteid = ?1");
        clear.bind(1, targetId).run();
      } else {
        targetId = nextNoteId;
        nextNoteId += kNoteIdStep;
      }
      for (StoredItem &item : note.items) {
        DWORD objectId = 0;
        if (!objectIdOfItem(item, &objectId)) continue;
        const DWORD copied = copyObjectInto(destination, objectId, nextObjectId);
        std::string patched;
        putDword(patched, copied);
        item.typedValue.replace(2 + kObjectIdOffset, 4, patched);
      }
      const std::string sequenceTime = bytesOf(note.oid.SequenceTime), modified = bytesOf(note.modified);
      Query upsert(*destination.connection_,
                   "INSERT OR REPLACE INTO notes (noteid, unid, sequence, sequence_time, note_class, privileges, "
                   "modified, changed, deleted, item_count) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
      upsert.bind(1, targetId)
          .bindBlob(2, unid)
          .bind(3, note.oid.Sequence)
          .bindBlob(4, sequenceTime)
          .bind(5, note.noteClass)
          .bind(6, note.privileges)
          .bindBlob(7, modified)
          .bind(8, change)
          .bind(9, note.deleted ? 1 : 0)
          .bind(10, static_cast<int64_t>(note.items.size()))
          .run();
      destination.writeItems(targetId, note.items);
      (isDataClass(note.noteClass) ? data : nonData) = true;
      return true;
    });
    {
      Query objects(*destination.connection_, "UPDATE dbheader SET next_objectid = ?1 WHERE id = 1");
      objects.bind(1, nextObjectId).run();
    }
    writeHeaderChange(*destination.connection_, {change, nextNoteId, data, nonData});
    target.commit();
  } catch (const StoreError &error) {
    destination.noteDamage(error);
    noteDamage(error);
    throw;
  }
}

// ---- Objects ---------------------------------------------------------------

DWORD DatabaseFile::allocObject(DWORD size, WORD objectClass, WORD privileges) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    DWORD objectId = 0;
    readHeaderRow(*connection_, nullptr, &objectId);
    if (objectId == 0) fail(ERR_DAMAGED_DB);
    Query insert(*connection_,
                 "INSERT INTO objects (objectid, object_class, privileges, size) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, objectId).bind(2, objectClass).bind(3, privileges).bind(4, size).run();
    Query next(*connection_, "UPDATE dbheader SET next_objectid = ?1 WHERE id = 1");
    next.bind(1, static_cast<int64_t>(objectId) + 1).run();
    transaction.commit();
    return objectId;
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

void DatabaseFile::objectInfo(DWORD objectId, DWORD *size, WORD *objectClass, WORD *privileges) {
  Query query(*connection_, "SELECT size, object_class, privileges FROM objects WHERE objectid = ?1");
  query.bind(1, objectId);
  if (!query.step()) fail(ERR_OBJECT_NOT_FOUND);
  if (size) *size = static_cast<DWORD>(query.integer(0));
  if (objectClass) *objectClass = static_cast<WORD>(query.integer(1));
  if (privileges) *privileges = static_cast<WORD>(query.integer(2));
}

void DatabaseFile::writeObject(DWORD objectId, DWORD offset, const void *data, DWORD length) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    DWORD size = 0;
    objectInfo(objectId, &size, nullptr, nullptr);
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    if (end > 0xFFFFFFFFu) fail(ERR_BAD_PARAMETER);
    const char *bytes = static_cast<const char *>(data);
    uint64_t position = offset;
    // Only the chunks the write touches are read and rewritten.
    while (position < end) {
      const uint64_t chunk = position / kObjectChunkSize;
      const size_t within = static_cast<size_t>(position % kObjectChunkSize);
      const size_t take = static_cast<size_t>(std::min<uint64_t>(kObjectChunkSize - within, end - position));
      std::string content;
      {
        Query read(*connection_, "SELECT data FROM object_chunks WHERE objectid = ?1 AND chunk = ?2");
        read.bind(1, objectId).bind(2, static_cast<int64_t>(chunk));
        if (read.step()) content = std::string(read.blob(0));
      }
      if (content.size() < within + take) content.resize(within + take, '\0');
      content.replace(within, take, bytes + (position - offset), take);
      Query put(*connection_, "INSERT OR REPLACE INTO object_chunks (objectid, chunk, data) VALUES (?1, ?2, ?3)");
      put.bind(1, objectId).bind(2, static_cast<int64_t>(chunk)).bindBlob(3, content).run();
      position += take;
    }
    if (end > size) {
      Query grow(*connection_, "UPDATE objects SET size = ?2 WHERE objectid = ?1");
      grow.bind(1, objectId).bind(2, static_cast<int64_t>(end)).run();
    }
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

std::string DatabaseFile::readObject(DWORD objectId, DWORD offset, DWORD length) {
  try {
    Transaction transaction(*connection_, Transaction::Kind::Read);
    DWORD size = 0;
    objectInfo(objectId, &size, nullptr, nullptr);
    if (offset > size) fail(ERR_BAD_PARAMETER);
    uint64_t want = length == OBJECT_READ_ALL ? std::min<uint64_t>(size - offset, OBJECT_READ_PIECE) : length;
    if (static_cast<uint64_t>(offset) + want > size) fail(ERR_BAD_PARAMETER);
    std::string out(static_cast<size_t>(want), '\0');
    const uint64_t end = static_cast<uint64_t>(offset) + want;
    Query read(*connection_,
               "SELECT chunk, data FROM object_chunks WHERE objectid = ?1 AND chunk BETWEEN ?2 AND ?3 ORDER BY chunk");
    read.bind(1, objectId)
        .bind(2, static_cast<int64_t>(offset / kObjectChunkSize))
        .bind(3, static_cast<int64_t>(end == 0 ? 0 : (end - 1) / kObjectChunkSize));
    // Chunks never written read as zeros (out starts zeroed).
    while (want > 0 && read.step()) {
      const uint64_t chunkStart = static_cast<uint64_t>(read.integer(0)) * kObjectChunkSize;
      const std::string_view data = read.blob(1);
      const uint64_t from = std::max<uint64_t>(chunkStart, offset);
      const uint64_t to = std::min<uint64_t>(chunkStart + data.size(), end);
      if (from < to) std::memcpy(&out[from - offset], data.data() + (from - chunkStart), to - from);
    }
    transaction.commit();
    return out;
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

void DatabaseFile::freeObject(DWORD objectId) {
  requireWritable();
  try {
    Transaction transaction(*connection_, Transaction::Kind::Write);
    objectInfo(objectId, nullptr, nullptr, nullptr);
    Query chunks(*connection_, "DELETE FROM object_chunks WHERE objectid = ?1");
    chunks.bind(1, objectId).run();
    Query object(*connection_, "DELETE FROM objects WHERE objectid = ?1");
    object.bind(1, objectId).run();
    transaction.commit();
  } catch (const StoreError &error) {
    noteDamage(error);
    throw;
  }
}

// ---- Check -----------------------------------------------------------------

std::vector<std::string> DatabaseFile::checkFile(const std::string &absolutePath) {
  try {
    DatabaseFile file(absolutePath, ReadOnlyTag{});
    return file.check();
  } catch (const StoreError &error) {
    char text[256];
    OSLoadString(0, error.status, text, sizeof text);
    return {std::string(text) + " (status " + std::to_string(error.status) + ")"};
  }
}

std::vector<std::string> DatabaseFile::check() {
  std::vector<std::string> problems;
  try {
    Transaction transaction(*connection_, Transaction::Kind::Read);
    {
      Query pages(*connection_, "PRAGMA integrity_check");
      while (pages.step())
        if (pages.blob(0) != "ok") problems.emplace_back("page check: " + std::string(pages.blob(0)));
    }
    struct Rule {
      const char *what;
      const char *sql;  // returns offending note IDs (or object IDs)
    };
    static constexpr Rule kRules[] = {
        {"note whose items are not all there",
         "SELECT n.noteid FROM notes n WHERE n.item_count != (SELECT count(*) FROM items i WHERE i.noteid = n.noteid)"},
        {"NOTEID not a multiple of 4", "SELECT noteid FROM notes WHERE noteid <= 0 OR noteid % 4 != 0"},
        {"items of a note that does not exist",
         "SELECT DISTINCT noteid FROM items WHERE noteid NOT IN (SELECT noteid FROM notes)"},
        {"deletion stub holding items", "SELECT noteid FROM notes WHERE deleted != 0 AND item_count != 0"},
        {"NOTEID not below the next one to give",
         "SELECT noteid FROM notes WHERE noteid >= (SELECT next_noteid FROM dbheader)"},
        {"change after the database's last change",
         "SELECT noteid FROM notes WHERE changed > (SELECT last_change FROM dbheader)"},
        {"object chunk beyond the object's size",
         "SELECT c.objectid FROM object_chunks c JOIN objects o USING (objectid) "
         "WHERE c.chunk * 65536 + length(c.data) > o.size"},
        {"object chunk of an object that does not exist",
         "SELECT DISTINCT objectid FROM object_chunks WHERE objectid NOT IN (SELECT objectid FROM objects)"},
    };
    static_assert(kObjectChunkSize == 65536);
    for (const Rule &rule : kRules) {
      Query query(*connection_, rule.sql);
      while (query.step()) problems.push_back(std::string(rule.what) + ": " + std::to_string(query.integer(0)));
    }
    for (std::string &problem : aclProblems(*connection_)) problems.push_back(std::move(problem));
    transaction.commit();
  } catch (const StoreError &error) {
    problems.emplace_back(error.status == ERR_DAMAGED_DB ? "the file is damaged" : "the file cannot be read");
  }
  return problems;
}

}  // namespace notesrt::store
