// Baseline of the relay benchmark: the raw cost of one cross-process round
// trip on this machine, with the same event semaphores the relay uses and
// nothing else (no request block, no transfer memory, no interpreter).
// Prints round trips per second.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/event_semaphore.h"

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string base = "\\bench\\pingpong\\" + std::to_string(getpid());
  platform::EventSemaphore ping, pong;
  if (platform::EventSemaphore::create(base + "\\ping", false, &ping) ||
      platform::EventSemaphore::create(base + "\\pong", false, &pong)) {
    std::fprintf(stderr, "cannot create semaphores\n");
    return 1;
  }
  const pid_t child = fork();
  if (child == 0) {
    platform::EventSemaphore p, q;
    platform::EventSemaphore::open(base + "\\ping", &p);
    platform::EventSemaphore::open(base + "\\pong", &q);
    for (int i = 0; i < rounds; ++i) {
      p.wait(platform::kWaitForever);
      p.reset();
      q.post();
    }
    _exit(0);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    ping.post();
    pong.wait(platform::kWaitForever);
    pong.reset();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  waitpid(child, nullptr, 0);
  ping.removeName();
  pong.removeName();
  std::printf("%.0f\n", rounds / seconds);
  return 0;
}
