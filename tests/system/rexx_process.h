// Test support: a regina process running a REXX program written to a temporary
// file, with pipes to its standard input and output, its environment set up
// for the staged package and a fresh data directory, in a process group of its
// own (its identifier is the group's), and helpers to find its worker and its
// relay objects.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace talvorin::testing {

struct RexxEnvironment {
  std::string stage;                             // install prefix with lib/ and bin/
  std::vector<std::string> pathFirst;            // directories put before stage/bin on PATH
  std::string libraryPath;                       // replaces stage/lib on LD_LIBRARY_PATH when set
  bool stageBinOnPath = true;
  std::vector<std::string> preload;              // libraries preloaded into regina (after a sanitizer's)
  std::vector<std::string> variables;            // NAME=value entries added to the environment
};

#ifdef TALVORIN_STAGE_DIR
// The environment of a program run against the stage install of the build.
inline RexxEnvironment stageEnvironment() {
  RexxEnvironment environment;
  environment.stage = TALVORIN_STAGE_DIR;
  return environment;
}
#endif

class RexxProcess {
 public:
  RexxProcess(const std::string &program, const RexxEnvironment &environment);
  ~RexxProcess();
  RexxProcess(const RexxProcess &) = delete;
  RexxProcess &operator=(const RexxProcess &) = delete;

  pid_t pid() const { return pid_; }
  const std::string &dataDirectory() const { return data_; }
  // Next line of standard output (without the line end); "" and false at end
  // of output or after timeoutMs.
  bool readLine(std::string *line, int timeoutMs = 20000);
  void writeLine(const std::string &line);
  // Waits for the end; returns the exit code (128 + signal for a signal).
  int wait();
  // All output not yet read, until the process ends.
  std::string readRest();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  std::string data_;
};

// Direct children of a process.
std::vector<pid_t> childProcesses(pid_t parent);
// Whether the process is gone (no such process, or a zombie).
bool processGone(pid_t pid);
// The number of the system call the process is blocked in; -1 when it runs,
// is gone or the kernel does not tell (/proc/PID/syscall).
long blockedSystemCall(pid_t pid);
// The text of /proc/PID/stat; empty when the process is gone (also when it
// ends while the file is read).
std::string processStat(pid_t pid);
// Names in /dev/shm that belong to the relay of a REXX process.
std::vector<std::string> relayObjects(pid_t rexxPid);
// Waits (at most 5 s) until the worker is gone and the relay objects of the
// REXX process rexxPid are removed; whether they are.
bool relayGone(pid_t worker, pid_t rexxPid);

}  // namespace talvorin::testing
