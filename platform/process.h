// Processes: own identity and program path, starting programs (asynchronously
// or synchronously, with a PATH search for bare names), telling whether a
// started child or any process still lives, exit routines, and sleep.
// Nothing here knows of REXX or Notes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

pid_t currentProcessId();
pid_t parentProcessId();
// Full path of this process's program file.
ApiRet ownProgramPath(std::string *path);

// Finds a program: a name with a "/" is taken as it is; a bare name is looked
// up in the directories of $PATH and then in extraDirectories, in order.
// ERROR_FILE_NOT_FOUND when no executable file of that name exists there.
ApiRet findProgram(const std::string &name, const std::vector<std::string> &extraDirectories,
                   std::string *path);

// Whether a started program shares the starter's process group, or leads a
// group of its own: then signals from the terminal (Ctrl-C, a hang-up) and
// signals sent to the starter's group do not reach it.
enum class ProcessGroup { inherit, own };

// Whether a started program gets a copy of the starter's file-system context
// (current directory, root, umask), or shares it for its whole life: then a
// change of directory in either process is the other's at once (so the
// child must never change its directory or umask unless it means to change
// the starter's too).
enum class FileSystemContext { copied, shared };

// Starts the program file (a full path) with args (args[0] is the name the
// program sees), inheriting environment and standard streams. The child gets
// no other descriptor of ours and no blocked signals; signals we ignore stay
// ignored, every other one has its default action. A program that cannot be
// run answers the failure of its start (as the status of its errno).
ApiRet startProgramAsync(const std::string &path, const std::vector<std::string> &args, pid_t *child,
                         ProcessGroup group = ProcessGroup::inherit,
                         FileSystemContext context = FileSystemContext::copied);
// Starts it and waits for its end; *exitCode gets its exit code (128 + signal
// number when a signal ended it).
ApiRet startProgramSync(const std::string &path, const std::vector<std::string> &args, int *exitCode);

// Whether a child this process started has ended. Reaps it when it has (its
// exit code into *exitCode when given). Also correct where children are
// reaped automatically.
bool childHasEnded(pid_t child, int *exitCode = nullptr);
// Whether a process of that identifier exists.
bool processExists(pid_t pid);

// Exit routines run when the process ends through exit (also on return from
// main), lowest order first, each once. ERROR_NOT_ENOUGH_MEMORY when the list is full.
using ExitRoutine = void (*)();
ApiRet addExitRoutine(ExitRoutine routine, int order);
// Runs the routines now (as at exit), in order; they do not run again.
void runExitRoutines();

// Makes SIGTERM, SIGINT and SIGHUP end the process through exit (so that its
// exit routines run) instead of killing it at once: a handler notes the signal,
// and the process ends the next time it asks endRequested() and sees it set.
// SIGTTOU is ignored, so that output to a terminal from a process that is not
// in the terminal's foreground group is written and does not stop it.
ApiRet endOnTerminationSignals();
// The signal noted by endOnTerminationSignals' handler, or 0.
int endRequested();

void sleepMilliseconds(uint32_t milliseconds);

}  // namespace platform
