// LNNumber and LNTime: number and time-date fields with their values parsed
// into singles and pairs. Both share one form on the Notes side (a single
// value alone, or a range: 16-bit count of singles, 16-bit count of pairs, the
// singles, the pairs) and one set of operations, given here once as a class
// template over the value type. Worker process only; fields live within one call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/note.h"
#include "notes/api/timedate.h"
#include "package/documents/ln_field.h"

namespace talvorin {

inline constexpr int32_t kNumberTooMany = 71302;     // "Too many numbers added to this field"
inline constexpr int32_t kNumberOutOfRange = 71303;  // "Number item out of range"
inline constexpr int32_t kTimeTooMany = 71731;       // "Too many TimeDates added to this field"
inline constexpr int32_t kTimeOutOfRange = 71732;    // "Time item out of range"
inline constexpr int32_t kTimeNoValue = 71733;       // "No value for Time specified"
// 8 bytes per single and 16 per pair may take at most this many bytes.
inline constexpr size_t kMaxRangeBytes = 32764;

// What distinguishes numbers from times: the value type, the two data types
// and the codes and messages.
struct NumberTraits {
  using Single = double;
  struct Pair {
    double lower;
    double upper;
  };
  static constexpr uint16_t kSingleType = TYPE_NUMBER;
  static constexpr uint16_t kRangeType = TYPE_NUMBER_RANGE;
  static constexpr int32_t kTooMany = kNumberTooMany;
  static constexpr const char *kTooManyText = "Too many numbers added to this field";
  static constexpr int32_t kOutOfRange = kNumberOutOfRange;
  static constexpr const char *kOutOfRangeText = "Number item out of range";
  static constexpr bool kEmptySingleAllowed = true;  // written as 0.0
};

struct TimeTraits {
  using Single = TIMEDATE;
  using Pair = TIMEDATE_PAIR;
  static constexpr uint16_t kSingleType = TYPE_TIME;
  static constexpr uint16_t kRangeType = TYPE_TIME_RANGE;
  static constexpr int32_t kTooMany = kTimeTooMany;
  static constexpr const char *kTooManyText = "Too many TimeDates added to this field";
  static constexpr int32_t kOutOfRange = kTimeOutOfRange;
  static constexpr const char *kOutOfRangeText = "Time item out of range";
  static constexpr bool kEmptySingleAllowed = false;  // 71733
};

static_assert(sizeof(NumberTraits::Single) == 8 && sizeof(NumberTraits::Pair) == 16);
static_assert(sizeof(TimeTraits::Single) == 8 && sizeof(TimeTraits::Pair) == 16);

// Positions are 1-based. Every operation parses value 1 first (unless in
// typed form) and leaves the field in typed form. After every change the type
// is the range type when the field holds more than one single or any pair,
// else the single type. Failures add their text and record their code.
template <typename Traits>
class LNRangeField : public LNField {
 public:
  using Single = typename Traits::Single;
  using Pair = typename Traits::Pair;

  // A field in typed form with no values, of the given (single or range) type.
  LNRangeField(std::string_view name, uint16_t type, uint16_t flags) : LNField(name, type, flags) {
    setTypedForm(true);
  }
  // The parsed form of a loaded field (parsed on first use).
  explicit LNRangeField(const LNField &field) : LNField(field) {}

  // Writes value 1: the single type as one value (none: 0.0 for numbers,
  // 71733 "No value for Time specified" for times), the range type as a range.
  int32_t synchronize() override {
    if (!inTypedForm()) return 0;
    std::string value;
    if (type() == Traits::kSingleType) {
      Single single{};
      if (!singles_.empty()) single = singles_.front();
      else if (!Traits::kEmptySingleAllowed) return fieldFailure(kTimeNoValue, "No value for Time specified");
      value.assign(reinterpret_cast<const char *>(&single), sizeof single);
    } else {
      const WORD counts[2] = {static_cast<WORD>(singles_.size()), static_cast<WORD>(pairs_.size())};
      value.assign(reinterpret_cast<const char *>(counts), sizeof counts);
      value.append(reinterpret_cast<const char *>(singles_.data()), singles_.size() * sizeof(Single));
      value.append(reinterpret_cast<const char *>(pairs_.data()), pairs_.size() * sizeof(Pair));
    }
    clearValues();
    appendValue(std::move(value));
    return 0;
  }

  uint32_t singleCount() { return parse(), static_cast<uint32_t>(singles_.size()); }
  uint32_t pairCount() { return parse(), static_cast<uint32_t>(pairs_.size()); }
  // Bytes the values take: 8 per single, 16 per pair.
  size_t total() { return parse(), bytesOf(singles_.size(), pairs_.size()); }

  int32_t single(uint32_t n, Single *out) {
    parse();
    if (n == 0 || n > singles_.size()) return outOfRange();
    *out = singles_[n - 1];
    return 0;
  }
  int32_t pair(uint32_t n, Pair *out) {
    parse();
    if (n == 0 || n > pairs_.size()) return outOfRange();
    *out = pairs_[n - 1];
    return 0;
  }

