// DatabaseACLGet, DatabaseACLSet and DatabaseCopyACL: the roles stem and the
// entries stem of an open database's ACL in both directions, and the copy of
// a whole ACL. A set changes the ACL object in memory and stores it only when
// every step succeeded, so a request is stored whole or not at all. The
// stems are docs/guide/04-access-control.md's; the ACL object ln_database.h's.
#include <cstring>
#include <string>
#include <vector>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/rexx_variables.h"
#include "package/databases/database_operations.h"
#include "package/databases/ln_database.h"
#include "package/databases/operation_support.h"

namespace talvorin {

using namespace databases;

namespace {

constexpr uint32_t kRoleSlots = ACL_PRIVCOUNT;
constexpr size_t kRoleStringLength = ACL_PRIVCOUNT;
// Longest role value read from a roles stem, counted before its blanks are
// trimmed: room for the 16 characters of a name and the brackets around it.
constexpr size_t kMaxRoleValueLength = 18;
constexpr int32_t kDeleteDefaultCode = 71009;
// Most entries an entries stem may give: an ACL of more could not be
// enumerated by Notes' 16-bit entry numbers. A larger count (a negative one
// reads as 4294967295 and up) is refused before any entry is read.
constexpr uint32_t kMaxEntries = 65535;

constexpr const char *kTooManyRolesText = "Too many roles specified";
constexpr const char *kTooManyEntriesText = "Too many ACL entries specified";
constexpr const char *kOneLevelText = "Access level must be one name";
constexpr const char *kRoleNameErrorText = "Error getting role name";
constexpr const char *kRoleTooLargeText = "Role name too large, max size is 16 characters.";
constexpr const char *kDeleteDefaultText = "Can not delete the default group.";
constexpr const char *kRolesDefinedText = "Too many roles defined";
constexpr const char *kDeleteFailedText = "Error trying to delete ACL entry";
constexpr const char *kAddFailedText = "Error trying to add ACL entry";
constexpr const char *kUpdateFailedText = "Error trying to update ACL entry";

std::string trimmedBlanks(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upperCase(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// stem.n into buffer; false after the name's texts.
bool elementName(char *buffer, const std::string &stem, uint32_t n) {
  return stemElementName(buffer, stem.c_str(), n) == 0;
}

// stem.n.m into buffer; false after the name's texts.
bool tailName(char *buffer, const std::string &stem, uint32_t n, uint32_t m) {
  char entry[kVariableNameBufferSize];
  return elementName(entry, stem, n) && stemElementName(buffer, entry, m) == 0;
}

// ---------------------------------------------------------------------------
// DatabaseACLGet

struct EntryValues {
  std::string name;
  uint16_t level = 0;
  ACL_PRIVILEGES privileges{};
  uint16_t flags = 0;
};

std::string roleString(const ACL_PRIVILEGES &privileges) {
  std::string text(kRoleStringLength, '0');
  for (size_t k = 0; k < kRoleStringLength; ++k)
    if (ACL_IS_PRIV_SET(privileges, k)) text[k] = '1';
  return text;
}

// The tails DatabaseACLGet writes for one entry, in order, and how.
struct GetTail {
  uint32_t tail;
  uint32_t (*set)(const char *name, const EntryValues &entry);
};

constexpr GetTail kGetTails[] = {
    {1, [](const char *name, const EntryValues &e) { return setVarText(name, e.name.c_str()); }},
    {2, [](const char *name, const EntryValues &e) {
       return setVarRendered(name, e.level, flagRenderer(kAccessLevelFlags));
     }},
    {3, [](const char *name, const EntryValues &e) {
       return setVarText(name, (e.flags & ACL_FLAG_NOCREATE) ? "NOCREATE" : "CREATE");
     }},
    {4, [](const char *name, const EntryValues &e) {
       return setVarText(name, (e.flags & ACL_FLAG_NODELETE) ? "NODELETE" : "DELETE");
     }},
    {5, [](const char *name, const EntryValues &e) { return setVarText(name, roleString(e.privileges).c_str()); }},
};

// roles.0 = 80, roles.k = the name of slot k-1 ("" for a slot without one).
// 0, or non-zero after the texts of the failure.
int32_t writeRolesStem(const LNACL &acl, const std::string &stem) {
  char name[kVariableNameBufferSize];
  if (!elementName(name, stem, 0) || setVarULong(name, kRoleSlots) != 0) return 1;
  for (uint32_t k = 1; k <= kRoleSlots; ++k) {
    std::string role;
    if (const int32_t status = acl.roleName(static_cast<uint16_t>(k - 1), &role); status != 0) return status;
    if (!elementName(name, stem, k) || setVarText(name, role.c_str()) != 0) return 1;
  }
  return 0;
}

// entries.0 = the count, entries.i.1 to .i.5 per entry in Notes' order.
int32_t writeEntriesStem(const LNACL &acl, const std::string &stem) {
  std::vector<std::string> names;
  if (const int32_t status = acl.entryNames(&names); status != 0) return status;
  char name[kVariableNameBufferSize];
  if (!elementName(name, stem, 0) || setVarULong(name, static_cast<uint32_t>(names.size())) != 0) return 1;
  for (uint32_t i = 1; i <= names.size(); ++i) {
    EntryValues entry;
    entry.name = names[i - 1];
    if (const int32_t status = acl.lookupEntry(entry.name, &entry.level, &entry.privileges, &entry.flags);
        status != 0)
      return status;
    for (const GetTail &tail : kGetTails)
      if (!tailName(name, stem, i, tail.tail) || tail.set(name, entry) != 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// DatabaseACLSet

// Rewrites all 80 role slots: roles.k for the first roles.0 of them, none
// for the rest.
int32_t rewriteRoles(LNACL &acl, const std::string &stem) {
  char name[kVariableNameBufferSize];
  if (!elementName(name, stem, 0)) return 1;
  uint32_t count = 0;
  if (varULong(name, false, 0, &count) != kReadOk) return 1;
  if (count > kRoleSlots) {
    addErrorText(name);
    addErrorText(kTooManyRolesText);
    return 1;
  }
  for (uint32_t k = 1; k <= kRoleSlots; ++k) {
    std::string role;
    if (k - 1 < count) {
      if (!elementName(name, stem, k)) return 1;
      if (varString(name, true, "", &role) != kReadOk) {
        addErrorText(kRoleNameErrorText);
        return 1;
      }
      if (role.size() > kMaxRoleValueLength) {
        addErrorText(role.c_str());
        addErrorText(name);
        addErrorText(kRoleTooLargeText);
        return 1;
      }
      role = trimmedBlanks(role);
    }
    if (const int32_t status = acl.setRoleName(static_cast<uint16_t>(k - 1), role); status != 0) return status;
  }
  return 0;
}

enum class Action { Add, Update, Delete };

struct ActionWord {
  const char *word;
  Action action;
};
constexpr ActionWord kActions[] = {{"ADD", Action::Add}, {"DELETE", Action::Delete}, {"UPDATE", Action::Update}};

// The access level of an entry: one name of ACCESSLEVEL_FLAGS. An empty or
// unset value is refused (as a value that is not set), not taken as No
// Access; so is a list of several names, whose values would be OR-ed into
// another level (Reader and Editor make Manager).
const ParseConversion &requiredLevel() {
  static const ParseConversion parse = [](const char *text, int32_t *value) -> int {
    constexpr const char *kSeparators = " \t";
    const size_t first = std::strspn(text, kSeparators);
    if (text[first] == '\0') return kReadNoValue;
    const size_t end = first + std::strcspn(text + first, kSeparators);
    if (text[end + std::strspn(text + end, kSeparators)] != '\0') {
      addErrorText(text);
      addErrorText(kOneLevelText);
      addErrorText(kAccessLevelFlags.parseMessage);
      return kReadFailed;
    }
    return flagParser(kAccessLevelFlags)(text, value);
  };
  return parse;
}

// Flag words of tails 3 and 4: the word that sets the flag, compared whole
// after upper-casing; anything else, and the default, leaves it clear.
struct FlagTail {
  uint32_t tail;
  const char *defaultWord;
  const char *setWord;
  uint16_t flag;
};
constexpr FlagTail kFlagTails[] = {
    {3, "CREATE", "ACL_FLAG_NOCREATE", ACL_FLAG_NOCREATE},
    {4, "DELETE", "ACL_FLAG_NODELETE", ACL_FLAG_NODELETE},
};

// Level, flags and roles of entry i (tails 2 to 5); false after the texts.
bool readEntryValues(const std::string &stem, uint32_t i, EntryValues *entry) {
  char name[kVariableNameBufferSize];
  int32_t level = 0;
  if (!tailName(name, stem, i, 2) || varConverted(name, false, 0, requiredLevel(), &level) != kReadOk) return false;
  entry->level = static_cast<uint16_t>(level);
  for (const FlagTail &flag : kFlagTails) {
    std::string word;
    if (!tailName(name, stem, i, flag.tail) || varString(name, true, flag.defaultWord, &word) != kReadOk)
      return false;
    if (upperCase(word) == flag.setWord) entry->flags |= flag.flag;
  }
  char roles[kRoleStringLength];
  if (!tailName(name, stem, i, 5)) return false;
  if (varFixed(name, false, nullptr, 0, roles, sizeof roles) != kReadOk) {
    addErrorText(kRolesDefinedText);
    return false;
  }
  for (size_t k = 0; k < kRoleStringLength; ++k)
    if (roles[k] == '1') ACL_SET_PRIV(entry->privileges, k);
  return true;
}

// Applies the entries of the stem in order; stops at the first failure.
int32_t changeEntries(LNACL &acl, const std::string &stem) {
  // The ACL is needed even when every entry is ignored: it is stored after.
  if (const int32_t refused = acl.checkReady(); refused != 0) return refused;
  char name[kVariableNameBufferSize];
  if (!elementName(name, stem, 0)) return 1;
  uint32_t count = 0;
  if (varULong(name, true, 0, &count) != kReadOk) return 1;
  if (count > kMaxEntries) {
    addErrorText(name);
    addErrorText(kTooManyEntriesText);
    return 1;
  }
  for (uint32_t i = 1; i <= count; ++i) {
    std::string word;
    if (!tailName(name, stem, i, 6) || varString(name, true, "IGNORE", &word) != kReadOk) return 1;
    word = trimmedBlanks(upperCase(word));
    const ActionWord *action = nullptr;
    for (const ActionWord &candidate : kActions)
      if (word == candidate.word) action = &candidate;
    if (action == nullptr) continue;

    EntryValues entry;
    if (!tailName(name, stem, i, 1) || varString(name, true, "", &entry.name) != kReadOk) return 1;
    entry.name = trimmedBlanks(entry.name);
    char entryVariable[kVariableNameBufferSize];
    if (!elementName(entryVariable, stem, i)) return 1;

    if (action->action == Action::Delete) {
      if (entry.name.empty()) {
        setErrorCode(kDeleteDefaultCode);
        addErrorText(kDeleteDefaultText);
        return kDeleteDefaultCode;
      }
      if (const int32_t status = acl.deleteEntry(entry.name); status != 0) {
        addErrorText(entry.name.c_str());
        addErrorText(kDeleteFailedText);
        return status;
      }
      continue;
    }
    if (!readEntryValues(stem, i, &entry)) return 1;
    int32_t status = 0;
    const char *failure = kAddFailedText;
    if (action->action == Action::Update) {
      status = acl.updateEntry(entry.name, entry.level, entry.privileges, entry.flags);
      failure = kUpdateFailedText;
    } else if (entry.name.empty()) {
      // ADD of the empty name changes the default entry; it adds none.
      status = acl.updateEntry(entry.name, entry.level, entry.privileges, entry.flags);
    } else {
      status = acl.addEntry(entry.name, entry.level, entry.privileges, entry.flags);
    }
    if (status != 0) {
      addErrorText(entryVariable);
      addErrorText(failure);
      return status;
    }
  }
  return 0;
}

}  // namespace

int16_t opDatabaseACLGet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    if (given(argc, argv, 2) && writeRolesStem(database.acl(), trimmedText(argv[2])) != 0)
      return finish(kBadArgumentBase + 2, result);
    if (given(argc, argv, 3) && writeEntriesStem(database.acl(), trimmedText(argv[3])) != 0)
      return finish(kSetFailedBase + 3, result);
    return finish(0, result);
  });
}

int16_t opDatabaseACLSet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 4) return finish(kTooFewArguments, result);
    uint16_t id = 0;
    if (!readDatabaseId(argv[1], &id)) return finish(kBadArgumentBase + 1, result);
    LNDatabase database;
    if (const int32_t status = database.adopt(id); status != 0) return finish(status, result);
    // Every failure returns before the store: the changed copy goes with the object.
    if (given(argc, argv, 2) && rewriteRoles(database.acl(), trimmedText(argv[2])) != 0)
      return finish(kBadArgumentBase + 2, result);
    if (given(argc, argv, 3) && changeEntries(database.acl(), trimmedText(argv[3])) != 0)
      return finish(kBadArgumentBase + 3, result);
    return finish(database.storeAcl(), result);
  });
}

int16_t opDatabaseCopyACL(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(result, [&] {
    if (argc < 3) return finish(kTooFewArguments, result);
    uint16_t sourceId = 0;
    uint16_t destinationId = 0;
    if (!readDatabaseId(argv[1], &sourceId)) return finish(kBadArgumentBase + 1, result);
    if (!readDatabaseId(argv[2], &destinationId)) return finish(kBadArgumentBase + 2, result);
    LNDatabase source;
    LNDatabase destination;
    if (const int32_t status = source.adopt(sourceId); status != 0) return finish(status, result);
    if (const int32_t status = destination.adopt(destinationId); status != 0) return finish(status, result);
    if (const int32_t status = destination.checkUsable(); status != 0) return finish(status, result);
    if (const int32_t status = source.checkUsable(); status != 0) return finish(status, result);
    STATUS status = NSFDbCopyACL(source.handle(), destination.handle());
    reportNotesStatus(status);
    return finish(status, result);
  });
}

}  // namespace talvorin
