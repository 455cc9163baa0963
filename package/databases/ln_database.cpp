// LNDatabase and LNACL over the Notes runtime's database and ACL calls and
// the worker's registry of open databases. The operations that search a database,
// copy it or read its deletions use handle() and live with those operations.
#include "package/databases/ln_database.h"

#include <cstring>

#include "notes/api/memory.h"
#include "package/core/error_context.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

// The Notes field number of each information field, in the operations' order.
constexpr WORD kInfoParseFields[kInfoFieldCount] = {
    INFOPARSE_TITLE,
    INFOPARSE_CATEGORIES,
    INFOPARSE_CLASS,
    INFOPARSE_DESIGN_CLASS,
};

bool validInfoField(int n) { return n >= 0 && n < kInfoFieldCount; }

// Reports a failing status and returns its error number (0 stays 0).
int32_t reported(STATUS status) {
  // A zero status goes to reportNotesStatus too, so callers can wrap a runtime call and return the
  // result without testing it first.
  reportNotesStatus(status);
  return status;
}

// The codes of the object and their texts.
struct CodeText {
  int32_t code;
  const char *text;
};
// Holds only the codes that pass through fail(). kDbNotInitialized is not among them because
// checkUsable() hands that case to requireNotesInit().
constexpr CodeText kCodeTexts[] = {
    {kDbNotOpen, kDbNotOpenText},
    {kDbInvalidId, kDbInvalidIdText},
    {kDbIsDirectory, kDbIsDirectoryText},
};

// An unlisted code gives an empty string rather than null, so fail() can pass the result straight
// on.
const char *textOf(int32_t code) {
  for (const CodeText &entry : kCodeTexts)
    if (entry.code == code) return entry.text;
  return "";
}

// Records code with its text (a usable-check failure or an open refused).
int32_t fail(int32_t code) {
  setErrorCode(code);
  addErrorText(textOf(code));
  return code;
}

// What replicaInfo() refers to when it has no record. It needs static storage because the caller
// gets a reference.
const DBREPLICAINFO kZeroReplicaInfo = {};

}  // namespace

// ---------------------------------------------------------------------------
// LNACL

LNACL::~LNACL() {
  // The ACL memory belongs to this object. The shared empty ACL holds NULLHANDLE and so frees
  // nothing.
  if (handle_ != NULLHANDLE) OSMemFree(handle_);
}

// Stands in for an ACL that could not be read, so acl() can return a reference in every case. Its
// handle stays NULLHANDLE, which makes checkReady() refuse the operations called on it.
LNACL &LNACL::sharedEmpty() {
  static LNACL empty(NULLHANDLE);
  return empty;
}

int32_t LNACL::checkReady() const {
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  if (handle_ != NULLHANDLE) return 0;
  setErrorCode(kAclNotInitialized);
  addErrorText(kAclNotInitializedText);
  return kAclNotInitialized;
}

// A slot without a role counts as success with an empty name, and nothing is reported for it.
// ERR() reduces the status to its error code before the comparison; other failures are reported
// and leave *name as it was.
int32_t LNACL::roleName(uint16_t slot, std::string *name) const {
  if (const int32_t refused = checkReady(); refused != 0) return refused;
  char buffer[ACL_PRIVNAMEMAX + 1] = {};
  const STATUS status = ACLGetPrivName(handle_, slot, buffer);
  if (ERR(status) == ERR_NO_SUCH_PRIVILEGE) {
    name->clear();
    return 0;
  }
  if (status != NOERROR) return reported(status);
  *name = buffer;
  return 0;
}

// Changes the ACL in memory only; LNDatabase::storeAcl() writes it to the database. The same holds
// for adding, updating and deleting entries.
int32_t LNACL::setRoleName(uint16_t slot, const std::string &name) {
  if (const int32_t refused = checkReady(); refused != 0) return refused;
  return reported(ACLSetPrivName(handle_, slot, name.c_str()));
}

