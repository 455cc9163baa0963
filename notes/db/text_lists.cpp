// Notes text lists (the value layout of TYPE_TEXT_LIST): counting entries,
// reaching one, and building a list in a memory block. Pure memory work: no
// database, no NotesInit needed. The layout is item.h's and
// docs/formats/items.md's.
#include <cstring>
#include <new>
#include <string>

#include "notes/api/item.h"
#include "notes/api/memory.h"
#include "notes/api/status.h"
#include "notes/store/time_keys.h"

namespace {

using notesrt::store::putWord;
using notesrt::store::wordAt;

// List sizes are passed as a WORD, so no list may grow past what one holds.
constexpr size_t kMaxListSize = 0xFFFF;
constexpr size_t kMaxEntries = 0xFFFF;

// Where the parts of a list lie, once it is known to fit its bytes.
struct ListShape {
  size_t prefix = 0;  // 0 or 2
  size_t count = 0;
  // Offset of the first text, just behind the table of lengths.
  size_t textsStart = 0;
  size_t size = 0;    // bytes the list takes, prefix included
};

// The shape of the list in bytes, or false when it does not fit them.
bool shapeOf(std::string_view bytes, bool prefixed, ListShape *shape) {
  shape->prefix = prefixed ? 2 : 0;
  // The type word, if any, and the count must be there before they are read.
  if (bytes.size() < shape->prefix + 2) return false;
  if (prefixed && wordAt(bytes, 0) != TYPE_TEXT_LIST) return false;
  shape->count = wordAt(bytes, shape->prefix);
  // One length word per entry follows the count, then the texts without separators. A prefixed
  // list of "ab" and "c" has its texts at 2 + 2 + 4 = 8 and takes 11 bytes.
  shape->textsStart = shape->prefix + 2 + 2 * shape->count;
  // Must come before the loop, which reads the whole length table; a count too large for the bytes
  // stops here.
  if (bytes.size() < shape->textsStart) return false;
  size_t size = shape->textsStart;
  for (size_t i = 0; i < shape->count; ++i) size += wordAt(bytes, shape->prefix + 2 + 2 * i);
  // Spare bytes behind the list are accepted, and size tells where it really ends; ListAddEntry
  // compares the two itself.
  if (size > bytes.size()) return false;
  shape->size = size;
  return true;
}

// Holds the lock for one scope and unlocks on each return, but only when the lock succeeded. A
// null bytes() means that it did not.
class LockedMemory {
 public:
  explicit LockedMemory(DHANDLE handle) : handle_(handle), bytes_(static_cast<char *>(OSLock(handle))) {}
  ~LockedMemory() {
    if (bytes_) OSUnlock(handle_);
  }
  LockedMemory(const LockedMemory &) = delete;
  LockedMemory &operator=(const LockedMemory &) = delete;
  char *bytes() const { return bytes_; }

 private:
  DHANDLE handle_;
  char *bytes_;
};

}  // namespace

