// The worker side of the relay. Waits on GET_SET are cut into slices between
// which the worker checks that the REXX process that started it still lives;
// when it has died, the worker removes the relay objects and ends (its exit
// routine closes the open databases), so a killed REXX program leaves nothing.
// A termination signal (SIGTERM, SIGINT, SIGHUP) is noted and acted on at the
// next wait: the worker ends through its exit routine.
// A sanitized build hands the dispatcher heap copies of exactly each
// argument's and fetched value's length, so that a read past the end is seen.
#include "package/relay/worker_side.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "notes/api/runtime.h"
#include "package/core/dispatcher.h"
#include "package/core/error_context.h"
#include "package/core/session.h"
#include "package/core/variable_pool_link.h"
#include "package/relay/request_block.h"
#include "package/richtext/filter_run.h"
#include "platform/event_semaphore.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/transfer_memory.h"

namespace talvorin::relay {

namespace {

using platform::ApiRet;

constexpr int64_t kWaitSliceMs = 100;

// Transfer memory lies in shared mappings, where AddressSanitizer cannot see
// a read past a block's end; a copy of exactly the length on the heap can.
#ifdef TALVORIN_SANITIZE
constexpr bool kExactCopies = true;
#else
constexpr bool kExactCopies = false;
#endif

struct WorkerRelay {
  platform::EventSemaphore mainSem;
  platform::EventSemaphore getSetSem;
  platform::SharedMemory blockMemory;
  platform::TransferDomain transfer;
  pid_t callerPid = 0;
  bool accepted = false;  // the block is this worker's: it may report its end there
  std::string programPath;
  RequestBlock *block() const { return static_cast<RequestBlock *>(blockMemory.data()); }
};

WorkerRelay &worker() {
  static WorkerRelay *instance = new WorkerRelay;  // used by the exit routine, never destroyed
  return *instance;
}

[[noreturn]] void endWorker(const char *format, ApiRet rc) {
  if (format != nullptr) {
    std::printf(format, static_cast<unsigned>(rc));
    std::fflush(stdout);
  }
  std::exit(0);
}

bool callerAlive() {
  const WorkerRelay &w = worker();
  return platform::parentProcessId() == w.callerPid && platform::processExists(w.callerPid);
}

// The REXX process is gone without its exit routine: nobody else will remove
// the objects it made.
[[noreturn]] void endOrphanedWorker() {
  WorkerRelay &w = worker();
  w.mainSem.removeName();
  w.getSetSem.removeName();
  w.blockMemory.removeName();
  w.transfer.removeNames();
  std::exit(0);
}

// Waits for the caller's post of GET_SET; ends the worker when the wait fails
// or the caller died.
void waitForCaller() {
  WorkerRelay &w = worker();
  for (;;) {
    // SIGTERM, SIGINT or SIGHUP sent to the worker: end through the exit
    // routine (databases closed), at a point where no operation is half done.
    if (platform::endRequested() != 0) endWorker(nullptr, 0);
    const ApiRet rc = w.getSetSem.wait(kWaitSliceMs);
    if (rc == platform::NO_ERROR) return;
    if (rc != platform::ERROR_TIMEOUT) endWorker(nullptr, rc);
    if (!callerAlive()) endOrphanedWorker();
  }
}

// One round trip of a variable-pool request to the caller.
PoolOutcome exchangeRequest() {
  WorkerRelay &w = worker();
  ApiRet rc = w.getSetSem.reset();
  if (rc != platform::NO_ERROR && rc != platform::ERROR_ALREADY_RESET) endWorker("Unable to set semaphore GET_SET rc=%u\n", rc);
  rc = w.mainSem.post();
  if (rc != platform::NO_ERROR && rc != platform::ERROR_ALREADY_POSTED) endWorker("Unable to clear MAIN semaphore rc=%u\n", rc);
  waitForCaller();
  if (w.block()->blockState == kStateStop) endWorker(nullptr, 0);
  return {0, w.block()->poolReturnCode};
}

void fillRequest(RequestBlock *b, uint8_t code, const char *name, uint32_t nameLength) {
  b->requestNext = 0;
  b->requestNameLength = nameLength;
  b->requestNamePointer = kNameAreaOffset;
  b->requestNameLength2 = nameLength;
  std::memset(b->nameArea, 0, sizeof b->nameArea);
  const void *nul = std::memchr(name, '\0', nameLength);
  const size_t copied = nul ? static_cast<size_t>(static_cast<const char *>(nul) - name) : nameLength;
  std::memcpy(b->nameArea, name, copied);
  b->requestCode = code;
  b->requestReturnFlags = 0;
  b->poolReturnCode = 0;
}

class RelayVariablePoolLink final : public VariablePoolLink {
 public:
  // Sets are held back and travel together: one round trip for all the sets
  // of a call between two fetches, instead of one each. Large values go alone.
  PoolOutcome setVariable(const char *name, uint32_t nameLength, const char *value, uint32_t valueLength) override {
    if (nameLength >= kNameAreaSize) return {platform::ERROR_INVALID_NAME, 0};
    // A set may change what any name fetched ahead means (its own value, or a
    // tail of a compound name): what was fetched ahead is fetched again.
    fetchedAhead_.clear();
    if (valueLength <= kBatchedValueLimit) {
      if (pending_.size() + 8 + nameLength + valueLength > kBatchLimit) holdFailure(sendBatch());
      appendWord(nameLength);
      appendWord(valueLength);
      pending_.append(name, nameLength);
      pending_.append(value, valueLength);
      ++pendingCount_;
      return {0, 0};
    }
    holdFailure(sendBatch());
    return setAlone(name, nameLength, value, valueLength);
  }

