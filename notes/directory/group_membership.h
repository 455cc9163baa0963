// Which groups a name belongs to, worked out from the Group documents of a
// directory taken as plain data: members named directly, groups that are
// members of groups (followed to any depth, each group once, so cycles end),
// and wildcard members ("*/OU=Sales/O=Acme") that match every name under their
// organization path. Pure functions; reading the documents is the snapshot's.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace notesrt::directory {

// One Group document: its names (the ListName entries) and its members, as stored.
struct GroupRecord {
  std::vector<std::string> names;
  std::vector<std::string> members;
};

// Whether pattern is a wildcard name: its first component is "*" and at
// least one component follows ("*/O=Acme"; a lone "*" is none).
bool isWildcardName(std::string_view pattern);

// Whether the wildcard pattern matches name: name (canonical or abbreviated)
// has a common name and, below it, an organization path that ends with the
// pattern's components after "*" (labels and case ignored as names compare):
// "*/OU=Sales/O=Acme" matches "CN=Ann/OU=Sales/O=Acme" and
// "CN=Bo/OU=East/OU=Sales/O=Acme", not "OU=Sales/O=Acme" nor "CN=Cy/O=Acme".
bool wildcardMatches(std::string_view pattern, std::string_view name);

// The number of components of a wildcard after "*": the larger, the more
// specific. 0 for a name that is no wildcard.
size_t wildcardDepth(std::string_view pattern);

// The groups of a directory with every name put in compared form once, so
// that asking for one name's groups costs only the look-ups along the way.
class GroupIndex {
 public:
  GroupIndex() = default;
  explicit GroupIndex(const std::vector<GroupRecord> &groups);

  // The names of every group that name belongs to, directly or through other
  // groups, in the order found (breadth first, groups in the order given);
  // each group's names (all its ListName entries) once. A group is reached
  // through a member that is the same name as name or as a group already
  // reached, or through a wildcard member that matches name.
  std::vector<std::string> groupsContaining(std::string_view name) const;

 private:
  struct Group {
    std::vector<std::string> names;  // as stored, blanks around them removed
    std::vector<std::string> keys;   // the same, in compared form
  };
  std::vector<Group> groups_;
  std::unordered_map<std::string, std::vector<size_t>> listedIn_;  // member key -> groups
  std::vector<std::pair<std::string, size_t>> wildcards_;          // wildcard member, group
};

// GroupIndex(groups).groupsContaining(name).
std::vector<std::string> groupsContaining(const std::vector<GroupRecord> &groups, std::string_view name);

}  // namespace notesrt::directory