// No length is passed, so the caller must make sure that the count word, and the type word before
// it if prefixed, can be read.
NOTESAPI WORD ListGetNumEntries(const void *list, BOOL prefixDataType) {
  if (list == nullptr) return 0;
  const auto *bytes = static_cast<const unsigned char *>(list) + (prefixDataType ? 2 : 0);
  // Put together byte by byte, low byte first, so the list may lie at an odd address.
  return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

// Entries count from 0. *retText points into the caller's list, without a terminating zero, and is
// good only as long as that memory is.
NOTESAPI STATUS ListGetText(const void *list, DWORD listLength, BOOL prefixDataType, WORD entryNumber,
                            const char **retText, WORD *retTextLength) {
  if (list == nullptr) return ERR_BAD_PARAMETER;
  const std::string_view bytes(static_cast<const char *>(list), listLength);
  ListShape shape;
  if (!shapeOf(bytes, prefixDataType != 0, &shape)) return ERR_BAD_LIST;
  if (entryNumber >= shape.count) return ERR_LIST_ENTRY;
  size_t offset = shape.textsStart;
  // Texts have no offsets of their own: an entry is reached by adding up the lengths of those
  // before it.
  for (size_t i = 0; i < entryNumber; ++i) offset += wordAt(bytes, shape.prefix + 2 + 2 * i);
  if (retText) *retText = bytes.data() + offset;
  if (retTextLength) *retTextLength = wordAt(bytes, shape.prefix + 2 + 2 * size_t{entryNumber});
  return NOERROR;
}

// Reserves the full capacity at once, since ListAddEntry never enlarges the block. *retListSize is
// the size of an empty list, to be passed on to ListAddEntry.
NOTESAPI STATUS ListAllocate(DWORD capacity, BOOL prefixDataType, DHANDLE *retList, WORD *retListSize) {
  if (retList == nullptr) return ERR_BAD_PARAMETER;
  *retList = NULLHANDLE;
  const WORD emptySize = prefixDataType ? 4 : 2;
  // An empty list takes 2 bytes for its count, or 4 with the type word, so less cannot hold even
  // that.
  if (capacity < emptySize || capacity > kMaxListSize) return ERR_BAD_SIZE;
  DHANDLE handle = NULLHANDLE;
  if (STATUS status = OSMemAlloc(0, capacity, &handle)) return status;
  if (prefixDataType) {
    LockedMemory memory(handle);
    if (memory.bytes() == nullptr) {
      // No unlock follows the free: the destructor skips a block whose lock failed.
      OSMemFree(handle);
      return ERR_BAD_HANDLE;
    }
    memory.bytes()[0] = static_cast<char>(TYPE_TEXT_LIST & 0xFF);
    memory.bytes()[1] = static_cast<char>(TYPE_TEXT_LIST >> 8);
  }
  *retList = handle;
  if (retListSize) *retListSize = emptySize;
  return NOERROR;
}

// Inserts before entryNumber, or appends when it equals the count. The new list is built in a
// string and copied back at the end, so a failure leaves both block and *listSize as they were.
NOTESAPI STATUS ListAddEntry(DHANDLE list, BOOL prefixDataType, WORD *listSize, WORD entryNumber,
                             const char *text, WORD textLength) {
  if (listSize == nullptr || (text == nullptr && textLength != 0)) return ERR_BAD_PARAMETER;
  try {
    DWORD capacity = 0;
    if (OSMemGetSize(list, &capacity) != NOERROR) return ERR_BAD_HANDLE;
    LockedMemory memory(list);
    if (memory.bytes() == nullptr) return ERR_BAD_HANDLE;
    if (*listSize > capacity) return ERR_BAD_LIST;
    const std::string old(memory.bytes(), *listSize);
    ListShape shape;
    // The given size must match the list exactly; bytes left over mean that it does not belong to
    // this list.
    if (!shapeOf(old, prefixDataType != 0, &shape) || shape.size != old.size()) return ERR_BAD_LIST;
    if (entryNumber > shape.count) return ERR_LIST_ENTRY;
    // An entry costs its text plus 2 bytes for its length word.
    const size_t grown = old.size() + 2 + textLength;
    if (shape.count >= kMaxEntries || grown > kMaxListSize || grown > capacity) return ERR_LIST_FULL;

    size_t textOffset = shape.textsStart;
    for (size_t i = 0; i < entryNumber; ++i) textOffset += wordAt(old, shape.prefix + 2 + 2 * i);
    // Where the new length word goes. Inserting "xyz" at 1 into an unprefixed "ab", "c" gives
    // lengthOffset 4, textOffset 8 and a size of 9 + 2 + 3 = 14.
    const size_t lengthOffset = shape.prefix + 2 + 2 * size_t{entryNumber};
    std::string built;
    built.reserve(grown);
    built.append(old, 0, shape.prefix);
    putWord(built, static_cast<WORD>(shape.count + 1));
    built.append(old, shape.prefix + 2, lengthOffset - (shape.prefix + 2));
    putWord(built, textLength);
    // Takes the later length words and the earlier texts in one piece, as they lie side by side in
    // the old list: in that example, the length of "c" and then "ab".
    built.append(old, lengthOffset, textOffset - lengthOffset);
    built.append(text ? text : "", textLength);  // text may lie inside the list: read before writing back
    built.append(old, textOffset, std::string::npos);
    std::memcpy(memory.bytes(), built.data(), built.size());
    *listSize = static_cast<WORD>(built.size());
    return NOERROR;
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  }
}
