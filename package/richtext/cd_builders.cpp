// The record layouts of the CD record builders, as tables, and the builders'
// setters with their limits and messages.
#include "package/richtext/cd_builders.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "package/core/error_context.h"

namespace talvorin {

namespace {

// Field tables, one per kind; the builders' Field enums index them.
constexpr CdFieldLayout kParagraph[] = {{"header", 0, 2}};
// Enumerator order in the class and entry order here must match, because number(PabId) reads
// whatever entry 0 describes. Offsets count from the record start, so the first field sits behind
// the header, here at byte 2.
constexpr CdFieldLayout kPabReference[] = {{"PABID", 2, 2}};
constexpr CdFieldLayout kTableBegin[] = {
    {"left margin", 2, 2}, {"horizontal cell spacing", 4, 2}, {"vertical cell spacing", 6, 2},
    {"reserved", 8, 4},    {"table flags", 12, 2}};
// The class's Field enum stops at Border (index 5), so the reserved tail is reachable only by raw
// index. Its width of 7 is not a number width: number() gives 0 for it and setNumber() leaves it
// alone.
constexpr CdFieldLayout kTableCell[] = {
    {"row", 2, 1},   {"column", 3, 1},  {"left margin", 4, 2}, {"right margin", 6, 2},
    {"fractional width", 8, 2}, {"borders", 10, 1}, {"reserved", 11, 7}};
constexpr CdFieldLayout kTableEnd[] = {{"reserved", 2, 4}};
constexpr CdFieldLayout kStyleName[] = {{"reserved", 2, 4}, {"PABID", 6, 2}, {"style name", 8, 36}};
constexpr CdFieldLayout kHotspotEnd[] = {{"header", 0, 2}};
// The tab positions are one 40-byte area, 20 words of 2 bytes, so they bypass number() and
// setNumber(); setTab() and tab() compute the word's place themselves. Resizing this area means
// changing kMaxTabs and the offsets after it.
constexpr CdFieldLayout kPabDefinition[] = {
    {"PABID", 4, 2},         {"justification", 6, 2}, {"line spacing", 8, 2},
    {"spacing before", 10, 2}, {"spacing after", 12, 2}, {"left margin", 14, 2},
    {"right margin", 16, 2}, {"first-line left margin", 18, 2}, {"tab count", 20, 2},
    {"tab positions 1 to 20", 22, 40}, {"paragraph flags", 62, 2}, {"reserved", 64, 6}};
// Face to point size must stay four adjacent one-byte entries in this order, since setFontId() and
// fontId() step through them as Face + 0 to Face + 3. The text offset 8 is repeated as a literal
// in CdText::text(), so the two must change together.
constexpr CdFieldLayout kText[] = {
    {"font face", 4, 1}, {"font attributes", 5, 1}, {"font colour", 6, 1}, {"point size", 7, 1}, {"text", 8, 0}};
// The entries area has no enumerator in CdFontTable; its methods reach it as field(1). The count
// must therefore stay entry 0 and the entries entry 1.
constexpr CdFieldLayout kFontTable[] = {{"font count", 4, 2}, {"font entries (34 bytes each)", 6, 0}};
// The one-byte fields before the font name leave later fields on odd offsets, so values are
// reached through byte pointers and the word helpers, not through a struct overlay.
// CdHeader::text() repeats the text offset 43.
constexpr CdFieldLayout kHeader[] = {
    {"pitch and family", 4, 1}, {"font name", 5, 32}, {"font face", 37, 1}, {"font attributes", 38, 1},
    {"font colour", 39, 1},     {"point size", 40, 1}, {"reserved", 41, 2}, {"text", 43, 0}};
constexpr CdFieldLayout kLink2[] = {{"link number", 4, 2}, {"text", 6, 0}};
// The five 8-byte values go through putBinary() and getBinary(), which copy the whole field;
// number() would give 0 for them.
constexpr CdFieldLayout kLinkExport2[] = {
    {"database replica ID", 4, 8}, {"view UNID, file part", 12, 8}, {"view UNID, note part", 20, 8},
    {"document UNID, file part", 28, 8}, {"document UNID, note part", 36, 8}, {"comment", 44, 0}};
// Each text width includes the closing NUL, which is why the setters refuse a name as long as its
// area: 32 bytes hold at most 31 characters.
constexpr CdFieldLayout kDdeBegin[] = {
    {"server name", 4, 32}, {"topic", 36, 100}, {"item name", 136, 64}, {"DDE flags", 200, 4},
    {"embedded document name", 204, 80}, {"embedded document count", 284, 2}, {"clipboard format", 286, 2}};
constexpr CdFieldLayout kDdeEnd[] = {{"reserved", 4, 4}};
// The name's width of 0 marks a variable tail, so it must be written with setTail(). putText()
// would compute its copy limit from width - 1 and must not be used on such a field.
constexpr CdFieldLayout kOleBegin[] = {
    {"version", 4, 2},    {"OLE flags", 6, 4},  {"clipboard format", 10, 2}, {"reserved", 12, 2},
    {"reserved", 14, 2}, {"reserved", 16, 2}, {"name (NUL-terminated)", 18, 0}};
constexpr CdFieldLayout kOleEnd[] = {{"reserved", 4, 4}};
constexpr CdFieldLayout kHotspotBegin[] = {
    {"hotspot type", 4, 2}, {"hotspot flags", 6, 4}, {"data length", 10, 2}, {"data", 12, 0}};
constexpr CdFieldLayout kButton[] = {
    {"button flags", 4, 2}, {"width", 6, 2},        {"height", 8, 2},      {"line count", 10, 2},
    {"font face", 12, 1},   {"font attributes", 13, 1}, {"font colour", 14, 1}, {"point size", 15, 1},
    {"text", 16, 0}};

// One font-table entry, from the entry's start.
constexpr CdFieldLayout kFontEntry[] = {{"face number", 0, 1}, {"pitch and family", 1, 1}, {"font name", 2, 32}};

constexpr CdRecordLayout kLayouts[] = {
    {SIG_CD_PARAGRAPH, kParagraph},       {SIG_CD_PABREFERENCE, kPabReference},
    {SIG_CD_TABLEBEGIN, kTableBegin},     {SIG_CD_TABLECELL, kTableCell},
    {SIG_CD_TABLEEND, kTableEnd},         {SIG_CD_STYLENAME, kStyleName},
    {SIG_CD_HOTSPOTEND, kHotspotEnd},     {SIG_CD_PABDEFINITION, kPabDefinition},
    {SIG_CD_TEXT, kText},                 {SIG_CD_FONTTABLE, kFontTable},
    {SIG_CD_HEADER, kHeader},             {SIG_CD_LINK2, kLink2},
    {SIG_CD_LINKEXPORT2, kLinkExport2},   {SIG_CD_DDEBEGIN, kDdeBegin},
    {SIG_CD_DDEEND, kDdeEnd},             {SIG_CD_OLEBEGIN, kOleBegin},
    {SIG_CD_OLEEND, kOleEnd},             {SIG_CD_HOTSPOTBEGIN, kHotspotBegin},
    {SIG_CD_BUTTON, kButton},
};

// cdRecordLayouts() promises ascending kinds, so a layout inserted in the wrong place stops the
// build. The lookup below scans linearly and does not depend on the order.
static_assert(std::is_sorted(std::begin(kLayouts), std::end(kLayouts),
                             [](const CdRecordLayout &a, const CdRecordLayout &b) { return a.kind < b.kind; }));

// Paragraph spacings and their stored codes.
struct Spacing {
  double value;
  uint16_t code;
};
constexpr Spacing kSpacings[] = {{1.0, 0}, {1.5, 1}, {2.0, 2}};

constexpr const char *kPointSizeText = "Font sizes must be between 2 and 72";
constexpr const char *kLinkTextLength = "Text length must be 0 - 254 characters long";
constexpr const char *kTabText = "TAB number has to be in the range of: 1 - 20";

}  // namespace

std::span<const CdRecordLayout> cdRecordLayouts() { return kLayouts; }

// The pointer refers to the constant table and stays valid for the whole run, so each builder can
// keep it without owning it.
const CdRecordLayout *cdRecordLayout(uint16_t kind) {
  for (const CdRecordLayout &layout : kLayouts) {
    if (layout.kind == kind) return &layout;
  }
  return nullptr;
}

bool cdPointSizeValid(uint32_t size) { return size >= 2 && size <= 72; }

// ---------------------------------------------------------------------------
// The record under construction

CdRecordBuilder::CdRecordBuilder(uint16_t kind)
    : kind_(kind), form_(cdKindInfo(kind)->form), layout_(cdRecordLayout(kind)),
      record_(cdKindInfo(kind)->defaultLength, 0) {
  // The header takes its length from record_.size(), so it can be written only once the record has
  // its default size. The kind must be known to cdKindInfo() and have a layout, as neither pointer
  // is tested here or in field().
  writeHeader();
}

// Delegating first builds a complete default record, so the early return on a wrong kind still
// leaves a usable object with a valid header.
CdRecordBuilder::CdRecordBuilder(uint16_t kind, const uint8_t *record, size_t available) : CdRecordBuilder(kind) {
  if (cdRecordKind(record, available) != kind) {
    std::string text = "CD must be type: ";
    text += cdKindInfo(kind)->name;
    fail(text.c_str());
    return;
  }
  // The length stored in the record may exceed the bytes the caller holds; the smaller of the two
  // keeps the copy inside the caller's buffer.
  const size_t length = std::min<size_t>(cdRecordLength(record, available), available);
  record_.assign(record, record + length);
  // Number fields are read without a bounds check, so a short copy is padded until every fixed
  // field exists. The header is then rewritten because it still states the shorter length.
  if (record_.size() < cdKindInfo(kind)->defaultLength) {
    record_.resize(cdKindInfo(kind)->defaultLength, 0);
    writeHeader();
  }
}

void CdRecordBuilder::writeHeader() {
  cdWriteHeader(record_.data(), kind_, form_, static_cast<uint32_t>(record_.size()));
}

// Returning false lets a setter refuse in one statement, return fail(...). It is static and
// touches no record, so const readers such as tab() and entryOffset() can report through it too.
bool CdRecordBuilder::fail(const char *message) {
  addErrorText(message);
  setErrorCode(kCdBuilderFailure);
  return false;
}

uint32_t CdRecordBuilder::number(size_t index) const {
  const CdFieldLayout &f = field(index);
  const uint8_t *at = record_.data() + f.offset;
  switch (f.width) {
    case 1: return at[0];
    case 2: return cdGetWord(at);
    case 4: return cdGetDword(at);
    // Widths other than 1, 2 and 4 are text areas, binary values or tails and have no number; they
    // read as 0, which looks the same as a stored 0.
    default: return 0;
  }
}

// The value is cut to the field width without a report: 0x1FF in a one-byte field becomes 0xFF.
// Setters with a range to keep must check it before calling.
void CdRecordBuilder::setNumber(size_t index, uint32_t value) {
  const CdFieldLayout &f = field(index);
  uint8_t *at = record_.data() + f.offset;
  switch (f.width) {
    case 1: at[0] = static_cast<uint8_t>(value); break;
    case 2: cdPutWord(at, static_cast<uint16_t>(value)); break;
    case 4: cdPutDword(at, value); break;
    default: break;
  }
}

void CdRecordBuilder::putText(size_t index, std::string_view text) {
  const CdFieldLayout &f = field(index);
  uint8_t *at = record_.data() + f.offset;
  // Clearing the whole area first removes the rest of a longer earlier text. With at most width -
  // 1 bytes copied after that, the last byte stays 0 and the text is always terminated.
  std::memset(at, 0, f.width);
  std::memcpy(at, text.data(), std::min<size_t>(text.size(), f.width - 1u));
}

std::string CdRecordBuilder::text(size_t index) const {
  const CdFieldLayout &f = field(index);
  const char *at = reinterpret_cast<const char *>(record_.data() + f.offset);
  // The search for the NUL stops at the field width, so a copied record whose area is completely
  // filled does not read into the next field.
  return std::string(at, strnlen(at, f.width));
}

// The caller must supply as many bytes as the field is wide; no count is passed or checked.
void CdRecordBuilder::putBinary(size_t index, const void *bytes) {
  const CdFieldLayout &f = field(index);
  std::memcpy(record_.data() + f.offset, bytes, f.width);
}

void CdRecordBuilder::getBinary(size_t index, void *bytes) const {
  const CdFieldLayout &f = field(index);
  std::memcpy(bytes, record_.data() + f.offset, f.width);
}

// Bytes before fixedLength survive, and an earlier tail is replaced whether longer or shorter. The
// tail must not point into this record, because the resize can move the buffer before the copy.
void CdRecordBuilder::setTail(size_t fixedLength, const void *tail, size_t count) {
  record_.resize(fixedLength + count);
  // An empty string_view may carry a null pointer, which must not reach memcpy even with a count
  // of 0.
  if (count != 0) std::memcpy(record_.data() + fixedLength, tail, count);
  writeHeader();
}

std::string CdRecordBuilder::tail(size_t fixedLength) const {
  // A record that ends at or before the tail offset gives an empty string; without this test the
  // subtraction would wrap around.
  if (record_.size() <= fixedLength) return std::string();
  return std::string(reinterpret_cast<const char *>(record_.data() + fixedLength), record_.size() - fixedLength);
}

void CdRecordBuilder::resize(size_t length) {
  // Growth is filled with zeros, and the header is rewritten so that its length matches. Pointers
  // taken from mutableData() before this call may be stale afterwards.
  record_.resize(length, 0);
  writeHeader();
}

// ---------------------------------------------------------------------------
// Paragraph definition

bool CdPabDefinition::setJustification(uint32_t justification) {
  if (justification > 4) return fail("Justify number has to be in the range of: 0 - 4");
  setNumber(Justification, justification);
  return true;
}

bool CdPabDefinition::setSpacing(Field which, double spacing, const char *message) {
  for (const Spacing &entry : kSpacings) {
    // Exact comparison works because 1.0, 1.5 and 2.0 have exact double values. Nothing is
    // rounded: 1.4999 is refused and the field keeps its old code.
    if (entry.value == spacing) {
      setNumber(which, entry.code);
      return true;
    }
  }
  return fail(message);
}

double CdPabDefinition::spacingOf(Field which) const {
  for (const Spacing &entry : kSpacings) {
    if (entry.code == number(which)) return entry.value;
  }
  // No valid spacing is 0, so the result cannot be confused with code 0, which reads back as 1.0.
  return 0;
}

bool CdPabDefinition::setLineSpacing(double spacing) {
  return setSpacing(LineSpacing, spacing, "Valid LineSpacing values are: 1.0, 1.5, 2.0");
}

bool CdPabDefinition::setSpacingBefore(double spacing) {
  return setSpacing(SpacingBefore, spacing, "Valid ParagraphSpacingBefore values are: 1.0, 1.5, 2.0");
}

bool CdPabDefinition::setSpacingAfter(double spacing) {
  return setSpacing(SpacingAfter, spacing, "Valid ParagraphSpacingAfter values are: 1.0, 1.5, 2.0");
}

bool CdPabDefinition::setTabCount(uint32_t count) {
  if (count > kMaxTabs) return fail(kTabText);
  setNumber(TabCount, count);
  return true;
}

bool CdPabDefinition::setTab(uint32_t i, uint16_t twips) {
  if (i == 0 || i > kMaxTabs) return fail(kTabText);
  // Tabs count from 1 and take two bytes each: tab 1 is at 22 and tab 20 at 22 + 38 = 60, the last
  // word before the flags at 62. The tab count is not touched; setTabCount() sets it separately.
  cdPutWord(mutableData() + field(Tabs).offset + 2 * (i - 1), twips);
  return true;
}

uint16_t CdPabDefinition::tab(uint32_t i) const {
  if (i == 0 || i > kMaxTabs) {
    fail(kTabText);
    return 0;
  }
  return cdGetWord(data() + field(Tabs).offset + 2 * (i - 1));
}

// ---------------------------------------------------------------------------
// Text run, header, links, button

void CdText::setFontId(uint32_t fontId) {
  // The low byte goes to the face and the high byte to the point size: 0x0A000104 stores face 4,
  // attributes 1, colour 0 and size 10.
  for (int i = 0; i < 4; ++i) setNumber(Face + i, (fontId >> (8 * i)) & 0xFF);
}

uint32_t CdText::fontId() const {
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i) id |= number(Face + i) << (8 * i);
  return id;
}

