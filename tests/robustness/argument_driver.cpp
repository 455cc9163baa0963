// talvorin-argument-driver: calls every operation of the operation table many
// times with hostile arguments (argument_generator.h) through the real caller
// side, relay and worker, and checks after every call that the worker lives,
// the call came back within the bound, the result and ZEPHLINK_LAST_ERROR are
// well formed (call_checks.h) and the databases it touched pass nsfinspect's
// check. It embeds Regina so that the worker's variable requests have a REXX
// program to serve them. Usage: docs/robustness.md.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "notes/api/database.h"
#include "notes/api/note.h"
#include "notes/api/runtime.h"
#include "notes/api/timedate.h"
#include "package/admin/rexx_number.h"
#include "package/core/operation_table.h"
#include "package/core/rexx_saa.h"
#include "tests/robustness/argument_generator.h"
#include "tests/robustness/call_checks.h"

// Runs generated calls against the operations in a table and judges what comes back, all from
// inside a small REXX program so that the variable pool is reachable. main prepares a data
// directory and its fixture databases, then starts REXX, whose one external function builds a
// Driver and runs it. For an operation the Driver loops: set up the session if it is gone, choose
// new or mutated arguments, reset the variables, call under the Watchdog thread, then check
// result, error stem, worker processes and changed files. The flag initialised_ links the steps: a
// check that finds the session unusable clears it, and the next round opens a new session. Files
// are judged by comparing directory scans, so the scan kept from one call is the baseline of the
// next.
extern char **environ;
// Declared here by hand and called directly with an argument array, the way the interpreter calls
// an external function; Driver::call builds that array.
extern "C" APIRET APIENTRY ZEPHLINK(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING returned);

namespace {

using talvorin::robustness::Argument;
using talvorin::robustness::ArgumentGenerator;
using talvorin::robustness::GeneratedCall;
using talvorin::robustness::SessionValues;
using Clock = std::chrono::steady_clock;

constexpr const char *kUsage =
    "usage: talvorin-argument-driver [--seed N] [--calls N] [--only NAME] [--max-length BYTES]\n"
    "                                [--bound-ms N] [--data DIRECTORY] [--repro DIRECTORY] [--quiet]\n"
    "Runs N calls (default 40) of every operation of the table; talvohst and nsfinspect\n"
    "are found on PATH. Exit 0 when no call broke a rule, 1 otherwise, 2 for a usage error.\n";

// Filled by parseOptions and completed by main, which makes data an absolute path before anything
// else reads it. An empty only means the whole table, an empty repro means that no REXX programs
// are written.
struct Options {
  uint64_t seed = 1;
  long calls = 40;
  std::string only;
  size_t maxLength = 100 * 1024;
  long boundMs = 60000;
  std::string data;
  std::string repro;
  bool quiet = false;
};

Options options;

// Operations whose run time their arguments choose: the driver keeps that
// argument below a pause the bound allows (position, longest seconds).
struct DurationArgument {
  const char *operation;
  // Counted from 1, as a REXX program counts arguments, so keepDurationBounded subtracts 1 to
  // index the vector.
  size_t position;
  double longestSeconds;
};
constexpr DurationArgument kDurationArguments[] = {{"SLEEP", 1, 0.05}};

// The files that must not be reconfigured under the driver: a NOTES.INI whose
// Directory= moves would take the fixtures away from every later call.
constexpr const char *kFixtureFiles[] = {"drv1.nsf", "drv2.nsf", "sub/inner.nsf"};

// Two digits a byte, so a long argument stays on one line of a finding: with the default limit,
// 100 bytes give 96 digits and "...", while exactly 48 bytes give 96 digits and no dots.
std::string hexPreview(const std::string &bytes, size_t most = 48) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < most; ++i) {
    text += kHex[static_cast<unsigned char>(bytes[i]) >> 4];
    text += kHex[static_cast<unsigned char>(bytes[i]) & 15];
  }
  if (bytes.size() > most) text += "...";
  return text;
}

// Hashes the operation's name into the seed, so the generator's starting point depends on these
// two values and not on which operations ran before. That lets a finding be repeated with --only
// and the same seed. The closing shifts and multiplication spread the last characters over all
// bits, so similar names do not start from similar seeds.
uint64_t mixSeed(uint64_t seed, const std::string &name) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// ---------------------------------------------------------------------------
// The REXX program's variables, as this (the calling) process sees them

uint32_t poolRequest(uint8_t code, const std::string &name, const std::string *value, std::string *fetched) {
  // Zeroed first: shvnext must be null, because RexxVariablePool follows it as a chain of
  // requests, and a null value pointer asks the interpreter to allocate the fetched value itself.
  SHVBLOCK block{};
  block.shvcode = code;
  block.shvname.strptr = const_cast<char *>(name.data());
  block.shvname.strlength = name.size();
  block.shvnamelen = name.size();
  if (value != nullptr) {
    block.shvvalue.strptr = const_cast<char *>(value->data());
    block.shvvalue.strlength = value->size();
    block.shvvaluelen = value->size();
  }
  RexxVariablePool(&block);
  // Only a fetch passes fetched, so the memory freed here came from the interpreter. A set passes
  // value instead, whose bytes belong to the caller's string and must not be given to
  // RexxFreeMemory.
  if (fetched != nullptr && block.shvvalue.strptr != nullptr) {
    fetched->assign(block.shvvalue.strptr, block.shvvalue.strlength);
    RexxFreeMemory(block.shvvalue.strptr);
  }
  return block.shvret;
}