  int32_t addSingle(const Single &value) { return insertSingleAt(singleCount(), value); }
  int32_t addPair(const Pair &value) { return insertPairAt(pairCount(), value); }
  // Insert after / before single n: out of range when the list is not empty
  // and n exceeds its count; then the size check.
  int32_t insertSingleAfter(uint32_t n, const Single &value) {
    parse();
    if (!singles_.empty() && n > singles_.size()) return outOfRange();
    return insertSingleAt(std::min<size_t>(n, singles_.size()), value);
  }
  int32_t insertSingleBefore(uint32_t n, const Single &value) {
    parse();
    if (!singles_.empty() && n > singles_.size()) return outOfRange();
    return insertSingleAt(n == 0 ? 0 : std::min<size_t>(n - 1, singles_.size()), value);
  }
  // n up to the count replaces; count + 1 appends (with the size check);
  // beyond that out of range.
  int32_t setSingle(uint32_t n, const Single &value) {
    parse();
    if (n == 0 || n > singles_.size() + 1) return outOfRange();
    if (n == singles_.size() + 1) return insertSingleAt(singles_.size(), value);
    singles_[n - 1] = value;
    return 0;
  }
  int32_t setPair(uint32_t n, const Pair &value) {
    parse();
    if (n == 0 || n > pairs_.size() + 1) return outOfRange();
    if (n == pairs_.size() + 1) return insertPairAt(pairs_.size(), value);
    pairs_[n - 1] = value;
    retype();
    return 0;
  }
  // An invalid n removes nothing.
  void removeSingle(uint32_t n) {
    parse();
    if (n == 0 || n > singles_.size()) return;
    singles_.erase(singles_.begin() + (n - 1));
    retype();
  }
  void removePair(uint32_t n) {
    parse();
    if (n == 0 || n > pairs_.size()) return;
    pairs_.erase(pairs_.begin() + (n - 1));
    retype();
  }
  void removeAllSingles() {
    parse();
    singles_.clear();
    retype();
  }
  void removeAllPairs() {
    parse();
    pairs_.clear();
    retype();
  }

 protected:
  // Reads value 1: the single type as one value, any other as a range. A value
  // shorter than its counts claim gives the values that fit.
  void parse() {
    if (inTypedForm()) return;
    singles_.clear();
    pairs_.clear();
    if (const std::string *bytes = rawValue(1); bytes != nullptr) {
      if (type() == Traits::kSingleType) {
        if (bytes->size() >= sizeof(Single)) singles_.push_back(read<Single>(bytes->data()));
      } else if (bytes->size() >= 4) {
        const size_t singles = read<WORD>(bytes->data());
        const size_t pairs = read<WORD>(bytes->data() + 2);
        size_t offset = 4;
        for (size_t i = 0; i < singles && offset + sizeof(Single) <= bytes->size(); ++i, offset += sizeof(Single))
          singles_.push_back(read<Single>(bytes->data() + offset));
        for (size_t i = 0; i < pairs && offset + sizeof(Pair) <= bytes->size(); ++i, offset += sizeof(Pair))
          pairs_.push_back(read<Pair>(bytes->data() + offset));
      }
    }
    setTypedForm(true);
  }

 private:
  template <typename T>
  static T read(const char *bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  static size_t bytesOf(size_t singles, size_t pairs) { return 8 * singles + 16 * pairs; }
  static int32_t outOfRange() { return fieldFailure(Traits::kOutOfRange, Traits::kOutOfRangeText); }
  static int32_t tooMany() { return fieldFailure(Traits::kTooMany, Traits::kTooManyText); }

  int32_t insertSingleAt(size_t index, const Single &value) {
    if (bytesOf(singles_.size() + 1, pairs_.size()) > kMaxRangeBytes) return tooMany();
    singles_.insert(singles_.begin() + index, value);
    retype();
    return 0;
  }
  int32_t insertPairAt(size_t index, const Pair &value) {
    if (bytesOf(singles_.size(), pairs_.size() + 1) > kMaxRangeBytes) return tooMany();
    pairs_.insert(pairs_.begin() + index, value);
    retype();
    return 0;
  }
  void retype() {
    setType(singles_.size() > 1 || !pairs_.empty() ? Traits::kRangeType : Traits::kSingleType);
  }

  std::vector<Single> singles_;
  std::vector<Pair> pairs_;
};

// A number or number-range field.
class LNNumber : public LNRangeField<NumberTraits> {
 public:
  using LNRangeField::LNRangeField;
  void dump(std::ostream &out) override;
};

// A time or time-range field.
class LNTime : public LNRangeField<TimeTraits> {
 public:
  using LNRangeField::LNRangeField;
  void dump(std::ostream &out) override;
};

}  // namespace talvorin
