// Event semaphores on a futex word in shared memory (0 reset, 1 posted) with a
// count of waiters, so that a post without waiters costs no system call.
// Nothing here is ever locked, so a peer killed mid-call cannot wedge the other.
#include "platform/event_semaphore.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <thread>

namespace platform {

struct EventSemaphore::Shared {
  std::atomic<uint32_t> state;  // 0 reset, 1 posted
  std::atomic<uint32_t> waiters;
  uint32_t magic;
};

namespace {

constexpr uint32_t kMagic = 0x54534D31;  // "TSM1"

long futex(std::atomic<uint32_t> *word, int operation, uint32_t value, const timespec *timeout) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  return syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), operation, value, timeout, nullptr, 0);
}

}  // namespace

EventSemaphore::Shared *EventSemaphore::shared() const { return static_cast<Shared *>(memory_.data()); }

ApiRet EventSemaphore::create(std::string_view objectName, bool posted, EventSemaphore *out) {
  SharedMemory memory;
  if (ApiRet rc = SharedMemory::create(objectName, sizeof(Shared), &memory)) return rc;
  Shared *s = static_cast<Shared *>(memory.data());
  s->state.store(posted ? 1 : 0);
  s->waiters.store(0);
  s->magic = kMagic;
  out->memory_ = std::move(memory);
  return NO_ERROR;
}

ApiRet EventSemaphore::open(std::string_view objectName, EventSemaphore *out) {
  SharedMemory memory;
  ApiRet rc = SharedMemory::open(objectName, &memory);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SEM_NOT_FOUND;
  if (rc != NO_ERROR) return rc;
  if (memory.size() < sizeof(Shared) || static_cast<Shared *>(memory.data())->magic != kMagic)
    return ERROR_INVALID_HANDLE;
  out->memory_ = std::move(memory);
  return NO_ERROR;
}

ApiRet EventSemaphore::post() {
  if (!valid()) return ERROR_INVALID_HANDLE;
  Shared *s = shared();
  if (s->state.exchange(1) == 1) return ERROR_ALREADY_POSTED;
  if (s->waiters.load() != 0) futex(&s->state, FUTEX_WAKE, INT_MAX, nullptr);
  return NO_ERROR;
}

ApiRet EventSemaphore::reset() {
  if (!valid()) return ERROR_INVALID_HANDLE;
  return shared()->state.exchange(0) == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
}

bool EventSemaphore::posted() const { return valid() && shared()->state.load() == 1; }

namespace {

// A post usually follows within microseconds (the peer answers a request), so
// a waiter first spins briefly: going to sleep and being woken costs far more
// than the answer itself. The spin is bounded, so an idle waiter sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(50);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

bool spinUntilPosted(const std::atomic<uint32_t> &state) {
  // The clock is read only every 256 turns: reading it costs more than a turn.
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned i = 1;; ++i) {
    if (state.load(std::memory_order_acquire) != 0) return true;
    relax();
    if ((i & 255) == 0 && std::chrono::steady_clock::now() >= until) return false;
  }
}

}  // namespace

ApiRet EventSemaphore::wait(int64_t timeoutMs) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  Shared *s = shared();
  if (s->state.load() != 0) return NO_ERROR;
  static const bool spinning = std::thread::hardware_concurrency() > 1;  // asked once: it reads /sys
  if (timeoutMs != 0 && spinning && spinUntilPosted(s->state)) return NO_ERROR;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (s->state.load() == 0) {
    timespec remaining{};
    const timespec *timeout = nullptr;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      if (left.count() <= 0) return ERROR_TIMEOUT;
      remaining.tv_sec = static_cast<time_t>(left.count() / 1000000000);
      remaining.tv_nsec = static_cast<long>(left.count() % 1000000000);
      timeout = &remaining;
    }
    s->waiters.fetch_add(1);
    const long rc = futex(&s->state, FUTEX_WAIT, 0, timeout);
    const int error = errno;
    s->waiters.fetch_sub(1);
    if (rc != 0 && error != EAGAIN && error != EINTR && error != ETIMEDOUT) return fromErrno(error);
  }
  return NO_ERROR;
}

}  // namespace platform
