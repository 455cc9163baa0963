// LNRich: a rich-text field (TYPE_RICHTEXT) as a CD record stream. In typed
// form the whole stream sits in one working buffer, records appended and
// inserted there; in raw form it is a list of segments of whole records, each
// at most 45000 bytes, that become one Notes item each. Worker process only;
// objects live within one call. The records are cd_record.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "package/documents/ln_field.h"

namespace talvorin {

inline constexpr int32_t kRichNoData = 71401;  // "LNRich: Failure due to lack of data to work with"
// The conversions' codes (addConvertedText, convertToText).
inline constexpr int32_t kRichMemAllocFailed = 71403;      // "LNRich: Internal OSMemAlloc error"
inline constexpr int32_t kRichLockBlockFailed = 71404;     // "LNRich: Internal OSLockBlock error"
inline constexpr int32_t kRichLockFailed = 71405;          // "LNRich: Internal OSLock error"
inline constexpr int32_t kRichToTextFailed = 71406;        // "LNRich: Internal ConvertItemToText error"
inline constexpr int32_t kRichToCompositeFailed = 71407;   // "LNRich: Internal ConvertItemToComposite error"
inline constexpr int32_t kRichFontSizeOutOfRange = 71408;  // "LNRich: Font size must be between 2 and 72"
// The working buffer grows by this much; a segment is at most this long
// unless it is one record that alone is longer.
inline constexpr size_t kRichSegmentSize = 45000;
// Only these flags survive on a rich-text item: sign, seal, protected.
inline constexpr uint16_t kRichFlagMask = 0x0203;

// Records are read from and appended at addresses (const uint8_t *) that
// point into the working buffer; such an address stays valid until the next
// call that changes the object.
class LNRich : public LNField {
 public:
  // Builds a rich-text field named name (71201 for a name longer than 32
  // characters: *out is then untouched) of item type type with flags AND
  // 0x203. count bytes (bytes may be null when count is 0) become the working
  // buffer (typed true: capacity = used = count) or the first raw value (typed
  // false; none for count 0).
  static int32_t create(std::string_view name, const void *bytes, size_t count, uint16_t type, bool typed,
                        uint16_t flags, std::unique_ptr<LNRich> *out);

  void setFlags(uint16_t flags) override { LNField::setFlags(flags & kRichFlagMask); }
  void setSummary() override {}
  void setReadWriters() override {}
  void setNames() override {}
  void setReaders() override {}
  void dump(std::ostream &out) override;

  // Typed form: the used bytes; raw form: the sum of the segment sizes.
  size_t totalLength();
  size_t capacity() const { return capacity_; }

  // In typed form with bytes: puts the cursor on the first record and returns
  // the start of the stream; otherwise nullptr.
  const uint8_t *start();
  const uint8_t *firstRecord() { return start(); }
  // The record after the cursor (the cursor moves there), or nullptr when
  // there is none (the cursor stays). A record whose length is shorter than
  // its header ends the iteration.
  const uint8_t *nextRecord();

  // Appends one record (its length from its header; an odd length is followed
  // by a 0 pad byte). Typed form only (loadWorkingBuffer first). The cursor
  // does not move. available bounds what may be read at record.
  void appendRecord(const uint8_t *record, size_t available);
  // Appends count bytes as they are (no pad byte): whole records are the
  // caller's business.
  void appendBytes(const void *bytes, size_t count);
  // Inserts one record before the cursor's record (padded as appendRecord);
  // the cursor then points at the inserted record. 71401 "LNRich: Failure due
  // to lack of data to work with" when there is no cursor.
  int32_t insertRecordAtCursor(const uint8_t *record, size_t available);

  // Raw form to typed form: the segments, concatenated, become the working
  // buffer; the raw value list is emptied. Nothing in typed form.
  void loadWorkingBuffer();
  // Typed form to raw form (segmenting): whole records are gathered into
  // segments of at most 45000 bytes; a record longer than that is a segment
  // of its own. No segment for an empty stream. Always 0.
  int32_t synchronize() override;

  // The conversions between text and the stream, through the runtime's
  // ConvertItemToComposite and ConvertItemToText (notes/api/convert.h). Each
  // failure adds its "LNRich: " text and records its code.
  //
  // Add converted text: replaces the content by the composite data of text,
  // converted in pieces of at most 45000 bytes, each ending after the last
  // line end it holds (else between two characters); the object is then in
  // raw form with one segment per piece. 71408 "LNRich: Font size must be
  // between 2 and 72" for a point size outside 2..72 (nothing changed);
  // 71403 "LNRich: Internal OSMemAlloc error", 71407 "LNRich: Internal
  // ConvertItemToComposite error", 71405 "LNRich: Internal OSLock error"
  // (the content is then empty). Face, attributes and colour are taken as
  // their low bytes.
  int32_t addConvertedText(std::string_view text, const std::string &lineDelimiter, uint16_t paraDelimiter,
                           int32_t face, int32_t attributes, int32_t colour, int32_t pointSize, bool styleFlag,
                           const std::string &styleName);
  // Convert to text: the text of every segment, each converted on its own,
  // into *text (replaced). 71403 "LNRich: Internal OSMemAlloc error", 71404
  // "LNRich: Internal OSLockBlock error", 71406 "LNRich: Internal
  // ConvertItemToText error", 71405 "LNRich: Internal OSLock error" (*text
  // then empty). Leaves the object in raw form.
  int32_t convertToText(const std::string &lineDelimiter, uint16_t lineLength, uint16_t flag, std::string *text);

 protected:
  // For fields built on LNRich (the stem conversions' LNRichStem).
  LNRich(std::string_view name, uint16_t type, uint16_t flags);

 private:
  // Bytes from offset to the end of the record there (pad included, never
  // beyond used); a record that is malformed or reaches beyond used takes
  // what remains.
  size_t stepAt(size_t offset) const;
  void reserveFor(size_t extra);

  std::vector<uint8_t> buffer_;  // size() is the capacity
  size_t capacity_ = 0;
  size_t used_ = 0;
  static constexpr size_t kNoCursor = SIZE_MAX;
  size_t cursor_ = kNoCursor;  // offset of the current record
};

}  // namespace talvorin