bool CdText::setPointSize(uint32_t size) {
  if (!cdPointSizeValid(size)) return fail(kPointSizeText);
  setNumber(PointSize, size);
  return true;
}

bool CdText::setText(std::string_view text) {
  if (text.size() > kMaxText) return fail("Text length may not be greater than 15,000");
  // The text is stored without a NUL, its length following from the record length: 5 characters
  // make a record of 8 + 5 = 13 bytes.
  setTail(field(Text).offset, text.data(), text.size());
  return true;
}

void CdHeader::setPitchAndFamily(uint8_t family, uint8_t pitch) {
  // Both halves are masked so neither can spill into the other: family 0x20 with pitch 0x02 gives
  // 0x22.
  setNumber(PitchAndFamily, (family & 0xF0) | (pitch & 0x0F));
}

bool CdHeader::setFontName(std::string_view name) {
  if (name.size() >= 32) return fail("Header's FontName length may not be longer than 32 characters");
  putText(FontName, name);
  return true;
}

void CdHeader::setFontId(uint32_t fontId) {
  for (int i = 0; i < 4; ++i) setNumber(Face + i, (fontId >> (8 * i)) & 0xFF);
}

bool CdHeader::setPointSize(uint32_t size) {
  if (!cdPointSizeValid(size)) return fail(kPointSizeText);
  setNumber(PointSize, size);
  return true;
}

