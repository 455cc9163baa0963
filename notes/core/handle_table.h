// A table of 16-bit handles with generation bits, shared by the runtime's
// handle kinds (memory blocks here; databases and collections may follow).
// It detects bad, stale and foreign handles as far as 16 bits allow; it does
// not lock: its owner serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace notesrt {

// Layout of a handle: bit 15 is the table's tag (each table of a different
// kind of handle takes the other tag, so its handles are never taken for this
// table's), bits 14 to 12 the slot's generation, bits 11 to 0 the slot index
// (1 to 4095; index 0 is never used, so no handle is 0).
inline constexpr unsigned kHandleIndexBits = 12;
inline constexpr unsigned kHandleGenerationBits = 3;
inline constexpr uint16_t kHandleIndexMask = (1u << kHandleIndexBits) - 1;
inline constexpr uint16_t kHandleGenerationMask = (1u << kHandleGenerationBits) - 1;
inline constexpr uint16_t kHandleTagBit = 0x8000;
inline constexpr std::size_t kHandleTableCapacity = kHandleIndexMask;  // 4095

template <class T>
class HandleTable {
 public:
  // tagged: whether this table's handles carry the tag bit (bit 15).
  explicit HandleTable(bool tagged) : tag_(tagged ? kHandleTagBit : 0) {}
  HandleTable(const HandleTable &) = delete;
  HandleTable &operator=(const HandleTable &) = delete;

  // Stores value and returns its handle, or 0 when all slots are in use.
  // Slots are first taken fresh, in index order from just after the cursor
  // (see setCursor), their generation one higher after the index wraps round;
  // once all are taken, freed slots are reused oldest first, so that a freed
  // handle stays invalid for as long as possible (it returns only after its
  // slot has been reused 8 times). May throw std::bad_alloc (value is then not
  // stored).
  uint16_t insert(T value) {
    std::size_t index;
    uint16_t generation;
    if (fresh_ < kHandleTableCapacity) {
      const std::size_t step = cursorIndex_ + fresh_;  // steps past index 0 of the first round
      index = step % kHandleTableCapacity + 1;
      generation = static_cast<uint16_t>((cursorGeneration_ + step / kHandleTableCapacity) & kHandleGenerationMask);
      if (slots_.size() <= index) slots_.resize(index + 1);
      slots_[index].generation = generation;
      ++fresh_;
    } else if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else {
      return 0;
    }
    Slot &slot = slots_[index];
    slot.value.emplace(std::move(value));
    ++used_;
    return makeHandle(index, slot.generation);
  }

  // The last handle taken fresh, or the cursor given to setCursor while no
  // slot has been taken; 0 when there is neither.
  uint16_t cursor() const {
    if (fresh_ == 0) {
      return cursorIndex_ == 0 ? 0 : makeHandle(cursorIndex_, cursorGeneration_);
    }
    const std::size_t step = cursorIndex_ + fresh_ - 1;
    return makeHandle(step % kHandleTableCapacity + 1,
                      static_cast<uint16_t>((cursorGeneration_ + step / kHandleTableCapacity) & kHandleGenerationMask));
  }

  // Makes fresh slots start after handle (a cursor() of another table of this
  // kind: an earlier process whose handles may still be held), so that its
  // handles are not given out again until the 15 bits have come round. Only
  // before the first insert; false (and no change) after it, or for a handle
  // of the other tag or index 0.
  bool setCursor(uint16_t handle) {
    const std::size_t index = handle & kHandleIndexMask;
    if (fresh_ != 0 || (handle & kHandleTagBit) != tag_ || index == 0) return false;
    cursorIndex_ = index;
    cursorGeneration_ = static_cast<uint16_t>((handle >> kHandleIndexBits) & kHandleGenerationMask);
    return true;
  }

  // The value of a live handle; nullptr for 0, a freed, stale or foreign
  // handle. The pointer stays valid until the handle is erased.
  T *find(uint16_t handle) {
    Slot *slot = slotOf(handle);
    return slot != nullptr ? &*slot->value : nullptr;
  }

  // Removes the value of a live handle (the handle becomes stale); false for
  // a handle find would refuse.
  bool erase(uint16_t handle) {
    Slot *slot = slotOf(handle);
    if (slot == nullptr) return false;
    slot->value.reset();
    slot->generation = (slot->generation + 1) & kHandleGenerationMask;
    // The slot vector never shrinks and free_ holds at most its size, so this
    // push only fails when memory is gone; the slot is then lost, not reused.
    try {
      free_.push_back(handle & kHandleIndexMask);
    } catch (...) {
    }
    --used_;
    return true;
  }

  std::size_t size() const { return used_; }

 private:
  struct Slot {
    std::optional<T> value;
    uint16_t generation = 0;
  };

  uint16_t makeHandle(std::size_t index, uint16_t generation) const {
    return static_cast<uint16_t>(tag_ | (generation << kHandleIndexBits) | index);
  }

  Slot *slotOf(uint16_t handle) {
    if ((handle & kHandleTagBit) != tag_) return nullptr;
    const std::size_t index = handle & kHandleIndexMask;
    if (index == 0 || index >= slots_.size()) return nullptr;
    Slot &slot = slots_[index];
    if (!slot.value) return nullptr;
    if (makeHandle(index, slot.generation) != handle) return nullptr;
    return &slot;
  }

  const uint16_t tag_;
  std::size_t cursorIndex_ = 0;  // the index after which fresh slots start
  uint16_t cursorGeneration_ = 0;
  std::size_t fresh_ = 0;        // slots taken fresh so far
  std::vector<Slot> slots_;
  std::deque<uint16_t> free_;
  std::size_t used_ = 0;
};

}  // namespace notesrt
