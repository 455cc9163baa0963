// RexxProcess: posix_spawn of regina with pipes; /proc and /dev/shm readers.
#include "tests/system/rexx_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts regina on a program text stored in a private temporary directory, talks to it through two
// pipes, and reads /proc and /dev/shm to observe other processes and shared objects. The
// constructor builds a complete environment before it spawns, so the test's own environment stays
// unchanged. readLine and readRest share buffer_, which keeps bytes that arrived behind a line
// end. wait() clears pid_, which tells the destructor that nothing is left to kill. The free
// functions build on the text of /proc files, and relayGone combines them into a polling wait.
extern char **environ;

namespace talvorin::testing {

namespace {

// mkdtemp replaces the X characters in place, so the pattern must be a writable array; the return
// makes a string copy of it.
std::string makeTempDirectory() {
  char pattern[] = "/tmp/talvorin-system.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

RexxProcess::RexxProcess(const std::string &program, const RexxEnvironment &environment) {
  data_ = makeTempDirectory();
  const std::string scriptPath = data_ + "/program.rexx";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // script before regina opens it.
  std::ofstream(scriptPath) << program;

  std::vector<std::string> variables;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    // The inherited entries are dropped so that no name appears twice in envp. NOTES_INI is not
    // set again below, so the child has it only when environment.variables brings it.
    for (const char *dropped : {"PATH=", "LD_LIBRARY_PATH=", "NOTES_DATA=", "NOTES_INI=", "HOME="})
      if (entry.rfind(dropped, 0) == 0) goto skip;
    variables.push_back(entry);
  skip:;
  }
  std::string path;
  for (const std::string &directory : environment.pathFirst) path += directory + ":";
  if (environment.stageBinOnPath) path += environment.stage + "/bin:";
  path += "/usr/local/bin:/usr/bin:/bin";
  variables.push_back("PATH=" + path);
  variables.push_back("LD_LIBRARY_PATH=" + (environment.libraryPath.empty() ? environment.stage + "/lib" : environment.libraryPath));
  variables.push_back("NOTES_DATA=" + data_);
  variables.push_back("HOME=" + data_);
  // A sanitized build's runtime, for the uninstrumented regina alone.
  std::string preloads;
  if (const char *preload = getenv("TALVORIN_REGINA_PRELOAD"); preload != nullptr && *preload != '\0')
    preloads = preload;
  for (const std::string &library : environment.preload) preloads += (preloads.empty() ? "" : ":") + library;
  if (!preloads.empty()) variables.push_back("LD_PRELOAD=" + preloads);
  for (const std::string &entry : environment.variables) variables.push_back(entry);
  // The pointers refer to the strings in variables, which must not change from here until the
  // spawn.
  std::vector<char *> envp;
  for (std::string &v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  int toChild[2], fromChild[2];
  // The child's extra pipe ends close at exec, while the copies made by dup2 stay open. Otherwise
  // regina would hold the write end of its own input and never see its end.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // Standard error shares the output pipe, so readLine and readRest also deliver regina's error
  // messages.
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, data_.c_str());
  // regina leads a process group of its own, as a shell's job does: a test can
  // signal the whole job the way a terminal or a job scheduler would.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's own pid, so kill(-pid(), signal) reaches
  // the whole job.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string regina = "regina";
  char *argv[] = {regina.data(), const_cast<char *>(scriptPath.c_str()), nullptr};
  // The search for regina uses the PATH of the calling process; the PATH in envp takes effect only
  // inside the child.
  if (posix_spawnp(&pid_, "regina", &actions, &attributes, argv, envp.data()) != 0) throw std::runtime_error("spawn failed");
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. If it kept a write end of the output pipe, read would
  // never report the end of output.
  close(toChild[0]);
  close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
}

RexxProcess::~RexxProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
  std::system(("rm -rf '" + data_ + "'").c_str());
}

// Serves a buffered line first and reads only when none is complete. A chunk "a\nb" returns "a"
// and keeps "b"; on false, an unfinished line stays in buffer_ for a later call or readRest.
bool RexxProcess::readLine(std::string *line, int timeoutMs) {
  for (;;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      *line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    pollfd descriptor{output_, POLLIN, 0};
    if (poll(&descriptor, 1, timeoutMs) <= 0) break;
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got <= 0) break;
    buffer_.append(chunk, static_cast<size_t>(got));
  }
  *line = "";
  return false;
}

void RexxProcess::writeLine(const std::string &line) {
  const std::string text = line + "\n";
  if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write failed");
}

// Blocks until every process that holds the write end has closed it, including children that
// inherited regina's output.
std::string RexxProcess::readRest() {
  std::string rest = buffer_;
  buffer_.clear();
  char chunk[4096];
  ssize_t got;
  while ((got = read(output_, chunk, sizeof chunk)) > 0) rest.append(chunk, static_cast<size_t>(got));
  return rest;
}

int RexxProcess::wait() {
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return -1;
  // From here pid() no longer names the process, so a caller that needs the number must take it
  // before waiting.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<pid_t> childProcesses(pid_t parent) {
  std::vector<pid_t> children;
  DIR *proc = opendir("/proc");
  while (dirent *entry = readdir(proc)) {
    // Names that are not numbers, such as "self", become 0 and are skipped.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string text = processStat(pid);
    // The command name in parentheses may itself hold blanks or a ")", so fields are counted from
    // the last one: "12 (a) b) S 7" gives state S and parent 7.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent && state != "Z") children.push_back(pid);
  }
  closedir(proc);
  return children;
}

namespace {

// The text of /proc/PID/NAME; empty when it cannot be read whole.
std::string processFile(pid_t pid, const char *name) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  // A read that fails midway, as when the process ends, discards the partial text, so callers
  // never parse a cut line.
  return got < 0 ? std::string() : text;
}

}  // namespace

std::string processStat(pid_t pid) { return processFile(pid, "stat"); }

long blockedSystemCall(pid_t pid) {
  // "NUMBER ARGUMENTS...", "running", or "-1 ..." when not in a system call.
  const std::string text = processFile(pid, "syscall");
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return -1;
  return std::strtol(text.c_str(), nullptr, 10);
}

bool processGone(pid_t pid) {
  const std::string text = processStat(pid);
  if (text.empty()) return true;
  const size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
}

std::vector<std::string> relayObjects(pid_t rexxPid) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(rexxPid));
  const std::string main = std::string("sem32.TALVORIN.Main.") + hex;
  const std::string getSet = std::string("sem32.TALVORIN.Get_Set.") + hex;
  const std::string block = std::string("sharemem.TALVORIN.") + hex;
  std::vector<std::string> names;
  DIR *shm = opendir("/dev/shm");
  while (dirent *entry = readdir(shm)) {
    const std::string name = entry->d_name;
    // The dot after the number keeps processes apart: for hex 12, "sharemem.TALVORIN.12.x" matches
    // and "sharemem.TALVORIN.123" does not.
    if (name == main || name == getSet || name == block || name.rfind(block + ".", 0) == 0) names.push_back(name);
  }
  closedir(shm);
  return names;
}

bool relayGone(pid_t worker, pid_t rexxPid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The state is tested before the deadline, so a relay that is already gone returns true without
  // sleeping.
  while (!(processGone(worker) && relayObjects(rexxPid).empty())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace talvorin::testing
