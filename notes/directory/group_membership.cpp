// Group membership over plain group records: an index from each member's
// canonical name (case folded) to the groups that list it, made once per
// directory snapshot and walked breadth first from the name asked about;
// wildcard members are tried against that name only (a group is never a
// member by wildcard).
#include "notes/directory/group_membership.h"

#include <deque>
#include <set>

#include "notes/core/text.h"
#include "notes/names/distinguished_name.h"

namespace notesrt::directory {

namespace {

// Only ASCII capitals are folded, whatever the locale. Other bytes pass unchanged, so a multi-byte
// UTF-8 character stays whole.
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
  // The common name is left out of the count, so the pattern can never be matched against it.
  // "CN=Cy/O=Acme" has one component left for a suffix of 2 and fails here, which also keeps the
  // index below from wrapping.
  if (parts.size() - 1 < suffix) return false;
  for (size_t i = 0; i < suffix; ++i)
    if (!sameComponent(tail[tail.size() - 1 - i], parts[parts.size() - 1 - i])) return false;
  return true;
}

GroupIndex::GroupIndex(const std::vector<GroupRecord> &groups) {
  for (size_t g = 0; g < groups.size(); ++g) {
    Group group;
    std::set<std::string> seen;
    for (const std::string &name : groups[g].names) {
      const std::string_view text = trimBlanks(name);
      // Blank entries and spellings with an equal key are dropped; the first spelling is the one
      // reported.
      if (text.empty() || !seen.insert(nameKey(text)).second) continue;
      group.names.emplace_back(text);
      group.keys.push_back(nameKey(text));
    }
    // Added even when no name was left, because g must index both groups and groups_.
    groups_.push_back(std::move(group));
    for (const std::string &member : groups[g].members) {
      if (trimBlanks(member).empty()) continue;
      if (isWildcardName(member)) wildcards_.emplace_back(member, g);
      else listedIn_[nameKey(member)].push_back(g);
    }
  }
}

// Breadth-first walk: the name's direct and wildcard groups fill the queue, then each group's own
// keys are looked up as members. If Ann is in Sales, Sales in Staff and Staff in Sales, the result
// is Sales, Staff.
std::vector<std::string> GroupIndex::groupsContaining(std::string_view name) const {
  if (trimBlanks(name).empty()) return {};
  std::vector<bool> reached(groups_.size(), false);
  std::deque<size_t> queue;
  auto reachThrough = [&](const std::string &key) {
    const auto found = listedIn_.find(key);
    if (found == listedIn_.end()) return;
    for (size_t g : found->second)
      if (!reached[g]) {
        // Marked when queued, not when taken out, so a group enters the queue at most once and a
        // cycle ends.
        reached[g] = true;
        queue.push_back(g);
      }
  };
  reachThrough(nameKey(name));
  for (const auto &[pattern, g] : wildcards_)
    if (!reached[g] && wildcardMatches(pattern, name)) {
      reached[g] = true;
      queue.push_back(g);
    }

  std::vector<std::string> result;
  std::set<std::string> seen;
  while (!queue.empty()) {
    const Group &group = groups_[queue.front()];
    queue.pop_front();
    for (size_t i = 0; i < group.names.size(); ++i) {
      // Two groups may share a name, which is reported once; the walk still continues through the
      // key of both.
      if (seen.insert(group.keys[i]).second) result.push_back(group.names[i]);
      reachThrough(group.keys[i]);
    }
  }
  return result;
}

// Builds the whole index for a single question; for repeated look-ups over the same groups, keep a
// GroupIndex.
std::vector<std::string> groupsContaining(const std::vector<GroupRecord> &groups, std::string_view name) {
  return GroupIndex(groups).groupsContaining(name);
}

}  // namespace notesrt::directory
