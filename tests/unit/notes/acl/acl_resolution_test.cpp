// Which entries of an ACL give an ID its access when groups and wildcards
// take part: one table of cases over resolveAccess (the ID's own entry, the
// groups it belongs to, wildcards, -Default-, and an ID held to -Default-).
// Pure memory: the groups are given, as the directory would give them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/acl/access.h"
#include "notes/api/status.h"

namespace {

using notesrt::acl::Access;
using notesrt::acl::Acl;
using notesrt::acl::Standing;

constexpr const char *kAnn = "CN=Ann Lee/OU=Sales/O=Acme";

// One ACL entry as a case gives it. The roles are slot numbers from 0 to 3, which aclOf turns into
// privilege bits, and flags may be left out of a row.
struct EntrySpec {
  const char *name;
  WORD level;
  std::vector<int> roles;
  WORD flags = 0;
};

// The entries, the groups and heldToDefault go into resolveAccess; the fields after them are what
// the Access must hold. Roles go in as slots and come back as names, so slot 2 in an entry is
// expected as "RoleC".
struct Case {
  const char *label;
  std::vector<EntrySpec> entries;  // besides -Default- at Reader
  std::vector<std::string> groups;
  bool heldToDefault;
  WORD level;
  std::vector<std::string> roles;
  WORD flags;
  std::vector<std::string> from;  // the entries that gave the access
};

constexpr WORD N = ACL_LEVEL_NOACCESS, R = ACL_LEVEL_READER, A = ACL_LEVEL_AUTHOR, E = ACL_LEVEL_EDITOR,
               M = ACL_LEVEL_MANAGER;
constexpr WORD NOCREATE = ACL_FLAG_NOCREATE, NODELETE = ACL_FLAG_NODELETE;

// Builds the ACL of a case on a default of Reader, with the slots 0 to 3 named RoleA to RoleD. The
// Manager entry for Admin is in every ACL and fits none of the tested names, so a result at
// Manager would show that a foreign entry was taken.
Acl aclOf(const std::vector<EntrySpec> &entries) {
  Acl acl(R);
  for (int slot = 0; slot < 4; ++slot) acl.setRole(static_cast<WORD>(slot), std::string("Role") + char('A' + slot));
  acl.add("CN=Admin/O=Acme", M, ACL_PRIVILEGES{}, 0);
  for (const EntrySpec &spec : entries) {
    ACL_PRIVILEGES privileges{};
    for (int slot : spec.roles) ACL_SET_PRIV(privileges, slot);
    // An ASSERT cannot stand here, since it returns without a value and this function returns an
    // Acl.
    EXPECT_EQ(acl.add(spec.name, spec.level, privileges, spec.flags), NOERROR) << spec.name;
  }
  return acl;
}

TEST(AclResolution, OwnEntryThenGroupsThenWildcardsThenDefault) {
  // The row on flags shows how groups combine. One and Two are both at Editor; One has NOCREATE
  // and NODELETE, Two only NODELETE, so just the shared NODELETE stays. Low has no flags, but at
  // Reader it is below the highest level and so does not lift NODELETE, though it is still listed
  // among the entries that gave the access.
  const Case cases[] = {
      {"no groups, no wildcards: the default, as always", {{"CN=Bob/O=Acme", M, {}}}, {}, false, R, {}, 0,
       {"-Default-"}},
      {"own entry", {{"Ann Lee/Sales/Acme", E, {0}}}, {}, false, E, {"RoleA"}, 0, {kAnn}},
      {"own entry wins over a higher group", {{kAnn, R, {}}, {"Sales Team", M, {1}}}, {"Sales Team"}, false, R, {}, 0,
       {kAnn}},
      {"a group the ID belongs to", {{"Sales Team", E, {2}}}, {"Sales Team"}, false, E, {"RoleC"}, 0,
       {"Sales Team"}},
      {"a group of another name gives nothing", {{"Buyers", E, {}}}, {"Sales Team"}, false, R, {}, 0,
       {"-Default-"}},
      {"group names compare without regard to case", {{"sales team", A, {}}}, {"Sales Team"}, false, A, {}, 0,
       {"sales team"}},
      {"the highest of two groups; roles of both",
       {{"Readers", R, {0}}, {"Writers", E, {1}}},
       {"Readers", "Writers"}, false, E, {"RoleA", "RoleB"}, 0, {"Readers", "Writers"}},
      {"a group below the default still counts", {{"Blocked", N, {}}}, {"Blocked"}, false, N, {}, 0, {"Blocked"}},
      {"flags: a right one group at the highest level gives is given",
       {{"One", E, {}, NOCREATE | NODELETE}, {"Two", E, {}, NODELETE}, {"Low", R, {}, 0}},
       {"One", "Two", "Low"}, false, E, {}, NODELETE, {"One", "Two", "Low"}},
      {"a group wins over a higher wildcard", {{"*/OU=Sales/O=Acme", M, {}}, {"Sales Team", A, {}}}, {"Sales Team"},
       false, A, {}, 0, {"Sales Team"}},
      {"a wildcard over the ID's organization path", {{"*/Sales/Acme", E, {3}}}, {}, false, E, {"RoleD"}, 0,
       {"*/OU=Sales/O=Acme"}},
      {"a wildcard of the organization only", {{"*/O=Acme", A, {}}}, {}, false, A, {}, 0, {"*/O=Acme"}},
      {"the wildcard with the longer path wins", {{"*/O=Acme", M, {}}, {"*/OU=Sales/O=Acme", R, {}, NOCREATE}}, {},
       false, R, {}, NOCREATE, {"*/OU=Sales/O=Acme"}},
      {"a wildcard of another path gives nothing", {{"*/OU=Sales/O=Other", M, {}}, {"*/OU=East/O=Acme", M, {}}}, {},
       false, R, {}, 0, {"-Default-"}},
      {"held to default: not even its own entry", {{kAnn, M, {}}, {"Sales Team", M, {}}}, {"Sales Team"}, true, R, {},
       0, {"-Default-"}},
  };
  for (const Case &c : cases) {
    // The ID's name is in canonical form, while some rows write their entries abbreviated, so
    // those rows also need add and resolveAccess to agree on one form.
    const Access access = notesrt::acl::resolveAccess(aclOf(c.entries), kAnn, Standing{c.groups, c.heldToDefault});
    EXPECT_EQ(access.level, c.level) << c.label;
    EXPECT_EQ(access.roles, c.roles) << c.label;
    EXPECT_EQ(access.flags, c.flags) << c.label;
    EXPECT_EQ(access.entries, c.from) << c.label;
    // An ID held to -Default- gets an Access without a name.
    EXPECT_EQ(access.name, c.heldToDefault ? "" : kAnn) << c.label;
  }
}

TEST(AclResolution, AuthorItemsNamingAGroupOfTheIdNameIt) {
  Acl acl = aclOf({{"Sales Team", A, {}}});
  // Everyone has no entry in this ACL and still has to name the member below: the groups of the
  // Standing count, not only those that gave the level.
  const Access member = notesrt::acl::resolveAccess(acl, kAnn, Standing{{"Sales Team", "Everyone"}, false});
  for (const char *entry : {"Sales Team", "sales team", "Everyone", "Ann Lee/Sales/Acme"})
    EXPECT_TRUE(notesrt::acl::namesAccess(member, entry)) << entry;
  // Sales is a part of Ann's name but neither her whole name nor one of her groups, and an empty
  // entry names nobody.
  for (const char *entry : {"Buyers", "Sales", ""}) EXPECT_FALSE(notesrt::acl::namesAccess(member, entry)) << entry;
  // Same ACL and same group, but held to -Default- the access answers to neither the group nor the
  // ID's own name.
  const Access held = notesrt::acl::resolveAccess(acl, kAnn, Standing{{"Sales Team"}, true});
  for (const char *entry : {"Sales Team", "Ann Lee/Sales/Acme"})
    EXPECT_FALSE(notesrt::acl::namesAccess(held, entry)) << "held to -Default-: " << entry;
}

TEST(AclResolution, AWildcardNeedsACommonNameUnderItsPath) {
  Acl acl = aclOf({{"*/OU=Sales/O=Acme", E, {}}});
  // Further units may stand between the common name and the wildcard's path, as OU=East does here.
  for (const char *name : {"CN=Bo/OU=East/OU=Sales/O=Acme", "Cy/Sales/Acme"})
    EXPECT_EQ(notesrt::acl::resolveAccess(acl, name, {}).level, E) << name;
  // These fall back to Reader: the path itself without a common name, a name lacking the unit, one
  // with a country after the organization, and a flat name.
  for (const char *name : {"OU=Sales/O=Acme", "CN=Dee/O=Acme", "CN=Eve/OU=Sales/O=Acme/C=US", "Sales"})
    EXPECT_EQ(notesrt::acl::resolveAccess(acl, name, {}).level, R) << name;
}

}  // namespace
