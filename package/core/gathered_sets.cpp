#include "package/core/gathered_sets.h"

#include <algorithm>
#include <utility>

#include "package/core/rexx_variables.h"

namespace talvorin {

GatheredSets::GatheredSets(size_t stemLength) : stemLength_(stemLength), outer_(variablePoolLink()) {
  setVariablePoolLink(this);
}

GatheredSets::~GatheredSets() { setVariablePoolLink(outer_); }

PoolOutcome GatheredSets::setVariable(const char *name, uint32_t nameLength, const char *value,
                                      uint32_t valueLength) {
  sets_.push_back({std::string(name, nameLength), std::string(value, valueLength)});
  return {};
}

PoolOutcome GatheredSets::fetchVariable(const char *name, uint32_t nameLength, FetchedValue *value) {
  keep(send());
  setVariablePoolLink(this);
  return outer_ != nullptr ? outer_->fetchVariable(name, nameLength, value) : PoolOutcome{kTransferFailed, 0};
}

PoolOutcome GatheredSets::flushSets(std::string *failedName) {
  keep(send());
  setVariablePoolLink(this);
  return outer_ != nullptr ? outer_->flushSets(failedName) : PoolOutcome{};
}

void GatheredSets::prefetchVariables(const std::vector<std::string> &names) {
  if (outer_ != nullptr) outer_->prefetchVariables(names);
}

void GatheredSets::endCall() {
  if (outer_ != nullptr) outer_->endCall();
}

uint32_t GatheredSets::send() {
  setVariablePoolLink(outer_);
  std::vector<Gathered> sets;
  sets.swap(sets_);
  for (const size_t k : order(sets)) {
    if (failed_ != 0) break;
    keep(setVarBytes(sets[k].name.c_str(), sets[k].value.data(), sets[k].value.size()));
  }
  return failed_;
}

void GatheredSets::keep(uint32_t status) {
  if (failed_ == 0) failed_ = status;
}

// The positions of sets in the order they are made: those whose tail's slot
// number is another's first (by that number), then the others.
std::vector<size_t> GatheredSets::order(const std::vector<Gathered> &sets) const {
  std::vector<std::pair<uint32_t, size_t>> slots;  // slot number, position
  slots.reserve(sets.size());
  for (size_t k = 0; k < sets.size(); ++k)
    if (uint32_t slot = 0; slotNumber(sets[k].name, &slot)) slots.emplace_back(slot, k);
  std::sort(slots.begin(), slots.end());
  std::vector<size_t> ordered;
  ordered.reserve(sets.size());
  std::vector<bool> placed(sets.size());
  for (size_t j = 0; j < slots.size(); ++j) {
    const bool shared = (j > 0 && slots[j - 1].first == slots[j].first) ||
                        (j + 1 < slots.size() && slots[j + 1].first == slots[j].first);
    if (!shared) continue;
    ordered.push_back(slots[j].second);
    placed[slots[j].second] = true;
  }
  for (size_t k = 0; k < sets.size(); ++k)
    if (!placed[k]) ordered.push_back(k);
  return ordered;
}

// The number Regina files an element under when its tail holds only digits
// and dots: the digits read as one decimal number, modulo 2^32. False for any
// other tail and any other variable (such sets are made in their order).
bool GatheredSets::slotNumber(const std::string &name, uint32_t *slot) const {
  if (name.size() <= stemLength_ + 1 || name[stemLength_] != '.') return false;
  uint32_t number = 0;
  for (size_t at = stemLength_ + 1; at < name.size(); ++at) {
    const char c = name[at];
    if (c == '.') continue;
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  *slot = number;
  return true;
}

}  // namespace talvorin
