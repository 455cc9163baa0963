// The navigators as a table of (direction, which entries count, where the
// walk stops) and the walk that applies one of them. Levels give the tree:
// a category's entries follow it with higher levels, its peers have its
// level, and an entry of a lower level ends the category.
#include "notes/views/navigation.h"

#include "notes/api/status.h"
#include "notes/api/view.h"

namespace notesrt::views {

namespace {

enum class Move { Stay, Forward, Backward };
enum class Want {
  Any,       // the first entry met
  Category,  // the first category entry met
  Document,  // the first document entry met
  Peer,      // the first entry of the same level, before one of a lower level
  Parent,    // the first entry of a lower level
  Child,     // the very next entry, when it is of a higher level
};

struct NavigatorRule {
  WORD navigator;
  Move move;
  Want want;
};

constexpr NavigatorRule kNavigators[] = {
    {NAVIGATE_CURRENT, Move::Stay, Want::Any},
    {NAVIGATE_NEXT, Move::Forward, Want::Any},
    {NAVIGATE_PREV, Move::Backward, Want::Any},
    {NAVIGATE_NEXT_PEER, Move::Forward, Want::Peer},
    {NAVIGATE_PREV_PEER, Move::Backward, Want::Peer},
    {NAVIGATE_PARENT, Move::Backward, Want::Parent},
    {NAVIGATE_CHILD, Move::Forward, Want::Child},
    {NAVIGATE_NEXT_CATEGORY, Move::Forward, Want::Category},
    {NAVIGATE_PREV_CATEGORY, Move::Backward, Want::Category},
    {NAVIGATE_NEXT_NONCATEGORY, Move::Forward, Want::Document},
    {NAVIGATE_PREV_NONCATEGORY, Move::Backward, Want::Document},
};

const NavigatorRule *ruleOf(WORD navigator) {
  for (const NavigatorRule &rule : kNavigators)
    if (rule.navigator == navigator) return &rule;
  return nullptr;
}

enum class Verdict { Take, Skip, Stop };

Verdict judge(Want want, const EntryRow &row, int level) {
  switch (want) {
    case Want::Any: return Verdict::Take;
    case Want::Category: return row.isCategory() ? Verdict::Take : Verdict::Skip;
    case Want::Document: return row.isCategory() ? Verdict::Skip : Verdict::Take;
    case Want::Peer: return row.level < level ? Verdict::Stop : row.level == level ? Verdict::Take : Verdict::Skip;
    case Want::Parent: return row.level < level ? Verdict::Take : Verdict::Skip;
    case Want::Child: return row.level > level ? Verdict::Take : Verdict::Stop;
  }
  return Verdict::Stop;
}

}  // namespace

bool knownNavigator(WORD navigator) { return ruleOf(navigator) != nullptr; }

std::optional<EntryRow> Walker::nextForward(const Place &from) {
  const std::optional<std::string> at = from.start ? std::nullopt : std::optional<std::string>(from.key);
  if (!forward_ || forwardAt_ != at) {
    forward_.reset();
    forward_ = std::make_unique<EntryScan>(connection_, view_, EntryScan::Direction::Forward,
                                           at ? &*at : nullptr);
  }
  std::optional<EntryRow> row = forward_->next();
  if (row) forwardAt_ = row->sortKey;
  else forward_.reset();
  return row;
}

std::optional<EntryRow> Walker::entryAt(uint32_t entry, const std::string &key) {
  backward_.reset();
  forward_.reset();
  forward_ = std::make_unique<EntryScan>(connection_, view_, EntryScan::FromKey{}, key);
  std::optional<EntryRow> row = forward_->next();
  // An entry keeps its number and its key while it is in the index.
  if (row && row->entry == entry && row->sortKey == key) {
    forwardAt_ = row->sortKey;
    return row;
  }
  forward_.reset();
  return std::nullopt;
}

std::optional<EntryRow> Walker::nextBackward(const Place &from) {
  if (from.start) return std::nullopt;
  if (!backward_ || backwardAt_ != from.key) {
    backward_.reset();
    backward_ = std::make_unique<EntryScan>(connection_, view_, EntryScan::Direction::Backward, &from.key);
  }
  std::optional<EntryRow> row = backward_->next();
  if (row) backwardAt_ = row->sortKey;
  else backward_.reset();
  return row;
}

std::optional<EntryRow> Walker::step(WORD navigator, const Place &from) {
  const NavigatorRule *rule = ruleOf(navigator);
  if (rule == nullptr) store::fail(ERR_BAD_NAVIGATOR);
  if (rule->move == Move::Stay) return from.row ? from.row : nextForward(from);
  Want want = rule->want;
  // From the start every tree step downwards or sideways reaches the first entry.
  if (from.start && (want == Want::Peer || want == Want::Child)) want = Want::Any;
  Place at = from;
  for (;;) {
    std::optional<EntryRow> row = rule->move == Move::Forward ? nextForward(at) : nextBackward(at);
    if (!row) return std::nullopt;
    switch (judge(want, *row, from.level)) {
      case Verdict::Take: return row;
      case Verdict::Stop: return std::nullopt;
      case Verdict::Skip: at = Place::of(*row); break;
    }
  }
}

}  // namespace notesrt::views
