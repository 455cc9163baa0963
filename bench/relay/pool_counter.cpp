// Round-trip counter for the benchmarks: preloaded (LD_PRELOAD) into regina,
// it stands in front of the interpreter's RexxVariablePool and counts the
// calls the package's caller side makes. The relay serves every variable
// request of the worker (one fetch, one set, a batch of sets or of fetches)
// with one such call, so the count is the number of variable round trips;
// each ZEPHLINK call adds one round trip of its own. The sets a call's answer
// carries (request block state 3) are run with one more such call, which is
// no round trip: calls made while the block is in that state are not counted,
// nor the second and later chains of one batch of fetches (the caller runs a
// batch 256 names at a time and shows at offset 40 how many it took before).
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
constexpr uint8_t kFetchBatch = 0x84;  // request code at offset 44
constexpr size_t kRequestBlockSize = 784;

unsigned long calls = 0;
bool poolCalled = false;
const volatile uint32_t *blockWords = nullptr;

// This process's request block as 32-bit words, once the relay made it.
const volatile uint32_t *requestBlockState() {
  if (blockWords != nullptr) return blockWords;
  char name[64];
  std::snprintf(name, sizeof name, "/sharemem.TALVORIN.%x", static_cast<unsigned>(getpid()));
  const int fd = shm_open(name, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  void *memory = mmap(nullptr, kRequestBlockSize, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (memory != MAP_FAILED) blockWords = static_cast<const volatile uint32_t *>(memory);
  return blockWords;
}

struct Report {
  ~Report() {
    const char *path = std::getenv("BENCH_POOL_COUNT_FILE");
    // The worker inherits the preload but makes no pool calls: only the REXX
    // process writes.
    if (path == nullptr || !poolCalled) return;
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
  poolCalled = true;
  const volatile uint32_t *block = requestBlockState();
  const bool answerSets = block != nullptr && block[0] == kStateCallDoneWithSets;
  const bool laterChain = block != nullptr && reinterpret_cast<const volatile uint8_t *>(block)[44] == kFetchBatch &&
                          block[10] != 0;
  if (!answerSets && !laterChain) ++calls;
  return next(request);
}
