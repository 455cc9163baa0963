// The caller side of the relay. The worker is a child of this process, so
// waits on MAIN are cut into short slices between which the caller checks
// that the child still lives: a worker that is killed or fails to start is
// noticed at once instead of being waited on for ever.
#include "package/relay/caller_side.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/event_semaphore.h"
#include "platform/object_names.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/transfer_memory.h"

extern char **environ;

namespace talvorin::relay {

namespace {

using platform::ApiRet;

constexpr int64_t kWaitSliceMs = 20;
constexpr uint32_t kWorkerEndedDuringCall = 65533;

struct CallerRelay {
  bool setUpDone = false;
  platform::EventSemaphore mainSem;
  platform::EventSemaphore getSetSem;
  platform::SharedMemory blockMemory;
  platform::TransferDomain transfer;
  std::string workerProgram;
  std::vector<std::string> workerArguments;
  pid_t workerPid = 0;
  // The environment the worker has now (taken at its start or sent since),
  // so that only changes travel. Its directory is ours: it shares it.
  std::vector<std::string> workerEnvironment;
  RequestBlock *block() { return static_cast<RequestBlock *>(blockMemory.data()); }
};

CallerRelay &relay() {
  static CallerRelay *instance = new CallerRelay;  // lives until the process ends
  return *instance;
}

uint32_t fail(uint32_t code, const char *format, ApiRet rc) {
  std::printf(format, static_cast<unsigned>(rc));
  std::fflush(stdout);
  return code;
}

bool isPostedOrResetAnswer(ApiRet rc) {
  return rc == platform::NO_ERROR || rc == platform::ERROR_ALREADY_POSTED || rc == platform::ERROR_ALREADY_RESET;
}

std::string hexProcessId(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(pid));
  return text;
}

// Directories searched after PATH: the one holding this library, and bin/
// beside it (the installed layout puts libraries in lib/ and programs in bin/).
std::vector<std::string> libraryNeighbourDirectories() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&relayCall), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string directory = info.dli_fname;
  const size_t slash = directory.rfind('/');
  if (slash == std::string::npos) return {};
  directory.resize(slash);
  return {directory, directory + "/../bin"};
}

void callerExitRoutine() {
  CallerRelay &r = relay();
  if (!r.setUpDone) return;
  r.block()->blockState = kStateStop;
  r.getSetSem.post();
  // The worker keeps its mappings; removing the names leaves nothing behind.
  r.mainSem.removeName();
  r.getSetSem.removeName();
  r.blockMemory.removeName();
  r.transfer.removeNames();
  r.mainSem.close();
  r.getSetSem.close();
  r.blockMemory.close();
}