bool CdHeader::setText(std::string_view text) {
  if (text.size() >= 256) return fail("Header's text may not be longer than 255 characters");
  setTail(field(Text).offset, text.data(), text.size());
  return true;
}

bool CdDocLink::setComment(std::string_view comment) {
  if (comment.size() >= 256) return fail(kLinkTextLength);
  setTail(field(Comment).offset, comment.data(), comment.size());
  return true;
}

bool CdLink::setText(std::string_view text) {
  if (text.size() >= 256) return fail(kLinkTextLength);
  setTail(field(Text).offset, text.data(), text.size());
  return true;
}

bool CdHotspotBegin::setData(const void *bytes, size_t count) {
  // The record length must fit 16 bits, so the 12 fixed bytes leave 65523 for the data. This
  // refusal adds no message and sets no status, so the caller has to test the result.
  if (count > size_t{0xFFFF} - field(Data).offset) return false;
  setTail(field(Data).offset, bytes, count);
  // The data length is held apart from the record length in the header, so both must change
  // together; setTail() updates only the header.
  setNumber(DataLength, static_cast<uint32_t>(count));
  return true;
}

void CdButton::setFontId(uint32_t fontId) {
  for (int i = 0; i < 4; ++i) setNumber(Face + i, (fontId >> (8 * i)) & 0xFF);
}