  PoolOutcome flushSets(std::string *failedName) override {
    answerSetsChecked_ = false;
    holdFailure(sendBatch());
    const PoolOutcome failure = heldFailure_;
    if (failedName != nullptr) *failedName = heldFailureName_;
    heldFailure_ = {};
    heldFailureName_.clear();
    return failure;
  }

  bool holdSetsForAnswer() override {
    if (failureHeld()) return false;
    answerSetsChecked_ = true;
    return true;
  }

  // Whether the call's own sets are held for its answer (holdSetsForAnswer).
  bool answerSetsChecked() const { return answerSetsChecked_; }
  bool failureHeld() const { return heldFailure_.transferStatus != 0 || heldFailure_.poolReturn != 0; }

  // Puts the sets held back into the block's request fields (a batch, code
  // 0x83) to travel with the answer; false when none are held, or when their
  // transfer block could not be had: then the sets are lost, as a batch that
  // cannot be sent, and their failure is held when they were the call's own.
  bool attachSetsToAnswer(RequestBlock *b) {
    const bool checked = std::exchange(answerSetsChecked_, false);
    carried_.clear();
    carriedChecked_ = false;
    if (pendingCount_ == 0) return false;
    std::string batch;
    batch.swap(pending_);
    pendingCount_ = 0;
    WorkerRelay &w = worker();
    uint32_t id = 0;
    void *memory = nullptr;
    ApiRet rc = w.transfer.allocate(static_cast<uint32_t>(batch.size()), &id, &memory);
    if (rc == platform::NO_ERROR) {
      std::memcpy(memory, batch.data(), batch.size());
      if ((rc = w.transfer.give(id)) != platform::NO_ERROR) w.transfer.release(id);
    }
    if (rc != platform::NO_ERROR) {
      if (checked) holdFailure({{rc, 0}, firstName(batch)});
      return false;
    }
    fillRequest(b, kRequestSetBatch, "", 0);
    b->requestValueLength = static_cast<uint32_t>(batch.size());
    b->requestValuePointer = id;
    b->requestValueBufferLength = 0;
    carried_ = std::move(batch);
    carriedChecked_ = checked;
    return true;
  }

  // The caller's report that sets carried with the answer failed (its flags
  // and the 1-based number of the first failing entry). true when they were
  // the call's own: the failure is then held for flushSets and the call's
  // outcome must be published again; the publication's own sets fail silently.
  bool takeCarriedFailure(uint32_t poolReturn, uint32_t number) {
    const uint32_t failed = poolReturn & ~0x03u;
    const bool ownSets = carriedChecked_ && failed != 0;
    if (ownSets) holdFailure({{0, failed}, nameAt(carried_, number)});
    forgetCarried();
    return ownSets;
  }

