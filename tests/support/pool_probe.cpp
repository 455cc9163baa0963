// Test support: preloaded (LD_PRELOAD) into regina, it stands in front of the
// interpreter's RexxVariablePool to make the faults and count the requests
// that system tests need through the real chain. Set by the environment:
//   PROBE_REFUSE=NAME      symbolic sets of NAME (any case) fail with the
//                          interpreter's out-of-memory flag, the rest go through
//   PROBE_COUNT=NAME       counts the sets of NAME that the caller runs for a
//                          request of the worker (not as the sets an answer
//                          carries, request block state 3), written at the
//                          end to the file PROBE_COUNT_FILE
//   PROBE_COUNT_FETCHES=1  counts the batches of fetches instead (the first
//                          chain of each: the caller shows at offset 40 how
//                          many entries the chains before took)
//   PROBE_KILL=worker|self PROBE_AT=answer|fetches
//                          SIGKILL to the worker, or to this REXX process, at
//                          the first pool call for the sets an answer carries
//                          or for a batch of fetches (a chain of several)
#define INCL_RXSHV
#include <rexxsaa.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kStateCallDoneWithSets = 3;
constexpr uint8_t kFetchBatch = 0x84;  // request code at offset 44

const volatile uint32_t *block = nullptr;  // this process's request block, once made
unsigned long counted = 0;
bool poolCalled = false;
bool killed = false;

const volatile uint32_t *requestBlock() {
  if (block != nullptr) return block;
  char name[64];
  std::snprintf(name, sizeof name, "/sharemem.TALVORIN.%x", static_cast<unsigned>(getpid()));
  const int fd = shm_open(name, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  void *memory = mmap(nullptr, 784, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (memory != MAP_FAILED) block = static_cast<const volatile uint32_t *>(memory);
  return block;
}

bool named(const SHVBLOCK &request, const char *name) {
  return name != nullptr && request.shvname.strptr != nullptr && std::strlen(name) == request.shvname.strlength &&
         strncasecmp(request.shvname.strptr, name, request.shvname.strlength) == 0;
}

bool isSet(const SHVBLOCK &request) { return request.shvcode == RXSHV_SYSET || request.shvcode == RXSHV_SET; }

struct Report {
  ~Report() {
    const char *path = std::getenv("PROBE_COUNT_FILE");
    // The worker inherits the preload but makes no pool calls: only the REXX
    // process writes.
    if (path == nullptr || !poolCalled) return;
    if (FILE *file = std::fopen(path, "w")) {
      std::fprintf(file, "%lu\n", counted);
      std::fclose(file);
    }
  }
} report;

void killAsAsked(const volatile uint32_t *b) {
  const char *who = std::getenv("PROBE_KILL");
  if (who == nullptr || killed) return;
  killed = true;
  if (std::strcmp(who, "self") == 0) kill(getpid(), SIGKILL);
  if (std::strcmp(who, "worker") == 0 && b != nullptr && b[1] != 0) kill(static_cast<pid_t>(b[1]), SIGKILL);
}

}  // namespace

extern "C" APIRET APIENTRY RexxVariablePool(PSHVBLOCK request) {
  using Pool = APIRET(APIENTRY *)(PSHVBLOCK);
  static const Pool next = reinterpret_cast<Pool>(dlsym(RTLD_NEXT, "RexxVariablePool"));
  poolCalled = true;
  const volatile uint32_t *b = requestBlock();
  const bool answer = b != nullptr && b[0] == kStateCallDoneWithSets;
  const char *at = std::getenv("PROBE_AT");
  if (at != nullptr) {
    const bool fetches = request != nullptr && request->shvnext != nullptr && request->shvcode == RXSHV_SYFET;
    if ((std::strcmp(at, "answer") == 0 && answer) || (std::strcmp(at, "fetches") == 0 && fetches)) killAsAsked(b);
  }
  const char *refused = std::getenv("PROBE_REFUSE");
  const char *countedName = std::getenv("PROBE_COUNT");
  if (std::getenv("PROBE_COUNT_FETCHES") != nullptr && b != nullptr &&
      reinterpret_cast<const volatile uint8_t *>(b)[44] == kFetchBatch && b[10] == 0)
    ++counted;
  APIRET result = 0;
  for (SHVBLOCK *r = request; r != nullptr; r = r->shvnext) {
    if (!answer && isSet(*r) && named(*r, countedName)) ++counted;
    if (isSet(*r) && named(*r, refused)) {
      r->shvret = RXSHV_MEMFL;
      result |= RXSHV_MEMFL;
      continue;
    }
    SHVBLOCK *following = r->shvnext;
    r->shvnext = nullptr;  // one request at a time, so that a refused one can sit between
    result |= next(r);
    r->shvnext = following;
  }
  return result;
}
