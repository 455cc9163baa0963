// The CD record arithmetic the runtime's conversions need: header forms, the
// kinds they make or read, and little-endian field access. The runtime keeps
// its own copy because nothing below the package includes a package header;
// docs/formats/rich-text.md is the one description of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notesrt::convert {

enum CdKind : uint16_t {
  kCdParagraph = 0x81,
  kCdPabReference = 0x83,
  kCdTableBegin = 0xA3,
  kCdTableCell = 0xA4,
  kCdTableEnd = 0xA5,
  kCdStyleName = 0xA6,
  kCdPabDefinition = 0xFF82,
  kCdText = 0xFF85,
  kCdLink2 = 0xFF91,
  kCdButton = 0xFFAB,
};

// Where the text of the kinds that carry one begins.
inline constexpr size_t kCdTextOffset = 8;
inline constexpr size_t kCdLink2TextOffset = 6;
inline constexpr size_t kCdButtonTextOffset = 16;

inline uint16_t cdWord(const unsigned char *at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

inline void putWord(std::string &out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

inline void putDword(std::string &out, uint32_t value) {
  putWord(out, static_cast<uint16_t>(value & 0xFFFF));
  putWord(out, static_cast<uint16_t>(value >> 16));
}

// One record of a stream: its kind (the low byte for the byte form), its
// length (header included) and where its header ends.
struct CdRecordView {
  uint16_t kind = 0;
  uint32_t length = 0;
  size_t headerSize = 0;
};

// The record at offset of stream; false when no whole header fits there, its
// length is shorter than its header or it reaches beyond the stream.
inline bool cdRecordAt(std::string_view stream, size_t offset, CdRecordView *record) {
  const size_t available = stream.size() - offset;
  if (available < 2) return false;
  const auto *at = reinterpret_cast<const unsigned char *>(stream.data() + offset);
  const uint16_t first = cdWord(at);
  if (first < 0x0100) {
    if (available < 6) return false;
    *record = {first, static_cast<uint32_t>(cdWord(at + 2) | (static_cast<uint32_t>(cdWord(at + 4)) << 16)), 6};
  } else if (first >= 0xFF00) {
    if (available < 4) return false;
    *record = {first, cdWord(at + 2), 4};
  } else {
    *record = {static_cast<uint16_t>(first & 0xFF), static_cast<uint32_t>(first >> 8), 2};
  }
  return record->length >= record->headerSize && record->length <= available;
}

}  // namespace notesrt::convert
