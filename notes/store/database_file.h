// One database file as the storage engine sees it: its header row, its notes
// with their items, deletion stubs, change keys, and objects kept in chunks.
// Every change is one SQLite transaction taken with the write lock, so a note
// is saved whole or not at all by any number of processes at once. Paths,
// handles and the C API are notes/db's business; this layer throws StoreError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/database.h"
#include "notes/acl/acl_model.h"
#include "notes/api/note.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::store {

// Object data is kept in chunks of this size (the last one may be shorter).
inline constexpr uint32_t kObjectChunkSize = 64 * 1024;
// NOTEIDs: the first one given, and the step between two.
inline constexpr NOTEID kFirstNoteId = 4;
inline constexpr NOTEID kNoteIdStep = 4;

// A replica ID for a new database: a TIMEDATE of an instant drawn at random
// from the system's random source among all those of the years 1 to 9999
// (about 2^44.8), in the local zone: two among 10,000 databases share one with
// a chance of about 1 in 600,000. Any thread, any process. Throws StoreError
// (ERR_DB_IO) only when the system gives no random bytes.
TIMEDATE newReplicaId();

struct DatabaseHeader {
  WORD dbClass = 0;
  std::string info;  // the information buffer without its NUL
  DBREPLICAINFO replica{};
  TIMEDATE dbId{};
  TIMEDATE dataModified{};
  TIMEDATE nonDataModified{};
  int64_t lastChange = 0;  // key of the latest change in the file
  int schemaVersion = 0;
};

// An item: name, flags, and its value preceded by the 2-byte type word.
struct StoredItem {
  std::string name;
  WORD flags = 0;
  std::string typedValue;
  WORD type() const { return static_cast<WORD>(static_cast<uint8_t>(typedValue[0]) |
                                               (static_cast<uint8_t>(typedValue[1]) << 8)); }
  std::string_view value() const { return std::string_view(typedValue).substr(2); }
};
StoredItem makeItem(std::string_view name, WORD flags, WORD type, std::string_view value);

struct NoteRecord {
  NOTEID id = 0;  // 0 until first saved
  ORIGINATORID oid{};
  WORD noteClass = NOTE_CLASS_DOCUMENT;
  WORD privileges = 0;
  TIMEDATE modified{};
  int64_t changed = 0;    // the change key the record was read or saved with
  bool deleted = false;
  bool oidGiven = false;  // the caller set the OID: take its UNID and sequence
  std::vector<StoredItem> items;
  // Objects made for this note since it was read or saved (attachments); a
  // save frees those no item refers to, and clears the list.
  std::vector<DWORD> unsavedObjects;
};

// Which items of each note a page read takes: those named (ASCII letters
// in either case) and, with summary, every item flagged ITEM_SUMMARY.
struct ItemFilter {
  std::vector<std::string> names;
  bool summary = false;
};

struct ChangedNotes {
  std::vector<NOTEID> ids;  // ascending, RRV_DELETED on stubs
  int64_t untilKey = 0;
};

struct SpaceUsage {
  uint64_t usedBytes = 0;
  uint64_t freeBytes = 0;
};

class DatabaseFile {
 public:
  // Creates a new database file; see NSFDbCreate for the rules. Its ACL is
  // acl::newDatabaseAcl(creator) (creator canonical, "" when unknown). Throws.
  static void create(const std::string &absolutePath, WORD dbClass, bool force, const std::string &creator);
  // Compacts the file in place; returns the bytes given back. Throws.
  static uint64_t compact(const std::string &absolutePath);
  // Deletes a database file with its log files. Throws (ERR_NOT_NSF for a
  // foreign file, which is left alone).
  static void remove(const std::string &absolutePath);
  // The header of a file, read without ever writing to it (as ReadOnlyTag).
  // Throws.
  static DatabaseHeader readHeaderOnly(const std::string &absolutePath);

  // Opens after the checks of file_probe.h (the header bytes, then the
  // schema on this connection); options are DBOPEN_ flags. A file that
  // cannot be written opens read-only. A file refused (any throw) is left as
  // it was found, with no log file made by the open beside it. Throws.
  DatabaseFile(const std::string &absolutePath, WORD options);
  // Opens for reading only, after the same checks; never writes to the file.
  // A file refused is left as the other constructor leaves it. Throws.
  struct ReadOnlyTag {};
  DatabaseFile(const std::string &absolutePath, ReadOnlyTag);
  ~DatabaseFile();
  DatabaseFile(const DatabaseFile &) = delete;
  DatabaseFile &operator=(const DatabaseFile &) = delete;

  const std::string &path() const { return path_; }
  // The header as the open read it (with the format version), before any
  // later change by this or another connection; header() reads it now.
  const DatabaseHeader &headerAtOpen() const { return opened_; }
  bool readOnly() const { return connection_->readOnly(); }
  // The file's connection, for the layers that keep tables of their own in
  // it (the view indexes of notes/views) inside their own transactions.
  Connection &connection() { return *connection_; }

