// ACL memory blocks. Little-endian and packed: a header (mark, entry count,
// bytes used), the 80 role names (a length byte and the bytes each), then per
// entry its name length, level, flags, 10 role bytes and name. Every length is
// checked against the block when it is read, so a foreign or damaged block is
// refused instead of read beyond its end.
#include "notes/acl/acl_block.h"

#include <cstring>
#include <string>

#include "notes/api/memory.h"
#include "notes/api/status.h"
#include "notes/store/sqlite_raii.h"

namespace notesrt::acl {

namespace {

using store::fail;

constexpr DWORD kMark = 0x314C4341;  // "ACL1"
constexpr WORD kBlockType = 0x0AC1;
constexpr size_t kHeaderSize = 12;   // mark, entry count, bytes used
constexpr size_t kEntryFixedSize = 2 + 2 + 2 + sizeof(ACL_PRIVILEGES);
constexpr DWORD kGrowthStep = 1024;

void putWord(std::string &out, WORD value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void putDword(std::string &out, DWORD value) {
  putWord(out, static_cast<WORD>(value & 0xFFFF));
  putWord(out, static_cast<WORD>(value >> 16));
}

std::string serialized(const Acl &acl) {
  std::string out;
  putDword(out, kMark);
  putDword(out, static_cast<DWORD>(acl.entries().size()));
  putDword(out, 0);  // bytes used: patched below
  for (const std::string &role : acl.roles()) {
    out.push_back(static_cast<char>(role.size()));
    out += role;
  }
  for (const Entry &entry : acl.entries()) {
    putWord(out, static_cast<WORD>(entry.name.size()));
    putWord(out, entry.level);
    putWord(out, entry.flags);
    out.append(reinterpret_cast<const char *>(entry.privileges.BitMask), sizeof entry.privileges.BitMask);
    out += entry.name;
  }
  if (out.size() > 0xFFFFFFFFu) fail(ERR_MEMORY);
  const DWORD used = static_cast<DWORD>(out.size());
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<char>((used >> (8 * i)) & 0xFF);
  return out;
}

// Reads the bytes of a block front to back, refusing anything that does not fit.
class Reader {
 public:
  Reader(const unsigned char *bytes, size_t size) : bytes_(bytes), size_(size) {}
  void need(size_t n) const {
    if (n > size_ - position_) fail(ERR_ACL_BAD_HANDLE);
  }
  WORD word() {
    need(2);
    const WORD value = static_cast<WORD>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }
  DWORD dword() {
    const DWORD low = word();
    return low | (static_cast<DWORD>(word()) << 16);
  }
  BYTE byte() {
    need(1);
    return bytes_[position_++];
  }
  std::string text(size_t n) {
    need(n);
    std::string out(reinterpret_cast<const char *>(bytes_ + position_), n);
    position_ += n;
    return out;
  }
  void copy(void *target, size_t n) {
    need(n);
    std::memcpy(target, bytes_ + position_, n);
    position_ += n;
  }

 private:
  const unsigned char *bytes_;
  size_t size_;
  size_t position_ = 0;
};

// Holds a block locked for the life of the object.
class Locked {
 public:
  explicit Locked(DHANDLE handle) : handle_(handle), bytes_(static_cast<unsigned char *>(OSLock(handle))) {}
  ~Locked() {
    if (bytes_) OSUnlock(handle_);
  }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  unsigned char *bytes() const { return bytes_; }

 private:
  DHANDLE handle_;
  unsigned char *bytes_;
};

DWORD blockSize(DHANDLE handle) {
  DWORD size = 0;
  if (handle == NULLHANDLE || OSMemGetSize(handle, &size) != NOERROR) fail(ERR_ACL_BAD_HANDLE);
  return size;
}

}  // namespace

DHANDLE newAclBlock(const Acl &acl) {
  const std::string bytes = serialized(acl);
  DHANDLE handle = NULLHANDLE;
  if (STATUS status = OSMemAlloc(kBlockType, static_cast<DWORD>(bytes.size()), &handle)) fail(status);
  Locked block(handle);
  std::memcpy(block.bytes(), bytes.data(), bytes.size());
  return handle;
}

namespace {

// The ACL the bytes of a locked block of size bytes hold.
Acl parsedBlock(const unsigned char *bytes, DWORD size) {
  if (bytes == nullptr || size < kHeaderSize) fail(ERR_ACL_BAD_HANDLE);
  Reader header(bytes, size);
  if (header.dword() != kMark) fail(ERR_ACL_BAD_HANDLE);
  const DWORD count = header.dword();
  const DWORD used = header.dword();
  if (used > size || used < kHeaderSize || count == 0) fail(ERR_ACL_BAD_HANDLE);
  Reader in(bytes + kHeaderSize, used - kHeaderSize);
  std::array<std::string, kRoleCount> roles;
  for (std::string &role : roles) role = in.text(in.byte());
  std::vector<Entry> entries;
  for (DWORD i = 0; i < count; ++i) {
    in.need(kEntryFixedSize);
    Entry entry;
    const WORD nameLength = in.word();
    entry.level = in.word();
    entry.flags = in.word();
    in.copy(entry.privileges.BitMask, sizeof entry.privileges.BitMask);
    entry.name = in.text(nameLength);
    if (entry.level > ACL_LEVEL_MANAGER) fail(ERR_ACL_BAD_HANDLE);
    entries.push_back(std::move(entry));
  }
  Entry defaultEntry = std::move(entries.front());
  entries.erase(entries.begin());
  return Acl::fromRows(std::move(defaultEntry), std::move(entries), std::move(roles));
}

// The last block parsed by readAclBlockCached: its whole bytes (the parse
// depends on nothing else) and the ACL they gave.
struct LastParsed {
  std::string bytes;
  Acl acl;
  bool valid = false;
};

LastParsed &lastParsed() {
  static LastParsed last;
  return last;
}

}  // namespace

Acl readAclBlock(DHANDLE handle) {
  const DWORD size = blockSize(handle);
  Locked block(handle);
  return parsedBlock(block.bytes(), size);
}

const Acl &readAclBlockCached(DHANDLE handle) {
  const DWORD size = blockSize(handle);
  Locked block(handle);
  if (block.bytes() == nullptr) fail(ERR_ACL_BAD_HANDLE);
  LastParsed &last = lastParsed();
  if (last.valid && last.bytes.size() == size && std::memcmp(last.bytes.data(), block.bytes(), size) == 0)
    return last.acl;
  last.valid = false;
  Acl acl = parsedBlock(block.bytes(), size);
  last.bytes.assign(reinterpret_cast<const char *>(block.bytes()), size);
  last.acl = std::move(acl);
  last.valid = true;
  return last.acl;
}

void writeAclBlock(DHANDLE handle, const Acl &acl) {
  const std::string bytes = serialized(acl);
  // The block must hold an ACL before it is overwritten: a foreign block is
  // never written to.
  readAclBlock(handle);
  DWORD size = blockSize(handle);
  if (bytes.size() > size) {
    const DWORD grown = static_cast<DWORD>((bytes.size() + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
    if (STATUS status = OSMemRealloc(handle, grown)) fail(status);
  }
  Locked block(handle);
  if (block.bytes() == nullptr) fail(ERR_ACL_BAD_HANDLE);
  std::memcpy(block.bytes(), bytes.data(), bytes.size());
}

}  // namespace notesrt::acl
