// The rights of the seven access levels as one table, the two entry flags
// that take rights away, and what an author item must say for Author access.
// The no-create and no-delete flags count at every level, so that a flag set
// in the ACL is never left unchecked.
#include "notes/acl/access.h"

#include <iterator>

#include "notes/api/status.h"
#include "notes/names/distinguished_name.h"
#include "notes/core/text.h"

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

Access accessFor(const Acl &acl, const std::string &idName) {
  const Entry &entry = acl.accessOf(idName);
  Access access;
  std::string canonical;
  access.name = canonicalEntryName(idName, &canonical) == NOERROR ? canonical : idName;
  access.level = entry.level <= ACL_LEVEL_MANAGER ? entry.level : ACL_LEVEL_NOACCESS;
  access.flags = entry.flags;
  for (size_t slot = 0; slot < kRoleCount; ++slot)
    if (ACL_IS_PRIV_SET(entry.privileges, slot) && !acl.roles()[slot].empty())
      access.roles.push_back(acl.roles()[slot]);
  return access;
}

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
  return !access.name.empty() && sameName(text, access.name);
}

}  // namespace notesrt::acl
