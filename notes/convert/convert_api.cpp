// The C API of notes/api/convert.h: reads the value out of a memory block,
// runs the conversion of text_to_composite.cpp or composite_to_text.cpp and
// hands the result back in a new memory block. No exception leaves here.
#include "notes/api/convert.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "notes/api/status.h"
#include "notes/convert/composite_to_text.h"
#include "notes/convert/text_to_composite.h"

namespace {

using notesrt::convert::CompositeLayout;
using notesrt::convert::TextLayout;

// The value a block holds (type word included), read while locked.
class LockedValue {
 public:
  // Checks run from handle to bounds to lock, and the first that fails leaves its status with type
  // 0 and an empty value. Callers must therefore test status() before using either.
  LockedValue(BLOCKID block, DWORD length) : block_(block) {
    DWORD size = 0;
    if (block.pool == NULLHANDLE || OSMemGetSize(block.pool, &size) != NOERROR) {
      status_ = ERR_BAD_HANDLE;
      return;
    }
    // The length must cover at least the two-byte type word. The sum is formed in 64 bits because
    // in 32 bits an offset of 16 plus a length of 0xFFFFFFF8 would wrap to 8 and pass the bound.
    if (length < 2 || static_cast<uint64_t>(block.block) + length > size) {
      status_ = ERR_BAD_PARAMETER;
      return;
    }
    const char *bytes = static_cast<const char *>(OSLockBlock(block));
    if (bytes == nullptr) {
      status_ = ERR_BAD_HANDLE;
      return;
    }
    // Set only once the lock has succeeded, so the destructor never unlocks a block that an early
    // return left unlocked.
    locked_ = true;
    type_ = static_cast<WORD>(static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8));
    // Borrows the block's bytes without copying, so the view must not be used after this object is
    // destroyed. A length of 2 gives an empty value.
    value_ = std::string_view(bytes + 2, length - 2);
  }
  ~LockedValue() {
    if (locked_) OSUnlockBlock(block_);
  }
  // A copy would unlock the same block a second time.
  LockedValue(const LockedValue &) = delete;
  LockedValue &operator=(const LockedValue &) = delete;

  STATUS status() const { return status_; }
  WORD type() const { return type_; }
  std::string_view value() const { return value_; }

 private:
  BLOCKID block_;
  STATUS status_ = NOERROR;
  bool locked_ = false;
  WORD type_ = 0;
  std::string_view value_;
};

// A new memory block holding bytes (none for no bytes).
STATUS handBack(const std::string &bytes, DHANDLE *retHandle, DWORD *retLength) {
  // Leaves the outputs untouched, so an empty result reaches the caller as success with the
  // NULLHANDLE and 0 that both entry points store first.
  if (bytes.empty()) return NOERROR;
  if (bytes.size() > UINT32_MAX) return ERR_BAD_SIZE;
  DHANDLE handle = NULLHANDLE;
  const STATUS status = OSMemAlloc(0, static_cast<DWORD>(bytes.size()), &handle);
  if (status != NOERROR) return status;
  void *address = OSLock(handle);
  if (address == nullptr) {
    // The handle has not been given to the caller yet, so it has to be freed here or it would
    // leak.
    OSMemFree(handle);
    return ERR_BAD_HANDLE;
  }
  std::memcpy(address, bytes.data(), bytes.size());
  OSUnlock(handle);
  *retHandle = handle;
  *retLength = static_cast<DWORD>(bytes.size());
  return NOERROR;
}

std::string_view textOf(const char *text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

}  // namespace

NOTESAPI STATUS ConvertItemToComposite(BLOCKID textValue, DWORD textValueLength, DWORD fontId,
                                       const char *lineDelimiter, WORD paraDelimiter, DHANDLE *retHandle,
                                       DWORD *retLength, WORD styleFlag, const char *styleName, WORD /*reserved1*/,
                                       WORD /*reserved2*/) {
  if (retHandle == nullptr || retLength == nullptr) return ERR_BAD_PARAMETER;
  *retHandle = NULLHANDLE;
  *retLength = 0;
  try {
    // With styleFlag 0 the name is not read at all, so an overlong one is not refused.
    const std::string_view style = styleFlag != 0 ? textOf(styleName) : std::string_view();
    if (style.size() > MAXSTYLENAME) return ERR_BAD_PARAMETER;
    std::string stream;
    {
      // The inner scope ends the lock before handBack allocates; stream lives outside it because
      // it owns its bytes.
      LockedValue value(textValue, textValueLength);
      if (value.status() != NOERROR) return value.status();
      if (value.type() != TYPE_TEXT) return ERR_BAD_PARAMETER;
      const CompositeLayout layout{fontId, textOf(lineDelimiter), paraDelimiter, style};
      std::string records = notesrt::convert::textToComposite(value.value(), layout);
      // Happens for a value that is only a type word: success without a block, rather than a
      // composite with no records.
      if (records.empty()) return NOERROR;
      stream.reserve(records.size() + 2);
      // Low byte first, the order in which LockedValue reads a type word, so ConvertItemToText can
      // take the result as it is.
      stream.push_back(static_cast<char>(TYPE_COMPOSITE & 0xFF));
      stream.push_back(static_cast<char>(TYPE_COMPOSITE >> 8));
      stream.append(records);
    }
    return handBack(stream, retHandle, retLength);
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS ConvertItemToText(BLOCKID value, DWORD valueLength, const char *lineDelimiter, WORD lineLength,
                                  DHANDLE *retHandle, DWORD *retLength, WORD expandTabs) {
  if (retHandle == nullptr || retLength == nullptr) return ERR_BAD_PARAMETER;
  *retHandle = NULLHANDLE;
  *retLength = 0;
  try {
    std::string text;
    {
      LockedValue locked(value, valueLength);
      if (locked.status() != NOERROR) return locked.status();
      const TextLayout layout{textOf(lineDelimiter), lineLength, expandTabs != 0};
      if (locked.type() == TYPE_COMPOSITE) text = notesrt::convert::compositeToText(locked.value(), layout);
      else if (locked.type() == TYPE_TEXT) text = notesrt::convert::plainTextToText(locked.value(), layout);
      else return ERR_BAD_PARAMETER;
    }
    // Unlike the composite result, this text carries no type word and no terminating NUL;
    // retLength alone tells where it ends.
    return handBack(text, retHandle, retLength);
  } catch (const std::bad_alloc &) {
    return ERR_MEMORY;
  } catch (...) {
    return ERR_MEMORY;
  }
}