bool environmentIs(const std::vector<std::string> &known) {
  size_t i = 0;
  for (char **entry = environ; *entry != nullptr; ++entry, ++i)
    if (i == known.size() || std::strcmp(*entry, known[i].c_str()) != 0) return false;
  return i == known.size();
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  for (char **entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

void appendWord(std::string *block, uint32_t word) { block->append(reinterpret_cast<const char *>(&word), 4); }

// Waits for the worker's answer to something posted that makes no variable
// requests: 0, 65533 when the worker ended meanwhile, or the wait's status.
uint32_t awaitDone(RequestBlock *b) {
  CallerRelay &r = relay();
  for (;;) {
    const ApiRet rc = r.mainSem.wait(kWaitSliceMs);
    if (rc == platform::ERROR_TIMEOUT) {
      if (!platform::childHasEnded(r.workerPid)) continue;
      if (b->blockState == kStateCallDone) return 0;
      b->workerStatus = kWorkerNone;
      return kWorkerEndedDuringCall;
    }
    if (rc != platform::NO_ERROR) return rc;
    if (b->blockState == kStateCallDone) return 0;
    if (b->workerStatus == kWorkerNone) return kWorkerEndedDuringCall;
  }
}

// The environment (TZ, ...) means in the worker what it means in the REXX
// program: before a call, it goes to the worker when the program changed it
// since the worker took it. Relative paths need nothing: the worker shares
// this process's current directory (it is started so), so a change of
// directory is the worker's at once, with no system call per call to look.
uint32_t sendContextIfChanged() {
  CallerRelay &r = relay();
  if (environmentIs(r.workerEnvironment)) return 0;
  std::vector<std::string> environment = currentEnvironment();
  std::string block;
  appendWord(&block, kContextEnvironment);
  appendWord(&block, static_cast<uint32_t>(environment.size()));
  for (const std::string &entry : environment) {
    appendWord(&block, static_cast<uint32_t>(entry.size()));
    block += entry;
  }
  RequestBlock *b = r.block();
  uint32_t id = 0;
  void *memory = nullptr;
  ApiRet rc = r.transfer.allocate(static_cast<uint32_t>(block.size()), &id, &memory);
  if (rc != platform::NO_ERROR) return fail(59, "Unable to allocate memory object for argv rc=%u\n", rc);
  std::memcpy(memory, block.data(), block.size());
  if ((rc = r.transfer.give(id)) != platform::NO_ERROR) {
    r.transfer.release(id);
    return fail(60, "Unable to GIVE the buffer selector for argv rc=%u\n", rc);
  }
  b->argumentCount = 1;
  b->arguments[0] = {static_cast<uint32_t>(block.size()), id};
  b->blockState = kStateContextPosted;
  rc = r.mainSem.reset();
  if (!isPostedOrResetAnswer(rc)) return fail(61, "Unable to set semaphore MAIN rc=%u\n", rc);
  rc = r.getSetSem.post();
  if (!isPostedOrResetAnswer(rc)) return fail(62, "Unable to clear GET_SET semaphore rc=%u\n", rc);
  if (uint32_t code = awaitDone(b)) return code;
  r.workerEnvironment = std::move(environment);
  return 0;
}

// A REXX program and its worker killed together (a signal to a whole job, the
// out-of-memory killer) leave their objects with nobody to remove them; the
// next relay set up by this user removes those of callers no longer alive.
void sweepEndedRelays(const RelayNames &names) {
  std::vector<std::string> prefixes;
  for (const std::string &base : {std::string("\\sem32\\") + names.mainSemaphore + "\\",
                                  std::string("\\sem32\\") + names.getSetSemaphore + "\\",
                                  std::string("\\sharemem\\") + names.requestBlock + "\\"}) {
    std::string posix;
    if (platform::posixObjectName(base, &posix) == platform::NO_ERROR) prefixes.push_back(posix);
  }
  platform::removeObjectsOfEndedProcesses(prefixes);
}

uint32_t relaySetUp(const RelayNames &names) {
  CallerRelay &r = relay();
  static bool exitRoutineAdded = false;
  if (!exitRoutineAdded) {
    if (ApiRet rc = platform::addExitRoutine(callerExitRoutine, 1))
      return fail(50, "Problem registering ExitList procedure rc=%u\n", rc);
    exitRoutineAdded = true;
  }
  const pid_t pid = platform::currentProcessId();
  if (pid <= 0) return fail(51, "Unable to get process ID rc=%u\n", platform::ERROR_GEN_FAILURE);
  const std::string p = hexProcessId(pid);
  const std::string mainName = std::string("\\sem32\\") + names.mainSemaphore + "\\" + p;
  const std::string getSetName = std::string("\\sem32\\") + names.getSetSemaphore + "\\" + p;
  const std::string blockName = std::string("\\sharemem\\") + names.requestBlock + "\\" + p;
  r.workerProgram = names.workerProgram;
  r.workerArguments = {workerFileName(names.workerProgram), "STARTUP", mainName, getSetName, blockName};
  sweepEndedRelays(names);

  if (ApiRet rc = platform::EventSemaphore::create(mainName, true, &r.mainSem))
    return fail(52, "Unable to create semaphore MAIN rc=%u\n", rc);
  if (ApiRet rc = platform::EventSemaphore::create(getSetName, true, &r.getSetSem))
    return fail(53, "Unable to create semaphore GET_SET rc=%u\n", rc);
  if (ApiRet rc = platform::SharedMemory::create(blockName, sizeof(RequestBlock), &r.blockMemory))
    return fail(54, "Unable to get shared segment rc=%u\n", rc);
  if (ApiRet rc = platform::TransferDomain::create(blockName + kTransferSuffix, &r.transfer))
    return fail(54, "Unable to get shared segment rc=%u\n", rc);
  r.block()->callerProcessId = static_cast<uint32_t>(pid);
  r.block()->workerStatus = kWorkerNone;
  return 0;
}

uint32_t startWorker() {
  CallerRelay &r = relay();
  RequestBlock *b = r.block();
  ApiRet rc = r.mainSem.reset();
  if (!isPostedOrResetAnswer(rc)) return fail(55, "Unable to set semaphore MAIN rc=%u\n", rc);
  rc = r.getSetSem.reset();
  if (!isPostedOrResetAnswer(rc)) return fail(56, "Unable to set semaphore GET_SET rc=%u\n", rc);

  // The previous worker ends right after its last reply; wait for it to be
  // gone, but we know when it is: no fixed stall after an unexpected end.
  if (r.workerPid > 0) {
    int sleeps = 0;
    while (!platform::childHasEnded(r.workerPid)) {
      if (++sleeps > 3000) {
        std::printf("Unable to wait for INIT semaphore rc=%u\n", static_cast<unsigned>(platform::ERROR_TIMEOUT));
        std::fflush(stdout);
        break;
      }
      platform::sleepMilliseconds(10);
    }
    r.workerPid = 0;
  }
  b->workerStatus = kWorkerNone;
  b->workerProcessId = 0;
  b->blockState = kStateCallPosted;
  r.transfer.resetAfterPeerLoss();

  std::string path;
  rc = platform::findProgram(r.workerArguments[0], libraryNeighbourDirectories(), &path);
  // The worker leads a process group of its own: the terminal's Ctrl-C and
  // hang-up, and signals to the REXX program's job, reach only the REXX
  // program (which gets its HALT condition); the worker finishes the call and
  // keeps the session, and ends by itself once the REXX program is gone. It
  // shares this process's current directory (and umask) for its whole life.
  if (rc == platform::NO_ERROR) {
    r.workerEnvironment = currentEnvironment();  // what the worker starts with
    rc = platform::startProgramAsync(path, r.workerArguments, &r.workerPid, platform::ProcessGroup::own,
                                     platform::FileSystemContext::shared);
  }
  if (rc != platform::NO_ERROR) {
    std::printf("Unable to start child process %s, rc=%u\n", r.workerProgram.c_str(), static_cast<unsigned>(rc));
    std::fflush(stdout);
    return 57;
  }
  // The worker posts MAIN once it has opened the objects (and stored its
  // identifier); a worker that fails first posts it from its exit routine, or
  // dies without a post.
  int exitCode = 0;
  bool ended = false;
  for (;;) {
    rc = r.mainSem.wait(kWaitSliceMs);
    if (rc == platform::NO_ERROR) break;
    if (rc != platform::ERROR_TIMEOUT) return fail(58, "Unable to wait for INIT semaphore rc=%u\n", rc);
    if ((ended = platform::childHasEnded(r.workerPid, &exitCode))) break;
  }
  if (b->workerProcessId != static_cast<uint32_t>(r.workerPid)) {
    if (!ended) {
      for (int i = 0; i < 100 && !(ended = platform::childHasEnded(r.workerPid, &exitCode)); ++i)
        platform::sleepMilliseconds(10);
    }
    r.workerPid = 0;
    return fail(58, "Unable to wait for INIT semaphore rc=%u\n", exitCode ? exitCode : platform::ERROR_GEN_FAILURE);
  }
  return 0;
}

// Serves a batch of sets: one chain of the interpreter's requests, built from
// the entries of the transfer block; answers the OR of the failures and the
// number of the first failing entry.
void serveSetBatch(RequestBlock *b) {
  CallerRelay &r = relay();
  void *memory = nullptr;
  uint32_t size = 0;
  b->poolReturnCode = 0;
  b->requestValueBufferLength = 0;
  if (r.transfer.access(b->requestValuePointer, &memory, &size) != platform::NO_ERROR) {
    b->poolReturnCode = RXSHV_MEMFL;
    return;
  }
  const char *bytes = static_cast<const char *>(memory);
  const uint32_t length = b->requestValueLength <= size ? b->requestValueLength : size;
  std::vector<SHVBLOCK> chain;
  for (size_t offset = 0; offset + 8 <= length;) {
    uint32_t nameLength = 0, valueLength = 0;
    std::memcpy(&nameLength, bytes + offset, 4);
    std::memcpy(&valueLength, bytes + offset + 4, 4);
    if (offset + 8 + size_t{nameLength} + valueLength > length) break;  // a damaged batch ends here
    SHVBLOCK request{};
    request.shvcode = RXSHV_SYSET;
    request.shvname.strptr = const_cast<char *>(bytes + offset + 8);
    request.shvname.strlength = nameLength;
    request.shvnamelen = nameLength;
    request.shvvalue.strptr = const_cast<char *>(bytes + offset + 8 + nameLength);
    request.shvvalue.strlength = valueLength;
    request.shvvaluelen = valueLength;
    chain.push_back(request);
    offset += 8 + size_t{nameLength} + valueLength;
  }
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].shvnext = &chain[i + 1];
  if (!chain.empty()) RexxVariablePool(chain.data());
  for (size_t i = 0; i < chain.size(); ++i) {
    const uint32_t failed = chain[i].shvret & ~static_cast<uint32_t>(RXSHV_NEWV | RXSHV_LVAR);
    if (failed == 0) continue;
    if (b->requestValueBufferLength == 0) b->requestValueBufferLength = static_cast<uint32_t>(i + 1);
    b->poolReturnCode |= failed;
  }
  r.transfer.release(b->requestValuePointer);
}

// Serves a batch of fetches: chains of the interpreter's requests of at most
// kFetchChainLength entries each (so one variable-pool call for a batch of
// that many), answered in order until the values answered pass
// kFetchBatchValueBudget; the rest the worker fetches one by one when it
// needs them. The chains run one after the other and stop there, so the
// values held at once stay within the budget and one chain's values however
// many names the batch holds. An entry the interpreter left unprocessed ends
// the answer before it. While a batch runs, the value buffer length holds
// how many entries the chains before took (0 during the first).
constexpr size_t kFetchBatchValueBudget = 1024 * 1024;
constexpr size_t kFetchChainLength = 256;
constexpr unsigned char kUnprocessed = 0xFF;

void serveFetchBatch(RequestBlock *b) {
  CallerRelay &r = relay();
  void *memory = nullptr;
  uint32_t size = 0;
  b->poolReturnCode = 0;
  const uint32_t requestId = b->requestValuePointer;
  b->requestValuePointer = 0;
  b->requestValueBufferLength = 0;
  if (r.transfer.access(requestId, &memory, &size) != platform::NO_ERROR) return;
  const char *bytes = static_cast<const char *>(memory);
  const uint32_t length = b->requestValueLength <= size ? b->requestValueLength : size;
  b->requestValueLength = 0;
  std::vector<SHVBLOCK> chain;
  for (size_t offset = 0; offset + 4 <= length;) {
    uint32_t nameLength = 0;
    std::memcpy(&nameLength, bytes + offset, 4);
    if (offset + 4 + size_t{nameLength} > length || nameLength >= kNameAreaSize) break;  // damaged: ends here
    SHVBLOCK request{};
    request.shvcode = RXSHV_SYFET;
    request.shvname.strptr = const_cast<char *>(bytes + offset + 4);
    request.shvname.strlength = nameLength;
    request.shvnamelen = nameLength;
    request.shvret = kUnprocessed;
    chain.push_back(request);
    offset += 4 + size_t{nameLength};
  }
  std::string answer;
  uint32_t answered = 0;
  bool complete = true;
  for (size_t first = 0; complete && answer.size() < kFetchBatchValueBudget && first < chain.size();
       first += kFetchChainLength) {
    const size_t end = chain.size() - first < kFetchChainLength ? chain.size() : first + kFetchChainLength;
    for (size_t i = first; i + 1 < end; ++i) chain[i].shvnext = &chain[i + 1];
    b->requestValueBufferLength = static_cast<uint32_t>(first);
    RexxVariablePool(&chain[first]);
    for (size_t i = first; i < end; ++i) {
      SHVBLOCK &request = chain[i];
      char *value = request.shvvalue.strptr;
      complete = complete && request.shvret != kUnprocessed && answer.size() < kFetchBatchValueBudget;
      if (complete) {
        const uint32_t valueLength = static_cast<uint32_t>(request.shvvalue.strlength);
        appendWord(&answer, request.shvret);
        appendWord(&answer, value != nullptr ? valueLength : kNoFetchedValue);
        if (value != nullptr) answer.append(value, valueLength);
        ++answered;
      }
      if (value != nullptr) RexxFreeMemory(value);
    }
  }
  b->requestValueBufferLength = 0;
  r.transfer.release(requestId);
  if (answered == 0) return;
  uint32_t id = 0;
  if (r.transfer.allocate(static_cast<uint32_t>(answer.size()), &id, &memory) != platform::NO_ERROR) return;
  std::memcpy(memory, answer.data(), answer.size());
  if (r.transfer.give(id) != platform::NO_ERROR) {
    r.transfer.release(id);
    return;
  }
  b->requestValuePointer = id;
  b->requestValueLength = static_cast<uint32_t>(answer.size());
  b->requestValueBufferLength = answered;
}

// Serves one variable-pool request of the worker with the interpreter.
uint32_t serveVariableRequest() {
  CallerRelay &r = relay();
  RequestBlock *b = r.block();
  if (b->requestCode == kRequestSetBatch) {
    serveSetBatch(b);
    return 0;
  }
  if (b->requestCode == kRequestFetchBatch) {
    serveFetchBatch(b);
    return 0;
  }
  const bool fetch = (b->requestCode & kRequestFetch) != 0;
  SHVBLOCK request{};
  request.shvnext = nullptr;
  request.shvname.strlength = b->requestNameLength < kNameAreaSize ? b->requestNameLength : kNameAreaSize - 1;
  request.shvname.strptr = b->nameArea;
  request.shvnamelen = request.shvname.strlength;
  request.shvcode = b->requestCode;
  request.shvret = 0;
  void *value = nullptr;
  uint32_t valueSize = 0;
  if (!fetch && b->requestValuePointer != 0 &&
      r.transfer.access(b->requestValuePointer, &value, &valueSize) == platform::NO_ERROR) {
    request.shvvalue.strptr = static_cast<char *>(value);
    request.shvvalue.strlength = b->requestValueLength <= valueSize ? b->requestValueLength : valueSize;
    request.shvvaluelen = request.shvvalue.strlength;
  }
  b->poolReturnCode = RexxVariablePool(&request);
  b->requestReturnFlags = request.shvret;
  if (!fetch) {
    if (b->requestValuePointer != 0) r.transfer.release(b->requestValuePointer);
    return 0;
  }
  b->requestValuePointer = 0;
  b->requestValueLength = 0;
  if (request.shvvalue.strptr == nullptr) return 0;
  const uint32_t length = static_cast<uint32_t>(request.shvvalue.strlength);
  uint32_t id = 0;
  ApiRet rc = r.transfer.allocate(length, &id, &value);
  if (rc != platform::NO_ERROR) {
    RexxFreeMemory(request.shvvalue.strptr);
    return fail(63, "Unable to allocate memory object Get_SET request rc=%u\n", rc);
  }
  std::memcpy(value, request.shvvalue.strptr, length);
  RexxFreeMemory(request.shvvalue.strptr);
  if ((rc = r.transfer.give(id)) != platform::NO_ERROR) {
    r.transfer.release(id);
    return fail(64, "Unable to GIVE the buffer selector for argv rc=%u\n", rc);
  }
  b->requestValuePointer = id;
  b->requestValueLength = length;
  return 0;
}

void copyResult(const RequestBlock *b, RXSTRING *returned) {
  uint32_t length = b->resultLength < kResultAreaBytes ? b->resultLength : kResultAreaBytes - 1;
  if (returned->strptr == nullptr || returned->strlength < length + 1) {
    char *buffer = static_cast<char *>(RexxAllocateMemory(length + 1));
    if (buffer == nullptr) length = 0;
    else returned->strptr = buffer;
  }
  if (returned->strptr != nullptr) {
    std::memcpy(returned->strptr, b->resultArea, length);
    returned->strptr[length] = '\0';
  }
  returned->strlength = length;
}

}  // namespace

