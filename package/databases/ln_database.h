// LNDatabase: the database object every database operation builds on the
// stack for one call. It opens a path or adopts a database ID of the registry
// of open databases, checks before each Notes call that its handle is still
// usable, caches what it read (replica information, ACL) and closes on every
// path out of the call what it opened and still owns. LNACL is its ACL object,
// on which the ACL operations work. Worker process only; one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notes/api/acl.h"
#include "notes/api/database.h"
#include "package/timedate/ln_timedate.h"

namespace talvorin {

// Status codes of the database object. Each failure adds its text to the error
// text list and records its code as the call's error code.
inline constexpr int32_t kDbNotInitialized = 70000;  // "Must use NotesINIT before any other functions"
inline constexpr int32_t kDbNotOpen = 71002;         // "Must Open the Database before using this function"
inline constexpr int32_t kDbInvalidId = 71003;       // "Invalid Database ID, function aborted"
inline constexpr int32_t kDbIsDirectory = 71006;     // "Must give database path name, not directory path."

inline constexpr const char *kDbNotOpenText = "Must Open the Database before using this function";
inline constexpr const char *kDbInvalidIdText = "Invalid Database ID, function aborted";
inline constexpr const char *kDbIsDirectoryText = "Must give database path name, not directory path.";

// The information buffer's fields, numbered as the operations number them.
inline constexpr int kInfoFieldCount = 4;  // 0 title, 1 categories, 2 class, 3 design class
inline constexpr size_t kInfoFieldMaxLength = NSF_INFO_SIZE - 1;

// Codes of the ACL object, each with its text in the error text list.
inline constexpr int32_t kAclNotInitialized = 8;  // "ACL must be created or initialized first"
inline constexpr int32_t kAclEntryNotFound = 9;   // "ACL Group specified was not found."
inline constexpr const char *kAclNotInitializedText = "ACL must be created or initialized first";
inline constexpr const char *kAclEntryNotFoundText = "ACL Group specified was not found.";

// The access control list of one database: the Notes memory handle that holds
// it (a copy: changes reach the database only when LNDatabase::storeAcl stores
// it), freed when the object is destroyed (a handle of 0 is never freed).
// sharedEmpty() is the object handed out when a database's ACL cannot be read.
//
// Every method returns 0 or a status, and fails first with 70000 before
// NotesInit and with kAclNotInitialized (8, its text and code recorded) on a
// handle of 0; a failing Notes call is reported (reportNotesStatus) and its
// error number returned. Names are passed to Notes as they are.
class LNACL {
 public:
  explicit LNACL(DHANDLE handle) : handle_(handle) {}
  ~LNACL();
  LNACL(const LNACL &) = delete;
  LNACL &operator=(const LNACL &) = delete;

  DHANDLE handle() const { return handle_; }
  // The one ACL object of handle 0 of the library; never destroyed before exit.
  static LNACL &sharedEmpty();

  // 0 when the methods below can work: the checks they all begin with.
  int32_t checkReady() const;
  // *name := the name of role slot (0 to 79); a slot without a name (Notes
  // status 1060) gives "" and 0.
  int32_t roleName(uint16_t slot, std::string *name) const;
  // Sets (or, with "", clears) the name of role slot.
  int32_t setRoleName(uint16_t slot, const std::string &name);
  // *names := the entry names in Notes' order (the -Default- entry first).
  // When the enumeration fails, the call's recorded error code is returned.
  int32_t entryNames(std::vector<std::string> *names) const;
  // The first entry whose name equals name byte for byte (case counts);
  // kAclEntryNotFound (9) with its text when there is none.
  int32_t lookupEntry(const std::string &name, uint16_t *level, ACL_PRIVILEGES *privileges, uint16_t *flags) const;
  int32_t addEntry(const std::string &name, uint16_t level, const ACL_PRIVILEGES &privileges, uint16_t flags);
  // Changes level, roles and flags of the entry of name ("" is the -Default- entry).
  int32_t updateEntry(const std::string &name, uint16_t level, const ACL_PRIVILEGES &privileges, uint16_t flags);
  int32_t deleteEntry(const std::string &name);

 private:
  DHANDLE handle_;
};

// States: unbound; bound and owning (open succeeded); bound and borrowing
// (adopted a registered ID). Every method that returns int32_t returns 0 or a
// status: a code above, or the error number of a failing Notes call after
// reportNotesStatus has added its texts. Copying is disabled: the object owns
// what it opened.
class LNDatabase {
 public:
  LNDatabase();
  // Closes the handle when the object owns it (as close()).
  ~LNDatabase();
  LNDatabase(const LNDatabase &) = delete;
  LNDatabase &operator=(const LNDatabase &) = delete;

