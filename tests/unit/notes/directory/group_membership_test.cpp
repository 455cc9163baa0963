// Group membership over plain group records: direct and nested members,
// members in either name form, wildcard members, and cycles that end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/directory/group_membership.h"

namespace {

using notesrt::directory::GroupRecord;
using notesrt::directory::groupsContaining;

// Each expected list also fixes the order: groups naming the member come first, in record order,
// then the groups containing those, level by level. Ann Lee gets Sales Team and Sales Wildcard,
// then Everyone in Sales, then Company and its second name All, then Admins.
TEST(GroupMembership, MembersNestedGroupsWildcardsAndCycles) {
  const std::vector<GroupRecord> groups = {
      {{"Sales Team"}, {"Ann Lee/Sales/Acme", "CN=Bob/O=Acme"}},
      {{"Everyone in Sales"}, {"Sales Team"}},
      {{"Company", "All"}, {"everyone in sales", "Admins"}},
      {{"Admins"}, {"Company", "CN=Root/O=Acme"}},  // a cycle: Company <-> Admins
      {{"Sales Wildcard"}, {"*/OU=Sales/O=Acme"}},
      {{"Unrelated"}, {"CN=Zed/O=Acme", "*/O=Other"}},
  };
  struct Case {
    const char *name;
    std::vector<std::string> groups;
  } cases[] = {
      {"CN=Ann Lee/OU=Sales/O=Acme",
       {"Sales Team", "Sales Wildcard", "Everyone in Sales", "Company", "All", "Admins"}},
      {"ann lee/sales/acme", {"Sales Team", "Sales Wildcard", "Everyone in Sales", "Company", "All", "Admins"}},
      {"Bob/Acme", {"Sales Team", "Everyone in Sales", "Company", "All", "Admins"}},
      {"CN=Root/O=Acme", {"Admins", "Company", "All"}},
      {"CN=Cy/OU=East/OU=Sales/O=Acme", {"Sales Wildcard"}},
      {"OU=Sales/O=Acme", {}},
      {"CN=Nobody/O=Acme", {}},
      {"", {}},
  };
  // Vector equality compares order as well as content, so a changed search order fails here even
  // when the same groups are found. OU=Sales/O=Acme gets an empty list because the wildcard needs
  // something before its suffix.
  for (const Case &c : cases) EXPECT_EQ(groupsContaining(groups, c.name), c.groups) << c.name;
}

// C lists itself, so it is reported once and the search must still end.
TEST(GroupMembership, ACycleWithoutTheNameEndsEmpty) {
  const std::vector<GroupRecord> groups = {{{"A"}, {"B"}}, {{"B"}, {"A"}}, {{"C"}, {"C"}}};
  EXPECT_EQ(groupsContaining(groups, "CN=Ann/O=Acme"), std::vector<std::string>{});
  EXPECT_EQ(groupsContaining(groups, "C"), std::vector<std::string>{"C"});
}

// The depth counts the name parts after the star, 2 for OU=Sales/O=Acme, and is 0 for a name
// without a wildcard.
TEST(GroupMembership, WildcardNames) {
  using notesrt::directory::isWildcardName;
  using notesrt::directory::wildcardDepth;
  EXPECT_TRUE(isWildcardName("*/OU=Sales/O=Acme"));
  EXPECT_TRUE(isWildcardName(" */Acme "));
  EXPECT_FALSE(isWildcardName("*"));
  EXPECT_FALSE(isWildcardName("CN=*/O=Acme"));
  EXPECT_FALSE(isWildcardName("Ann/Acme"));
  EXPECT_EQ(wildcardDepth("*/OU=Sales/O=Acme"), 2u);
  EXPECT_EQ(wildcardDepth("Ann/Acme"), 0u);
}

}  // namespace