std::string workerFileName(const char *programName) {
  std::string name = programName;
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

uint32_t relayCall(const RelayNames &names, uint32_t argc, const RXSTRING *argv, RXSTRING *returned) {
  CallerRelay &r = relay();
  if (!r.setUpDone) {
    if (uint32_t code = relaySetUp(names)) return code;
    r.setUpDone = true;
  }
  RequestBlock *b = r.block();
  if (b->workerStatus != kWorkerRunning) {
    if (uint32_t code = startWorker()) return code;
    b->workerStatus = kWorkerRunning;
  }
  if (uint32_t code = sendContextIfChanged()) return code;
  b->blockState = kStateCallPosted;
  const uint32_t carried = argc < kArgumentSlots ? argc : kArgumentSlots;
  b->argumentCount = static_cast<uint16_t>(carried);
  for (uint32_t i = 0; i < carried; ++i) {
    const uint32_t length = argv[i].strptr != nullptr ? static_cast<uint32_t>(argv[i].strlength) : 0;
    uint32_t id = 0;
    void *memory = nullptr;
    ApiRet rc = r.transfer.allocate(length, &id, &memory);
    if (rc != platform::NO_ERROR) {
      for (uint32_t j = 0; j < i; ++j) r.transfer.release(b->arguments[j].memory);
      return fail(59, "Unable to allocate memory object for argv rc=%u\n", rc);
    }
    if (length != 0) std::memcpy(memory, argv[i].strptr, length);
    if ((rc = r.transfer.give(id)) != platform::NO_ERROR) {
      r.transfer.release(id);
      for (uint32_t j = 0; j < i; ++j) r.transfer.release(b->arguments[j].memory);
      return fail(60, "Unable to GIVE the buffer selector for argv rc=%u\n", rc);
    }
    b->arguments[i] = {length, id};
  }
  ApiRet rc = r.mainSem.reset();
  if (!isPostedOrResetAnswer(rc)) return fail(61, "Unable to set semaphore MAIN rc=%u\n", rc);
  rc = r.getSetSem.post();
  if (!isPostedOrResetAnswer(rc)) return fail(62, "Unable to clear GET_SET semaphore rc=%u\n", rc);

  for (;;) {
    rc = r.mainSem.wait(kWaitSliceMs);
    bool workerEnded = false;
    if (rc == platform::ERROR_TIMEOUT) {
      if (!platform::childHasEnded(r.workerPid)) continue;
      workerEnded = true;  // it may have ended after replying
    } else if (rc != platform::NO_ERROR) {
      return rc;
    }
    if (b->blockState == kStateCallDone) break;
    if (b->blockState == kStateCallDoneWithSets) {
      // The answer carries the call's last sets: run them; only a failure
      // goes back to the worker, which answers again with it published.
      serveSetBatch(b);
      if (b->poolReturnCode == 0) {
        b->blockState = kStateCallDone;
        break;
      }
      if (!workerEnded && b->workerStatus != kWorkerNone) {
        b->blockState = kStateCarriedSetsFailed;
        rc = r.mainSem.reset();
        if (!isPostedOrResetAnswer(rc)) return fail(65, "Unable to set semaphore MAIN rc=%u\n", rc);
        rc = r.getSetSem.post();
        if (!isPostedOrResetAnswer(rc)) return fail(66, "Unable to clear GET_SET semaphore rc=%u\n", rc);
        continue;
      }
    }
    if (workerEnded || b->workerStatus == kWorkerNone) {
      // Killed or crashed without its exit routine: the next call starts afresh.
      b->workerStatus = kWorkerNone;
      return kWorkerEndedDuringCall;
    }
    if (uint32_t code = serveVariableRequest()) return code;
    rc = r.mainSem.reset();
    if (!isPostedOrResetAnswer(rc)) return fail(65, "Unable to set semaphore MAIN rc=%u\n", rc);
    rc = r.getSetSem.post();
    if (!isPostedOrResetAnswer(rc)) return fail(66, "Unable to clear GET_SET semaphore rc=%u\n", rc);
  }
  copyResult(b, returned);
  if (b->workerStatus != kWorkerRunning) {
    b->blockState = kStateStop;
    rc = r.getSetSem.post();
    if (!isPostedOrResetAnswer(rc)) return fail(67, "Unable to clear GET_SET semaphore rc=%u\n", rc);
  }
  return 0;
}

}  // namespace talvorin::relay
