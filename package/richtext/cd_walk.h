// The safe walk over a CD record stream of any bytes: one record at a time,
// each either whole (its length fits its header and the bytes that remain) or
// the malformed rest of the stream, after which the walk ends. It never reads
// past the stream and always moves forward, so it ends after at most one step
// per two bytes. Pure arithmetic over cd_record.h: no REXX, no Notes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talvorin {

// What one step of the walk found.
enum class CdWalkStatus : uint8_t {
  Whole,      // a record whose length is at least its header and fits the stream
  Truncated,  // fewer bytes remain than the header needs (one byte, or a part of a long or word header)
  TooShort,   // the length is shorter than the header (0 among them)
  PastEnd,    // the length runs past the end of the stream
};

struct CdWalkRecord {
  size_t offset = 0;          // from the start of the stream
  const uint8_t *at = nullptr;
  uint16_t kind = 0;          // 0 for a malformed rest
  size_t length = 0;          // Whole: the header's length; otherwise every byte that remains
  size_t step = 0;            // bytes to the next record: the length, its pad byte when there is one
  CdWalkStatus status = CdWalkStatus::Whole;
  bool whole() const { return status == CdWalkStatus::Whole; }
};

// Walks size bytes at data (data may be null when size is 0). The caller keeps
// the bytes alive and unchanged while walking.
class CdWalk {
 public:
  CdWalk(const uint8_t *data, size_t size) : data_(data), size_(data != nullptr ? size : 0) {}

  // The next record into *record; false when the stream is done. A record of
  // odd length is followed by its pad byte unless the stream ends right after
  // it (the step then stops at the end). Anything but a whole record covers
  // the rest of the stream and is the last step.
  bool next(CdWalkRecord *record);

  size_t offset() const { return offset_; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace talvorin