  void forgetCarried() {
    carried_.clear();
    carriedChecked_ = false;
  }

 private:
  static constexpr uint32_t kBatchedValueLimit = 64 * 1024;
  static constexpr size_t kBatchLimit = 1024 * 1024;

  void appendWord(uint32_t word) { pending_.append(reinterpret_cast<const char *>(&word), sizeof word); }

  // Keeps the first failure until flushSets reports it.
  void holdFailure(const std::pair<PoolOutcome, std::string> &outcome) {
    if (heldFailure_.transferStatus != 0 || heldFailure_.poolReturn != 0) return;
    heldFailure_ = outcome.first;
    heldFailureName_ = outcome.second;
  }

  // Sends the sets held back in one request; the failure and its name.
  std::pair<PoolOutcome, std::string> sendBatch() {
    if (pendingCount_ == 0) return {};
    WorkerRelay &w = worker();
    RequestBlock *b = w.block();
    std::string batch;
    batch.swap(pending_);
    pendingCount_ = 0;
    uint32_t id = 0;
    void *memory = nullptr;
    if (ApiRet rc = w.transfer.allocate(static_cast<uint32_t>(batch.size()), &id, &memory))
      return {{rc, 0}, firstName(batch)};
    std::memcpy(memory, batch.data(), batch.size());
    if (ApiRet rc = w.transfer.give(id)) {
      w.transfer.release(id);
      return {{rc, 0}, firstName(batch)};
    }
    fillRequest(b, kRequestSetBatch, "", 0);
    b->requestValueLength = static_cast<uint32_t>(batch.size());
    b->requestValuePointer = id;
    b->requestValueBufferLength = 0;
    const PoolOutcome outcome = exchangeRequest();
    const uint32_t failed = outcome.poolReturn & ~0x03u;
    if (failed == 0) return {};
    return {{0, failed}, nameAt(batch, b->requestValueBufferLength)};
  }

  // The name of entry number (1-based) of a batch.
  static std::string nameAt(const std::string &batch, uint32_t number) {
    size_t offset = 0;
    for (uint32_t entry = 1; offset + 8 <= batch.size(); ++entry) {
      uint32_t nameLength = 0, valueLength = 0;
      std::memcpy(&nameLength, batch.data() + offset, 4);
      std::memcpy(&valueLength, batch.data() + offset + 4, 4);
      if (entry == number || number == 0) return batch.substr(offset + 8, nameLength);
      offset += 8 + size_t{nameLength} + valueLength;
    }
    return {};
  }
  static std::string firstName(const std::string &batch) { return nameAt(batch, 1); }

  PoolOutcome setAlone(const char *name, uint32_t nameLength, const char *value, uint32_t valueLength) {
    WorkerRelay &w = worker();
    RequestBlock *b = w.block();
    uint32_t id = 0;
    void *memory = nullptr;
    if (ApiRet rc = w.transfer.allocate(valueLength, &id, &memory)) return {rc, 0};
    if (valueLength != 0) std::memcpy(memory, value, valueLength);
    if (ApiRet rc = w.transfer.give(id)) {
      w.transfer.release(id);
      return {rc, 0};
    }
    fillRequest(b, kRequestSet, name, nameLength);
    b->requestValueLength = valueLength;
    b->requestValuePointer = id;
    b->requestValueBufferLength = valueLength;
    return exchangeRequest();
  }

  std::string pending_;
  uint32_t pendingCount_ = 0;
  PoolOutcome heldFailure_;
  std::string heldFailureName_;
  bool answerSetsChecked_ = false;  // holdSetsForAnswer took the call's own sets
  std::string carried_;             // the batch the last answer carried, for the failed name
  bool carriedChecked_ = false;