namespace {

// One entry as the enumeration hands it over.
struct EntryFacts {
  std::string name;
  uint16_t level = 0;
  ACL_PRIVILEGES privileges{};
  uint16_t flags = 0;
};

// Called back by the runtime, so no exception may leave it: a failed allocation is turned into
// ERR_MEMORY. The name and privileges are copied into the vector, so the entries do not depend on
// the runtime's pointers after the call.
STATUS collectEntry(void *context, const char *name, WORD level, const ACL_PRIVILEGES *privileges, WORD flags) {
  try {
    static_cast<std::vector<EntryFacts> *>(context)->push_back(EntryFacts{name, level, *privileges, flags});
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

// Every entry of the ACL of handle, in Notes' order; a failing status is reported.
int32_t enumerateEntries(DHANDLE handle, std::vector<EntryFacts> *entries) {
  return reported(ACLEnumEntries(handle, collectEntry, entries));
}

}  // namespace

// The names are gathered in a local vector first, so *names is cleared and refilled only once the
// whole enumeration has succeeded.
int32_t LNACL::entryNames(std::vector<std::string> *names) const {
  if (checkReady() != 0) return callErrorCode();
  std::vector<EntryFacts> entries;
  if (enumerateEntries(handle_, &entries) != 0) return callErrorCode();
  names->clear();
  for (EntryFacts &entry : entries) names->push_back(std::move(entry.name));
  return 0;
}

// Scans all entries for an exact, case-sensitive match. The three outputs are written only when
// the entry is found.
int32_t LNACL::lookupEntry(const std::string &name, uint16_t *level, ACL_PRIVILEGES *privileges,
                           uint16_t *flags) const {
  if (const int32_t refused = checkReady(); refused != 0) return refused;
  std::vector<EntryFacts> entries;
  if (const int32_t status = enumerateEntries(handle_, &entries); status != 0) return status;
  for (const EntryFacts &entry : entries) {
    if (entry.name != name) continue;
    *level = entry.level;
    *privileges = entry.privileges;
    *flags = entry.flags;
    return 0;
  }
  setErrorCode(kAclEntryNotFound);
  addErrorText(kAclEntryNotFoundText);
  return kAclEntryNotFound;
}

int32_t LNACL::addEntry(const std::string &name, uint16_t level, const ACL_PRIVILEGES &privileges, uint16_t flags) {
  if (const int32_t refused = checkReady(); refused != 0) return refused;
  return reported(ACLAddEntry(handle_, name.c_str(), level, &privileges, flags));
}

int32_t LNACL::updateEntry(const std::string &name, uint16_t level, const ACL_PRIVILEGES &privileges,
                           uint16_t flags) {
  if (const int32_t refused = checkReady(); refused != 0) return refused;
  // The mask leaves out the name, which is why the call can pass null for the new name: the entry
  // keeps the one it has.
  constexpr WORD kLevelRolesAndFlags = ACL_UPDATE_LEVEL | ACL_UPDATE_PRIVILEGES | ACL_UPDATE_FLAGS;  // 14
  return reported(ACLUpdateEntry(handle_, name.c_str(), kLevelRolesAndFlags, nullptr, level, &privileges, flags));
}

int32_t LNACL::deleteEntry(const std::string &name) {
  if (const int32_t refused = checkReady(); refused != 0) return refused;
  return reported(ACLDeleteEntry(handle_, name.c_str()));
}

// ---------------------------------------------------------------------------
// LNDatabase

LNDatabase::LNDatabase() = default;

// An adopted handle stays open for its owner; only a handle this object opened is closed here.
LNDatabase::~LNDatabase() {
  if (ownsHandle_) close();
}

// Records no error, so close() can use it as a silent test. The registry is asked each time
// because another object may have closed the same handle since this one was bound.
int32_t LNDatabase::usableStatus() const {
  if (!notesLayerReady()) return kDbNotInitialized;
  if (!isOpen_) return kDbNotOpen;
  if (!isRegisteredDbId(handle_)) return kDbInvalidId;
  return 0;
}

int32_t LNDatabase::checkUsable() const {
  const int32_t status = usableStatus();
  if (status == 0) return 0;
  if (status == kDbNotInitialized) return requireNotesInit();
  return fail(status);
}

// Drops the handle without closing it, along with everything cached from it. References obtained
// earlier from acl() or replicaInfo() end here. ownsHandle_ is left alone; open() and adopt() set
// it.
void LNDatabase::unbind() {
  isOpen_ = false;
  handle_ = NULLHANDLE;
  dataModified_ = LNTimeDate();
  nonDataModified_ = LNTimeDate();
  acl_.reset();
  replicaInfo_.reset();
  path_.clear();
}

int32_t LNDatabase::open(const char *path, const TIMEDATE *sinceTime, uint16_t options) {
  if (const int32_t refused = requireNotesInit(); refused != 0) return refused;
  if (const int32_t closing = close(); closing != 0) return closing;

  DBHANDLE handle = NULLHANDLE;
  TIMEDATE dataModified;
  TIMEDATE nonDataModified;
  STATUS status =
      NSFDbOpenExtended(path, options, NULLHANDLE, sinceTime, &handle, &dataModified, &nonDataModified);
  if (status != NOERROR) return reported(status);

  // A directory path can be opened as well, so the mode is checked before the handle is
  // registered. Until then the handle is closed directly and the object stays unbound.
  WORD mode = 0;
  status = NSFDbModeGet(handle, &mode);
  if (status != NOERROR) {
    NSFDbClose(handle);
    return reported(status);
  }
  if (mode == DB_DIRECTORY) {
    NSFDbClose(handle);
    return fail(kDbIsDirectory);
  }

  registerDbId(handle);
  handle_ = handle;
  isOpen_ = true;
  // The object opened the handle, so it owns it, whatever it held before.
  ownsHandle_ = true;
  dataModified_.setValue(dataModified);
  nonDataModified_.setValue(nonDataModified);
  path_ = path;
  return 0;
}

// An ID that is not registered is no error here: the result is 0 and the object stays unbound.
// Callers therefore follow with checkUsable(), which then gives kDbNotOpen.
int32_t LNDatabase::adopt(uint16_t id) {
  if (const int32_t closing = close(); closing != 0) return closing;
  // Must come after close(), which reads the flag to decide whether the previous handle is to be
  // closed.
  ownsHandle_ = false;
  if (!isRegisteredDbId(id)) return 0;
  handle_ = id;
  isOpen_ = true;
  TIMEDATE dataModified;
  TIMEDATE nonDataModified;
  STATUS status = NSFDbModifiedTime(handle_, &dataModified, &nonDataModified);
  // The object remains bound after this failure, with both times still at the defaults unbind()
  // gave them.
  if (status != NOERROR) return reported(status);
  dataModified_.setValue(dataModified);
  nonDataModified_.setValue(nonDataModified);
  return 0;
}

int32_t LNDatabase::close() {
  path_.clear();
  if (!isOpen_) return 0;
  // A handle that has left the registry was closed by whoever removed it
  // (DatabaseClose through another object, NOTESTERM): nothing to do.
  if (usableStatus() != 0) {
    unbind();
    return 0;
  }
  // Both values are copied first because unbind() clears the handle. The object ends up unbound
  // even if NSFDbClose fails.
  const DBHANDLE handle = handle_;
  const bool owns = ownsHandle_;
  unbind();
  if (!owns) return 0;
  // Unregistered before the close, so the registry does not list a handle that is already closed.
  unregisterDbId(handle);
  return reported(NSFDbClose(handle));
}

// Gives no value for an unusable database, an index out of range or a failed read; a field that is
// merely empty comes back as an empty string.
std::optional<std::string> LNDatabase::infoField(int n) {
  if (checkUsable() != 0 || !validInfoField(n)) return std::nullopt;
  char info[NSF_INFO_SIZE] = {};
  if (reported(NSFDbInfoGet(handle_, info)) != 0) return std::nullopt;
  char field[NSF_INFO_SIZE] = {};
  NSFDbInfoParse(info, kInfoParseFields[n], field, sizeof field);
  return std::string(field);
}

// The information fields share one buffer, so it is read whole, changed in one field and written
// back; the other fields keep their contents.
int32_t LNDatabase::setInfoField(int n, const char *text) {
  if (const int32_t unusable = checkUsable(); unusable != 0) return unusable;
  if (!validInfoField(n)) return reported(ERR_BAD_PARAMETER);
  char info[NSF_INFO_SIZE] = {};
  if (const int32_t status = reported(NSFDbInfoGet(handle_, info)); status != 0) return status;
  if (const int32_t status = reported(NSFDbInfoModify(info, kInfoParseFields[n], text)); status != 0)
    return status;
  return reported(NSFDbInfoSet(handle_, info));
}

// Read from the database once and then served from the cache, in which case the status is 0 and
// usability is not checked again. A failed read is not cached, so the next call tries again.
const DBREPLICAINFO &LNDatabase::replicaInfo(int32_t *status) {
  int32_t outcome = 0;
  if (!replicaInfo_) {
    outcome = checkUsable();
    if (outcome == 0) {
      auto record = std::make_unique<DBREPLICAINFO>();
      outcome = reported(NSFDbReplicaInfoGet(handle_, record.get()));
      if (outcome == 0) replicaInfo_ = std::move(record);
    }
  }
  if (status != nullptr) *status = outcome;
  return replicaInfo_ ? *replicaInfo_ : kZeroReplicaInfo;
}

// Changes only a record already read, and only in memory; storeReplicaInfo() writes it out.
bool LNDatabase::replaceCachedReplicaInfo(const DBREPLICAINFO &info) {
  if (!replicaInfo_) return false;
  *replicaInfo_ = info;
  return true;
}

// With no cached record there is nothing to write, and that counts as success even on an unusable
// database.
int32_t LNDatabase::storeReplicaInfo() {
  if (!replicaInfo_) return 0;
  if (const int32_t unusable = checkUsable(); unusable != 0) return unusable;
  return reported(NSFDbReplicaInfoSet(handle_, replicaInfo_.get()));
}

// The ACL is read on first use and kept, so edits made through the returned reference gather in
// one object until storeAcl(). A failed read is not cached.
LNACL &LNDatabase::acl() {
  if (checkUsable() != 0) return LNACL::sharedEmpty();
  if (!acl_) {
    DHANDLE handle = NULLHANDLE;
    if (reported(NSFDbReadACL(handle_, &handle)) != 0) return LNACL::sharedEmpty();
    // The LNACL takes over the handle and frees it when unbind() resets acl_ or this object is
    // destroyed.
    acl_ = std::make_unique<LNACL>(handle);
  }
  return *acl_;
}

// Unlike storeReplicaInfo(), usability is checked first, so an unusable database fails even when
// no ACL was read.
int32_t LNDatabase::storeAcl() {
  if (const int32_t unusable = checkUsable(); unusable != 0) return unusable;
  if (!acl_) return 0;
  return reported(NSFDbStoreACL(handle_, acl_->handle()));
}

TIMEDATE LNDatabase::databaseId() {
  TIMEDATE id = {};
  if (checkUsable() != 0) return id;
  // Cleared again on failure, so the caller gets either a complete ID or all zeros.
  if (reported(NSFDbIDGet(handle_, &id)) != 0) std::memset(&id, 0, sizeof id);
  return id;
}

uint16_t LNDatabase::buildVersion() {
  WORD version = 0;
  if (checkUsable() != 0) return 0;
  if (reported(NSFDbGetBuildVersion(handle_, &version)) != 0) return 0;
  return version;
}

void LNDatabase::spaceUsage(uint32_t *first, uint32_t *second) {
  *first = 0;
  *second = 0;
  if (checkUsable() != 0) return;
  // Local values keep the outputs at 0 unless the call succeeds.
  DWORD allocated = 0;
  DWORD free = 0;
  if (reported(NSFDbSpaceUsage(handle_, &allocated, &free)) != 0) return;
  *first = allocated;
  *second = free;
}

}  // namespace talvorin
