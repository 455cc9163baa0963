// Transfer memory: blocks one process fills and hands to another, which frees
// them after use. Two processes share one TransferDomain (created by one,
// opened by the other); a block is named by a 32-bit identifier that means the
// same in both. Small blocks come from the giver's half of a shared arena (no
// system call); large ones, or when the arena is full, are objects of their own.
// REQUIRES: each process uses its domain from one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/shared_memory.h"
#include "platform/status.h"

namespace platform {

class TransferDomain {
 public:
  TransferDomain() = default;
  ~TransferDomain();
  TransferDomain(const TransferDomain &) = delete;
  TransferDomain &operator=(const TransferDomain &) = delete;

  // The creating process; objectName like "\sharemem\TALVORIN\1a2b\Transfer".
  static ApiRet create(std::string_view objectName, TransferDomain *out);
  // The peer process.
  static ApiRet open(std::string_view objectName, TransferDomain *out);

  // A new block of size bytes (at least 1), owned by this process until given.
  // *id never becomes 0. ERROR_NOT_ENOUGH_MEMORY when no memory is left.
  ApiRet allocate(uint32_t size, uint32_t *id, void **address);
  // Hands the block to the peer and gives up this process's access to it.
  ApiRet give(uint32_t id);
  // The receiver's access to a block it was given: its address and size.
  // ERROR_INVALID_HANDLE for an identifier that names no live block.
  ApiRet access(uint32_t id, void **address, uint32_t *size);
  // Frees a block (the receiver after use, or the giver before giving).
  ApiRet release(uint32_t id);

  // Removes the domain's name and every block object still named (a dead
  // peer's leftovers). Mappings of this process stay until destruction.
  void removeNames();
  // Forgets every block in flight: for the creator after its peer died (the
  // peer's blocks and the ones given to it are gone with it). Removes their objects.
  void resetAfterPeerLoss();
  bool valid() const { return arena_.valid(); }
  // Bytes of this process's half of the arena taken so far (it starts again
  // from 0 once every block is freed); for tests and diagnostics.
  size_t arenaBytesInUse() const;

 private:
  struct Header;
  struct Mapping {
    void *base = nullptr;
    size_t length = 0;
  };
  Header *header() const;
  std::string dedicatedName(uint32_t id) const;
  ApiRet mapDedicated(uint32_t id, bool create, uint32_t size, Mapping *mapping);
  void unmapDedicated(uint32_t id);

  SharedMemory arena_;
  std::string posixBase_;
  uint32_t side_ = 0;  // 0 creator, 1 peer
  uint32_t nextSequence_ = 1;
  std::unordered_map<uint32_t, Mapping> dedicated_;
  // This side's arena blocks by size class, live or freed, oldest first: the
  // places a new block of that class may take again once the peer freed them.
  std::array<std::deque<uint32_t>, 17> recycle_;
};

}  // namespace platform
