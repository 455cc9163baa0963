// The access control list as the runtime holds it in memory: role slots,
// the -Default- entry and the other entries, with the rules every change
// obeys (names compared as Notes compares them, levels, role names) and the
// checks made before an ACL is stored. Pure data: the memory-handle form is
// acl_block.h's, the file's tables notes/store's, enforcement access.h's.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/acl.h"

namespace notesrt::acl {

inline constexpr size_t kRoleCount = ACL_PRIVCOUNT;
inline constexpr size_t kMaxEntryNameLength = MAXUSERNAME - 1;

struct Entry {
  std::string name;  // canonical; ACL_DEFAULT_NAME for the default entry
  WORD level = ACL_LEVEL_NOACCESS;
  ACL_PRIVILEGES privileges{};
  WORD flags = 0;
};

// The canonical form under which name is kept (blanks around it ignored):
// 0, or ERR_ACL_BAD_NAME (empty, beyond 255 bytes, control characters).
STATUS canonicalEntryName(std::string_view name, std::string *canonical);
// Whether name (blanks around it ignored; "" included) names the default entry.
bool namesDefaultEntry(std::string_view name);
// The role name kept for text (blanks and one pair of brackets around it
// removed): 0 ("" stays "", a slot without name), or ERR_ACL_BAD_ROLE_NAME.
STATUS normalRoleName(std::string_view text, std::string *name);

class Acl {
 public:
  // No roles; only the default entry, at defaultLevel.
  explicit Acl(WORD defaultLevel = ACL_LEVEL_NOACCESS);

  // entries()[0] is the default entry; the others follow in the order added.
  const std::vector<Entry> &entries() const { return entries_; }
  const std::array<std::string, kRoleCount> &roles() const { return roles_; }

  // The entry of name ("" and ACL_DEFAULT_NAME: the default entry); nullptr
  // when there is none or the name is unfit.
  const Entry *find(std::string_view name) const;
  // The entry whose access name has: its own, else the default entry.
  const Entry &accessOf(std::string_view name) const;

  // The changes of acl.h, with its statuses; a failing change changes nothing.
  STATUS add(std::string_view name, WORD level, const ACL_PRIVILEGES &privileges, WORD flags);
  STATUS update(std::string_view name, WORD what, std::string_view newName, WORD level,
                const ACL_PRIVILEGES &privileges, WORD flags);
  STATUS remove(std::string_view name);
  // *name := the slot's name; ERR_NO_SUCH_PRIVILEGE when it has none.
  STATUS role(WORD slot, std::string *name) const;
  STATUS setRole(WORD slot, std::string_view name);

  // What must hold before the ACL is written to a database: 0, or
  // ERR_ACL_NO_MANAGER, ERR_ACL_DUPLICATE_ROLE.
  STATUS checkStorable() const;

  // Builds an ACL from stored rows without the change rules (the default
  // entry first; its name is set to ACL_DEFAULT_NAME). Levels above Manager
  // are the caller's to refuse.
  static Acl fromRows(Entry defaultEntry, std::vector<Entry> others, std::array<std::string, kRoleCount> roles);

  bool operator==(const Acl &) const;

 private:
  Entry *findMutable(std::string_view name);

  std::array<std::string, kRoleCount> roles_;
  std::vector<Entry> entries_;
};

// The ACL of a new database: creator (canonical; "" when unknown) at Manager,
// the default entry at kNewDatabaseDefaultLevel; without a creator the
// default entry is Manager, so that the database can be managed.
inline constexpr WORD kNewDatabaseDefaultLevel = ACL_LEVEL_AUTHOR;
Acl newDatabaseAcl(const std::string &creator);

// The ACL a file made before ACLs existed is given when it is upgraded (or
// read without upgrade): the default entry at Manager, as unrestricted as the
// file was.
Acl upgradedFileAcl();

}  // namespace notesrt::acl