  // 0 when the Notes runtime runs and the object is bound to a handle that is
  // still in the registry; else 70000, 71002 (not bound) or 71003 (the handle
  // has left the registry since), with its text and code.
  int32_t checkUsable() const;
  // The same check, adding no text and recording no code.
  bool isUsable() const { return usableStatus() == 0; }

  // Closes what the object holds, then opens the database at path with the
  // DB_OPEN_FLAGS options and the since-time (null: none). On success the
  // handle is registered, the object owns it, both modification times and a
  // copy of the path are kept. A path that names a directory gives 71006. On
  // every failure the object is unbound and no handle is left open or
  // registered.
  int32_t open(const char *path, const TIMEDATE *sinceTime, uint16_t options);

  // Closes what the object holds, then binds to id when the registry has it
  // (reading both modification times) without owning it; an unregistered id
  // leaves the object unbound, and adopt still returns 0 (the next method that
  // needs the handle fails with 71002). Never opens or closes a Notes handle
  // other than its own previous one.
  int32_t adopt(uint16_t id);

  // Unbinds the object. When it owns a handle that is still usable, removes it
  // from the registry and closes it in Notes (the close's status is returned);
  // a handle that is no longer usable is dropped silently (no text, the call's
  // earlier texts and code untouched). Cached replica information and ACL,
  // the times and the path go with the binding. 0 when nothing was bound.
  int32_t close();

  bool isOpen() const { return isOpen_; }
  DBHANDLE handle() const { return handle_; }
  bool ownsHandle() const { return ownsHandle_; }
  // DatabaseOpen clears the flag so that the handle outlives the call;
  // DatabaseClose sets it so that close() really closes.
  void setOwnsHandle(bool owns) { ownsHandle_ = owns; }
  // The path given to the open that bound the object; "" when none.
  const std::string &path() const { return path_; }

  // Last changes of data notes and of non-data notes, as Notes reported them
  // at open or adopt; both the wildcard while unbound.
  const LNTimeDate &dataModified() const { return dataModified_; }
  const LNTimeDate &nonDataModified() const { return nonDataModified_; }

  // Field n (0 to 3) of the information buffer, at most 127 characters;
  // nullopt when the object is not usable, n is out of range, or Notes fails.
  std::optional<std::string> infoField(int n);
  // Replaces field n of the information buffer with text and writes the buffer
  // back. Notes refuses a text with a line end, and fields that together do not
  // fit the buffer; the database is then unchanged.
  int32_t setInfoField(int n, const char *text);

  // The replica information, read from the database on first use and cached
  // until the binding ends. When it cannot be read the shared all-zero record
  // is returned (texts reported) and, when status is given, *status receives
  // the failure; else *status is 0.
  const DBREPLICAINFO &replicaInfo(int32_t *status = nullptr);
  // Replaces the cached record (nothing is written yet). False when no record
  // is cached (replicaInfo has not succeeded).
  bool replaceCachedReplicaInfo(const DBREPLICAINFO &info);
  // Writes the cached record back into the database; 0 when none is cached.
  int32_t storeReplicaInfo();

  // The database's ACL object, read from Notes on first use and kept until
  // the binding ends. When the object is not usable (texts of checkUsable) or
  // Notes cannot read the ACL (reported), LNACL::sharedEmpty() is handed out
  // and nothing is kept.
  LNACL &acl();
  // Stores the kept ACL object into the database; 0 without a Notes call when
  // none is kept. The usable check comes first (its status on failure).
  int32_t storeAcl();

  // Figures for DatabaseOpen's stem; each is zero when the object is not
  // usable or Notes fails (texts reported).
  TIMEDATE databaseId();
  uint16_t buildVersion();
  void spaceUsage(uint32_t *first, uint32_t *second);

 private:
  // The usable check without texts or recorded code.
  int32_t usableStatus() const;
  // Drops the binding and what was read through it.
  void unbind();

  bool ownsHandle_ = true;
  bool isOpen_ = false;
  DBHANDLE handle_ = NULLHANDLE;
  LNTimeDate dataModified_;
  LNTimeDate nonDataModified_;
  std::unique_ptr<LNACL> acl_;
  std::unique_ptr<DBREPLICAINFO> replicaInfo_;
  std::string path_;
};

}  // namespace talvorin