bool CdButton::setPointSize(uint32_t size) {
  if (!cdPointSizeValid(size)) return fail(kPointSizeText);
  setNumber(PointSize, size);
  return true;
}

bool CdButton::setText(std::string_view text) {
  if (text.size() > kMaxText) return fail(kLinkTextLength);
  setTail(field(Text).offset, text.data(), text.size());
  return true;
}

// ---------------------------------------------------------------------------
// Font table

bool CdFontTable::addFont(uint8_t face, uint8_t family, uint8_t pitch, std::string_view name) {
  if (face <= 4) return fail("FontTable FaceNumbers must be greater than 5");
  if (name.size() >= 32) return fail("FontTable's FontName length may not be longer than 32 characters");
  const uint32_t newCount = count() + 1;
  // Entries are packed from offset 6: the first takes bytes 6 to 39 and the second starts at 40,
  // giving a record of 74 bytes.
  const size_t entry = field(1).offset + kEntrySize * (newCount - 1);
  resize(field(1).offset + kEntrySize * newCount);
  setNumber(Count, newCount);
  // The pointer is taken after the resize, which may have moved the buffer.
  uint8_t *at = mutableData() + entry;
  std::memset(at, 0, kEntrySize);
  at[kFontEntry[0].offset] = face;
  at[kFontEntry[1].offset] = static_cast<uint8_t>((family & 0xF0) | (pitch & 0x0F));
  std::memcpy(at + kFontEntry[2].offset, name.data(), name.size());
  return true;
}