 public:
  PoolOutcome fetchVariable(const char *name, uint32_t nameLength, FetchedValue *value) override {
    if (!fetchedAhead_.empty()) {
      const auto found = fetchedAhead_.find(std::string(name, nameLength));
      if (found != fetchedAhead_.end()) {
        const PoolOutcome outcome = found->second.take(value);
        fetchedAhead_.erase(found);
        return outcome;
      }
    }
    holdFailure(sendBatch());  // a fetch sees every set made before it
    WorkerRelay &w = worker();
    RequestBlock *b = w.block();
    if (nameLength >= kNameAreaSize) return {platform::ERROR_INVALID_NAME, 0};
    fillRequest(b, kRequestFetch, name, nameLength);
    b->requestValueLength = 0;
    b->requestValuePointer = 0;
    b->requestValueBufferLength = 0;
    PoolOutcome outcome = exchangeRequest();
    const uint32_t id = b->requestValuePointer;
    if (id != 0) {
      void *memory = nullptr;
      uint32_t size = 0;
      if (w.transfer.access(id, &memory, &size) == platform::NO_ERROR) {
        const uint32_t length = b->requestValueLength <= size ? b->requestValueLength : size;
        if (kExactCopies) {
          char *copy = new char[length];
          std::memcpy(copy, memory, length);
          worker().transfer.release(id);
          *value = FetchedValue(copy, length, [copy] { delete[] copy; });
        } else {
          *value = FetchedValue(static_cast<const char *>(memory), length, [id] { worker().transfer.release(id); });
        }
      }
    } else {
      *value = FetchedValue();
    }
    return outcome;
  }

  // The names go in requests of up to kFetchRequestBytes of entries (after
  // the sets held back, as for a fetch); the answers wait here until
  // fetchVariable asks for them.
  void prefetchVariables(const std::vector<std::string> &names) override {
    holdFailure(sendBatch());
    std::vector<const std::string *> asked;
    size_t bytes = 0;
    for (const std::string &name : names) {
      if (name.size() >= kNameAreaSize || fetchedAhead_.count(name) != 0) continue;
      if (bytes + 4 + name.size() > kFetchRequestBytes) {
        fetchTogether(asked);
        asked.clear();
        bytes = 0;
      }
      asked.push_back(&name);
      bytes += 4 + name.size();
    }
    if (!asked.empty()) fetchTogether(asked);
  }

  void endCall() override { fetchedAhead_.clear(); }

 private:
  // One request for the names; the answers are kept in fetchedAhead_.
  void fetchTogether(const std::vector<const std::string *> &asked) {
    std::string request;
    for (const std::string *name : asked) {
      appendWord(&request, static_cast<uint32_t>(name->size()));
      request += *name;
    }
    WorkerRelay &w = worker();
    RequestBlock *b = w.block();
    uint32_t id = 0;
    void *memory = nullptr;
    if (w.transfer.allocate(static_cast<uint32_t>(request.size()), &id, &memory) != platform::NO_ERROR) return;
    std::memcpy(memory, request.data(), request.size());
    if (w.transfer.give(id) != platform::NO_ERROR) {
      w.transfer.release(id);
      return;
    }
    fillRequest(b, kRequestFetchBatch, "", 0);
    b->requestValueLength = static_cast<uint32_t>(request.size());
    b->requestValuePointer = id;
    b->requestValueBufferLength = 0;
    exchangeRequest();
    const uint32_t answerId = b->requestValuePointer;
    const uint32_t answered = b->requestValueBufferLength;
    if (answerId == 0 || answered == 0) return;
    void *address = nullptr;
    uint32_t size = 0;
    auto answer = std::make_shared<AnswerBlock>(answerId);  // released however this ends
    if (w.transfer.access(answerId, &address, &size) != platform::NO_ERROR) return;
    const char *bytes = static_cast<const char *>(address);
    const size_t length = b->requestValueLength <= size ? b->requestValueLength : size;
    size_t offset = 0;
    for (uint32_t i = 0; i < answered && i < asked.size() && offset + 8 <= length; ++i) {
      uint32_t poolReturn = 0, valueLength = 0;
      std::memcpy(&poolReturn, bytes + offset, 4);
      std::memcpy(&valueLength, bytes + offset + 4, 4);
      offset += 8;
      AheadValue ahead;
      ahead.outcome = {0, poolReturn};
      if (valueLength != kNoFetchedValue) {
        if (valueLength > length - offset) break;  // damaged: the rest is fetched one by one
        ahead.data = bytes + offset;
        ahead.length = valueLength;
        ahead.answer = answer;
        offset += valueLength;
      }
      fetchedAhead_.emplace(*asked[i], std::move(ahead));
    }
  }