void setVariable(const std::string &name, const std::string &value) { poolRequest(RXSHV_SYSET, name, &value, nullptr); }
void dropVariable(const std::string &name) { poolRequest(RXSHV_SYDRO, name, nullptr, nullptr); }
// An unset variable is fetched as its own name, so the text alone cannot tell unset from set.
// RXSHV_NEWV marks that case and RXSHV_BADN an invalid name, and both become nullopt; a variable
// set to the empty string still gives an empty string.
std::optional<std::string> fetchVariable(const std::string &name) {
  std::string value;
  const uint32_t flags = poolRequest(RXSHV_SYFET, name, nullptr, &value);
  if (flags & (RXSHV_NEWV | RXSHV_BADN)) return std::nullopt;
  return value;
}

// ---------------------------------------------------------------------------
// The worker, and a watchdog that ends a call that does not come back

// A file of /proc; "" when it cannot be read (the process may be gone by now).
std::string procFile(const std::string &path) {
  // Close-on-exec, because the watchdog thread can be here while the main thread spawns
  // nsfinspect, which must not inherit the descriptor.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[1024];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

// The live talvohst children of this process.
std::vector<pid_t> workers() {
  std::vector<pid_t> found;
  DIR *proc = opendir("/proc");
  if (proc == nullptr) return found;
  const pid_t self = getpid();
  while (dirent *entry = readdir(proc)) {
    // atoi gives 0 for names that are not numbers, such as "self" or "meminfo", so the next line
    // leaves just the process directories.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = procFile("/proc/" + std::string(entry->d_name) + "/stat");
    // The stat line reads "pid (name) state parent ...". The searched text is 12 characters long,
    // so the scan starts right at the state letter: "812 (talvohst) S 790 ..." gives 'S' and 790.
    const size_t open = stat.find(" (talvohst) ");
    if (open == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    // A zombie still has its entry until it is reaped, but it serves no calls, so it does not
    // count as alive.
    if (std::sscanf(stat.c_str() + open + 12, "%c %d", &state, &parent) == 2 && parent == self && state != 'Z')
      found.push_back(pid);
  }
  closedir(proc);
  // Directory order is not guaranteed. Sorting lets checkOutcome compare the lists from before and
  // after a call with a plain !=.
  std::sort(found.begin(), found.end());
  return found;
}

// One thread serves all calls: arm sets a deadline, disarm cancels it and tells whether it had
// passed. The mutex guards the deadline and the three flags. Ending the worker is what is meant to
// bring back a caller stuck in ZEPHLINK, since the calling thread itself is not interrupted.
class Watchdog {
 public:
  Watchdog() : thread_([this] { run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    // The thread may be waiting without a deadline, so it has to be woken to see stopping_;
    // without this the join would not return.
    wake_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog &) = delete;
  Watchdog &operator=(const Watchdog &) = delete;

  void arm(long milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    deadline_ = Clock::now() + std::chrono::milliseconds(milliseconds);
    armed_ = true;
    fired_ = false;
    // Wakes the thread from its wait without a deadline, or from a wait on an earlier call's
    // deadline, so that it takes up the new one.
    wake_.notify_all();
  }
  // Whether the bound ran out (the worker was then ended).
  bool disarm() {
    // Needs no notify: the thread wakes at the old deadline at the latest, finds armed_ false or a
    // later deadline, and goes back to waiting.
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
    return fired_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (!armed_) {
        wake_.wait(lock);
        continue;
      }
      // A timeout is not enough by itself. Between the wake-up and regaining the mutex the call
      // may have been disarmed, or a new one armed with a later deadline, so both are checked
      // again under the lock.
      if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && Clock::now() >= deadline_) {
        // Set before the signals go out and while the mutex is held, so a disarm that follows the
        // worker's end is sure to see that the bound ran out.
        fired_ = true;
        armed_ = false;
        // SIGABRT first, so that a sanitized worker shows where it hung.
        for (pid_t pid : workers()) kill(pid, SIGABRT);
        // The lock is released for the pause, otherwise disarm would block for these two seconds
        // although its call has already returned.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (pid_t pid : workers()) kill(pid, SIGKILL);
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Clock::time_point deadline_;
  bool armed_ = false;
  bool fired_ = false;
  bool stopping_ = false;
  // Declared last on purpose: members are initialised in this order, and the thread starts running
  // at once, so the mutex, the condition variable and the flags must exist before it.
  std::thread thread_;
};

// ---------------------------------------------------------------------------
// Files of the data directory and their integrity

struct FileState {
  off_t size = 0;
  int64_t modified = 0;
  // -1 stands for no log at all, which keeps a missing log distinct from an empty one of size 0.
  off_t logSize = -1;
  int64_t logModified = 0;
  bool operator==(const FileState &) const = default;
};

// Whole nanoseconds, so that two writes within the same second still differ: 2 s and 5 ns become
// 2000000005.
int64_t nanos(const struct stat &s) { return static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec; }

bool endsWith(const std::string &s, const char *tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Adds the regular files under directory to *files, keyed by path, without clearing the map. An
// unreadable directory or a file that vanishes during the scan is skipped silently.
void scanFiles(const std::string &directory, int depth, std::map<std::string, FileState> *files) {
  DIR *dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + "/" + name;
    struct stat s;
    // lstat does not follow symbolic links, so a link is neither a directory nor a regular file
    // here and is passed over; the scan cannot leave the tree or run in a circle.
    if (lstat(path.c_str(), &s) != 0) continue;
    if (S_ISDIR(s.st_mode)) {
      // The root has depth 0, so the deepest directory read lies four levels below it.
      if (depth < 4) scanFiles(path, depth + 1, files);
      continue;
    }
    // SQLite's side files are not databases in their own right. The "-wal" file is taken in below
    // as part of the database it belongs to.
    if (!S_ISREG(s.st_mode) || endsWith(name, "-wal") || endsWith(name, "-shm") || endsWith(name, "-journal")) continue;
    FileState state;
    state.size = s.st_size;
    state.modified = nanos(s);
    struct stat log;
    if (stat((path + "-wal").c_str(), &log) == 0) {
      state.logSize = log.st_size;
      state.logModified = nanos(log);
    }
    (*files)[path] = state;
  }
  closedir(dir);
}

// Goes by content, not by name, since a call may create a database under any name. The text has 15
// characters and its terminating zero is the 16th byte compared, as SQLite's header has it. A file
// shorter than 16 bytes is no database.
bool looksLikeDatabase(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  char header[16] = {};
  file.read(header, sizeof header);
  return file.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// nsfinspect check of the files (run without a shell: the names are any
// bytes a call chose); "" when every one is sound.
std::string checkDatabases(const std::vector<std::string> &paths) {
  if (paths.empty()) return "";
  std::vector<std::string> words = {"nsfinspect", "--data", options.data, "check"};
  words.insert(words.end(), paths.begin(), paths.end());
  // The pointers lead into the strings of words, so words must not grow or change after this loop.
  // The null at the end is what posix_spawnp needs to find the end of the list.
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int output[2];
  if (pipe(output) != 0) return "cannot run nsfinspect";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams of the child go into the one pipe, so that an error message reaches the
  // finding as well as the normal report.
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "nsfinspect", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading: while it is open, read would not
  // report the end of the output and the loop below would hang.
  close(output[1]);
  std::string text;
  char chunk[4096];
  ssize_t got;
  while ((got = read(output[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
  // The output is read to its end before waitpid. The other way round, a child with more output
  // than the pipe holds would block on writing while the parent waits for it to exit.
  close(output[0]);
  if (spawned != 0) return "cannot run nsfinspect";
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit with status 0 passes. A child ended by a signal falls through and is
  // reported with whatever it printed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return text.empty() ? "nsfinspect failed" : text;
}

bool copyFile(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  // Inserting a stream buffer sets the failure bit when no character was copied, so a missing or
  // an empty source makes the function return false, as a target that cannot be written does.
  out << in.rdbuf();
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------
// Fixtures: databases with notes made through the runtime before the first call

struct Fixtures {
  std::vector<std::string> liveNoteIds;
  std::vector<std::string> staleNoteIds;
};

// The ID's bytes as they lie in memory, in the machine's byte order, not as digits.
std::string noteIdBytes(NOTEID id) { return std::string(reinterpret_cast<const char *>(&id), sizeof id); }

// Uses the runtime directly in this process, before any worker is called. A database that cannot
// be made turns the result false, while a single note that fails is just left out of the lists.
bool makeFixtures(Fixtures *fixtures) {
  const std::string root = options.data;
  // Has to exist before the loop reaches "sub/inner.nsf".
  mkdir((root + "/sub").c_str(), 0700);
  if (NotesInit() != NOERROR) return false;
  bool ok = true;
  for (const char *name : kFixtureFiles) {
    DBHANDLE db = NULLHANDLE;
    if (NSFDbCreate(name, 0, 0) != NOERROR || NSFDbOpen(name, &db) != NOERROR) {
      ok = false;
      continue;
    }
    for (int i = 1; i <= 8; ++i) {
      NOTEHANDLE note = NULLHANDLE;
      if (NSFNoteCreate(db, &note) != NOERROR) continue;
      // Notes 1 to 6 are documents, 7 is a form and 8 a view, so the IDs handed to calls cover
      // three note classes.
      const WORD noteClass = i == 8 ? NOTE_CLASS_VIEW : i == 7 ? NOTE_CLASS_FORM : NOTE_CLASS_DOCUMENT;
      NSFNoteSetInfo(note, _NOTE_CLASS, &noteClass);
      const std::string subject = "Note " + std::to_string(i);
      NSFItemAppend(note, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, subject.data(), subject.size());
      const double number = i * 1.5;
      NSFItemAppend(note, ITEM_SUMMARY, "Number", 6, TYPE_NUMBER, &number, sizeof number);
      TIMEDATE now;
      OSCurrentTIMEDATE(&now);
      NSFItemAppend(note, 0, "When", 4, TYPE_TIME, &now, sizeof now);
      NSFItemAppend(note, 0, "$TITLE", 6, TYPE_TEXT, "Everything", 10);
      NOTEID id = 0;
      if (NSFNoteUpdate(note, 0) == NOERROR && NSFNoteGetInfo(note, _NOTE_ID, &id) == NOERROR) {
        // Notes 4 and 8 are deleted right after they are saved, which makes one document ID and
        // one view ID stale. With no failures a database yields six live and two stale IDs, so the
        // three give 18 and 6. A note whose deletion fails stays in the live list.
        if (i % 4 == 0 && NSFNoteDelete(db, id, 0) == NOERROR) fixtures->staleNoteIds.push_back(noteIdBytes(id));
        else fixtures->liveNoteIds.push_back(noteIdBytes(id));
      }
      NSFNoteClose(note);
    }
    NSFDbClose(db);
  }
  // The runtime is shut down before the files are copied below, so the copies are taken from
  // databases this process no longer has open.
  NotesTerm();
  // A file with a database's extension but no database header, and below it a plain text file:
  // targets for calls that open something that is no database.
  std::ofstream(root + "/garbage.nsf", std::ios::binary) << std::string(5000, '\x5A');
  std::ofstream(root + "/plain.txt") << "not a database\n";
  // Pristine copies outside the data directory bring back a fixture a call deleted.
  mkdir((root + "/../pristine").c_str(), 0700);
  mkdir((root + "/../pristine/sub").c_str(), 0700);
  // copyFile stands before "&& ok", so the remaining fixtures are still copied after an earlier
  // failure.
  for (const char *name : kFixtureFiles) ok = copyFile(root + "/" + name, root + "/../pristine/" + name) && ok;
  return ok;
}

// ---------------------------------------------------------------------------
// The run

struct OperationFigures {
  long calls = 0;
  long findings = 0;
  long touched = 0;
  double longestMs = 0;
  std::map<std::string, long> families;
};

// The family a code is counted under in the figures.
std::string familyLabel(int64_t code) {
  // The ranges are tested from the top, and a code in none of them, such as -1 or 66000, is
  // "other".
  if (code == 0) return "0";
  if (code > 0 && code <= 65535) return "notes";
  // Codes from 70000 to 70999 keep their own label, those from 71000 are grouped by hundreds:
  // 70001 stays "70001", 71234 becomes "71200".
  if (code >= 70000 && code < 72000) return std::to_string(code >= 71000 ? code / 100 * 100 : code);
  // Grouped by hundred thousands, with "+n" where the remainder carries a number of its own:
  // 300005 becomes "300000+n", 100000 stays "100000".
  if (code >= 100000 && code < 500000) return std::to_string(code / 100000 * 100000) + (code >= 200000 && code < 400000 ? "+n" : "");
  return "other";
}

// Holds the state of the whole run: the values offered to the generator, the figures, the last
// file scan and the watchdog. It must be used while a REXX program is running, because its
// variable requests go to that program's pool.
class Driver {
 public:
  explicit Driver(const Fixtures &fixtures) {
    session_.liveNoteIds = fixtures.liveNoteIds;
    session_.staleNoteIds = fixtures.staleNoteIds;
    for (const char *name : kFixtureFiles) session_.databasePaths.push_back(name);
    // The first fixture a second time by its absolute path, so that calls can name the same
    // database in two ways.
    session_.databasePaths.push_back(options.data + "/drv1.nsf");
  }

  int run() {
    const auto started = Clock::now();
    std::vector<std::string> names;
    for (const talvorin::OperationEntry &entry : talvorin::operationTable())
      if (options.only.empty() || options.only == entry.name) names.push_back(entry.name);
    if (names.empty()) {
      std::fprintf(stderr, "talvorin-argument-driver: no operation %s in the table\n", options.only.c_str());
      return 2;
    }
    // The baseline for the first call. Without it the fixtures would all look new and be counted
    // as touched by that call.
    scanFiles(options.data, 0, &files_);
    for (const std::string &name : names) runOperation(name);
    std::string ended;
    // Ends the session after the last operation. It goes through call directly, so it appears in
    // no figures and its result is not judged.
    call("NOTESTERM", {}, &ended);
    report(Clock::now() - started);
    return findings_ == 0 ? 0 : 1;
  }

 private:
  // One call as the REXX program would make it; the relay status, result in *result.
  APIRET call(const std::string &operation, const std::vector<Argument> &arguments, std::string *result) {
    std::vector<RXSTRING> argv(arguments.size() + 1);
    argv[0].strptr = const_cast<char *>(operation.data());
    argv[0].strlength = operation.size();
    for (size_t i = 0; i < arguments.size(); ++i) {
      // An omitted argument is a null pointer, an empty one a valid pointer with length 0. REXX
      // programs can tell the two apart, so the generator's choice is passed on exactly.
      argv[i + 1].strptr = arguments[i].omitted ? nullptr : const_cast<char *>(arguments[i].bytes.data());
      argv[i + 1].strlength = arguments[i].omitted ? 0 : arguments[i].bytes.size();
    }
    char buffer[256];
    RXSTRING returned;
    returned.strptr = buffer;
    returned.strlength = sizeof buffer;
    const APIRET rc = ZEPHLINK("ZEPHLINK", static_cast<ULONG>(argv.size()), argv.data(), nullptr, &returned);
    result->assign(returned.strptr != nullptr ? returned.strptr : "", rc == 0 ? returned.strlength : 0);
    // The callee may leave the result in the 256-byte buffer or point strptr at memory of its own
    // when the result is longer. Only the latter is freed; the local buffer lives on the stack.
    if (returned.strptr != nullptr && returned.strptr != buffer) RexxFreeMemory(returned.strptr);
    return rc;
  }

  static Argument text(const std::string &s) { return Argument{false, s}; }

  // NOTESINIT and the fixture databases opened: two open IDs each, and stale ones.
  bool establishSession() {
    std::string result;
    if (call("NOTESINIT", {text("QUIET")}, &result) != 0 || (result != "0" && result != "70001")) {
      std::fprintf(stderr, "talvorin-argument-driver: NOTESINIT gave %s\n", result.c_str());
      return false;
    }
    // Open IDs belong to the session that has ended and are gathered afresh. The stale ones are
    // kept across sessions, as they are meant to be invalid.
    session_.openDatabaseIds.clear();
    for (const char *name : kFixtureFiles) {
      for (int copy = 0; copy < 2; ++copy) {
        if (call("DATABASEOPEN", {text(name), text("DRV_ID")}, &result) != 0 || result != "0") continue;
        if (std::optional<std::string> id = fetchVariable("DRV_ID")) {
          // The first copy stays open. The second is closed at once to gain a stale ID, until
          // there are six; after that it stays open too. If everything succeeds, the first two
          // sessions have three open IDs and add three stale ones each, and later sessions have
          // six open.
          if (copy == 1 && session_.staleDatabaseIds.size() < 6) {
            if (call("DATABASECLOSE", {text(*id)}, &result) == 0 && result == "0") session_.staleDatabaseIds.push_back(*id);
          } else {
            session_.openDatabaseIds.push_back(*id);
          }
        }
      }
    }
    initialised_ = true;
    // Without a single open database the later calls would have little to work on, so this counts
    // as a failed set-up.
    return !session_.openDatabaseIds.empty();
  }

  // Brings back only what is missing. A fixture that a call changed keeps its changes, so later
  // calls meet databases with a history.
  void restoreFixtures() {
    for (const char *name : kFixtureFiles) {
      const std::string path = options.data + "/" + name;
      struct stat s;
      if (stat(path.c_str(), &s) == 0) continue;
      mkdir((options.data + "/sub").c_str(), 0700);
      copyFile(options.data + "/../pristine/" + name, path);
    }
  }

  // Counts the finding for the run and for its operation, then prints the arguments in the order
  // of the call. One call can produce several findings.
  void finding(const std::string &operation, long index, const GeneratedCall &generated, const std::string &what) {
    ++findings_;
    ++figures_[operation].findings;
    std::printf("FINDING %s call %ld (seed %llu): %s\n", operation.c_str(), index,
                static_cast<unsigned long long>(options.seed), what.c_str());
    for (size_t i = 0; i < generated.arguments.size(); ++i) {
      const Argument &a = generated.arguments[i];
      if (a.omitted) std::printf("  arg %zu: omitted\n", i + 1);
      else std::printf("  arg %zu: %zu bytes %s\n", i + 1, a.bytes.size(), hexPreview(a.bytes).c_str());
    }
    for (const auto &stem : generated.stems) std::printf("  stem %s: %zu tails\n", stem.name.c_str(), stem.tails.size());
    // The index counts from 0, so the command asks for one call more: a finding at index 7 is
    // reached with --calls 8.
    std::printf("  again: talvorin-argument-driver --seed %llu --only %s --calls %ld\n",
                static_cast<unsigned long long>(options.seed), operation.c_str(), index + 1);
    // Flushed at once, so that the finding is not lost in the buffer if the driver itself ends
    // abruptly later.
    std::fflush(stdout);
    if (!options.repro.empty()) writeRepro(operation, index, generated);
  }

  // A REXX program that makes the same call (the IDs of this run will be stale there).
  void writeRepro(const std::string &operation, long index, const GeneratedCall &generated) {
    mkdir(options.repro.c_str(), 0700);
    std::ofstream out(options.repro + "/" + operation + "-" + std::to_string(index) + ".rexx");
    out << "/* " << operation << " call " << index << " of seed " << options.seed << " */\n"
        << "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'\n"
        << "say zephlink('NOTESINIT', 'QUIET')\n";
    // Hexadecimal keeps quotes, line ends and zero bytes intact, which a quoted REXX string could
    // not: the bytes "A'" become x2c('4127').
    const auto literal = [](const std::string &bytes) {
      static const char kHex[] = "0123456789ABCDEF";
      std::string hex;
      for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
      }
      return "x2c('" + hex + "')";
    };
    for (const auto &stem : generated.stems) {
      if (stem.value) out << stem.name << " = " << literal(*stem.value) << "\n";
      for (const auto &[tail, value] : stem.tails) out << stem.name << "." << tail << " = " << literal(value) << "\n";
    }
    std::string list = "'" + operation + "'";
    for (size_t i = 0; i < generated.arguments.size(); ++i) {
      out << "a" << i + 1 << " = " << literal(generated.arguments[i].bytes) << "\n";
      // An omitted argument adds just a comma, which keeps the later ones in their positions:
      // given, omitted, given becomes 'NAME', a1,, a3.
      list += generated.arguments[i].omitted ? std::string(",") : ", a" + std::to_string(i + 1);
    }
    out << "say zephlink(" << list << ")\n"
        << "do i = 1 to zephlink_last_error.0; say zephlink_last_error.i; end\n"
        << "call zephlink 'NOTESTERM'\n";
  }

  // Changes the argument only when it parses as a number above the limit and its milliseconds
  // still fit in 32 bits. For SLEEP "2" becomes "0.001", while "0.01", text that is no number and
  // 5000000 (5000000000 ms) go through unchanged, so odd values are still tried.
  void keepDurationBounded(const std::string &operation, GeneratedCall *generated) {
    for (const DurationArgument &d : kDurationArguments) {
      if (operation != d.operation || generated->arguments.size() < d.position) continue;
      Argument &a = generated->arguments[d.position - 1];
      double seconds = 0;
      if (!a.omitted && talvorin::admin::parseRexxNumber(a.bytes, &seconds) && seconds > d.longestSeconds &&
          seconds * 1000.0 <= 4294967295.0)
        a.bytes = "0.001";
    }
  }

  // Drops the stems the generator may use before setting the new ones, so a call sees no tails
  // left by an earlier call. The name with a period drops the stem and its tails, the name without
  // it the simple variable.
  void prepareStems(const GeneratedCall &generated) {
    for (const std::string &name : talvorin::robustness::preparedStemNames()) {
      dropVariable(name + ".");
      dropVariable(name);
    }
    for (const auto &stem : generated.stems) {
      if (stem.value) setVariable(stem.name, *stem.value);
      for (const auto &[tail, value] : stem.tails) setVariable(stem.name + "." + tail, value);
    }
  }

  // The index in lines equals the tail, with the count itself at 0 and nullopt for an unset
  // variable.
  talvorin::robustness::LastErrorStem readLastError() {
    talvorin::robustness::LastErrorStem stem;
    stem.lines.push_back(fetchVariable("ZEPHLINK_LAST_ERROR.0"));
    size_t last = 3;
    if (stem.lines[0]) {
      // Reads one line past the count, so that a surplus line can be noticed: a count of "2"
      // fetches tails 1, 2 and 3. Without a usable count the first three tails are read, and the
      // upper limit keeps a wrong count from causing an endless run of fetches.
      if (std::optional<int64_t> n = talvorin::robustness::parseResultCode(*stem.lines[0]); n && *n >= 0 && *n < 100000)
        last = static_cast<size_t>(*n) + 1;
    }
    for (size_t i = 1; i <= last; ++i) stem.lines.push_back(fetchVariable("ZEPHLINK_LAST_ERROR." + std::to_string(i)));
    return stem;
  }

  // The name as a REXX program might write it: mixed case, blanks around.
  std::string spelled(const std::string &name, ArgumentGenerator &generator) {
    std::string s = name;
    if (generator.chance(30))
      for (char &c : s)
        if (generator.chance(50)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (generator.chance(10)) s = "  " + s + " ";
    return s;
  }

  // How far a call got: the deeper, the more of the operation it ran. Calls
  // that got far are kept and changed a little for later calls, so that most
  // calls pass the first argument checks without the driver knowing them.
  static int depth(const std::string &result) {
    const std::optional<int64_t> code = talvorin::robustness::parseResultCode(result);
    if (!code || *code == 100000 || *code == 70000) return 0;
    if (*code == 0) return 100;
    if (*code > 0 && *code <= 65535) return 90;
    if (*code >= 71000 && *code < 72000) return 80;
    if (*code > 200000 && *code < 300000) return 70;
    if (*code > 300000 && *code < 400000) return static_cast<int>(*code - 300000);
    return 1;
  }

  struct KeptCall {
    int depth;
    GeneratedCall call;
  };

  // Holds up to eight calls. The first eight enter whatever their score; after that a call
  // replaces the lowest if it scores at least as much. Letting equal scores in keeps the set
  // changing, so mutation does not go on from the same eight calls.
  void keep(std::vector<KeptCall> *kept, int score, const GeneratedCall &call) {
    constexpr size_t kKept = 8;
    if (kept->size() < kKept) {
      kept->push_back({score, call});
      return;
    }
    auto lowest = std::min_element(kept->begin(), kept->end(),
                                   [](const KeptCall &a, const KeptCall &b) { return a.depth < b.depth; });
    if (score >= lowest->depth) *lowest = {score, call};
  }

  void runOperation(const std::string &operation) {
    // A generator for each operation, seeded from its name, so the random draws do not depend on
    // the operations run earlier.
    ArgumentGenerator generator(mixSeed(options.seed, operation), options.maxLength);
    OperationFigures &figures = figures_[operation];
    std::vector<KeptCall> kept;
    for (long index = 0; index < options.calls; ++index) {
      // A session is set up lazily, at the first call and after whatever cleared initialised_. If
      // that fails, the rest of this operation's calls are given up.
      if (!initialised_ && !establishSession()) {
        ++findings_;
        std::printf("FINDING %s: the session could not be set up again before call %ld\n", operation.c_str(), index);
        return;
      }
      // While nothing has been kept, the call has to be a new one; the test for empty also keeps
      // below from being asked for a number below zero.
      GeneratedCall generated = !kept.empty() && generator.chance(60)
                                    ? generator.mutate(kept[generator.below(kept.size())].call, session_)
                                    : generator.nextCall(session_);
      keepDurationBounded(operation, &generated);
      prepareStems(generated);
      // Cleared so that lines left by the previous call cannot pass for those of this one.
      dropVariable("ZEPHLINK_LAST_ERROR.");
      // Taken after the session is set up, so that the list holds the worker which is to serve
      // this call.
      const std::vector<pid_t> before = workers();

      std::string result;
      watchdog_.arm(options.boundMs);
      const auto started = Clock::now();
      const APIRET rc = call(spelled(operation, generator), generated.arguments, &result);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      const bool hung = watchdog_.disarm();
      ++figures.calls;
      figures.longestMs = std::max(figures.longestMs, ms);

      // Tested before the status, because a worker ended by the watchdog can make the relay fail
      // too, and the time-out is the real cause. Neither this call nor one with a failed relay is
      // kept for mutation.
      if (hung) {
        finding(operation, index, generated, "the call did not come back within " + std::to_string(options.boundMs) + " ms");
        initialised_ = false;
        continue;
      }
      if (rc != 0) {
        finding(operation, index, generated, "the relay failed with status " + std::to_string(rc) +
                                                 (rc == 65533 ? " (the worker ended during the call)" : ""));
        initialised_ = false;
        continue;
      }
      keep(&kept, depth(result), generated);
      checkOutcome(operation, index, generated, result, before);
      checkFiles(operation, index, generated, &figures);
      // Comes after checkFiles, so that the scan sees the directory as the call left it.
      restoreFixtures();
      if (operation == "NOTESTERM") initialised_ = false;
      // Closing one of the session's own databases leaves an ID in openDatabaseIds that is no
      // longer open. A new session is cheaper than tracking that, so the list stays true to its
      // name.
      if (operation == "DATABASECLOSE" && result == "0" && !generated.arguments.empty()) {
        std::string id = generated.arguments[0].bytes;
        // The argument is brought to two bytes before the search: one byte "\x05" is padded with a
        // zero, and a longer argument is cut after its second byte.
        id.resize(2, '\0');
        auto &open = session_.openDatabaseIds;
        if (std::find(open.begin(), open.end(), id) != open.end()) initialised_ = false;
      }
    }
  }

  // Judges a call that came back with relay status 0. The checks are independent of each other, so
  // one call may give several findings; only a result that is no decimal code ends them early, as
  // the rest build on the code.
  void checkOutcome(const std::string &operation, long index, const GeneratedCall &generated,
                    const std::string &result, const std::vector<pid_t> &before) {
    OperationFigures &figures = figures_[operation];
    const std::optional<int64_t> code = talvorin::robustness::parseResultCode(result);
    if (!code) {
      finding(operation, index, generated, "the result <" + hexPreview(result) + "> is no decimal code");
      return;
    }
    ++figures.families[familyLabel(*code)];
    if (std::string problem = talvorin::robustness::resultFamilyProblem(*code); !problem.empty())
      finding(operation, index, generated, problem);
    // A refusal by the gate means the session went away without NOTESTERM.
    const bool handlerRan = *code != 70000;
    if (*code == 70000) {
      finding(operation, index, generated, "the NotesInit gate refused a call of an initialised session");
      initialised_ = false;
    }
    // A call told to write its own output into ZEPHLINK_LAST_ERROR leaves
    // whatever it wrote there beside the published lines: nothing to check.
    bool namesLastError = false;
    // Compared in upper case, since REXX variable names do not depend on case and an argument may
    // spell the name in any mixture.
    for (const Argument &a : generated.arguments) {
      std::string upper;
      for (char c : a.bytes) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      namesLastError = namesLastError || upper.find("ZEPHLINK_LAST_ERROR") != std::string::npos;
    }
    if (!namesLastError)
      for (const std::string &problem : talvorin::robustness::lastErrorProblems(readLastError(), result, operation, handlerRan))
        finding(operation, index, generated, problem);
    // NOTESTERM ends the session, so a missing or different worker after it breaks no rule.
    if (operation != "NOTESTERM") {
      const std::vector<pid_t> after = workers();
      if (after.empty()) {
        finding(operation, index, generated, "no worker is alive after the call");
        // Both lists are sorted, so any difference means another set of processes. An empty list
        // from before is let through: then the call itself started the worker.
        initialised_ = false;
      } else if (!before.empty() && after != before) {
        finding(operation, index, generated, "the worker was replaced during the call");
        initialised_ = false;
      }
    }
  }

  // Compares a new scan with files_ and has the databases that are new or changed checked. Files
  // that have gone are not looked at here; restoreFixtures deals with missing fixtures.
  void checkFiles(const std::string &operation, long index, const GeneratedCall &generated, OperationFigures *figures) {
    std::map<std::string, FileState> now;
    scanFiles(options.data, 0, &now);
    std::vector<std::string> touched;
    for (const auto &[path, state] : now) {
      const auto previous = files_.find(path);
      if (previous != files_.end() && previous->second == state) continue;
      // Asked before the header is read. A file that was once seen changed as a database stays in
      // databases_, so a call that destroys its header still has it checked instead of letting it
      // pass as an ordinary file.
      const bool wasDatabase = databases_.count(path) != 0;
      if (looksLikeDatabase(path)) databases_.insert(path);
      if (wasDatabase || databases_.count(path)) touched.push_back(path);
    }
    // The new scan becomes the baseline even when nothing was touched, so a change is put down to
    // one call and not reported again.
    files_ = std::move(now);
    if (touched.empty()) return;
    ++figures->touched;
    if (std::string problems = checkDatabases(touched); !problems.empty())
      finding(operation, index, generated, "a database it touched fails its check:\n" + problems);
  }

  // The maps are ordered, so operations and result families come out alphabetically and two runs
  // can be compared line by line. A row's last column reads like "0:30 notes:10".
  void report(Clock::duration elapsed) {
    long calls = 0;
    std::printf("%-28s %7s %8s %8s %10s  %s\n", "OPERATION", "CALLS", "FINDINGS", "TOUCHED", "LONGEST", "RESULTS");
    for (const auto &[name, f] : figures_) {
      calls += f.calls;
      std::string families;
      for (const auto &[family, n] : f.families) families += family + ":" + std::to_string(n) + " ";
      std::printf("%-28s %7ld %8ld %8ld %8.1fms  %s\n", name.c_str(), f.calls, f.findings, f.touched, f.longestMs,
                  families.c_str());
    }
    std::printf("%ld calls of %zu operations in %.1f s, seed %llu: %ld findings\n", calls, figures_.size(),
                std::chrono::duration<double>(elapsed).count(), static_cast<unsigned long long>(options.seed),
                findings_);
  }

  SessionValues session_;
  bool initialised_ = false;
  long findings_ = 0;
  std::map<std::string, OperationFigures> figures_;
  std::map<std::string, FileState> files_;
  std::set<std::string> databases_;
  Watchdog watchdog_;
};

// Passed through a global because REXX calls drive with a fixed signature that has no room for it.
Fixtures fixtures;
// Starts as 2, so a run in which REXX never reaches DRIVE is not taken for a success.
int driveResult = 2;

// Runs within the REXX program's call, which is what lets RexxVariablePool reach that program's
// variables. The Driver is local, so its watchdog thread is joined before control goes back to
// REXX.
APIRET APIENTRY drive(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING returned) {
  Driver driver(fixtures);
  driveResult = driver.run();
  returned->strlength = 0;
  return 0;
}

bool parseOptions(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--quiet") {
      options.quiet = true;
      continue;
    }
    // The options other than --quiet take the next word as their value, so one at the end of the
    // line is a usage error.
    if (value == nullptr) return false;
    ++i;
    // Base 0 accepts hexadecimal with a prefix, so "0x10" is 16; the other numbers are read as
    // decimal.
    if (a == "--seed") options.seed = std::strtoull(value, nullptr, 0);
    else if (a == "--calls") options.calls = std::strtol(value, nullptr, 10);
    else if (a == "--only") options.only = value;
    else if (a == "--max-length") options.maxLength = std::strtoul(value, nullptr, 10);
    else if (a == "--bound-ms") options.boundMs = std::strtol(value, nullptr, 10);
    else if (a == "--data") options.data = value;
    else if (a == "--repro") options.repro = value;
    else return false;
  }
  // The comparison with the table's names is exact, so "sleep" is turned into "SLEEP" first.
  for (char &c : options.only) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Zero calls are allowed, a bound of zero is not. A word that is no number reads as 0, so it is
  // refused for --bound-ms.
  return options.calls >= 0 && options.boundMs > 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (!parseOptions(argc, argv)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string root;
  // Without --data the run gets a directory of its own. The data lies one level down, so the
  // pristine copies made beside it fall inside root too and go with it at the end; a nonempty root
  // marks a directory the driver may remove.
  if (options.data.empty()) {
    char pattern[] = "/tmp/talvorin-driver.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    root = pattern;
    options.data = root + "/data";
    mkdir(options.data.c_str(), 0700);
  } else {
    mkdir(options.data.c_str(), 0700);
  }
  char resolved[PATH_MAX];
  // Made absolute before chdir, because a relative path would be looked up from the new directory
  // afterwards, here and in the processes started later.
  if (realpath(options.data.c_str(), resolved) != nullptr) options.data = resolved;
  // The environment is set before makeFixtures, so that this process's runtime and the child
  // processes that inherit it use the same data directory. NOTES_INI is removed so that the user's
  // own setting does not reach the run.
  setenv("NOTES_DATA", options.data.c_str(), 1);
  setenv("HOME", options.data.c_str(), 1);
  unsetenv("NOTES_INI");
  if (chdir(options.data.c_str()) != 0) return 2;
  if (!makeFixtures(&fixtures)) {
    std::fprintf(stderr, "talvorin-argument-driver: the fixture databases could not be made\n");
    return 2;
  }

  // Has to come before RexxStart, as the program's first clause calls DRIVE by this name.
  RexxRegisterFunctionExe("DRIVE", reinterpret_cast<RexxFunctionHandler *>(drive));
  static const char kProgram[] = "call DRIVE\nreturn 0\n";
  RXSTRING instore[2];
  instore[0].strptr = const_cast<char *>(kProgram);
  // The length leaves out the terminating zero, which is not part of the program.
  instore[0].strlength = sizeof kProgram - 1;
  // A null second entry tells RexxStart that there is no tokenised form, so it takes the source in
  // the first.
  instore[1].strptr = nullptr;
  instore[1].strlength = 0;
  short rexxCode = 0;
  RXSTRING rexxResult{};
  const APIRET rc = RexxStart(0, nullptr, "argument_driver", instore, const_cast<char *>("CMD"), RXCOMMAND, nullptr,
                              &rexxCode, &rexxResult);
  // The result started without a buffer, so any memory it has now was allocated by the interpreter
  // and is freed here.
  if (rexxResult.strptr != nullptr) RexxFreeMemory(rexxResult.strptr);
  if (rc != 0) std::fprintf(stderr, "talvorin-argument-driver: RexxStart gave %lu\n", static_cast<unsigned long>(rc));
  // A directory made by this run is removed when nothing was found and kept otherwise, so that the
  // databases of a finding can be examined. One given with --data is left alone.
  if (!root.empty() && driveResult == 0) std::system(("rm -rf '" + root + "'").c_str());
  else if (!root.empty()) std::printf("data directory kept: %s\n", options.data.c_str());
  // A failure of REXX itself outweighs the driver's result, so it is not mistaken for a finding or
  // a success.
  return rc != 0 ? 2 : driveResult;
}
