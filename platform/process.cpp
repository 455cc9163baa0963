// Processes over POSIX: posix_spawn for program starts (descriptors of ours
// are close-on-exec or not inherited), waitpid for children, atexit for the
// exit list, a flag-setting handler for the termination signals, nanosleep
// for sleep.
#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

// Starts, watches and ends processes through POSIX calls. startProgramAsync uses posix_spawn or,
// for a shared file-system context, a raw clone; either way the caller gets a pid that
// startProgramSync or childHasEnded reaps with waitpid. Exit routines share one mutex-guarded
// table, filled by addExitRoutine and emptied by runExitRoutines. Termination signals only set a
// flag, so after endOnTerminationSignals the program has to keep asking endRequested.
extern char **environ;

namespace platform {

pid_t currentProcessId() { return getpid(); }
pid_t parentProcessId() { return getppid(); }

ApiRet ownProgramPath(std::string *path) {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return fromErrno(errno);
  path->assign(buffer, static_cast<size_t>(length));
  return NO_ERROR;
}

namespace {

// A directory with its x bit set would pass access alone, hence the test for a regular file. stat
// follows symbolic links, so a link to a program counts.
bool isExecutableFile(const std::string &path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The pointers refer into args, so args must outlive the vector and stay unchanged while it is
// used. exec needs the closing null entry.
std::vector<char *> argumentVector(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ApiRet findProgram(const std::string &name, const std::vector<std::string> &extraDirectories,
                   std::string *path) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  if (name.find('/') != std::string::npos) {
    if (!isExecutableFile(name)) return ERROR_FILE_NOT_FOUND;
    *path = name;
    return NO_ERROR;
  }
  std::vector<std::string> directories;
  if (const char *searchPath = getenv("PATH")) {
    std::string rest = searchPath;
    size_t start = 0;
    while (start <= rest.size()) {
      // find gives npos for the last entry, which min turns into the end of the string.
      // "/bin::/usr/bin" gives 0 to 4, then an empty 5 to 5 that is skipped, then 6 to 14; start
      // becomes 15, past the size, and the loop ends.
      const size_t end = std::min(rest.find(':', start), rest.size());
      if (end > start) directories.push_back(rest.substr(start, end - start));
      start = end + 1;
    }
  }
  directories.insert(directories.end(), extraDirectories.begin(), extraDirectories.end());
  for (const std::string &directory : directories) {
    const std::string candidate = directory + "/" + name;
    if (isExecutableFile(candidate)) {
      *path = candidate;
      return NO_ERROR;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

namespace {

// A child sharing our file-system context: clone with CLONE_FS (which holds
// across exec), otherwise as fork; only async-signal-safe calls in the child.
// An exec that fails sends its errno through a close-on-exec pipe, so the
// start fails as posix_spawn's would.
ApiRet startSharingFileSystem(const std::string &path, char *const *argv, bool ownGroup, pid_t *child) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fromErrno(errno);
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);  // no handler of ours runs in the child
  // Without CLONE_VM and with a null stack the child runs on its own copy of our memory, as after
  // fork. SIGCHLD as its exit signal lets a plain waitpid reap it.
  const long pid = syscall(SYS_clone, CLONE_FS | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
  if (pid == 0) {
    close(report[0]);
    int error = 0;
    if (ownGroup && setpgid(0, 0) != 0) error = errno;
    if (error == 0) {
      // As posix_spawn: what has a handler of ours gets its default action
      // before signals are let through (exec would reset it only afterwards).
      for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve(path.c_str(), argv, environ);
      error = errno;
    }
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  const int cloneError = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Our copy of the write end must go before the read: while it is open the pipe has no end of
  // file, and after a successful exec the read would wait for as long as we hold it.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return fromErrno(cloneError);
  }
  int error = 0;
  ssize_t got = 0;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // A whole int means setpgid or execve failed; end of file means exec closed the pipe and the
  // program runs. The failed child is reaped here because the caller never gets its pid.
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
    }
    return fromErrno(error);
  }
  *child = static_cast<pid_t>(pid);
  return NO_ERROR;
}

}  // namespace

ApiRet startProgramAsync(const std::string &path, const std::vector<std::string> &args, pid_t *child,
                         ProcessGroup group, FileSystemContext context) {
  if (args.empty()) return ERROR_INVALID_PARAMETER;
  std::vector<char *> argv = argumentVector(args);
  if (context == FileSystemContext::shared)
    return startSharingFileSystem(path, argv.data(), group == ProcessGroup::own, child);
  posix_spawnattr_t attributes;
  if (int rc = posix_spawnattr_init(&attributes)) return fromErrno(rc);
  sigset_t none;
  sigemptyset(&none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (group == ProcessGroup::own) flags |= POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return fromErrno(rc);
  *child = pid;
  return NO_ERROR;
}

ApiRet startProgramSync(const std::string &path, const std::vector<std::string> &args, int *exitCode) {
  pid_t pid = 0;
  if (ApiRet rc = startProgramAsync(path, args, &pid)) return rc;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fromErrno(errno);
  }
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return NO_ERROR;
}

bool childHasEnded(pid_t child, int *exitCode) {
  // waitpid takes 0 and -1 to mean a group or any child, so such values must not reach it.
  if (child <= 0) return true;
  int status = 0;
  const pid_t rc = waitpid(child, &status, WNOHANG);
  if (rc == child) {
    // An exit with code 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  if (rc == 0) return false;
  // Not our child to wait for (reaped automatically, or started elsewhere).
  return !processExists(child);
}

// Signal 0 is not delivered, it only tests the target. EPERM means the process exists but may not
// be signalled by us; 0 and negative values would address groups. A child that has ended but is
// not yet reaped still counts as existing.
bool processExists(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

namespace {

struct ExitEntry {
  ExitRoutine routine;
  int order;
};
constexpr size_t kMaxExitRoutines = 32;
ExitEntry exitList[kMaxExitRoutines];
size_t exitCount = 0;
bool exitHookInstalled = false;
std::mutex exitMutex;

}  // namespace

// Copies and empties the list under the lock, then runs the routines unlocked, so a routine may
// call addExitRoutine without a deadlock and a second run repeats nothing. Routines of equal order
// run in the sequence they were added.
void runExitRoutines() {
  std::unique_lock<std::mutex> lock(exitMutex);
  ExitEntry entries[kMaxExitRoutines];
  const size_t count = exitCount;
  std::copy(exitList, exitList + count, entries);
  exitCount = 0;
  lock.unlock();
  std::stable_sort(entries, entries + count, [](const ExitEntry &a, const ExitEntry &b) { return a.order < b.order; });
  for (size_t i = 0; i < count; ++i) entries[i].routine();
}

ApiRet addExitRoutine(ExitRoutine routine, int order) {
  std::lock_guard<std::mutex> lock(exitMutex);
  if (exitCount == kMaxExitRoutines) return ERROR_NOT_ENOUGH_MEMORY;
  if (!exitHookInstalled) {
    if (atexit([] { runExitRoutines(); }) != 0) return ERROR_NOT_ENOUGH_MEMORY;
    exitHookInstalled = true;
  }
  exitList[exitCount++] = {routine, order};
  return NO_ERROR;
}

namespace {

volatile sig_atomic_t endSignal = 0;

void noteEndSignal(int signalNumber) { endSignal = signalNumber; }

}  // namespace

ApiRet endOnTerminationSignals() {
  struct sigaction action{};
  action.sa_handler = noteEndSignal;
  sigemptyset(&action.sa_mask);
  // Calls that can be restarted carry on after the handler instead of failing with EINTR, so a
  // signal alone does not break a blocking read; the flag is seen only when someone asks.
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
    if (sigaction(signalNumber, &action, nullptr) != 0) return fromErrno(errno);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGTTOU, &ignore, nullptr) != 0) return fromErrno(errno);
  return NO_ERROR;
}

int endRequested() { return endSignal; }

void sleepMilliseconds(uint32_t milliseconds) {
  // 2500 ms becomes 2 s and 500 * 1000000 = 500000000 ns. An interrupted nanosleep writes the time
  // left back into wanted, so the loop sleeps only the rest.
  timespec wanted{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