size_t CdFontTable::entryOffset(uint32_t i) const {
  const size_t offset = field(1).offset + kEntrySize * (static_cast<size_t>(i) - 1);
  // For i = 0 the offset above has wrapped, but the first test rejects it before it is used. The
  // length test covers a copied record whose count promises more entries than its bytes hold.
  if (i == 0 || i > count() || offset + kEntrySize > length()) {
    fail("FontNumbers is too large");
    // Entries start at offset 6, so 0 can never be a real entry and serves the readers below as
    // the mark for none.
    return 0;
  }
  return offset;
}

uint8_t CdFontTable::face(uint32_t i) const {
  const size_t at = entryOffset(i);
  return at == 0 ? 0 : data()[at + kFontEntry[0].offset];
}

uint8_t CdFontTable::family(uint32_t i) const {
  const size_t at = entryOffset(i);
  return at == 0 ? 0 : data()[at + kFontEntry[1].offset] & 0xF0;
}

uint8_t CdFontTable::pitch(uint32_t i) const {
  const size_t at = entryOffset(i);
  return at == 0 ? 0 : data()[at + kFontEntry[1].offset] & 0x0F;
}

std::string CdFontTable::name(uint32_t i) const {
  const size_t at = entryOffset(i);
  if (at == 0) return std::string();
  const char *text = reinterpret_cast<const char *>(data() + at + kFontEntry[2].offset);
  return std::string(text, strnlen(text, kFontEntry[2].width));
}

