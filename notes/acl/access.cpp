// Which entries give an ID its access (its own, its groups', a wildcard's,
// the default's), the rights of the seven access levels as one table, the two
// entry flags that take rights away, and what an author item must say for
// Author access. The no-create and no-delete flags count at every level, so
// that a flag set in the ACL is never left unchecked.
#include "notes/acl/access.h"

#include <algorithm>
#include <iterator>

#include "notes/api/status.h"
#include "notes/names/distinguished_name.h"
#include "notes/core/text.h"
#include "notes/directory/group_membership.h"
#include "notes/server/server_access.h"

namespace notesrt::acl {

namespace {

enum class Scope { None, Own, All };

struct LevelRights {
  bool open;
  bool readDocuments;
  bool createDocuments;
  Scope editDocuments;
  Scope deleteDocuments;
  bool design;
  bool manage;
};

// Indexed by level: No Access, Depositor, Reader, Author, Editor, Designer, Manager.
constexpr LevelRights kLevelRights[] = {
    {false, false, false, Scope::None, Scope::None, false, false},
    {true, false, true, Scope::None, Scope::None, false, false},
    {true, true, false, Scope::None, Scope::None, false, false},
    {true, true, true, Scope::Own, Scope::Own, false, false},
    {true, true, true, Scope::All, Scope::All, false, false},
    {true, true, true, Scope::All, Scope::All, true, false},
    {true, true, true, Scope::All, Scope::All, true, true},
};
static_assert(std::size(kLevelRights) == ACL_LEVEL_COUNT);

bool allows(Scope scope, bool namedAuthor) { return scope == Scope::All || (scope == Scope::Own && namedAuthor); }

// What each right needs of a level's rights and the entry's flags, and the
// status its refusal gives.
struct RightRule {
  Right right;
  STATUS refusal;
  bool (*allowed)(const LevelRights &rights, WORD flags, bool namedAuthor);
};

constexpr RightRule kRightRules[] = {
    {Right::Open, ERR_NOACCESS, [](const LevelRights &r, WORD, bool) { return r.open; }},
    {Right::ReadDocument, ERR_NOT_AUTHORIZED_READ, [](const LevelRights &r, WORD, bool) { return r.readDocuments; }},
    {Right::CreateDocument, ERR_NOT_AUTHORIZED_CREATE,
     [](const LevelRights &r, WORD flags, bool) { return r.createDocuments && !(flags & ACL_FLAG_NOCREATE); }},
    {Right::EditDocument, ERR_NOT_AUTHORIZED_EDIT,
     [](const LevelRights &r, WORD, bool named) { return allows(r.editDocuments, named); }},
    {Right::DeleteDocument, ERR_NOT_AUTHORIZED_DELETE,
     [](const LevelRights &r, WORD flags, bool named) {
       return allows(r.deleteDocuments, named) && !(flags & ACL_FLAG_NODELETE);
     }},
    {Right::ChangeDesign, ERR_NOT_AUTHORIZED_DESIGN, [](const LevelRights &r, WORD, bool) { return r.design; }},
    {Right::ChangeAcl, ERR_NOT_AUTHORIZED_ACL, [](const LevelRights &r, WORD, bool) { return r.manage; }},
    {Right::ChangeSettings, ERR_NOT_AUTHORIZED_SETTINGS, [](const LevelRights &r, WORD, bool) { return r.manage; }},
    {Right::DeleteDatabase, ERR_NOT_AUTHORIZED_DBDELETE, [](const LevelRights &r, WORD, bool) { return r.manage; }},
};

}  // namespace

namespace {

void addRoles(const Acl &acl, const Entry &entry, Access &access) {
  for (size_t slot = 0; slot < kRoleCount; ++slot) {
    const std::string &role = acl.roles()[slot];
    if (!ACL_IS_PRIV_SET(entry.privileges, slot) || role.empty()) continue;
    bool held = false;
    for (const std::string &known : access.roles) held = held || equalIgnoringCase(known, role);
    if (!held) access.roles.push_back(role);
  }
}

WORD validLevel(WORD level) { return level <= ACL_LEVEL_MANAGER ? level : ACL_LEVEL_NOACCESS; }

void takeEntry(const Acl &acl, const Entry &entry, Access &access) {
  access.level = validLevel(entry.level);
  access.flags = entry.flags;
  addRoles(acl, entry, access);
  access.entries.push_back(entry.name);
}

bool namesGroup(const Entry &entry, const std::vector<std::string> &groups) {
  for (const std::string &group : groups)
    if (sameName(entry.name, group)) return true;
  return false;
}

}  // namespace

Access resolveAccess(const Acl &acl, const std::string &idName, const Standing &standing) {
  Access access;
  std::string canonical;
  access.name = canonicalEntryName(idName, &canonical) == NOERROR ? canonical : idName;
  const std::vector<Entry> &entries = acl.entries();
  const Entry &fallback = entries.front();
  if (standing.heldToDefault || namesDefaultEntry(idName)) {
    // A name the server does not vouch for names no one in author items either.
    if (standing.heldToDefault) access.name.clear();
    takeEntry(acl, fallback, access);
    return access;
  }
  access.groups = standing.groups;
  if (const Entry *own = acl.find(idName); own != nullptr && own != &fallback) {
    takeEntry(acl, *own, access);
    return access;
  }

  std::vector<const Entry *> groups;
  for (size_t i = 1; i < entries.size(); ++i)
    if (namesGroup(entries[i], standing.groups)) groups.push_back(&entries[i]);
  if (!groups.empty()) {
    WORD highest = ACL_LEVEL_NOACCESS;
    for (const Entry *entry : groups) highest = std::max(highest, validLevel(entry->level));
    WORD flags = 0xFFFF;
    for (const Entry *entry : groups) {
      if (validLevel(entry->level) == highest) flags &= entry->flags;
      addRoles(acl, *entry, access);
      access.entries.push_back(entry->name);
    }
    access.level = highest;
    access.flags = flags;
    return access;
  }

  const Entry *wildcard = nullptr;
  size_t depth = 0;
  for (size_t i = 1; i < entries.size(); ++i)
    if (directory::wildcardMatches(entries[i].name, access.name) && directory::wildcardDepth(entries[i].name) > depth) {
      wildcard = &entries[i];
      depth = directory::wildcardDepth(entries[i].name);
    }
  takeEntry(acl, wildcard != nullptr ? *wildcard : fallback, access);
  return access;
}

Access accessFor(const Acl &acl, const std::string &idName) { return resolveAccess(acl, idName, serverStanding(idName)); }

STATUS refusal(const Access &access, Right right, bool namedAuthor) {
  const LevelRights &rights = kLevelRights[access.level <= ACL_LEVEL_MANAGER ? access.level : 0];
  for (const RightRule &rule : kRightRules)
    if (rule.right == right) return rule.allowed(rights, access.flags, namedAuthor) ? NOERROR : rule.refusal;
  return ERR_NOACCESS;
}

bool namesAccess(const Access &access, std::string_view authorEntry) {
  const std::string_view text = trimBlanks(authorEntry);
  if (text.empty()) return false;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    const std::string_view role = text.substr(1, text.size() - 2);
    for (const std::string &held : access.roles)
      if (equalIgnoringCase(held, role)) return true;
    return false;
  }
  if (!access.name.empty() && sameName(text, access.name)) return true;
  for (const std::string &group : access.groups)
    if (sameName(text, group)) return true;
  return false;
}

}  // namespace notesrt::acl
