// The calls of acl.h: ACL handles changed in memory (no NotesInit needed,
// serialised under the runtime's lock), and reading, storing and copying a
// database's ACL through database handles, with the Manager check on handles
// of a server path. Every failure inside becomes a status, never an exception.
#include <algorithm>
#include <cstring>
#include <new>

#include "notes/acl/acl_block.h"
#include "notes/api/acl.h"
#include "notes/db/access_checks.h"
#include "notes/db/handles.h"

using notesrt::acl::Acl;
using notesrt::db::guarded;

namespace {

using namespace notesrt;

// Runs a call on an ACL handle: under the runtime's lock, any failure a status.
template <class Fn>
STATUS aclCall(Fn &&fn) noexcept {
  try {
    std::lock_guard<std::recursive_mutex> lock(db::apiMutex());
    return fn();
  } catch (const store::StoreError &error) {
    return error.status;
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    return ERR_MEMORY;
  }
}

// Reads the ACL of handle, applies change, and writes it back when change succeeds.
template <class Change>
STATUS changeAcl(DHANDLE handle, Change &&change) {
  return aclCall([&]() -> STATUS {
    Acl acl = acl::readAclBlock(handle);
    if (STATUS status = change(acl)) return status;
    acl::writeAclBlock(handle, acl);
    return NOERROR;
  });
}

ACL_PRIVILEGES privilegesOr(const ACL_PRIVILEGES *given) { return given != nullptr ? *given : ACL_PRIVILEGES{}; }

const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }

// Copies text into a caller's buffer of capacity bytes, NUL-terminated; a text
// read from a damaged file is cut rather than written beyond the buffer.
void copyOut(const std::string &text, char *buffer, size_t capacity) {
  const size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

void fillEntry(const acl::Entry &entry, WORD *retLevel, ACL_PRIVILEGES *retPrivileges, WORD *retFlags) {
  if (retLevel) *retLevel = entry.level;
  if (retPrivileges) *retPrivileges = entry.privileges;
  if (retFlags) *retFlags = entry.flags;
}

void storeInto(db::OpenDatabase &database, const Acl &acl) {
  db::requireRight(database, acl::Right::ChangeAcl);
  database.file->writeAcl(acl);
  db::refreshAccess(database);
}

}  // namespace

NOTESAPI STATUS ACLCreate(DHANDLE *retACL) {
  if (retACL == nullptr) return ERR_BAD_PARAMETER;
  *retACL = NULLHANDLE;
  return aclCall([&] {
    *retACL = acl::newAclBlock(Acl());
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbReadACL(DBHANDLE db, DHANDLE *retACL) {
  if (retACL == nullptr) return ERR_BAD_PARAMETER;
  *retACL = NULLHANDLE;
  return guarded([&] {
    *retACL = acl::newAclBlock(db::databaseHandle(db).file->readAcl());
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbStoreACL(DBHANDLE db, DHANDLE aclHandle) {
  return guarded([&] {
    db::OpenDatabase &database = db::databaseHandle(db);
    storeInto(database, acl::readAclBlock(aclHandle));
    return NOERROR;
  });
}

NOTESAPI STATUS NSFDbCopyACL(DBHANDLE source, DBHANDLE destination) {
  return guarded([&] {
    db::OpenDatabase &from = db::databaseHandle(source);
    db::OpenDatabase &to = db::databaseHandle(destination);
    db::requireRight(to, acl::Right::ChangeAcl);
    if (from.device == to.device && from.inode == to.inode) return NOERROR;
    storeInto(to, from.file->readAcl());
    return NOERROR;
  });
}

NOTESAPI STATUS ACLEnumEntries(DHANDLE aclHandle, ACLENTRYENUMFUNC callback, void *context) {
  if (callback == nullptr) return ERR_BAD_PARAMETER;
  Acl acl;
  if (STATUS status = aclCall([&] {
        acl = acl::readAclBlock(aclHandle);
        return NOERROR;
      }))
    return status;
  // Outside the lock and on a copy: the callback may call the runtime, this ACL too.
  for (const acl::Entry &entry : acl.entries())
    if (STATUS status = callback(context, entry.name.c_str(), entry.level, &entry.privileges, entry.flags))
      return status;
  return NOERROR;
}

NOTESAPI STATUS ACLLookupEntry(DHANDLE aclHandle, const char *name, WORD *retLevel, ACL_PRIVILEGES *retPrivileges,
                               WORD *retFlags) {
  return aclCall([&]() -> STATUS {
    const Acl acl = acl::readAclBlock(aclHandle);
    std::string canonical;
    if (!acl::namesDefaultEntry(orEmpty(name)))
      if (STATUS status = acl::canonicalEntryName(orEmpty(name), &canonical)) return status;
    const acl::Entry *entry = acl.find(orEmpty(name));
    if (entry == nullptr) return ERR_ACL_ENTRY_NOT_FOUND;
    fillEntry(*entry, retLevel, retPrivileges, retFlags);
    return NOERROR;
  });
}

NOTESAPI STATUS ACLLookupAccess(DHANDLE aclHandle, const char *name, WORD *retLevel, ACL_PRIVILEGES *retPrivileges,
                                WORD *retFlags, char *retEntryName) {
  return aclCall([&]() -> STATUS {
    const Acl acl = acl::readAclBlock(aclHandle);
    std::string canonical;
    if (!acl::namesDefaultEntry(orEmpty(name)))
      if (STATUS status = acl::canonicalEntryName(orEmpty(name), &canonical)) return status;
    const acl::Entry &entry = acl.accessOf(orEmpty(name));
    fillEntry(entry, retLevel, retPrivileges, retFlags);
    if (retEntryName) copyOut(entry.name, retEntryName, MAXUSERNAME);
    return NOERROR;
  });
}

NOTESAPI STATUS ACLAddEntry(DHANDLE aclHandle, const char *name, WORD accessLevel, const ACL_PRIVILEGES *privileges,
                            WORD accessFlags) {
  return changeAcl(aclHandle,
                   [&](Acl &acl) { return acl.add(orEmpty(name), accessLevel, privilegesOr(privileges), accessFlags); });
}

NOTESAPI STATUS ACLUpdateEntry(DHANDLE aclHandle, const char *name, WORD updateFlags, const char *newName,
                               WORD newAccessLevel, const ACL_PRIVILEGES *newPrivileges, WORD newAccessFlags) {
  return changeAcl(aclHandle, [&](Acl &acl) {
    return acl.update(orEmpty(name), updateFlags, orEmpty(newName), newAccessLevel, privilegesOr(newPrivileges),
                      newAccessFlags);
  });
}

NOTESAPI STATUS ACLDeleteEntry(DHANDLE aclHandle, const char *name) {
  return changeAcl(aclHandle, [&](Acl &acl) { return acl.remove(orEmpty(name)); });
}

NOTESAPI STATUS ACLGetPrivName(DHANDLE aclHandle, WORD slot, char *retName) {
  if (retName == nullptr) return ERR_BAD_PARAMETER;
  retName[0] = '\0';
  return aclCall([&] {
    std::string name;
    const STATUS status = acl::readAclBlockCached(aclHandle).role(slot, &name);
    copyOut(name, retName, ACL_PRIVNAMEMAX + 1);
    return status;
  });
}

NOTESAPI STATUS ACLSetPrivName(DHANDLE aclHandle, WORD slot, const char *name) {
  return changeAcl(aclHandle, [&](Acl &acl) { return acl.setRole(slot, orEmpty(name)); });
}