  // At most this many bytes of entries go in one request (more make more
  // requests): thousands of stem element names, far below a transfer block
  // of the arena (1 MiB). The caller fetches them 256 at a time and stops
  // once the values answered pass 1 MiB, so its memory does not grow with
  // the request; a name not answered is fetched alone.
  static constexpr size_t kFetchRequestBytes = 64 * 1024;

  static void appendWord(std::string *text, uint32_t word) { text->append(reinterpret_cast<const char *>(&word), 4); }

  // The caller's answer to a batch of fetches: released once every value
  // fetched ahead from it has been forgotten or taken and released.
  struct AnswerBlock {
    explicit AnswerBlock(uint32_t id) : id(id) {}
    ~AnswerBlock() { worker().transfer.release(id); }
    AnswerBlock(const AnswerBlock &) = delete;
    AnswerBlock &operator=(const AnswerBlock &) = delete;
    uint32_t id;
  };

  struct AheadValue {
    PoolOutcome outcome;
    const char *data = nullptr;  // null: the pool gave no value
    uint32_t length = 0;
    std::shared_ptr<AnswerBlock> answer;

    PoolOutcome take(FetchedValue *value) {
      if (data == nullptr) {
        *value = FetchedValue();
      } else if (kExactCopies) {
        char *copy = new char[length];
        std::memcpy(copy, data, length);
        *value = FetchedValue(copy, length, [copy] { delete[] copy; });
      } else {
        *value = FetchedValue(data, length, [held = std::move(answer)] {});
      }
      answer.reset();
      return outcome;
    }
  };

