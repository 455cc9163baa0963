// Transfer memory over one shared arena plus stand-alone objects.
// Each side allocates only from its own half by bumping an offset; the count
// of blocks not yet freed falls back to 0 between calls, and then the half
// starts again from its beginning. Within a call the half is not used up:
// arena blocks come in power-of-two sizes, and a block the peer has freed is
// taken again for the next block of its size, so however many blocks one call
// moves, each costs the same. Frees come from the other process, so the
// counters are atomics. Identifiers: arena blocks are their offset (always
// below 2^31); stand-alone objects have bit 31 set, the side in bit 30 and a
// sequence number in the rest, from which both processes derive the name.
#include "platform/transfer_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr uint32_t kMagic = 0x54584D31;       // "TXM1"
constexpr uint32_t kHalfSize = 8u << 20;      // arena bytes per side
constexpr uint32_t kArenaLimit = 1u << 20;    // larger blocks get objects of their own
constexpr uint32_t kBlockHeader = 16;
constexpr uint32_t kLive = 0x4C495645;        // "LIVE"
constexpr uint32_t kDedicatedBit = 0x80000000u;
constexpr uint32_t kSideBit = 0x40000000u;
constexpr uint32_t kSequenceMask = 0x3FFFFFFFu;
constexpr uint32_t kSmallestCapacity = 16;
// How many blocks of a size an allocation looks at for a freed one before it
// takes new room: blocks that stay live all call (the arguments) move to the
// back of the queue, so a freed block is found within a few looks.
constexpr int kRecycleLooks = 4;
static_assert((kSmallestCapacity << 16) == kArenaLimit, "the recycle queues hold 17 size classes");

// The size class of an arena block: its capacity is kSmallestCapacity << class.
unsigned sizeClass(uint32_t size) {
  unsigned c = 0;
  while ((kSmallestCapacity << c) < size) ++c;
  return c;
}

struct BlockHeader {
  std::atomic<uint32_t> state;
  uint32_t size;
  uint32_t reserved[2];
};
static_assert(sizeof(BlockHeader) == kBlockHeader);

}  // namespace

struct TransferDomain::Header {
  uint32_t magic;
  uint32_t halfSize;
  struct Side {
    std::atomic<uint32_t> next;         // bump offset within the half
    std::atomic<uint32_t> outstanding;  // blocks allocated and not yet freed
  } sides[2];
};

namespace {
constexpr uint32_t kArenaStart = 64;  // first byte after the header, keeps blocks aligned
}  // namespace

TransferDomain::Header *TransferDomain::header() const { return static_cast<Header *>(arena_.data()); }

TransferDomain::~TransferDomain() {
  for (auto &[id, mapping] : dedicated_) munmap(mapping.base, mapping.length);
}

ApiRet TransferDomain::create(std::string_view objectName, TransferDomain *out) {
  SharedMemory arena;
  if (ApiRet rc = SharedMemory::create(objectName, kArenaStart + 2 * size_t{kHalfSize}, &arena)) return rc;
  Header *h = static_cast<Header *>(arena.data());
  h->magic = kMagic;
  h->halfSize = kHalfSize;
  out->posixBase_ = arena.posixName();
  out->arena_ = std::move(arena);
  out->side_ = 0;
  return NO_ERROR;
}

ApiRet TransferDomain::open(std::string_view objectName, TransferDomain *out) {
  SharedMemory arena;
  if (ApiRet rc = SharedMemory::open(objectName, &arena)) return rc;
  const Header *h = static_cast<const Header *>(arena.data());
  if (arena.size() < kArenaStart + 2 * size_t{kHalfSize} || h->magic != kMagic || h->halfSize != kHalfSize)
    return ERROR_INVALID_HANDLE;
  out->posixBase_ = arena.posixName();
  out->arena_ = std::move(arena);
  out->side_ = 1;
  return NO_ERROR;
}

std::string TransferDomain::dedicatedName(uint32_t id) const {
  return posixBase_ + ".x" + std::to_string((id & kSideBit) ? 1 : 0) + "." + std::to_string(id & kSequenceMask);
}

ApiRet TransferDomain::mapDedicated(uint32_t id, bool create, uint32_t size, Mapping *mapping) {
  const std::string name = dedicatedName(id);
  int fd = create ? shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600) : shm_open(name.c_str(), O_RDWR, 0);
  if (fd < 0 && create && errno == EEXIST) {  // left by an earlier process with our identifier
    shm_unlink(name.c_str());
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  }
  if (fd < 0) return errno == ENOENT ? ERROR_INVALID_HANDLE : fromErrno(errno);
  ApiRet rc = NO_ERROR;
  size_t length = size_t{size} + kBlockHeader;
  struct stat info{};
  if (create) {
    if (ftruncate(fd, static_cast<off_t>(length)) != 0) rc = fromErrno(errno);
  } else if (fstat(fd, &info) != 0) {
    rc = fromErrno(errno);
  } else if (info.st_uid != geteuid() || info.st_size < static_cast<off_t>(kBlockHeader)) {
    rc = ERROR_ACCESS_DENIED;
  } else {
    length = static_cast<size_t>(info.st_size);
  }
  void *base = MAP_FAILED;
  if (rc == NO_ERROR) {
    base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) rc = fromErrno(errno);
  }
  close(fd);
  if (rc != NO_ERROR) {
    if (create) shm_unlink(name.c_str());
    return rc;
  }
  mapping->base = base;
  mapping->length = length;
  return NO_ERROR;
}

