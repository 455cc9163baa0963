// Sets of a stem's elements gathered while an operation writes them, then made
// in an order the interpreter files cheaply.
//
// Regina files a stem's elements under a number made of their tail's digits
// with the dots left out, so S.11 and S.1.1 meet in one slot. A set through the
// variable pool counts such a meeting, and every second meeting makes the
// interpreter rebuild the stem's whole table at five slots an element. A result
// stem of stem.i and stem.i.j elements made in stem order therefore costs time
// that grows with the square of its elements (20,001 rich-text elements: about
// a second; 99,996 search hits into a new stem: 23 s). Made with the elements
// that share a slot first, next to each other while the stem is still small,
// and the rest after them in the order they were set, the same elements cost a
// small part of that. The order matters only for speed: every element ends up
// with the same value.
//
// While a GatheredSets is alive it is the variable pool link, so every set made
// through setRexxVar (setVarBytes, setVarULong, ...) is gathered: it still
// passes the name checks at once, with their texts, and answers success. A
// fetch, a flush, or send() makes what is gathered. The destructor gives the
// pool back to the link that had it WITHOUT making what is still gathered:
// call send() on every way that should make them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "package/core/variable_pool_link.h"

namespace talvorin {

class GatheredSets final : public VariablePoolLink {
 public:
  // Gathers the sets of elements of a stem whose name is stemLength bytes
  // (sets of other variables are made in their order among the others).
  explicit GatheredSets(size_t stemLength);
  ~GatheredSets() override;
  GatheredSets(const GatheredSets &) = delete;
  GatheredSets &operator=(const GatheredSets &) = delete;

  PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value, uint32_t valueLength) override;
  // A fetch sees every set made before it.
  PoolOutcome fetchVariable(const char *name, uint32_t nameLength, FetchedValue *value) override;
  PoolOutcome flushSets(std::string *failedName) override;
  void prefetchVariables(const std::vector<std::string> &names) override;
  void endCall() override;

  // Gives the variable pool back to the link that had it and makes the sets
  // gathered so far there, with setVarBytes. Returns 0, or the status of the
  // first set that failed (after its texts; the sets after it are not made),
  // also of one that failed when an earlier fetch made the sets.
  uint32_t send();

 private:
  struct Gathered {
    std::string name;
    std::string value;
  };

  void keep(uint32_t status);
  std::vector<size_t> order(const std::vector<Gathered> &sets) const;
  bool slotNumber(const std::string &name, uint32_t *slot) const;

  size_t stemLength_;
  VariablePoolLink *outer_;
  std::vector<Gathered> sets_;
  uint32_t failed_ = 0;
};

}  // namespace talvorin