  std::unordered_map<std::string, AheadValue> fetchedAhead_;
};

// Takes over the caller's directory and environment from the transfer block
// of argument slot 0 (layout in request_block.h), and frees the block. A
// damaged block changes nothing it does not fully hold.
void takeCallerContext(RequestBlock *b) {
  WorkerRelay &w = worker();
  void *memory = nullptr;
  uint32_t size = 0;
  if (w.transfer.access(b->arguments[0].memory, &memory, &size) != platform::NO_ERROR) return;
  const char *bytes = static_cast<const char *>(memory);
  const size_t length = b->arguments[0].length <= size ? b->arguments[0].length : size;
  size_t offset = 0;
  auto word = [&](uint32_t *out) {
    if (offset + 4 > length) return false;
    std::memcpy(out, bytes + offset, 4);
    offset += 4;
    return true;
  };
  auto text = [&](std::string *out) {
    uint32_t textLength = 0;
    if (!word(&textLength) || textLength > length - offset) return false;
    out->assign(bytes + offset, textLength);
    offset += textLength;
    return true;
  };
  uint32_t flags = 0;
  std::string directory;
  std::vector<std::string> environment;
  bool whole = word(&flags);
  if (whole && (flags & kContextDirectory)) whole = text(&directory);
  uint32_t count = 0;
  if (whole && (flags & kContextEnvironment)) whole = word(&count) && count <= length / 4;
  for (uint32_t i = 0; whole && i < count; ++i) {
    environment.emplace_back();
    whole = text(&environment.back());
  }
  w.transfer.release(b->arguments[0].memory);
  if (!whole) return;
  if ((flags & kContextDirectory) && chdir(directory.c_str()) != 0) {
    // a directory the worker cannot enter (removed meanwhile): the old one stays
  }
  if (flags & kContextEnvironment) {
    // putenv keeps the strings themselves: they live here until the next change.
    static std::vector<std::string> *held = new std::vector<std::string>;
    clearenv();
    for (std::string &entry : environment)
      if (entry.find('=') != std::string::npos) putenv(entry.data());
    held->swap(environment);
    tzset();
  }
}

void putResult(RequestBlock *b, const RXSTRING &result) {
  b->resultLength = static_cast<uint32_t>(result.strlength < kResultAreaBytes ? result.strlength : kResultAreaBytes - 1);
  b->resultArea[b->resultLength] = '\0';
}

void wakeCaller() {
  WorkerRelay &w = worker();
  ApiRet rc = w.getSetSem.reset();
  if (rc != platform::NO_ERROR && rc != platform::ERROR_ALREADY_RESET) endWorker("Unable to set semaphore GET_SET rc=%u\n", rc);
  rc = w.mainSem.post();
  if (rc != platform::NO_ERROR && rc != platform::ERROR_ALREADY_POSTED) endWorker("Unable to clear MAIN semaphore rc=%u\n", rc);
}

// Answers the call with its result; the sets still held back travel with it
// (block state 3), so a call whose variable work is only sets costs one round
// trip. The caller reports a failure among them (block state 4), and the
// main loop then answers again. When the sets cannot travel (no transfer
// memory), their failure is published now, as it would be after a request.
void answerCall(RelayVariablePoolLink &link, RXSTRING *result) {
  RequestBlock *b = worker().block();
  bool carried = link.attachSetsToAnswer(b);
  if (!carried && link.failureHeld()) {
    publishLastError(result);
    carried = link.attachSetsToAnswer(b);
  }
  putResult(b, *result);
  b->blockState = carried ? kStateCallDoneWithSets : kStateCallDone;
  wakeCaller();
}

void workerExitRoutine() {
  WorkerRelay &w = worker();
  // A worker that was refused (or failed before it knew its caller) leaves
  // the block alone: it may belong to another worker's relay.
  if (w.accepted && w.blockMemory.valid() && w.mainSem.valid()) {
    w.block()->workerStatus = kWorkerNone;
    w.mainSem.post();
  }
  if (notesInitDone()) closeRegisteredDatabases();
}

}  // namespace

[[noreturn]] void serveRelay(char **argv, CallDispatcher dispatcher) {
  WorkerRelay &w = worker();
  if (ApiRet rc = platform::addExitRoutine(workerExitRoutine, 1))
    endWorker("Problem registering ExitList procedure rc=%u\n", rc);
  if (ApiRet rc = platform::endOnTerminationSignals())
    endWorker("Problem registering ExitList procedure rc=%u\n", rc);
  if (ApiRet rc = platform::EventSemaphore::open(argv[2], &w.mainSem))
    endWorker("Unable to open semaphore MAIN rc=%u\n", rc);
  if (ApiRet rc = platform::EventSemaphore::open(argv[3], &w.getSetSem))
    endWorker("Unable to open semaphore GET_SET rc=%u\n", rc);
  platform::SharedMemory memory;
  ApiRet rc = platform::SharedMemory::open(argv[4], &memory);
  if (rc == platform::NO_ERROR && memory.size() < sizeof(RequestBlock)) rc = platform::ERROR_INVALID_HANDLE;
  if (rc != platform::NO_ERROR) endWorker("Unable to get shared segment rc=%u\n", rc);
  w.blockMemory = std::move(memory);
  if ((rc = platform::TransferDomain::open(std::string(argv[4]) + kTransferSuffix, &w.transfer)))
    endWorker("Unable to get shared segment rc=%u\n", rc);

  RequestBlock *b = w.block();
  // Serve only the REXX process that started us and made these objects.
  w.callerPid = static_cast<pid_t>(b->callerProcessId);
  if (w.callerPid != platform::parentProcessId()) endWorker("Unable to get shared segment rc=%u\n", platform::ERROR_ACCESS_DENIED);
  w.accepted = true;
  const pid_t pid = platform::currentProcessId();
  if (pid <= 0) {
    std::printf("Unable to get process ID rc=%u\n", static_cast<unsigned>(platform::ERROR_GEN_FAILURE));
    std::exit(68);
  }
  if (platform::ownProgramPath(&w.programPath) != platform::NO_ERROR) {
    std::printf("Error: DosGetInfoBlocks call failed, RC = %li.\n", static_cast<long>(platform::ERROR_GEN_FAILURE));
    std::exit(1);
  }
  b->workerProgramPath = 0;  // the path stays in this process (workerProgramPath())
  b->workerProcessId = static_cast<uint32_t>(pid);
  // Continue the handles of this caller's earlier workers (none yet: 0).
  if (b->handleSequence != 0) OSSetHandleSequence(b->handleSequence);

  static RelayVariablePoolLink link;
  setVariablePoolLink(&link);

  rc = w.mainSem.post();
  if (rc != platform::NO_ERROR && rc != platform::ERROR_ALREADY_POSTED) endWorker("Unable to clear MAIN semaphore rc=%u\n", rc);

  static char emptyArgument[1] = {0};
  for (;;) {
    waitForCaller();
    if (b->blockState == kStateStop) endWorker(nullptr, 0);
    if (b->blockState == kStateCarriedSetsFailed) {
      RXSTRING result;
      result.strptr = b->resultArea;
      result.strlength = b->resultLength;
      if (link.takeCarriedFailure(b->poolReturnCode, b->requestValueBufferLength)) publishLastError(&result);
      answerCall(link, &result);
      continue;
    }
    link.forgetCarried();
    if (b->blockState == kStateContextPosted) {
      takeCallerContext(b);
      b->blockState = kStateCallDone;
      wakeCaller();
      continue;
    }
    b->resultPointer = kResultAreaOffset;
    b->resultLength = 0;
    const uint16_t count = b->argumentCount < kArgumentSlots ? b->argumentCount : kArgumentSlots;
    RXSTRING args[kArgumentSlots] = {};
    std::unique_ptr<char[]> copies[kArgumentSlots];
    for (uint16_t i = 0; i < count; ++i) {
      void *address = nullptr;
      uint32_t size = 0;
      if (w.transfer.access(b->arguments[i].memory, &address, &size) == platform::NO_ERROR) {
        args[i].strptr = static_cast<char *>(address);
        args[i].strlength = b->arguments[i].length <= size ? b->arguments[i].length : size;
        if (kExactCopies) {
          copies[i].reset(new char[args[i].strlength]);
          std::memcpy(copies[i].get(), args[i].strptr, args[i].strlength);
          args[i].strptr = copies[i].get();
        }
      } else {
        args[i].strptr = emptyArgument;
        args[i].strlength = 0;
      }
    }
    RXSTRING result;
    result.strptr = b->resultArea;
    result.strlength = 0;
    const int ending = dispatcher(static_cast<int16_t>(count), args, &result);
    link.endCall();
    for (uint16_t i = 0; i < count; ++i) {
      if (w.transfer.release(b->arguments[i].memory) != platform::NO_ERROR && args[i].strptr != emptyArgument)
        endWorker("Unable to free memory rc=%u\n", platform::ERROR_INVALID_HANDLE);
    }
    b->handleSequence = OSGetHandleSequence();
    if (ending == 1) {
      // No answer can come back after this one: the sets go now, as a request.
      if (link.answerSetsChecked()) publishLastError(&result);
      link.flushSets(nullptr);  // what the publication set; its failures are silent
      putResult(b, result);
      b->blockState = kStateCallDone;
      rc = w.getSetSem.reset();
      if (rc != platform::NO_ERROR && rc != platform::ERROR_ALREADY_RESET) endWorker("Unable to set semaphore GET_SET rc=%u\n", rc);
      b->workerStatus = kWorkerRestart;
      std::exit(0);  // the exit routine wakes the caller
    }
    answerCall(link, &result);
  }
}

const std::string &workerProgramPath() { return worker().programPath; }

}  // namespace talvorin::relay

extern "C" uint16_t CHILDPROCSTART(int argc, char **argv) {
  using namespace talvorin::relay;
  if (argc == 5 && std::strcmp(argv[1], "STARTUP") == 0) serveRelay(argv, talvorin::dispatchCall);
  if (argc < 2) return 1;
  return talvorin::runConversionMode(argc, argv);  // Import2RT, ExportRT2File; 1 for any other mode
}
