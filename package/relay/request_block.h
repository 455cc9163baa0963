// The request block: the 784-byte shared block through which one REXX process
// and its worker pass calls, variable-pool requests and results. Field order
// and sizes are fixed (both sides and any tool that inspects a block rely on
// them). Pointer fields hold 32-bit references: the name and result pointers
// the offsets of their areas in the block, value pointers and argument slots
// transfer-memory identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talvorin::relay {

inline constexpr uint32_t kStateCallPosted = 0;
inline constexpr uint32_t kStateCallDone = 1;
inline constexpr uint32_t kStateStop = 60;
// The caller's environment (this relay's own state): it posts it before a
// call whenever it changed since the worker last took it. Argument slot 0
// names a transfer block: [flags u32] (1 directory, 2 environment), then with
// flag 1 [length u32][directory], then with flag 2 [count u32] and count times
// [length u32][NAME=value]. The worker takes them over (chdir; its whole
// environment replaced, then tzset), frees the block and answers block state
// 1. The caller sends flag 2 only: the worker shares its current directory.
inline constexpr uint32_t kStateContextPosted = 2;
// The call is done and its answer carries sets (this relay's own state):
// bytes 16 to 45 hold a batch of sets (code kRequestSetBatch, as within a
// call), which the caller runs before it returns the result. When none fails,
// that ends the call (the caller sets state 1); otherwise the caller answers as for a batch within a
// call (flags at 306, the first failing entry in the value buffer length),
// sets kStateCarriedSetsFailed and posts GET_SET, and the worker answers the
// call again (state 1 or 3) with the failure published.
inline constexpr uint32_t kStateCallDoneWithSets = 3;
inline constexpr uint32_t kStateCarriedSetsFailed = 4;
inline constexpr uint32_t kContextDirectory = 1;
inline constexpr uint32_t kContextEnvironment = 2;

inline constexpr uint32_t kWorkerRunning = 0;
inline constexpr uint32_t kWorkerRestart = 1;
inline constexpr uint32_t kWorkerNone = 50;

inline constexpr uint8_t kRequestSet = 3;    // symbolic set
inline constexpr uint8_t kRequestFetch = 4;  // symbolic fetch
// Several symbolic sets at once (this relay's own code): the value reference
// names a transfer block of entries [name length u32][value length u32][name]
// [value]; the caller answers the OR of the failures' flags at offset 306 and
// the 1-based number of the first failing entry in the value buffer length.
inline constexpr uint8_t kRequestSetBatch = 0x83;
// Several symbolic fetches at once (this relay's own code): the value
// reference names a transfer block of entries [name length u32][name], at
// most 64 KiB of them. The caller fetches them in chains of at most 256
// (while it does, the value buffer length holds how many entries the chains
// before took) and answers a transfer block of
// its own in the value reference (its size in the value length): for each
// entry answered, [pool return u32][value length u32][value], the length
// kNoFetchedValue when the pool gave no value. The value buffer length holds
// how many entries it answered (the first ones, until their values pass
// 1 MiB; 0 and no block when it could not): the worker fetches the others one
// by one when it needs them.
inline constexpr uint8_t kRequestFetchBatch = 0x84;
inline constexpr uint32_t kNoFetchedValue = 0xFFFFFFFF;

inline constexpr int kArgumentSlots = 20;
inline constexpr uint32_t kNameAreaSize = 251;
inline constexpr uint32_t kResultAreaBytes = 300;

#pragma pack(push, 1)
struct ArgumentSlot {
  uint32_t length;
  uint32_t memory;  // transfer-memory identifier
};

struct RequestBlock {
  uint32_t blockState;        // 0
  uint32_t workerProcessId;   // 4
  uint32_t callerProcessId;   // 8
  uint32_t workerStatus;      // 12
  // Variable-pool request, laid out as the interpreter's request block.
  uint32_t requestNext;         // 16, always 0
  uint32_t requestNameLength;   // 20
  uint32_t requestNamePointer;  // 24, offset of nameArea
  uint32_t requestValueLength;  // 28
  uint32_t requestValuePointer; // 32, transfer-memory identifier
  uint32_t requestNameLength2;  // 36
  uint32_t requestValueBufferLength;  // 40
  uint8_t requestCode;          // 44
  uint8_t requestReturnFlags;   // 45
  char nameArea[kNameAreaSize]; // 46
  // The last database or note handle the worker's runtime gave out, kept in
  // the block for the next worker of this caller, whose handles continue after
  // it: an ID kept from an earlier session then names no database.
  uint16_t handleSequence;      // 297, worker
  uint8_t reserved[7];          // 299
  uint32_t poolReturnCode;      // 306
  uint32_t resultLength;        // 310
  uint32_t resultPointer;       // 314, offset of resultArea
  char resultArea[kResultAreaBytes];  // 318
  uint32_t workerProgramPath;   // 618, used inside the worker only
  uint16_t argumentCount;       // 622
  ArgumentSlot arguments[kArgumentSlots];  // 624
};
#pragma pack(pop)

static_assert(sizeof(RequestBlock) == 784);
static_assert(offsetof(RequestBlock, requestNext) == 16);
static_assert(offsetof(RequestBlock, requestCode) == 44);
static_assert(offsetof(RequestBlock, nameArea) == 46);
static_assert(offsetof(RequestBlock, handleSequence) == 297);
static_assert(offsetof(RequestBlock, poolReturnCode) == 306);
static_assert(offsetof(RequestBlock, resultArea) == 318);
static_assert(offsetof(RequestBlock, workerProgramPath) == 618);
static_assert(offsetof(RequestBlock, argumentCount) == 622);
static_assert(offsetof(RequestBlock, arguments) == 624);

inline constexpr uint32_t kNameAreaOffset = offsetof(RequestBlock, nameArea);
inline constexpr uint32_t kResultAreaOffset = offsetof(RequestBlock, resultArea);

// The names the entry point hands to the relay.
struct RelayNames {
  const char *mainSemaphore;    // "TALVORIN\Main"
  const char *getSetSemaphore;  // "TALVORIN\Get_Set"
  const char *requestBlock;     // "TALVORIN"
  const char *workerProgram;    // "TALVOHST.EXE"
};

// The transfer domain's name beside the request block's: block name + this.
inline constexpr const char *kTransferSuffix = "\\Transfer";

}  // namespace talvorin::relay
