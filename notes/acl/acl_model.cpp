// The in-memory ACL and its rules: canonical entry names compared without
// regard to ASCII case (so "Ann Lee/Acme" and "CN=Ann Lee/O=Acme" are one
// entry), the default entry that cannot go, role names without brackets, and
// the checks made before a store.
#include "notes/acl/acl_model.h"

#include <algorithm>
#include <cstring>

#include "notes/api/status.h"
#include "notes/names/distinguished_name.h"
#include "notes/core/text.h"

namespace notesrt::acl {

namespace {

// Keeps the entries and role names of an ACL and turns changes away before they touch either. The
// default entry sits at index 0 of entries_ from construction on, and lookups, renames and
// equality rely on that position. A name given to a lookup or change is first tested as a name of
// the default entry, then made canonical and searched for among the rest. Changes do their checks
// before the first write, while rules about the ACL as a whole wait for checkStorable.
constexpr WORD kKnownUpdates = ACL_UPDATE_NAME | ACL_UPDATE_LEVEL | ACL_UPDATE_PRIVILEGES | ACL_UPDATE_FLAGS;

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 letters would
    // count as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Levels run from 0 to 6 without gaps, so one bound is enough; 7, ACL_LEVEL_COUNT, is refused.
bool validLevel(WORD level) { return level <= ACL_LEVEL_MANAGER; }

}  // namespace

STATUS canonicalEntryName(std::string_view name, std::string *canonical) {
  const std::string_view text = trimBlanks(name);
  if (text.empty() || hasControlCharacter(text)) return ERR_ACL_BAD_NAME;
  std::string result = canonicalName(text);
  // The limit applies to the canonical form, which can outgrow the input: "Ann Lee/Acme" has 12
  // bytes, "CN=Ann Lee/O=Acme" 17.
  if (result.empty() || result.size() > kMaxEntryNameLength) return ERR_ACL_BAD_NAME;
  *canonical = std::move(result);
  return NOERROR;
}

bool namesDefaultEntry(std::string_view name) {
  const std::string_view text = trimBlanks(name);
  return text.empty() || equalIgnoringCase(text, ACL_DEFAULT_NAME);
}

STATUS normalRoleName(std::string_view text, std::string *name) {
  std::string_view role = trimBlanks(text);
  // The size test comes first because front and back need a non-empty view. "[Sales]" has 7
  // characters, so substr(1, 5) leaves "Sales".
  if (role.size() >= 2 && role.front() == '[' && role.back() == ']') {
    role = role.substr(1, role.size() - 2);
    // "[]" is an error, although plain "" is accepted as a slot without a name.
    if (role.empty()) return ERR_ACL_BAD_ROLE_NAME;
  }
  if (role.size() > ACL_PRIVNAMEMAX || hasControlCharacter(role) || role.find_first_of("[]") != std::string_view::npos)
    return ERR_ACL_BAD_ROLE_NAME;
  *name = std::string(role);
  return NOERROR;
}

Acl::Acl(WORD defaultLevel) {
  Entry entry;
  entry.name = ACL_DEFAULT_NAME;
  entry.level = defaultLevel;
  entries_.push_back(entry);
}

// The pointer leads into entries_, so adding or removing an entry can invalidate it.
Entry *Acl::findMutable(std::string_view name) {
  if (namesDefaultEntry(name)) return &entries_.front();
  std::string canonical;
  if (canonicalEntryName(name, &canonical) != NOERROR) return nullptr;
  for (size_t i = 1; i < entries_.size(); ++i)
    if (equalIgnoringCase(entries_[i].name, canonical)) return &entries_[i];
  return nullptr;
}

const Entry *Acl::find(std::string_view name) const { return const_cast<Acl *>(this)->findMutable(name); }

// An unfit name also gets the default entry, since find returns nullptr for it as for an unknown
// one.
const Entry &Acl::accessOf(std::string_view name) const {
  const Entry *own = find(name);
  return own != nullptr ? *own : entries_.front();
}

STATUS Acl::add(std::string_view name, WORD level, const ACL_PRIVILEGES &privileges, WORD flags) {
  if (namesDefaultEntry(name)) return ERR_ACL_ENTRY_EXISTS;
  Entry entry;
  if (STATUS status = canonicalEntryName(name, &entry.name)) return status;
  if (!validLevel(level)) return ERR_ACL_BAD_LEVEL;
  if (find(entry.name) != nullptr) return ERR_ACL_ENTRY_EXISTS;
  entry.level = level;
  entry.privileges = privileges;
  entry.flags = flags;
  entries_.push_back(std::move(entry));
  return NOERROR;
}

STATUS Acl::update(std::string_view name, WORD what, std::string_view newName, WORD level,
                   const ACL_PRIVILEGES &privileges, WORD flags) {
  if ((what & ~kKnownUpdates) != 0) return ERR_BAD_PARAMETER;
  // findMutable gives nullptr for unfit and unknown names alike; this separate check lets the two
  // return different statuses.
  if (!namesDefaultEntry(name)) {
    std::string canonical;
    if (STATUS status = canonicalEntryName(name, &canonical)) return status;
  }
  Entry *entry = findMutable(name);
  if (entry == nullptr) return ERR_ACL_ENTRY_NOT_FOUND;
  if ((what & ACL_UPDATE_LEVEL) && !validLevel(level)) return ERR_ACL_BAD_LEVEL;
  // Starts as the current name, so the assignment below changes nothing when no rename is asked
  // for.
  std::string renamed = entry->name;
  if (what & ACL_UPDATE_NAME) {
    if (entry == &entries_.front()) return ERR_ACL_DEFAULT_ENTRY;
    if (namesDefaultEntry(newName)) return ERR_ACL_ENTRY_EXISTS;
    if (STATUS status = canonicalEntryName(newName, &renamed)) return status;
    const Entry *other = find(renamed);
    // Finding the entry itself is no clash, so a rename may change only the letter case.
    if (other != nullptr && other != entry) return ERR_ACL_ENTRY_EXISTS;
  }
  entry->name = std::move(renamed);
  if (what & ACL_UPDATE_LEVEL) entry->level = level;
  if (what & ACL_UPDATE_PRIVILEGES) entry->privileges = privileges;
  if (what & ACL_UPDATE_FLAGS) entry->flags = flags;
  return NOERROR;
}

STATUS Acl::remove(std::string_view name) {
  if (namesDefaultEntry(name)) return ERR_ACL_DEFAULT_ENTRY;
  std::string canonical;
  if (STATUS status = canonicalEntryName(name, &canonical)) return status;
  const Entry *entry = find(canonical);
  if (entry == nullptr) return ERR_ACL_ENTRY_NOT_FOUND;
  // The pointer's distance from data() is the entry's index; erasing there keeps the order of the
  // others.
  entries_.erase(entries_.begin() + (entry - entries_.data()));
  return NOERROR;
}

STATUS Acl::role(WORD slot, std::string *name) const {
  if (slot >= kRoleCount) return ERR_ACL_BAD_ROLE_SLOT;
  *name = roles_[slot];
  return name->empty() ? ERR_NO_SUCH_PRIVILEGE : NOERROR;
}

// Duplicate names are accepted here, so two roles can be swapped one slot at a time; checkStorable
// refuses any that remain.
STATUS Acl::setRole(WORD slot, std::string_view name) {
  if (slot >= kRoleCount) return ERR_ACL_BAD_ROLE_SLOT;
  std::string normal;
  if (STATUS status = normalRoleName(name, &normal)) return status;
  roles_[slot] = std::move(normal);
  return NOERROR;
}

STATUS Acl::checkStorable() const {
  const bool managed =
      std::any_of(entries_.begin(), entries_.end(), [](const Entry &e) { return e.level == ACL_LEVEL_MANAGER; });
  if (!managed) return ERR_ACL_NO_MANAGER;
  for (size_t i = 0; i < kRoleCount; ++i) {
    if (roles_[i].empty()) continue;
    // Starting at i + 1 compares each pair once; an empty later slot cannot match, as roles_[i] is
    // not empty here.
    for (size_t j = i + 1; j < kRoleCount; ++j)
      if (equalIgnoringCase(roles_[i], roles_[j])) return ERR_ACL_DUPLICATE_ROLE;
  }
  return NOERROR;
}

Acl Acl::fromRows(Entry defaultEntry, std::vector<Entry> others, std::array<std::string, kRoleCount> roles) {
  Acl acl;
  defaultEntry.name = ACL_DEFAULT_NAME;
  // The constructor has already made entry 0, so it is overwritten; appending would leave two
  // default entries.
  acl.entries_.front() = std::move(defaultEntry);
  for (Entry &entry : others) acl.entries_.push_back(std::move(entry));
  acl.roles_ = std::move(roles);
  return acl;
}

// Stricter than find: letter case and the order of entries count.
bool Acl::operator==(const Acl &other) const {
  if (roles_ != other.roles_ || entries_.size() != other.entries_.size()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry &a = entries_[i], &b = other.entries_[i];
    if (a.name != b.name || a.level != b.level || a.flags != b.flags ||
        std::memcmp(a.privileges.BitMask, b.privileges.BitMask, sizeof a.privileges.BitMask) != 0)
      return false;
  }
  return true;
}

Acl newDatabaseAcl(const std::string &creator) {
  std::string canonical;
  // A creator unfit for an entry of its own is treated as unknown; otherwise no entry would be
  // Manager and checkStorable would refuse the ACL.
  if (creator.empty() || canonicalEntryName(creator, &canonical) != NOERROR || namesDefaultEntry(canonical))
    return Acl(ACL_LEVEL_MANAGER);
  Acl acl(kNewDatabaseDefaultLevel);
  acl.add(canonical, ACL_LEVEL_MANAGER, ACL_PRIVILEGES{}, 0);
  return acl;
}

Acl upgradedFileAcl() { return Acl(ACL_LEVEL_MANAGER); }

}  // namespace notesrt::acl
