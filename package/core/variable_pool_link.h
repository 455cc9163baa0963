// The road from the worker to the calling REXX program's variable pool.
// setRexxVar and fetchRexxVar (rexx_variables.h) build a request and hand it to
// the link installed here: in the worker that is the relay (one round trip to
// the caller per request); unit tests install an in-memory pool instead.
// Worker process only; one request at a time (no locking).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talvorin {

// The owned copy of a fetched variable's value. The bytes are not
// NUL-terminated. Releases its memory (transfer memory in the worker) when
// destroyed. Move-only.
class FetchedValue {
 public:
  FetchedValue() = default;
  FetchedValue(const char *data, uint32_t length, std::function<void()> release)
      : data_(data), length_(length), release_(std::move(release)) {}
  FetchedValue(FetchedValue &&other) noexcept { *this = std::move(other); }
  FetchedValue &operator=(FetchedValue &&other) noexcept {
    if (this != &other) {
      reset();
      data_ = std::exchange(other.data_, nullptr);
      length_ = std::exchange(other.length_, 0);
      release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
  }
  FetchedValue(const FetchedValue &) = delete;
  FetchedValue &operator=(const FetchedValue &) = delete;
  ~FetchedValue() { reset(); }

  const char *data() const { return data_; }
  uint32_t length() const { return length_; }
  void reset() {
    if (release_) release_();
    release_ = nullptr;
    data_ = nullptr;
    length_ = 0;
  }

 private:
  const char *data_ = nullptr;
  uint32_t length_ = 0;
  std::function<void()> release_;
};

// Result of one request. transferStatus is 0 when the request reached the
// variable pool and came back; otherwise the platform status of the failed
// transfer (the pool was not reached). poolReturn is what the interpreter's
// variable-pool call returned (the OR of the request's shvret flags).
struct PoolOutcome {
  uint32_t transferStatus = 0;
  uint32_t poolReturn = 0;
};

class VariablePoolLink {
 public:
  virtual ~VariablePoolLink() = default;
  // Symbolic set of name (nameLength bytes, already validated) to the value.
  virtual PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value,
                                  uint32_t valueLength) = 0;
  // Symbolic fetch; on success *value receives the copy (possibly empty).
  virtual PoolOutcome fetchVariable(const char *name, uint32_t nameLength, FetchedValue *value) = 0;
  // A link may hold sets back and send them together (the relay does: with
  // the next fetch, at the end of the call, or when many have gathered); a set
  // then answers success at once. flushSets sends what is held back and
  // answers the first failure since the last flush: its pool flags (0: none),
  // or a transfer status, and the failed variable's name into *failedName.
  virtual PoolOutcome flushSets(std::string *failedName) {
    (void)failedName;
    return {};
  }
  // A hint: the variables named (each already validated) will be fetched
  // soon. A link may fetch them now, together, and answer the fetches that
  // follow from what it got (the relay does: one round trip for them all).
  // Any set made before such a fetch makes the link forget what it got, so a
  // fetch still sees every set before it; the answers are exactly those of
  // fetchVariable. A link that cannot fetch ahead ignores the hint.
  virtual void prefetchVariables(const std::vector<std::string> &names) { (void)names; }
  // The end of a call that has nothing to report unless a held-back set
  // fails: a link may answer true and let the sets it holds back travel with
  // the call's answer instead of sending them now (the relay does: one round
  // trip less). It then reports a failure among them itself, as flushSets
  // would have, with the call's outcome published again. false (the default,
  // and when a failure is already held): the caller flushes as usual.
  virtual bool holdSetsForAnswer() { return false; }
  // The call that made the requests has ended: what was fetched ahead and not
  // asked for is forgotten (the REXX program may change it before the next).
  virtual void endCall() {}
};

// The link used by setRexxVar and fetchRexxVar. The caller keeps ownership;
// nullptr (the default) makes every request fail with transfer status 59.
void setVariablePoolLink(VariablePoolLink *link);
VariablePoolLink *variablePoolLink();

}  // namespace talvorin
