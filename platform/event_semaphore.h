// Named event semaphores: a flag in named shared memory that is either posted
// or reset. post wakes every waiter; wait returns at once while posted; reset
// clears it. post on a posted and reset on a reset semaphore answer
// ERROR_ALREADY_POSTED / ERROR_ALREADY_RESET (callers usually treat them as
// success). Safe against a peer that dies at any point: no lock is ever held.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/shared_memory.h"
#include "platform/status.h"

namespace platform {

inline constexpr int64_t kWaitForever = -1;

class EventSemaphore {
 public:
  EventSemaphore() = default;
  EventSemaphore(EventSemaphore &&) noexcept = default;
  EventSemaphore &operator=(EventSemaphore &&) noexcept = default;
  EventSemaphore(const EventSemaphore &) = delete;
  EventSemaphore &operator=(const EventSemaphore &) = delete;

  // Creates a semaphore under the name (mode 0600; a stale one is replaced).
  static ApiRet create(std::string_view objectName, bool posted, EventSemaphore *out);
  // Opens a semaphore another process of this user created.
  // ERROR_SEM_NOT_FOUND when it does not exist; ERROR_ACCESS_DENIED for another user's.
  static ApiRet open(std::string_view objectName, EventSemaphore *out);

  ApiRet post();
  ApiRet reset();
  // Waits until posted. timeoutMs: kWaitForever or milliseconds (0 = poll);
  // ERROR_TIMEOUT when the time ran out unposted.
  ApiRet wait(int64_t timeoutMs);
  bool posted() const;

  bool valid() const { return memory_.valid(); }
  // Removes the name (if it still names this semaphore); handles stay usable.
  ApiRet removeName() { return memory_.removeName(); }
  void close() { memory_.close(); }

 private:
  struct Shared;
  Shared *shared() const;
  SharedMemory memory_;
};

}  // namespace platform
