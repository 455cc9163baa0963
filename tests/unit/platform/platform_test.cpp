// The platform layer: semaphores, shared memory and transfer memory between
// two real processes (fork), object names, program search and exit routines.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/event_semaphore.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/transfer_memory.h"

namespace platform {
namespace {

// Names unique to this test run; children made by fork see the parent's names.
std::string uniqueName(const char *what) {
  // Set once, by the first call, and copied into children by fork. The parent therefore has to
  // build a name before it forks; a first call made in a child would fix the child's own pid and
  // lead to a different name.
  static const pid_t owner = getpid();
  return std::string("\\test\\") + what + "\\" + std::to_string(owner);
}

// Runs body in a child process; the child's exit code is body's result.
int inChild(const std::function<int()> &body) {
  const pid_t pid = fork();
  // _exit ends the child without running the exit handlers and stream flushes it inherited from
  // the test process.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 100 plus the signal number, for example 111 for signal 11.
  // That stays apart from the results the bodies here return, which are below 60.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ObjectNames, MapsBackslashNamesAndRefusesOthers) {
  struct Case {
    const char *name;
    ApiRet rc;
    // A leading backslash becomes "/" and each later one a dot, so the result has a single slash,
    // at its front. A name with nothing but backslashes, with a slash of its own or with a blank
    // is refused.
    const char *posix;
  } cases[] = {
      {"\\sem32\\TALVORIN\\Main\\1a2b", NO_ERROR, "/sem32.TALVORIN.Main.1a2b"},
      {"\\sharemem\\TALVORIN\\1a2b", NO_ERROR, "/sharemem.TALVORIN.1a2b"},
      {"plain", NO_ERROR, "/plain"},
      {"", ERROR_INVALID_NAME, ""},
      {"\\\\", ERROR_INVALID_NAME, ""},
      {"a/../b", ERROR_INVALID_NAME, ""},
      {"a b", ERROR_INVALID_NAME, ""},
  };
  for (const Case &c : cases) {
    std::string posix;
    EXPECT_EQ(posixObjectName(c.name, &posix), c.rc) << c.name;
    if (c.rc == NO_ERROR) {
      EXPECT_EQ(posix, c.posix);
    }
  }
  std::string posix;
  // Length is limited as well: 201 plain letters are too many.
  EXPECT_EQ(posixObjectName(std::string(201, 'a'), &posix), ERROR_INVALID_NAME);
}

TEST(EventSemaphore, AnswersAlreadyPostedAndAlreadyReset) {
  EventSemaphore sem;
  // The second argument makes the semaphore start out posted, which is why the very first post is
  // answered with ERROR_ALREADY_POSTED.
  ASSERT_EQ(EventSemaphore::create(uniqueName("answers"), true, &sem), NO_ERROR);
  EXPECT_EQ(sem.post(), ERROR_ALREADY_POSTED);
  EXPECT_EQ(sem.wait(0), NO_ERROR);  // stays posted
  EXPECT_EQ(sem.reset(), NO_ERROR);
  EXPECT_EQ(sem.reset(), ERROR_ALREADY_RESET);
  EXPECT_EQ(sem.wait(0), ERROR_TIMEOUT);
  // A wait of 0 only looks at the state; this one has to sleep and give up by itself.
  EXPECT_EQ(sem.wait(30), ERROR_TIMEOUT);
  EXPECT_EQ(sem.post(), NO_ERROR);
  // Returns at once because the semaphore was posted just before. Without that post the test would
  // hang here.
  EXPECT_EQ(sem.wait(kWaitForever), NO_ERROR);
  EXPECT_EQ(sem.removeName(), NO_ERROR);
}

TEST(EventSemaphore, PingPongBetweenProcesses) {
  EventSemaphore ping, pong;
  ASSERT_EQ(EventSemaphore::create(uniqueName("ping"), false, &ping), NO_ERROR);
  ASSERT_EQ(EventSemaphore::create(uniqueName("pong"), false, &pong), NO_ERROR);
  constexpr int kRounds = 2000;
  const pid_t child = fork();
  if (child == 0) {
    // The child opens both semaphores by name and leaves the inherited objects alone, so the test
    // covers the way an unrelated process would reach them. Each failure has its own exit code.
    EventSemaphore p, q;
    if (EventSemaphore::open(uniqueName("ping"), &p) != NO_ERROR) _exit(2);
    if (EventSemaphore::open(uniqueName("pong"), &q) != NO_ERROR) _exit(3);
    for (int i = 0; i < kRounds; ++i) {
      if (p.wait(5000) != NO_ERROR) _exit(4);
      // The reset has to come before the post to pong. In the other order the parent could already
      // have posted the next ping, this reset would wipe it out, and both sides would wait until
      // their time ran out.
      p.reset();
      q.post();
    }
    _exit(0);
  }
  for (int i = 0; i < kRounds; ++i) {
    ping.post();
    ASSERT_EQ(pong.wait(5000), NO_ERROR) << "round " << i;
    // Reset before the next ping for the same reason: the child answers only after a ping, so no
    // new pong can be lost here.
    pong.reset();
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ping.removeName();
  pong.removeName();
}

TEST(EventSemaphore, OpenOfMissingOrForeignObjects) {
  EventSemaphore sem;
  EXPECT_EQ(EventSemaphore::open(uniqueName("missing"), &sem), ERROR_SEM_NOT_FOUND);
  SharedMemory notASemaphore;
  ASSERT_EQ(SharedMemory::create(uniqueName("plainmem"), 4096, &notASemaphore), NO_ERROR);
  // The name exists but its 4096 bytes were never set up as a semaphore, so the answer differs
  // from that for a missing name.
  EXPECT_EQ(EventSemaphore::open(uniqueName("plainmem"), &sem), ERROR_INVALID_HANDLE);
  notASemaphore.removeName();
}

TEST(SharedMemory, PrivateToTheUserAndStaleObjectsReplaced) {
  SharedMemory first;
  ASSERT_EQ(SharedMemory::create(uniqueName("private"), 784, &first), NO_ERROR);
  struct stat info{};
  // Linux shows POSIX shared memory objects as files under /dev/shm, so stat can read their mode.
  // posixName() brings its own leading slash.
  ASSERT_EQ(stat(("/dev/shm" + first.posixName()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A mark for the check below: if the second create took over the old object, this 'x' would
  // still be there instead of 0.
  static_cast<char *>(first.data())[0] = 'x';

  // A second create under the same name (a dead process's leftover) replaces it.
  SharedMemory second;
  ASSERT_EQ(SharedMemory::create(uniqueName("private"), 784, &second), NO_ERROR);
  EXPECT_EQ(static_cast<char *>(second.data())[0], 0);
  // The first no longer owns the name: removing it must not remove the second.
  EXPECT_EQ(first.removeName(), ERROR_FILE_NOT_FOUND);
  SharedMemory opened;
  ASSERT_EQ(SharedMemory::open(uniqueName("private"), &opened), NO_ERROR);
  // The size comes back as it was asked for, not rounded up to a whole page.
  EXPECT_EQ(opened.size(), 784u);
  EXPECT_EQ(second.removeName(), NO_ERROR);
  EXPECT_EQ(SharedMemory::open(uniqueName("private"), &opened), ERROR_FILE_NOT_FOUND);
}

TEST(SharedMemory, OpenRefusesAnObjectOthersCanReach) {
  SharedMemory memory;
  ASSERT_EQ(SharedMemory::create(uniqueName("loose"), 64, &memory), NO_ERROR);
  // Opens the mode to everyone after creation. The owner could still map the object, so the
  // refusal below comes from a check of the mode and not from the system's own access rules.
  ASSERT_EQ(chmod(("/dev/shm" + memory.posixName()).c_str(), 0666), 0);
  SharedMemory opened;
  EXPECT_EQ(SharedMemory::open(uniqueName("loose"), &opened), ERROR_ACCESS_DENIED);
  memory.removeName();
}

TEST(TransferMemory, BlocksCrossBetweenProcessesInBothSizes) {
  TransferDomain creator;
  ASSERT_EQ(TransferDomain::create(uniqueName("xfer"), &creator), NO_ERROR);
  // From an empty block up to 5 MiB, with 1 MiB and one byte more next to each other.
  struct Sent {
    uint32_t size;
  } sizes[] = {{0}, {1}, {4096}, {1u << 20}, {(1u << 20) + 1}, {5u << 20}};
  uint32_t ids[6];
  for (int i = 0; i < 6; ++i) {
    void *address = nullptr;
    ASSERT_EQ(creator.allocate(sizes[i].size, &ids[i], &address), NO_ERROR);
    EXPECT_NE(ids[i], 0u);
    // Each block gets its own letter, 'a' to 'f', so blocks that were mixed up show as wrong
    // content.
    std::memset(address, 'a' + i, sizes[i].size);
    ASSERT_EQ(creator.give(ids[i]), NO_ERROR);
  }
  const std::string name = uniqueName("xfer");
  EXPECT_EQ(inChild([&] {
              TransferDomain peer;
              if (TransferDomain::open(name, &peer) != NO_ERROR) return 2;
              for (int i = 0; i < 6; ++i) {
                void *address = nullptr;
                uint32_t size = 0;
                if (peer.access(ids[i], &address, &size) != NO_ERROR) return 10 + i;
                // An empty block is reported as 1 byte long. The loop below runs over the size
                // asked for, so it reads nothing from that block.
                if (size != (sizes[i].size ? sizes[i].size : 1)) return 20 + i;
                for (uint32_t b = 0; b < sizes[i].size; ++b)
                  if (static_cast<char *>(address)[b] != 'a' + i) return 30 + i;
                // The tens of a return code name the step and the units the block: 23 is a wrong
                // size of block 3, 43 a failed release of it.
                if (peer.release(ids[i]) != NO_ERROR) return 40 + i;
                if (peer.release(ids[i]) != ERROR_INVALID_HANDLE) return 50 + i;  // no double free
              }
              return 0;
            }),
            0);
  // inChild has waited for the child by now, so the names go only after the peer is done with
  // them.
  creator.removeNames();
}

TEST(TransferMemory, ArenaIsReusedOnceEveryBlockIsFreed) {
  TransferDomain domain;
  ASSERT_EQ(TransferDomain::create(uniqueName("reuse"), &domain), NO_ERROR);
  uint32_t first = 0;
  void *address = nullptr;
  for (int round = 0; round < 100; ++round) {
    uint32_t ids[4];
    // Four blocks of 512 KiB are 2 MiB a round and 200 MiB over the test. The first identifier can
    // stay the same in every round only if the space is taken from the start again.
    for (uint32_t &id : ids) ASSERT_EQ(domain.allocate(512 * 1024, &id, &address), NO_ERROR);
    if (round == 0) first = ids[0];
    EXPECT_EQ(ids[0], first) << "round " << round;
    EXPECT_EQ(ids[0] & 0x80000000u, 0u);  // still in the arena, not an object of its own
    for (uint32_t id : ids) ASSERT_EQ(domain.release(id), NO_ERROR);
  }
  domain.removeNames();
}

// One call may move any number of blocks while others (its arguments) stay
// live: blocks the peer freed are taken again, so the arena never runs out and
// no block becomes an object of its own (which costs system calls).
TEST(TransferMemory, BlocksFreedDuringACallAreTakenAgain) {
  // Both ends live in one process here, but the peer is opened by name, so a block is allocated
  // through one object and freed through the other.
  TransferDomain creator, peer;
  ASSERT_EQ(TransferDomain::create(uniqueName("recycle"), &creator), NO_ERROR);
  ASSERT_EQ(TransferDomain::open(uniqueName("recycle"), &peer), NO_ERROR);
  uint32_t argument = 0;
  void *address = nullptr;
  // Stays live through all the loops, so the arena is never empty and can't simply start over. The
  // space of single freed blocks has to be found again.
  ASSERT_EQ(creator.allocate(20, &argument, &address), NO_ERROR);
  for (uint32_t size : {30u, 4000u, 300000u}) {
    for (int i = 0; i < 400000; ++i) {
      uint32_t id = 0;
      ASSERT_EQ(creator.allocate(size, &id, &address), NO_ERROR);
      // The top bit of an identifier marks a block that is an object of its own. At 300000 bytes
      // the loop moves 120 GB in total, which fits only if blocks are reused.
      ASSERT_EQ(id & 0x80000000u, 0u) << "block " << i << " of " << size << " bytes";
      ASSERT_EQ(peer.release(id), NO_ERROR);
    }
  }
  EXPECT_LT(creator.arenaBytesInUse(), 1u << 20);
  ASSERT_EQ(peer.release(argument), NO_ERROR);
  creator.removeNames();
}

TEST(TransferMemory, BadIdentifiersAreRefused) {
  TransferDomain domain;
  ASSERT_EQ(TransferDomain::create(uniqueName("bad"), &domain), NO_ERROR);
  void *address = nullptr;
  uint32_t size = 0;
  // Zero, small numbers where no block was allocated, one far up in the arena's range, and several
  // with the top bit set that name objects nobody made.
  for (uint32_t id : {0u, 1u, 17u, 0x7FFFFFF0u, 0x80000005u, 0xC0000001u, 0xFFFFFFFFu})
    EXPECT_EQ(domain.access(id, &address, &size), ERROR_INVALID_HANDLE) << id;
  uint32_t id = 0;
  ASSERT_EQ(domain.allocate(10, &id, &address), NO_ERROR);
  ASSERT_EQ(domain.release(id), NO_ERROR);
  // The same identifier was valid a moment ago; release has to end that.
  EXPECT_EQ(domain.access(id, &address, &size), ERROR_INVALID_HANDLE);
  domain.removeNames();
}

TEST(TransferMemory, LeftoversOfALostPeerAreRemoved) {
  TransferDomain domain;
  ASSERT_EQ(TransferDomain::create(uniqueName("lost"), &domain), NO_ERROR);
  uint32_t id = 0;
  void *address = nullptr;
  ASSERT_EQ(domain.allocate(3u << 20, &id, &address), NO_ERROR);  // an object of its own
  // The block is handed over but no peer ever takes it, as when the other process dies in the
  // middle of a call.
  ASSERT_EQ(domain.give(id), NO_ERROR);
  std::string posix;
  posixObjectName(uniqueName("lost"), &posix);
  domain.resetAfterPeerLoss();
  // Expects 0 because resetAfterPeerLoss must already have removed the large block's object,
  // leaving nothing under this prefix.
  EXPECT_EQ(removeObjectsWithPrefix(posix + ".x"), 0);
  uint32_t size = 0;
  EXPECT_EQ(domain.access(id, &address, &size), ERROR_INVALID_HANDLE);
  domain.removeNames();
}

TEST(Process, FindsProgramsOnPathThenInExtraDirectories) {
  std::string path;
  EXPECT_EQ(findProgram("sh", {}, &path), NO_ERROR);
  EXPECT_EQ(path.substr(path.size() - 3), "/sh");
  EXPECT_EQ(findProgram("no-such-program-here", {"/bin"}, &path), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(findProgram("/etc/passwd", {}, &path), ERROR_FILE_NOT_FOUND);  // not executable
  char directory[] = "/tmp/platform-find.XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string program = std::string(directory) + "/only-here";
  FILE *file = fopen(program.c_str(), "w");
  // The script ends with 7, so the checks below can tell its exit code from the 0 that exitCode
  // starts with.
  fputs("#!/bin/sh\nexit 7\n", file);
  fclose(file);
  chmod(program.c_str(), 0700);
  // The first extra directory doesn't exist; the search has to pass over it and go on to the next.
  ASSERT_EQ(findProgram("only-here", {"/nonexistent", directory}, &path), NO_ERROR);
  EXPECT_EQ(path, program);
  int exitCode = 0;
  ASSERT_EQ(startProgramSync(path, {"only-here"}, &exitCode), NO_ERROR);
  EXPECT_EQ(exitCode, 7);
  pid_t child = 0;
  ASSERT_EQ(startProgramAsync(path, {"only-here"}, &child), NO_ERROR);
  while (!childHasEnded(child, &exitCode)) sleepMilliseconds(1);
  EXPECT_EQ(exitCode, 7);
  unlink(program.c_str());
  rmdir(directory);
}

// A child that shares the file-system context moves its starter when it
// changes directory (and the starter moves it); a child with a copy does not.
// A program that cannot be run fails the start in both ways alike.
TEST(Process, ChildSharesOrCopiesTheCurrentDirectory) {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  const std::string home = buffer;
  char directory[] = "/tmp/platform-fs.XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  for (const FileSystemContext context : {FileSystemContext::copied, FileSystemContext::shared}) {
    // The shared round leaves this process in the temporary directory, so each round first goes
    // back to a known place.
    ASSERT_EQ(chdir(home.c_str()), 0);
    pid_t child = 0;
    ASSERT_EQ(startProgramAsync("/bin/sh", {"sh", "-c", std::string("cd ") + directory}, &child,
                                ProcessGroup::own, context),
              NO_ERROR);
    int exitCode = -1;
    while (!childHasEnded(child, &exitCode)) sleepMilliseconds(1);
    EXPECT_EQ(exitCode, 0);
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(buffer, context == FileSystemContext::shared ? std::string(directory) : home);
    // The file exists but can't be executed. The start itself has to return the error, instead of
    // giving a child that ends with a failure code.
    EXPECT_EQ(startProgramAsync("/etc/passwd", {"passwd"}, &child, ProcessGroup::own, context),
              ERROR_ACCESS_DENIED);
  }
  // Leaves the temporary directory before it is removed, so later tests don't run in a directory
  // that is gone.
  ASSERT_EQ(chdir(home.c_str()), 0);
  rmdir(directory);
}

TEST(Process, ExitRoutinesRunOnceInOrderAtExit) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Static, so the lambdas below can use it without capturing anything.
  static int out;
  out = fds[1];
  const pid_t pid = fork();
  if (pid == 0) {
    // The routine with order 2 is added first and yet "ab" is expected, so the number decides:
    // lower ones run earlier, whatever the order of registration.
    addExitRoutine([] { (void)!write(out, "b", 1); }, 2);
    addExitRoutine([] { (void)!write(out, "a", 1); }, 1);
    // Has to be std::exit; _exit, used by the other children here, would skip the exit routines.
    std::exit(0);
  }
  close(fds[1]);
  waitpid(pid, nullptr, 0);
  char text[8] = {};
  // The child has ended, so all it wrote is in the pipe. Exactly 2 bytes also shows that neither
  // routine ran twice, since there is room for 8.
  EXPECT_EQ(read(fds[0], text, sizeof text), 2);
  EXPECT_STREQ(text, "ab");
  close(fds[0]);
}

}  // namespace
}  // namespace platform
