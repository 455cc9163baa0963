// Timed program runs over posix_spawn, poll and waitpid. The report pipe is
// drained while the child runs, so a chatty child never blocks on a full
// pipe; the deadline is measured on the monotonic clock.
#include "platform/timed_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

// Runs one program to its end and records how it ended. After the spawn, runProgramTimed goes
// round a loop: look for a requested end, try to reap the child, check the deadline, then wait
// briefly on the report pipe or in a sleep. Each way out of that loop also kills the child's
// process group. A requested end is noticed only if endOnTerminationSignals was called earlier in
// this process.
extern char **environ;

namespace platform {

namespace {

// Bytes past this limit are still read while the child runs, but dropped.
constexpr size_t kReportLimit = 64 * 1024;

int64_t nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Owns one descriptor, so that the early returns below leak neither pipe end. Copying is ruled out
// because two owners would close the same number twice.
class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { close(); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

void fillEnd(int status, TimedRunOutcome *outcome) {
  if (WIFSIGNALED(status)) {
    outcome->signalled = true;
    outcome->signal = WTERMSIG(status);
  } else {
    outcome->exitCode = WEXITSTATUS(status);
  }
}

}  // namespace

ApiRet runProgramTimed(const std::string &path, const std::vector<std::string> &args, uint32_t limitMs,
                       int reportDescriptor, TimedRunOutcome *outcome) {
  *outcome = TimedRunOutcome();
  // 0 to 2 are refused because the child inherits them as its standard streams.
  if (args.empty() || (reportDescriptor >= 0 && reportDescriptor < 3)) return ERROR_INVALID_PARAMETER;
  Descriptor readEnd, writeEnd;
  if (reportDescriptor >= 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fromErrno(errno);
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
  }
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (int rc = posix_spawnattr_init(&attributes)) return fromErrno(rc);
  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions)) {
    posix_spawnattr_destroy(&attributes);
    return fromErrno(rc);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  // dup2 onto the agreed number clears close-on-exec there only.
  if (reportDescriptor >= 0) posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), reportDescriptor);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return fromErrno(spawned);
  // With our write end closed, read returns 0 once the last copy on the child's side is gone; kept
  // open, it would hide that end.
  writeEnd.close();

  const int64_t deadline = limitMs == 0 ? 0 : nowMs() + limitMs;
  // Caps a single wait so that the loop soon looks again for signals and the child's end: 250 ms
  // left gives 100, 40 ms gives 40, a passed deadline gives 0.
  auto remaining = [&]() -> int {
    if (deadline == 0) return 100;
    const int64_t left = deadline - nowMs();
    return left <= 0 ? 0 : static_cast<int>(left < 100 ? left : 100);
  };
  // The child leads its group, so the negative pid reaches its descendants in that group too. Only
  // the child itself can be reaped here; rc is passed through for the caller to return.
  auto killGroup = [&](ApiRet rc) {
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return rc;
  };

  char buffer[4096];
  for (;;) {
    if (endRequested() != 0) return killGroup(ERROR_INTERRUPT);
    int status = 0;
    // Reaping comes before the deadline check, so a child found ended is not reported as timed
    // out.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      fillEnd(status, outcome);
      break;
    }
    if (ended < 0 && errno != EINTR) return killGroup(fromErrno(errno));
    const int wait = remaining();
    if (deadline != 0 && wait == 0) {
      outcome->timedOut = true;
      killGroup(NO_ERROR);
      return NO_ERROR;
    }
    if (readEnd.get() >= 0) {
      pollfd watch{readEnd.get(), POLLIN, 0};
      const int ready = poll(&watch, 1, wait < 20 ? wait : 20);
      if (ready > 0) {
        const ssize_t got = read(readEnd.get(), buffer, sizeof buffer);
        if (got > 0 && outcome->report.size() < kReportLimit)
          outcome->report.append(buffer, static_cast<size_t>(got) < kReportLimit - outcome->report.size()
                                             ? static_cast<size_t>(got)
                                             : kReportLimit - outcome->report.size());
        if (got == 0) readEnd.close();  // the child closed it (or ended): wait for its end
      }
    } else {
      sleepMilliseconds(static_cast<uint32_t>(wait < 10 ? wait : 10));
    }
  }
  // What the child wrote just before its end.
  if (readEnd.get() >= 0) {
    // A descendant may still hold the write end; without O_NONBLOCK the read would then wait on an
    // empty pipe instead of ending the loop.
    fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
    ssize_t got;
    while ((got = read(readEnd.get(), buffer, sizeof buffer)) > 0 && outcome->report.size() < kReportLimit)
      outcome->report.append(buffer, static_cast<size_t>(got));
    // The last append may overshoot the limit by up to 4095 bytes, which are cut off here.
    if (outcome->report.size() > kReportLimit) outcome->report.resize(kReportLimit);
  }
  // Whatever the run left behind in its group (a filter's own children) ends with it.
  kill(-pid, SIGKILL);
  return NO_ERROR;
}

}  // namespace platform
