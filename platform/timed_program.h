// A program run with a time limit: started in a process group of its own,
// waited for at most a given time, the whole group killed past it. The child
// may write a short report on a pipe handed to it as a known descriptor.
// Nothing here knows of REXX, Notes or filters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

struct TimedRunOutcome {
  bool timedOut = false;   // killed after the limit
  bool signalled = false;  // ended by a signal (a crash, or killed from outside)
  int exitCode = 0;        // the exit code when it ended normally
  int signal = 0;          // the signal when signalled
  std::string report;      // what the child wrote on its report descriptor (at most 64 KB)
};

// Starts the program file path with args (args[0] the name it sees),
// inheriting environment, directory and standard streams, in a new process
// group; the write end of a pipe is the child's descriptor reportDescriptor
// (3 or above; none when negative). Waits until the child has ended, at most
// limitMs milliseconds (0: no limit); past the limit the child's process group
// is killed (SIGKILL) and reaped. Returns NO_ERROR with *outcome filled once
// the child ran; a start failure's status otherwise (nothing was started);
// ERROR_INTERRUPT when a termination signal of endOnTerminationSignals arrived
// meanwhile (the child's group is killed first).
ApiRet runProgramTimed(const std::string &path, const std::vector<std::string> &args, uint32_t limitMs,
                       int reportDescriptor, TimedRunOutcome *outcome);

}  // namespace platform