// ---------------------------------------------------------------------------
// OLE, DDE, tables, style names

void CdOleBegin::setName(std::string_view name) {
  std::string withNul(name);
  // The NUL is part of the tail and counts in the record length: "abc" gives 18 + 4 = 22 bytes,
  // and an empty name still stores one byte.
  withNul.push_back('\0');
  setTail(field(Name).offset, withNul.data(), withNul.size());
}

bool CdDdeBegin::setServerName(std::string_view name) {
  if (name.size() >= 32) return fail("Server name can not exceed 31 characters");
  putText(ServerName, name);
  return true;
}

bool CdDdeBegin::setTopic(std::string_view topic) {
  if (topic.size() >= 100) return fail("Topic name can not exceed 99 characters");
  putText(Topic, topic);
  return true;
}

bool CdDdeBegin::setItemName(std::string_view name) {
  if (name.size() >= 64) return fail("Item name can not exceed 63 characters");
  putText(ItemName, name);
  return true;
}

bool CdDdeBegin::setEmbeddedDocumentName(std::string_view name) {
  if (name.size() >= 80) return fail("Past Embed Doc name can not exceed 79 characters");
  putText(EmbeddedDocumentName, name);
  return true;
}

void CdTableCell::setBorders(uint8_t left, uint8_t right, uint8_t top, uint8_t bottom) {
  // Each width keeps only its low two bits, so 4 becomes 0. Left 1, right 1, top 2, bottom 3 gives
  // 1 + 4 + 32 + 192 = 229.
  setNumber(Border, (left & 3) | ((right & 3) << 2) | ((top & 3) << 4) | ((bottom & 3) << 6));
}

bool CdStyleName::setStyleName(std::string_view name) {
  // The area is 36 bytes wide, so 35 characters and the NUL fill it exactly; the check stops
  // putText() from silently cutting a longer name.
  if (name.size() > 35) return fail("Style Name can not exceed 35 characters");
  putText(Name, name);
  return true;
}

}  // namespace talvorin
