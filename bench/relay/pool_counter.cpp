// Round-trip counter for the benchmarks: preloaded (LD_PRELOAD) into regina,
// it stands in front of the interpreter's RexxVariablePool and counts the
// calls the package's caller side makes. The relay serves every variable
// request of the worker (one fetch, one set, a batch of sets or of fetches)
// with one such call, so the count is the number of variable round trips;
// each ZEPHLINK call adds one round trip of its own. The sets a call's answer
// carries (request block state 3) are run with one more such call, which is
// no round trip: calls made while the block is in that state are not counted.
// At the end of the process the count is written to the file named by
// BENCH_POOL_COUNT_FILE.
#define INCL_RXSHV
#include <rexxsaa.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kStateCallDoneWithSets = 3;
constexpr size_t kRequestBlockSize = 784;

unsigned long calls = 0;
const volatile uint32_t *blockState = nullptr;

// The state word of this process's request block, once the relay made it.
const volatile uint32_t *requestBlockState() {
  if (blockState != nullptr) return blockState;
  char name[64];
  std::snprintf(name, sizeof name, "/sharemem.TALVORIN.%x", static_cast<unsigned>(getpid()));
  const int fd = shm_open(name, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  void *memory = mmap(nullptr, kRequestBlockSize, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (memory != MAP_FAILED) blockState = static_cast<const volatile uint32_t *>(memory);
  return blockState;
}

struct Report {
  ~Report() {
    const char *path = std::getenv("BENCH_POOL_COUNT_FILE");
    if (path == nullptr) return;
    if (FILE *file = std::fopen(path, "w")) {
      std::fprintf(file, "%lu\n", calls);
      std::fclose(file);
    }
  }
} report;

}  // namespace

extern "C" APIRET APIENTRY RexxVariablePool(PSHVBLOCK request) {
  using Pool = APIRET(APIENTRY *)(PSHVBLOCK);
  static const Pool next = reinterpret_cast<Pool>(dlsym(RTLD_NEXT, "RexxVariablePool"));
  const volatile uint32_t *state = requestBlockState();
  if (state == nullptr || *state != kStateCallDoneWithSets) ++calls;
  return next(request);
}