  DatabaseHeader header();
  void setInfo(std::string_view info);
  void setReplicaInfo(const DBREPLICAINFO &replica);
  SpaceUsage spaceUsage();

  // Saves note (new when note.id == 0) in one transaction; on success the
  // record holds its NOTEID, OID, modification time and change key.
  // A saved note whose stored change key differs from note.changed was saved
  // by someone else meanwhile: ERR_CONFLICT unless UPDATE_FORCE.
  void saveNote(NoteRecord &note, WORD updateFlags);
  // Reads a note with its items; throws ERR_INVALID_NOTE, ERR_NOTE_DELETED.
  NoteRecord loadNote(NOTEID id);
  // Header only (items empty), stubs included; nullopt when there is none.
  std::optional<NoteRecord> noteInfo(NOTEID id);
  std::optional<NoteRecord> noteInfoByUnid(const UNID &unid);
  void deleteNote(NOTEID id, WORD updateFlags);

  // Notes of a class in mask changed after sinceKey, from one snapshot.
  ChangedNotes changedSince(WORD classMask, int64_t sinceKey);
  // Calls visit for each note of a class in mask changed after sinceKey, in
  // NOTEID order, with all its items (stubs only when includeStubs), from one
  // snapshot; visit returns false to stop. Returns the until key of that
  // snapshot (as changedSince).
  int64_t forEachChanged(WORD classMask, int64_t sinceKey, bool includeStubs,
                         const std::function<bool(NoteRecord &)> &visit);

  // Up to limit live notes of a class in mask changed after sinceKey whose
  // NOTEID is above afterId, in NOTEID order, with their items (those items
  // takes, in their order; null: every item), from one snapshot; *untilKey
  // (may be null) gets that snapshot's until key. The items left out are
  // never copied out of SQLite.
  std::vector<NoteRecord> changedPage(WORD classMask, int64_t sinceKey, NOTEID afterId, size_t limit,
                                      int64_t *untilKey, const ItemFilter *items = nullptr);

  // Copies notes into destination (another file) in one destination
  // transaction; see NSFDbCopy.
  void copyInto(DatabaseFile &destination, int64_t sinceKey, WORD classMask);

  DWORD allocObject(DWORD size, WORD objectClass, WORD privileges);
  void writeObject(DWORD objectId, DWORD offset, const void *data, DWORD length);
  std::string readObject(DWORD objectId, DWORD offset, DWORD length);
  // size, class, privileges; throws ERR_OBJECT_NOT_FOUND.
  void objectInfo(DWORD objectId, DWORD *size, WORD *objectClass, WORD *privileges);
  void freeObject(DWORD objectId);
  // Frees, in one transaction, those of objects that no item of any saved note
  // refers to (save_rules.cpp).
  void freeUnreferencedObjects(const std::vector<DWORD> &objects);

  // The ACL (acl_tables.cpp). A file of a format before ACLs (opened with
  // ReadOnlyTag, so not upgraded) reads as acl::upgradedFileAcl(); missing
  // tables in a later file are ERR_DAMAGED_DB. Throws.
  acl::Acl readAcl();
  // Replaces the ACL in one write transaction, a non-data change; refuses
  // (ERR_ACL_NO_MANAGER, ERR_ACL_DUPLICATE_ROLE) what checkStorable refuses.
  void writeAcl(const acl::Acl &acl);

  // Problems found by a full check (SQLite pages and this format's own
  // rules); empty when the file is sound. Reads only.
  std::vector<std::string> check();
  // The same for a file that is not open: probes it and checks it on a
  // read-only connection, so that the file is never written. A file that
  // cannot be checked gives one problem naming its status.
  static std::vector<std::string> checkFile(const std::string &absolutePath);

 private:
  void requireWritable() const;
  // Closes the connection of a file refused while it was being opened,
  // without writing to the file.
  void abandonConnection() noexcept;
  // Records a damaged page met by a call so that every later change is refused.
  void noteDamage(const StoreError &error);
  std::optional<NoteRecord> readNoteRow(Query &query);
  std::vector<StoredItem> readItems(NOTEID id);
  void writeItems(NOTEID id, const std::vector<StoredItem> &items);
  // Makes the stored items of saved note id those of items (in their order),
  // writing only the rows that differ; adds the objects the stored items
  // referred to to objects.
  void rewriteItems(NOTEID id, const std::vector<StoredItem> &items, std::vector<DWORD> &objects);
  void freeObjectsOf(NOTEID id);
  int64_t nextChangeKey(int64_t lastChange);
  int64_t nextChangeKey(int64_t lastChange, const TIMEDATE &now);
  DWORD copyObjectInto(DatabaseFile &destination, DWORD objectId, DWORD &nextObjectId);

  std::string path_;
  std::unique_ptr<Connection> connection_;
  DatabaseHeader opened_;
  bool damaged_ = false;
};

}  // namespace notesrt::store
