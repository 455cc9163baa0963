// LNRich: the working buffer of a rich-text field (growth in 45000-byte steps,
// appends, inserts, iteration) and the segmenting that turns it into Notes
// items of whole records.
#include "package/richtext/ln_rich.h"

#include <algorithm>
#include <cstring>

#include "notes/api/convert.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/status.h"
#include "package/core/error_context.h"
#include "package/richtext/cd_record.h"

namespace talvorin {

LNRich::LNRich(std::string_view name, uint16_t type, uint16_t flags)
    : LNField(name, type, static_cast<uint16_t>(flags & kRichFlagMask)) {}

// On failure *out is left alone. Typed bytes go straight into the working buffer as a record
// stream; otherwise they become one raw value. A null pointer counts as no bytes, whatever the
// count says.
int32_t LNRich::create(std::string_view name, const void *bytes, size_t count, uint16_t type, bool typed,
                       uint16_t flags, std::unique_ptr<LNRich> *out) {
  if (name.size() > kMaxFieldNameLength) return fieldFailure(kFieldNameTooLong, "LNField Field name too long");
  std::unique_ptr<LNRich> rich(new LNRich(name, type, flags));
  if (bytes == nullptr) count = 0;
  if (typed) {
    rich->setTypedForm(true);
    rich->appendBytes(bytes, count);
  } else if (count > 0) {
    rich->appendValue(std::string(static_cast<const char *>(bytes), count));
  }
  *out = std::move(rich);
  return 0;
}

// Leaves the field in typed form, with the cursor on the last record if there is one.
void LNRich::dump(std::ostream &out) {
  LNField::dump(out);
  loadWorkingBuffer();
  for (const uint8_t *record = firstRecord(); record != nullptr; record = nextRecord()) {
    const CdKindInfo *info = cdKindInfo(cdRecordKind(record, used_ - cursor_));
    out << "      Record: " << (info != nullptr ? info->name : "unknown") << "\n";
  }
}

size_t LNRich::totalLength() {
  if (inTypedForm()) return used_;
  size_t total = 0;
  for (uint32_t n = 1; n <= rawValueCount(); ++n) total += rawValue(n)->size();
  return total;
}

// Distance from the record at offset to the next one, which starts on an even offset: a record of
// 7 bytes gives 8. A length smaller than the record's own header, or one that reaches the end of
// the data, makes the rest count as one record, so a walk over damaged data still ends. offset
// must be below used_.
size_t LNRich::stepAt(size_t offset) const {
  const size_t remaining = used_ - offset;
  const uint8_t *record = buffer_.data() + offset;
  const uint32_t length = cdRecordLength(record, remaining);
  if (length < cdHeaderSize(cdHeaderForm(cdGetWord(record))) || length >= remaining) return remaining;
  return std::min<size_t>(length + (length & 1u), remaining);
}

const uint8_t *LNRich::start() {
  if (!inTypedForm() || used_ == 0) return nullptr;
  cursor_ = 0;
  return buffer_.data();
}

const uint8_t *LNRich::nextRecord() {
  if (cursor_ == kNoCursor || used_ == 0) return nullptr;
  const size_t candidate = cursor_ + stepAt(cursor_);
  // At the end the cursor stays on the last record, so an insert after a finished walk goes before
  // that record, not behind it.
  if (candidate >= used_) return nullptr;
  cursor_ = candidate;
  return buffer_.data() + cursor_;
}

// Grows in whole steps from the present capacity: after loadWorkingBuffer left 100 bytes used of
// 100, asking for 10 more gives 45100. The resize may move the buffer, which invalidates pointers
// returned by start() and nextRecord().
void LNRich::reserveFor(size_t extra) {
  size_t capacity = capacity_;
  while (capacity < used_ + extra) capacity += kRichSegmentSize;
  if (capacity == capacity_) return;
  buffer_.resize(capacity);
  capacity_ = capacity;
}

// The length comes from the record's header, held to the bytes available. An odd record gets a
// zero byte behind it, so 13 bytes take up 14. record must not point into the working buffer,
// since reserveFor may move it before the copy.
void LNRich::appendRecord(const uint8_t *record, size_t available) {
  const size_t length = std::min<size_t>(cdRecordLength(record, available), available);
  if (length < 2) return;
  const size_t step = length + (length & 1u);
  reserveFor(step);
  std::memcpy(buffer_.data() + used_, record, length);
  if (step != length) buffer_[used_ + length] = 0;
  used_ += step;
}

// Takes the bytes as they are, without padding, so they must already be a stream of aligned
// records for the walk to find each one.
void LNRich::appendBytes(const void *bytes, size_t count) {
  if (count == 0) return;
  reserveFor(count);
  std::memcpy(buffer_.data() + used_, bytes, count);
  used_ += count;
}

// Needs a cursor set by start(). The cursor keeps its offset and so stands on the new record
// afterwards; nextRecord() then leads to the one that was there before.
int32_t LNRich::insertRecordAtCursor(const uint8_t *record, size_t available) {
  if (cursor_ == kNoCursor) {
    addErrorText("LNRich: Failure due to lack of data to work with");
    setErrorCode(kRichNoData);
    return kRichNoData;
  }
  const size_t length = std::min<size_t>(cdRecordLength(record, available), available);
  if (length < 2) return 0;
  const size_t step = length + (length & 1u);
  size_t capacity = capacity_;
  while (capacity < used_ + step) capacity += kRichSegmentSize;
  // The new buffer is put together from the bytes before the cursor, the record with its padding,
  // and the rest. The old buffer lives until all are copied, so record may point into it.
  std::vector<uint8_t> grown(capacity);
  std::memcpy(grown.data(), buffer_.data(), cursor_);
  std::memcpy(grown.data() + cursor_, record, length);
  if (step != length) grown[cursor_ + length] = 0;
  std::memcpy(grown.data() + cursor_ + step, buffer_.data() + cursor_, used_ - cursor_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
  used_ += step;
  return 0;
}

// Joins the raw values end to end, which also mends records cut between two values. The cursor is
// unset afterwards, so start() must come before a walk or an insert. In typed form nothing
// changes, the cursor included.
void LNRich::loadWorkingBuffer() {
  if (inTypedForm()) return;
  std::vector<uint8_t> buffer(totalLength());
  size_t offset = 0;
  for (uint32_t n = 1; n <= rawValueCount(); ++n) {
    const std::string &segment = *rawValue(n);
    std::memcpy(buffer.data() + offset, segment.data(), segment.size());
    offset += segment.size();
  }
  buffer_ = std::move(buffer);
  capacity_ = used_ = offset;
  cursor_ = kNoCursor;
  // The values are dropped and the form is switched only after the copy, because totalLength() and
  // the loop read the raw values.
  clearValues();
  setTypedForm(true);
}

int32_t LNRich::synchronize() {
  if (!inTypedForm()) return 0;
  clearValues();
  size_t segmentStart = 0;
  size_t segmentSize = 0;
  for (size_t offset = 0; offset < used_;) {
    const size_t step = stepAt(offset);
    // Records of 30000, 20000 and 10000 bytes give two segments of 30000 each, because 30000 +
    // 20000 is over the limit. The test for a non-empty segment lets a single record larger than
    // the limit have a segment of its own instead of producing an empty one first.
    if (segmentSize != 0 && segmentSize + step > kRichSegmentSize) {
      appendValue(std::string(reinterpret_cast<const char *>(buffer_.data() + segmentStart), segmentSize));
      segmentStart = offset;
      segmentSize = 0;
    }
    segmentSize += step;
    offset += step;
  }
  if (segmentSize != 0)
    appendValue(std::string(reinterpret_cast<const char *>(buffer_.data() + segmentStart), segmentSize));
  // Swapping with an empty vector gives the memory back; clear() would keep it allocated.
  std::vector<uint8_t>().swap(buffer_);
  capacity_ = used_ = 0;
  cursor_ = kNoCursor;
  setTypedForm(false);
  return 0;
}

namespace {

int32_t richFailure(int32_t code, const char *text) {
  addErrorText(text);
  setErrorCode(code);
  return code;
}

// Where the next piece of text[from..] ends: after at most kRichSegmentSize
// bytes, right after the last line end in them; without one, between two
// UTF-8 characters. A CR LF pair is never cut.
size_t pieceEnd(std::string_view text, size_t from, std::string_view delimiter) {
  const size_t limit = from + kRichSegmentSize;
  if (limit >= text.size()) return text.size();
  if (!delimiter.empty()) {
    if (limit - from >= delimiter.size()) {
      // The search starts where a delimiter would end exactly at the limit: with a limit of 45000
      // and two bytes, at 44998. A hit before from belongs to an earlier piece and is refused.
      const size_t found = text.rfind(delimiter, limit - delimiter.size());
      if (found != std::string_view::npos && found >= from) return found + delimiter.size();
    }
  } else {
    for (size_t at = limit; at > from; --at) {
      const char c = text[at - 1];
      if (c == '\n' || (c == '\r' && text[at] != '\n')) return at;
    }
  }
  size_t cut = limit;
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If a four-byte character starts at
  // 44998, the cut moves back from 45000 to 44998. Three steps reach the start of any valid
  // character; if they do not, the text is not UTF-8 and is cut at the limit.
  for (size_t back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 || cut == from ? limit : cut;
}

// Frees a Notes memory handle when it goes out of scope.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  ~MemoryBlock() {
    if (handle != NULLHANDLE) OSMemFree(handle);
  }
  MemoryBlock(const MemoryBlock &) = delete;
  MemoryBlock &operator=(const MemoryBlock &) = delete;
  // Whoever frees the handle early must set it back to NULLHANDLE, or the destructor frees it a
  // second time.
  DHANDLE handle = NULLHANDLE;
};

// A block of the item type word and bytes; false when it cannot be had.
STATUS valueBlock(WORD type, std::string_view bytes, MemoryBlock *block, bool *locked) {
  *locked = true;
  // The two extra bytes hold the item type word, low byte first. If a later step fails, the handle
  // stays in block and its destructor frees it.
  STATUS status = OSMemAlloc(0, static_cast<DWORD>(bytes.size() + 2), &block->handle);
  if (status != NOERROR || block->handle == NULLHANDLE) return status != NOERROR ? status : ERR_MEMORY;
  auto *address = static_cast<char *>(OSLock(block->handle));
  if (address == nullptr) {
    *locked = false;
    return ERR_BAD_HANDLE;
  }
  address[0] = static_cast<char>(type & 0xFF);
  address[1] = static_cast<char>(type >> 8);
  if (!bytes.empty()) std::memcpy(address + 2, bytes.data(), bytes.size());
  OSUnlock(block->handle);
  return NOERROR;
}

}  // namespace

// Replaces the content rather than adding to it. The text is converted piece by piece, and the
// result of each becomes one raw value. The size is checked first, so a bad one leaves the old
// content alone; a later failure leaves the field empty, not half filled.
int32_t LNRich::addConvertedText(std::string_view text, const std::string &lineDelimiter, uint16_t paraDelimiter,
                                 int32_t face, int32_t attributes, int32_t colour, int32_t pointSize, bool styleFlag,
                                 const std::string &styleName) {
  if (pointSize < 2 || pointSize > 72)
    return richFailure(kRichFontSizeOutOfRange, "LNRich: Font size must be between 2 and 72");
  // One byte each, from the lowest up: face, attributes, colour, size. Face 1, attributes 1,
  // colour 0 and size 10 give 0x0A000101.
  const DWORD fontId = static_cast<DWORD>(face & 0xFF) | (static_cast<DWORD>(attributes & 0xFF) << 8) |
                       (static_cast<DWORD>(colour & 0xFF) << 16) | (static_cast<DWORD>(pointSize & 0xFF) << 24);
  // synchronize() is called for its change to raw form; the values it makes are thrown away at
  // once.
  synchronize();
  clearValues();
  for (size_t from = 0; from < text.size();) {
    const size_t end = pieceEnd(text, from, lineDelimiter);
    const std::string_view piece = text.substr(from, end - from);
    from = end;
    MemoryBlock input;
    bool locked = true;
    if (valueBlock(TYPE_TEXT, piece, &input, &locked) != NOERROR) {
      clearValues();
      return richFailure(kRichMemAllocFailed, "LNRich: Internal OSMemAlloc error");
    }
    DHANDLE resultHandle = NULLHANDLE;
    DWORD resultLength = 0;
    const STATUS status = ConvertItemToComposite(
        BLOCKID{input.handle, 0, 0}, static_cast<DWORD>(piece.size() + 2), fontId, lineDelimiter.c_str(),
        paraDelimiter, &resultHandle, &resultLength, styleFlag ? 1 : 0, styleFlag ? styleName.c_str() : nullptr, 0, 0);
    OSMemFree(input.handle);
    input.handle = NULLHANDLE;
    if (status != NOERROR) {
      clearValues();
      return richFailure(kRichToCompositeFailed, "LNRich: Internal ConvertItemToComposite error");
    }
    if (resultHandle == NULLHANDLE) continue;
    MemoryBlock output;
    output.handle = resultHandle;
    const char *bytes = static_cast<const char *>(OSLock(resultHandle));
    if (bytes == nullptr) {
      clearValues();
      return richFailure(kRichLockFailed, "LNRich: Internal OSLock error");
    }
    // The converted block starts with its own type word, which the raw value must not contain.
    if (resultLength > 2) appendValue(std::string(bytes + 2, resultLength - 2));
    OSUnlock(resultHandle);
  }
  return 0;
}

// Converts segment by segment and strings the texts together. The field is left in raw form, and
// after a failure the text is empty.
int32_t LNRich::convertToText(const std::string &lineDelimiter, uint16_t lineLength, uint16_t flag, std::string *text) {
  text->clear();
  synchronize();
  for (uint32_t n = 1; n <= rawValueCount(); ++n) {
    const std::string &segment = *rawValue(n);
    MemoryBlock input;
    bool locked = true;
    if (valueBlock(TYPE_COMPOSITE, segment, &input, &locked) != NOERROR) {
      text->clear();
      // locked tells a block that was allocated but could not be locked from one that could not be
      // allocated.
      if (!locked) return richFailure(kRichLockBlockFailed, "LNRich: Internal OSLockBlock error");
      return richFailure(kRichMemAllocFailed, "LNRich: Internal OSMemAlloc error");
    }
    DHANDLE resultHandle = NULLHANDLE;
    DWORD resultLength = 0;
    const STATUS status = ConvertItemToText(BLOCKID{input.handle, 0, 0}, static_cast<DWORD>(segment.size() + 2),
                                            lineDelimiter.c_str(), lineLength, &resultHandle, &resultLength,
                                            flag != 0 ? 1 : 0);
    OSMemFree(input.handle);
    input.handle = NULLHANDLE;
    if (status != NOERROR) {
      text->clear();
      return richFailure(kRichToTextFailed, "LNRich: Internal ConvertItemToText error");
    }
    if (resultHandle == NULLHANDLE) continue;
    MemoryBlock output;
    output.handle = resultHandle;
    const char *bytes = static_cast<const char *>(OSLock(resultHandle));
    if (bytes == nullptr) {
      text->clear();
      return richFailure(kRichLockFailed, "LNRich: Internal OSLock error");
    }
    // Unlike the composite result in addConvertedText, this one is taken from its first byte, with
    // no type word skipped.
    text->append(bytes, resultLength);
    OSUnlock(resultHandle);
  }
  return 0;
}

}  // namespace talvorin