void TransferDomain::unmapDedicated(uint32_t id) {
  auto it = dedicated_.find(id);
  if (it == dedicated_.end()) return;
  munmap(it->second.base, it->second.length);
  dedicated_.erase(it);
}

ApiRet TransferDomain::allocate(uint32_t size, uint32_t *id, void **address) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  if (size == 0) size = 1;
  Header *h = header();
  Header::Side &side = h->sides[side_];
  if (size <= kArenaLimit) {
    if (side.outstanding.load() == 0) {
      side.next.store(0);
      for (auto &queue : recycle_) queue.clear();
    }
    const unsigned c = sizeClass(size);
    std::deque<uint32_t> &queue = recycle_[c];
    uint32_t position = 0;
    for (int look = 0; look < kRecycleLooks && !queue.empty(); ++look) {
      const uint32_t candidate = queue.front();
      queue.pop_front();
      queue.push_back(candidate);
      auto *block = reinterpret_cast<BlockHeader *>(static_cast<char *>(arena_.data()) + candidate);
      if (block->state.load() == 0) {
        position = candidate;
        break;
      }
    }
    if (position == 0) {
      const uint32_t need = kBlockHeader + (kSmallestCapacity << c);
      const uint32_t offset = side.next.load();
      if (offset + need <= kHalfSize) {
        side.next.store(offset + need);
        position = kArenaStart + side_ * kHalfSize + offset;
        queue.push_back(position);
      }
    }
    if (position != 0) {
      side.outstanding.fetch_add(1);
      auto *block = reinterpret_cast<BlockHeader *>(static_cast<char *>(arena_.data()) + position);
      block->size = size;
      block->state.store(kLive);
      *id = position + kBlockHeader;
      *address = reinterpret_cast<char *>(block) + kBlockHeader;
      return NO_ERROR;
    }
  }
  const uint32_t newId = kDedicatedBit | (side_ ? kSideBit : 0) | (nextSequence_++ & kSequenceMask);
  Mapping mapping;
  if (ApiRet rc = mapDedicated(newId, true, size, &mapping)) return rc == ERROR_DUPLICATE_NAME ? ERROR_NOT_ENOUGH_MEMORY : rc;
  auto *block = static_cast<BlockHeader *>(mapping.base);
  block->size = size;
  block->state.store(kLive);
  dedicated_[newId] = mapping;
  *id = newId;
  *address = static_cast<char *>(mapping.base) + kBlockHeader;
  return NO_ERROR;
}

ApiRet TransferDomain::give(uint32_t id) {
  if (!valid()) return ERROR_INVALID_HANDLE;
  if (id & kDedicatedBit) {
    if (dedicated_.find(id) == dedicated_.end()) return ERROR_INVALID_HANDLE;
    unmapDedicated(id);
  }
  return NO_ERROR;
}

ApiRet TransferDomain::access(uint32_t id, void **address, uint32_t *size) {
  if (!valid() || id == 0) return ERROR_INVALID_HANDLE;
  BlockHeader *block = nullptr;
  if (id & kDedicatedBit) {
    auto it = dedicated_.find(id);
    if (it == dedicated_.end()) {
      Mapping mapping;
      if (ApiRet rc = mapDedicated(id, false, 0, &mapping)) return rc;
      it = dedicated_.emplace(id, mapping).first;
    }
    block = static_cast<BlockHeader *>(it->second.base);
    if (block->size + size_t{kBlockHeader} > it->second.length) return ERROR_INVALID_HANDLE;
  } else {
    if (id < kArenaStart + kBlockHeader || id >= kArenaStart + 2 * kHalfSize || (id % 16) != 0)
      return ERROR_INVALID_HANDLE;
    block = reinterpret_cast<BlockHeader *>(static_cast<char *>(arena_.data()) + id - kBlockHeader);
    const uint32_t halfEnd = kArenaStart + ((id - kArenaStart) / kHalfSize + 1) * kHalfSize;
    if (block->size == 0 || id + block->size > halfEnd) return ERROR_INVALID_HANDLE;
  }
  if (block->state.load() != kLive) return ERROR_INVALID_HANDLE;
  *address = reinterpret_cast<char *>(block) + kBlockHeader;
  *size = block->size;
  return NO_ERROR;
}

ApiRet TransferDomain::release(uint32_t id) {
  void *address = nullptr;
  uint32_t size = 0;
  if (ApiRet rc = access(id, &address, &size)) return rc;
  auto *block = reinterpret_cast<BlockHeader *>(static_cast<char *>(address) - kBlockHeader);
  if (block->state.exchange(0) != kLive) return ERROR_INVALID_HANDLE;
  if (id & kDedicatedBit) {
    unmapDedicated(id);
    shm_unlink(dedicatedName(id).c_str());
  } else {
    const uint32_t sideIndex = (id - kArenaStart) / kHalfSize;
    header()->sides[sideIndex].outstanding.fetch_sub(1);
  }
  return NO_ERROR;
}

void TransferDomain::resetAfterPeerLoss() {
  if (!valid()) return;
  for (auto &[id, mapping] : dedicated_) munmap(mapping.base, mapping.length);
  dedicated_.clear();
  for (Header::Side &side : header()->sides) {
    side.next.store(0);
    side.outstanding.store(0);
  }
  for (auto &queue : recycle_) queue.clear();
  removeObjectsWithPrefix(posixBase_ + ".x");
}

size_t TransferDomain::arenaBytesInUse() const {
  return valid() ? header()->sides[side_].next.load() : 0;
}

void TransferDomain::removeNames() {
  if (posixBase_.empty()) return;
  arena_.removeName();
  removeObjectsWithPrefix(posixBase_ + ".x");
}

}  // namespace platform
