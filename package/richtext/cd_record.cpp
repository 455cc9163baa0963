// The kind table of the CD records and the header arithmetic.
#include "package/richtext/cd_record.h"

#include <algorithm>
#include <iterator>

namespace talvorin {

namespace {

using enum CdHeaderForm;

// Reads a record's kind, length and distance to the next record from its first bytes, and writes
// such headers back. The readers take one path: the little-endian first word picks the header
// form, and the whole header must fit before a length is read. Only cdKindInfo consults this
// table, so the header functions also handle kinds that have no row here.
constexpr CdKindInfo kKinds[] = {
    {SIG_CD_PARAGRAPH, "SIG_CD_PARAGRAPH", Byte, 2},
    {SIG_CD_PABREFERENCE, "SIG_CD_PABREFERENCE", Byte, 4},
    {SIG_CD_BITMAPHEADER, "SIG_CD_BITMAPHEADER", Long, 0},
    {SIG_CD_GRAPHIC, "SIG_CD_GRAPHIC", Long, 0},
    {SIG_CD_CGMMETA, "SIG_CD_CGMMETA", Long, 0},
    {SIG_CD_PMMETAHEADER, "SIG_CD_PMMETAHEADER", Long, 0},
    {SIG_CD_WINMETAHEADER, "SIG_CD_WINMETAHEADER", Long, 0},
    {SIG_CD_MACMETAHEADER, "SIG_CD_MACMETAHEADER", Long, 0},
    {SIG_CD_TABLEBEGIN, "SIG_CD_TABLEBEGIN", Byte, 14},
    {SIG_CD_TABLECELL, "SIG_CD_TABLECELL", Byte, 18},
    {SIG_CD_TABLEEND, "SIG_CD_TABLEEND", Byte, 6},
    {SIG_CD_STYLENAME, "SIG_CD_STYLENAME", Byte, 44},
    {SIG_CD_HOTSPOTEND, "SIG_CD_HOTSPOTEND", Byte, 2},
    {SIG_CD_PABDEFINITION, "SIG_CD_PABDEFINITION", Word, 70},
    {SIG_CD_TEXT, "SIG_CD_TEXT", Word, 8},
    {SIG_CD_FONTTABLE, "SIG_CD_FONTTABLE", Word, 6},
    {SIG_CD_HEADER, "SIG_CD_HEADER", Word, 43},
    {SIG_CD_LINK2, "SIG_CD_LINK2", Word, 6},
    {SIG_CD_LINKEXPORT2, "SIG_CD_LINKEXPORT2", Word, 44},
    {SIG_CD_DDEBEGIN, "SIG_CD_DDEBEGIN", Word, 288},
    {SIG_CD_DDEEND, "SIG_CD_DDEEND", Word, 8},
    {SIG_CD_OLEBEGIN, "SIG_CD_OLEBEGIN", Word, 18},
    {SIG_CD_OLEEND, "SIG_CD_OLEEND", Word, 8},
    {SIG_CD_HOTSPOTBEGIN, "SIG_CD_HOTSPOTBEGIN", Word, 12},
    {SIG_CD_BUTTON, "SIG_CD_BUTTON", Word, 16},
};

// The binary search in cdKindInfo needs ascending kinds, so a misplaced row stops the build.
static_assert(std::is_sorted(std::begin(kKinds), std::end(kKinds),
                             [](const CdKindInfo &a, const CdKindInfo &b) { return a.kind < b.kind; }));

}  // namespace

const CdKindInfo *cdKindInfo(uint16_t kind) {
  const auto *found = std::lower_bound(std::begin(kKinds), std::end(kKinds), kind,
                                       [](const CdKindInfo &entry, uint16_t k) { return entry.kind < k; });
  // The search stops at the first kind not below the wanted one, so 0x82 lands on the 0x83 row and
  // must be turned down here.
  return found != std::end(kKinds) && found->kind == kind ? found : nullptr;
}

size_t cdHeaderSize(CdHeaderForm form) {
  switch (form) {
    case Long: return 6;
    case Word: return 4;
    case Byte: return 2;
  }
  return 2;
}

// A high byte of 0 or 0xFF marks the longer forms; any other is itself the length, so 0x0EA3 is
// kind 0xA3 with length 14.
CdHeaderForm cdHeaderForm(uint16_t firstWord) {
  if (firstWord < 0x0100) return Long;
  if (firstWord >= 0xFF00) return Word;
  return Byte;
}

uint16_t cdGetWord(const uint8_t *at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t cdGetDword(const uint8_t *at) {
  // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

void cdPutWord(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void cdPutDword(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t cdRecordKind(const uint8_t *record, size_t available) {
  if (record == nullptr || available < 2) return 0;
  const uint16_t w = cdGetWord(record);
  const CdHeaderForm form = cdHeaderForm(w);
  if (available < cdHeaderSize(form)) return 0;
  return form == Byte ? static_cast<uint16_t>(w & 0xFF) : w;
}

// Returns the stored length unchecked against the header size or available; CdWalk::next makes
// both comparisons itself.
uint32_t cdRecordLength(const uint8_t *record, size_t available) {
  if (record == nullptr || available < 2) return 0;
  const uint16_t w = cdGetWord(record);
  const CdHeaderForm form = cdHeaderForm(w);
  if (available < cdHeaderSize(form)) return 0;
  switch (form) {
    case Long: return cdGetDword(record + 2);
    case Word: return cdGetWord(record + 2);
    case Byte: return w >> 8;
  }
  return 0;
}

// Length 7 steps 8, length 8 steps 8. A step of 0 makes no progress, so a loop must stop on it.
uint32_t cdRecordStep(const uint8_t *record, size_t available) {
  const uint32_t length = cdRecordLength(record, available);
  return length + (length & 1u);
}

void cdWriteHeader(uint8_t *record, uint16_t kind, CdHeaderForm form, uint32_t length) {
  switch (form) {
    case Long:
      cdPutWord(record, kind);
      cdPutDword(record + 2, length);
      break;
    case Word:
      cdPutWord(record, kind);
      cdPutWord(record + 2, static_cast<uint16_t>(length));
      break;
    // The length must be 1 to 254 here, because a second byte of 0 or 0xFF would read back as
    // another form.
    case Byte:
      record[0] = static_cast<uint8_t>(kind);
      record[1] = static_cast<uint8_t>(length);
      break;
  }
}

}  // namespace talvorin
