// CD records: the composite-data records of a Notes rich-text item, as the
// package reads and composes them. The three header forms, the kinds the
// package knows with their default lengths, and the kind and length of a
// record at an address. Pure data and arithmetic: no Notes calls, no REXX.
// docs/formats/rich-text.md describes every record the package builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvorin {

// How a record's header is laid out, told by its first 16-bit word w.
enum class CdHeaderForm : uint8_t {
  Long,  // w < 0x0100: w, then a 32-bit length (6 bytes)
  Word,  // w >= 0xFF00: w, then a 16-bit length (4 bytes)
  Byte,  // otherwise: kind byte, length byte (2 bytes)
};

// The record kinds the package compares with or builds (signature values: the
// kind byte for the byte form, the whole first word for the others).
enum CdKind : uint16_t {
  SIG_CD_PARAGRAPH = 0x81,
  SIG_CD_PABREFERENCE = 0x83,
  SIG_CD_BITMAPHEADER = 0x95,
  SIG_CD_GRAPHIC = 0x99,
  SIG_CD_CGMMETA = 0x9D,
  SIG_CD_PMMETAHEADER = 0x9E,
  SIG_CD_WINMETAHEADER = 0x9F,
  SIG_CD_MACMETAHEADER = 0xA0,
  SIG_CD_TABLEBEGIN = 0xA3,
  SIG_CD_TABLECELL = 0xA4,
  SIG_CD_TABLEEND = 0xA5,
  SIG_CD_STYLENAME = 0xA6,
  SIG_CD_HOTSPOTEND = 0xAA,
  SIG_CD_PABDEFINITION = 0xFF82,
  SIG_CD_TEXT = 0xFF85,
  SIG_CD_FONTTABLE = 0xFF8B,
  SIG_CD_HEADER = 0xFF8E,
  SIG_CD_LINK2 = 0xFF91,
  SIG_CD_LINKEXPORT2 = 0xFF92,
  SIG_CD_DDEBEGIN = 0xFFA1,
  SIG_CD_DDEEND = 0xFFA2,
  SIG_CD_OLEBEGIN = 0xFFA7,
  SIG_CD_OLEEND = 0xFFA8,
  SIG_CD_HOTSPOTBEGIN = 0xFFA9,
  SIG_CD_BUTTON = 0xFFAB,
};

// One known kind: its name, header form, and the length of the record the
// package builds by default (0 for kinds it only reads).
struct CdKindInfo {
  uint16_t kind;
  const char *name;
  CdHeaderForm form;
  uint16_t defaultLength;
};

// The known kinds, ascending by kind; nullptr for a kind not in the table.
const CdKindInfo *cdKindInfo(uint16_t kind);

// Header size of a form: 6, 4 or 2 bytes.
size_t cdHeaderSize(CdHeaderForm form);

// The form told by a first word.
CdHeaderForm cdHeaderForm(uint16_t firstWord);

// Kind and length of the record at record, of which available bytes may be
// read. Both are 0 when the header does not fit in available (or record is
// null). The kind of a byte-form record is its low byte (0xA3, not 0x0EA3).
uint16_t cdRecordKind(const uint8_t *record, size_t available);
uint32_t cdRecordLength(const uint8_t *record, size_t available);
// The length rounded up to an even number: where the next record begins.
uint32_t cdRecordStep(const uint8_t *record, size_t available);

// Writes a header of the kind's form for a record of length bytes into the
// first bytes of record (which holds at least the header size).
void cdWriteHeader(uint8_t *record, uint16_t kind, CdHeaderForm form, uint32_t length);

// Little-endian access to record fields (no alignment needed).
uint16_t cdGetWord(const uint8_t *at);
uint32_t cdGetDword(const uint8_t *at);
void cdPutWord(uint8_t *at, uint16_t value);
void cdPutDword(uint8_t *at, uint32_t value);

}  // namespace talvorin
