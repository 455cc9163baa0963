// The safe walk over a CD record stream: header checks before any field is
// read, and a malformed rest handed back whole so that no byte is lost.
#include "package/richtext/cd_walk.h"

#include "package/richtext/cd_record.h"

namespace talvorin {

bool CdWalk::next(CdWalkRecord *record) {
  if (offset_ >= size_) return false;
  const size_t remaining = size_ - offset_;
  const uint8_t *at = data_ + offset_;
  *record = CdWalkRecord{};
  record->offset = offset_;
  record->at = at;
  CdWalkStatus status = CdWalkStatus::Whole;
  size_t length = 0;
  if (remaining < 2) {
    status = CdWalkStatus::Truncated;
  } else {
    const size_t header = cdHeaderSize(cdHeaderForm(cdGetWord(at)));
    if (remaining < header) {
      status = CdWalkStatus::Truncated;
    } else {
      length = cdRecordLength(at, remaining);
      if (length < header) status = CdWalkStatus::TooShort;
      else if (length > remaining) status = CdWalkStatus::PastEnd;
    }
  }
  record->status = status;
  if (status != CdWalkStatus::Whole) {
    record->length = record->step = remaining;
    offset_ = size_;
    return true;
  }
  record->kind = cdRecordKind(at, remaining);
  record->length = length;
  record->step = length + (length & 1u) <= remaining ? length + (length & 1u) : length;
  offset_ += record->step;
  return true;
}

}  // namespace talvorin
