// Group membership over plain group records: an index from each member's
// canonical name (case folded) to the groups that list it, walked breadth
// first from the name asked about; wildcard members are tried against that
// name only (a group is never a member by wildcard).
#include "notes/directory/group_membership.h"

#include <deque>
#include <map>
#include <set>

#include "notes/core/text.h"
#include "notes/names/distinguished_name.h"

namespace notesrt::directory {

namespace {

std::string folded(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The key under which a name is compared: its canonical form, case folded.
std::string nameKey(std::string_view name) { return folded(canonicalName(trimBlanks(name))); }

bool sameComponent(const NameComponent &a, const NameComponent &b) {
  return a.label == b.label && equalIgnoringCase(a.value, b.value);
}

}  // namespace

bool isWildcardName(std::string_view pattern) {
  const std::vector<NameComponent> parts = nameComponents(pattern);
  return parts.size() >= 2 && parts.front().label.empty() && parts.front().value == "*";
}

size_t wildcardDepth(std::string_view pattern) {
  return isWildcardName(pattern) ? nameComponents(pattern).size() - 1 : 0;
}

bool wildcardMatches(std::string_view pattern, std::string_view name) {
  if (!isWildcardName(pattern)) return false;
  const std::vector<NameComponent> tail = nameComponents(pattern);
  const std::vector<NameComponent> parts = nameComponents(name);
  if (parts.empty() || parts.front().label != "CN") return false;
  const size_t suffix = tail.size() - 1;
  if (parts.size() - 1 < suffix) return false;
  for (size_t i = 0; i < suffix; ++i)
    if (!sameComponent(tail[tail.size() - 1 - i], parts[parts.size() - 1 - i])) return false;
  return true;
}

std::vector<std::string> groupsContaining(const std::vector<GroupRecord> &groups, std::string_view name) {
  std::map<std::string, std::vector<size_t>> listedIn;  // member key -> groups
  std::vector<std::pair<std::string, size_t>> wildcards;
  for (size_t g = 0; g < groups.size(); ++g)
    for (const std::string &member : groups[g].members) {
      if (trimBlanks(member).empty()) continue;
      if (isWildcardName(member)) wildcards.emplace_back(member, g);
      else listedIn[nameKey(member)].push_back(g);
    }

  std::vector<bool> reached(groups.size(), false);
  std::deque<size_t> queue;
  auto reach = [&](size_t g) {
    if (reached[g]) return;
    reached[g] = true;
    queue.push_back(g);
  };
  auto reachThrough = [&](std::string_view member) {
    const auto found = listedIn.find(nameKey(member));
    if (found != listedIn.end())
      for (size_t g : found->second) reach(g);
  };

  if (trimBlanks(name).empty()) return {};
  reachThrough(name);
  for (const auto &[pattern, g] : wildcards)
    if (wildcardMatches(pattern, name)) reach(g);

  std::vector<std::string> result;
  std::set<std::string> seen;
  while (!queue.empty()) {
    const size_t g = queue.front();
    queue.pop_front();
    for (const std::string &groupName : groups[g].names) {
      if (trimBlanks(groupName).empty()) continue;
      if (seen.insert(nameKey(groupName)).second) result.push_back(std::string(trimBlanks(groupName)));
      reachThrough(groupName);
    }
  }
  return result;
}

}  // namespace notesrt::directory
