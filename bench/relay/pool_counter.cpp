// Round-trip counter for the benchmarks: preloaded (LD_PRELOAD) into regina,
// it stands in front of the interpreter's RexxVariablePool and counts the
// calls the package's caller side makes. The relay serves every variable
// request of the worker (one fetch, one set, a batch of sets or of fetches)
// with one such call, so the count is the number of variable round trips;
// each ZEPHLINK call adds one round trip of its own. At the end of the process
// the count is written to the file named by BENCH_POOL_COUNT_FILE.
#define INCL_RXSHV
#include <rexxsaa.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned long calls = 0;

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
  ++calls;
  return next(request);
}
