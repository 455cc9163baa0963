// The CD record builders: one small class per record kind the package
// composes (paragraphs, text runs, headers, links, hotspots, buttons, OLE and
// DDE objects, tables, style names, font tables). Each owns exactly one record,
// header included, made from its default layout or copied from a record of
// its kind; the finished record goes to LNRich::appendRecord. Field offsets
// are the layout tables of cd_builders.cpp (docs/formats/rich-text.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/richtext/cd_record.h"

namespace talvorin {

// The status every builder failure records (setErrorCode) after its message.
inline constexpr int32_t kCdBuilderFailure = 101;

// One field of a record layout: offset from the record start and width in
// bytes (1, 2 or 4 for numbers; larger for fixed text areas, which hold a
// NUL-terminated text; 8 for binary values). A width of 0 marks the variable
// tail that begins at the offset.
struct CdFieldLayout {
  const char *name;
  uint16_t offset;
  uint16_t width;
};

// The layout of one record kind: its fields in offset order.
struct CdRecordLayout {
  uint16_t kind;
  std::span<const CdFieldLayout> fields;
};

// Every layout the builders use, ascending by kind (for tests and docs).
std::span<const CdRecordLayout> cdRecordLayouts();
// The layout of kind, or nullptr.
const CdRecordLayout *cdRecordLayout(uint16_t kind);

// Setters that can fail add their message to the error text list and record
// status 101; they leave the record unchanged and return false. Callers test
// the result or callErrorCode() after each call.
class CdRecordBuilder {
 public:
  const uint8_t *data() const { return record_.data(); }
  size_t length() const { return record_.size(); }
  uint16_t kind() const { return kind_; }
  // The whole record as bytes (no pad byte).
  std::string bytes() const { return std::string(reinterpret_cast<const char *>(record_.data()), record_.size()); }

  // Number field i of the layout (width 1, 2 or 4), by index.
  uint32_t number(size_t field) const;
  void setNumber(size_t field, uint32_t value);

 protected:
  // The default record of kind: its default length, zeros, the header.
  explicit CdRecordBuilder(uint16_t kind);
  // A copy of record (at most available bytes) when it is of kind; otherwise
  // "CD must be type: <kind name>", status 101, and the default record. A
  // copy shorter than the default length is extended with zeros.
  CdRecordBuilder(uint16_t kind, const uint8_t *record, size_t available);

  const CdFieldLayout &field(size_t index) const { return layout_->fields[index]; }
  uint8_t *mutableData() { return record_.data(); }
  // Copies text with its NUL into the fixed area of field index (zeros after).
  void putText(size_t index, std::string_view text);
  std::string text(size_t index) const;
  // Binary value of a fixed field (8 bytes for a TIMEDATE).
  void putBinary(size_t index, const void *bytes);
  void getBinary(size_t index, void *bytes) const;
  // The record becomes its first fixedLength bytes plus tail; the header
  // length follows.
  void setTail(size_t fixedLength, const void *tail, size_t count);
  std::string tail(size_t fixedLength) const;
  void resize(size_t length);
  // Adds message, records 101, returns false.
  static bool fail(const char *message);

 private:
  void writeHeader();

  uint16_t kind_;
  CdHeaderForm form_;
  const CdRecordLayout *layout_;
  std::vector<uint8_t> record_;
};

// Checks a point size: 2 to 72, else "Font sizes must be between 2 and 72".
bool cdPointSizeValid(uint32_t size);

// SIG_CD_PARAGRAPH: a new paragraph (header only).
class CdParagraph : public CdRecordBuilder {
 public:
  CdParagraph() : CdRecordBuilder(SIG_CD_PARAGRAPH) {}
  CdParagraph(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_PARAGRAPH, record, available) {}
};

// SIG_CD_PABREFERENCE: the paragraph definition in force by its PABID.
class CdPabReference : public CdRecordBuilder {
 public:
  enum Field { PabId };
  CdPabReference() : CdRecordBuilder(SIG_CD_PABREFERENCE) {}
  CdPabReference(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_PABREFERENCE, record, available) {}
  void setPabId(uint16_t id) { setNumber(PabId, id); }
};

// SIG_CD_PABDEFINITION: a paragraph definition (margins and tabs in twips).
class CdPabDefinition : public CdRecordBuilder {
 public:
  enum Field {
    PabId, Justification, LineSpacing, SpacingBefore, SpacingAfter, LeftMargin, RightMargin,
    FirstLineLeftMargin, TabCount, Tabs, Flags
  };
  static constexpr uint32_t kMaxTabs = 20;
  CdPabDefinition() : CdRecordBuilder(SIG_CD_PABDEFINITION) {}
  CdPabDefinition(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_PABDEFINITION, record, available) {}
  void setPabId(uint16_t id) { setNumber(PabId, id); }
  // 0 to 4, else "Justify number has to be in the range of: 0 - 4".
  bool setJustification(uint32_t justification);
  // 1.0, 1.5 or 2.0 (stored as 0, 1, 2), else "Valid LineSpacing values
  // are: 1.0, 1.5, 2.0" (ParagraphSpacingBefore / ...After for the others).
  bool setLineSpacing(double spacing);
  bool setSpacingBefore(double spacing);
  bool setSpacingAfter(double spacing);
  // The spacing as 1.0, 1.5 or 2.0 (0 for a stored value of another kind).
  double lineSpacing() const { return spacingOf(LineSpacing); }
  double spacingBefore() const { return spacingOf(SpacingBefore); }
  double spacingAfter() const { return spacingOf(SpacingAfter); }
  void setLeftMargin(uint16_t twips) { setNumber(LeftMargin, twips); }
  void setRightMargin(uint16_t twips) { setNumber(RightMargin, twips); }
  void setFirstLineLeftMargin(uint16_t twips) { setNumber(FirstLineLeftMargin, twips); }
  void setFlags(uint16_t flags) { setNumber(Flags, flags); }
  // 0 to 20, else "TAB number has to be in the range of: 1 - 20".
  bool setTabCount(uint32_t count);
  // Tab i (1 to 20) at position; out of range: the same message (tab() gives 0).
  bool setTab(uint32_t i, uint16_t twips);
  uint16_t tab(uint32_t i) const;

 private:
  bool setSpacing(Field field, double spacing, const char *message);
  double spacingOf(Field field) const;
};

// SIG_CD_TEXT: a run of text in one font.
class CdText : public CdRecordBuilder {
 public:
  enum Field { Face, Attributes, Color, PointSize, Text };
  static constexpr size_t kMaxText = 15000;
  CdText() : CdRecordBuilder(SIG_CD_TEXT) {}
  CdText(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_TEXT, record, available) {}
  // The packed FONTID: face, attributes, colour, point size (low byte first).
  void setFontId(uint32_t fontId);
  uint32_t fontId() const;
  void setFace(uint8_t face) { setNumber(Face, face); }
  void setAttributes(uint8_t attributes) { setNumber(Attributes, attributes); }
  void setColor(uint8_t color) { setNumber(Color, color); }
  bool setPointSize(uint32_t size);
  // At most 15000 bytes, else "Text length may not be greater than 15,000".
  bool setText(std::string_view text);
  std::string text() const { return tail(8); }
};

// SIG_CD_HEADER: the header or footer of a document.
class CdHeader : public CdRecordBuilder {
 public:
  enum Field { PitchAndFamily, FontName, Face, Attributes, Color, PointSize, Reserved, Text };
  CdHeader() : CdRecordBuilder(SIG_CD_HEADER) {}
  CdHeader(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_HEADER, record, available) {}
  // family in the high four bits, pitch in the low four.
  void setPitchAndFamily(uint8_t family, uint8_t pitch);
  // Shorter than 32, else "Header's FontName length may not be longer than 32 characters".
  bool setFontName(std::string_view name);
  void setFontId(uint32_t fontId);
  bool setPointSize(uint32_t size);
  // Shorter than 256, else "Header's text may not be longer than 255 characters".
  bool setText(std::string_view text);
  std::string text() const { return tail(43); }
};

// SIG_CD_LINKEXPORT2: a document link with its comment.
class CdDocLink : public CdRecordBuilder {
 public:
  enum Field { DatabaseReplicaId, ViewUnidFile, ViewUnidNote, DocumentUnidFile, DocumentUnidNote, Comment };
  CdDocLink() : CdRecordBuilder(SIG_CD_LINKEXPORT2) {}
  CdDocLink(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_LINKEXPORT2, record, available) {}
  // One of the five 8-byte values (field DatabaseReplicaId .. DocumentUnidNote).
  void setValue(Field which, const void *eightBytes) { putBinary(which, eightBytes); }
  void value(Field which, void *eightBytes) const { getBinary(which, eightBytes); }
  // Shorter than 256, else "Text length must be 0 - 254 characters long".
  bool setComment(std::string_view comment);
  std::string comment() const { return tail(44); }
};

// SIG_CD_FONTTABLE: the fonts a rich-text item uses besides the three standard faces.
class CdFontTable : public CdRecordBuilder {
 public:
  enum Field { Count };
  static constexpr size_t kEntrySize = 34;
  CdFontTable() : CdRecordBuilder(SIG_CD_FONTTABLE) {}
  CdFontTable(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_FONTTABLE, record, available) {}
  uint32_t count() const { return number(Count); }
  // face above 4, else "FontTable FaceNumbers must be greater than 5"; name
  // shorter than 32, else "FontTable's FontName length may not be longer than
  // 32 characters". Pitch-and-family = (family AND 0xF0) OR (pitch AND 0x0F).
  bool addFont(uint8_t face, uint8_t family, uint8_t pitch, std::string_view name);
  // Entry i, 1 to count, else "FontNumbers is too large" and 0 / "".
  uint8_t face(uint32_t i) const;
  uint8_t family(uint32_t i) const;
  uint8_t pitch(uint32_t i) const;
  std::string name(uint32_t i) const;

 private:
  // Offset of entry i, or 0 after the failure when there is none.
  size_t entryOffset(uint32_t i) const;
};

// SIG_CD_LINK2: a link by number to the item's link table, with its text.
class CdLink : public CdRecordBuilder {
 public:
  enum Field { LinkNumber, Text };
  CdLink() : CdRecordBuilder(SIG_CD_LINK2) {}
  CdLink(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_LINK2, record, available) {}
  void setLinkNumber(uint16_t number) { setNumber(LinkNumber, number); }
  // Shorter than 256, else "Text length must be 0 - 254 characters long".
  bool setText(std::string_view text);
  std::string text() const { return tail(6); }
};

// SIG_CD_HOTSPOTBEGIN: the start of a hotspot, with its data (a compiled
// formula or a text; the stem conversion prepares it).
class CdHotspotBegin : public CdRecordBuilder {
 public:
  enum Field { Type, Flags, DataLength, Data };
  CdHotspotBegin() : CdRecordBuilder(SIG_CD_HOTSPOTBEGIN) {}
  CdHotspotBegin(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_HOTSPOTBEGIN, record, available) {}
  void setType(uint16_t type) { setNumber(Type, type); }
  void setFlags(uint32_t flags) { setNumber(Flags, flags); }
  // The data and its length; at most 65535 - 12 bytes (false without a text
  // of its own otherwise: the callers check their own limits first).
  bool setData(const void *bytes, size_t count);
  std::string data() const { return tail(12); }
};

// SIG_CD_HOTSPOTEND: the end of a hotspot (header only).
class CdHotspotEnd : public CdRecordBuilder {
 public:
  CdHotspotEnd() : CdRecordBuilder(SIG_CD_HOTSPOTEND) {}
  CdHotspotEnd(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_HOTSPOTEND, record, available) {}
};

// SIG_CD_BUTTON: a button with its caption.
class CdButton : public CdRecordBuilder {
 public:
  enum Field { Flags, Width, Height, Lines, Face, Attributes, Color, PointSize, Text };
  static constexpr size_t kMaxText = 512;
  CdButton() : CdRecordBuilder(SIG_CD_BUTTON) {}
  CdButton(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_BUTTON, record, available) {}
  void setFlags(uint16_t flags) { setNumber(Flags, flags); }
  void setWidth(uint16_t width) { setNumber(Width, width); }
  void setHeight(uint16_t height) { setNumber(Height, height); }
  void setLines(uint16_t lines) { setNumber(Lines, lines); }
  void setFontId(uint32_t fontId);
  bool setPointSize(uint32_t size);
  // At most 512 bytes, else "Text length must be 0 - 254 characters long".
  bool setText(std::string_view text);
  std::string text() const { return tail(16); }
};

// SIG_CD_OLEBEGIN: the start of an OLE object, with its name.
class CdOleBegin : public CdRecordBuilder {
 public:
  enum Field { Version, Flags, ClipboardFormat, Reserved1, Reserved2, Reserved3, Name };
  CdOleBegin() : CdRecordBuilder(SIG_CD_OLEBEGIN) {}
  CdOleBegin(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_OLEBEGIN, record, available) {}
  void setVersion(uint16_t version) { setNumber(Version, version); }
  void setFlags(uint32_t flags) { setNumber(Flags, flags); }
  void setClipboardFormat(uint16_t format) { setNumber(ClipboardFormat, format); }
  // The name and its NUL become the tail (length 18 + length + 1).
  void setName(std::string_view name);
};

// SIG_CD_OLEEND: the end of an OLE object.
class CdOleEnd : public CdRecordBuilder {
 public:
  CdOleEnd() : CdRecordBuilder(SIG_CD_OLEEND) {}
  CdOleEnd(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_OLEEND, record, available) {}
};

// SIG_CD_DDEBEGIN: the start of a DDE link.
class CdDdeBegin : public CdRecordBuilder {
 public:
  enum Field { ServerName, Topic, ItemName, Flags, EmbeddedDocumentName, EmbeddedCount, ClipboardFormat };
  CdDdeBegin() : CdRecordBuilder(SIG_CD_DDEBEGIN) {}
  CdDdeBegin(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_DDEBEGIN, record, available) {}
  // Shorter than 32 / 100 / 64 / 80 characters, else "Server name can not
  // exceed 31 characters", "Topic name can not exceed 99 characters", "Item
  // name can not exceed 63 characters", "Past Embed Doc name can not exceed
  // 79 characters".
  bool setServerName(std::string_view name);
  bool setTopic(std::string_view topic);
  bool setItemName(std::string_view name);
  bool setEmbeddedDocumentName(std::string_view name);
  // 1 when count is not 0, else 0.
  void setEmbeddedCount(uint32_t count) { setNumber(EmbeddedCount, count != 0 ? 1 : 0); }
  void setFlags(uint32_t flags) { setNumber(Flags, flags); }
  void setClipboardFormat(uint16_t format) { setNumber(ClipboardFormat, format); }
};

// SIG_CD_DDEEND: the end of a DDE link.
class CdDdeEnd : public CdRecordBuilder {
 public:
  CdDdeEnd() : CdRecordBuilder(SIG_CD_DDEEND) {}
  CdDdeEnd(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_DDEEND, record, available) {}
};

// SIG_CD_TABLEBEGIN: the start of a table.
class CdTableBegin : public CdRecordBuilder {
 public:
  enum Field { LeftMargin, HorizontalSpacing, VerticalSpacing, Reserved, Flags };
  CdTableBegin() : CdRecordBuilder(SIG_CD_TABLEBEGIN) {}
  CdTableBegin(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_TABLEBEGIN, record, available) {}
  void setLeftMargin(uint16_t twips) { setNumber(LeftMargin, twips); }
  void setHorizontalSpacing(uint16_t twips) { setNumber(HorizontalSpacing, twips); }
  void setVerticalSpacing(uint16_t twips) { setNumber(VerticalSpacing, twips); }
  void setFlags(uint16_t flags) { setNumber(Flags, flags); }
};

// SIG_CD_TABLECELL: the start of one cell.
class CdTableCell : public CdRecordBuilder {
 public:
  enum Field { Row, Column, LeftMargin, RightMargin, Width, Border };
  CdTableCell() : CdRecordBuilder(SIG_CD_TABLECELL) {}
  CdTableCell(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_TABLECELL, record, available) {}
  void setRow(uint8_t row) { setNumber(Row, row); }
  void setColumn(uint8_t column) { setNumber(Column, column); }
  void setLeftMargin(uint16_t twips) { setNumber(LeftMargin, twips); }
  void setRightMargin(uint16_t twips) { setNumber(RightMargin, twips); }
  void setWidth(uint16_t width) { setNumber(Width, width); }
  // Four 2-bit border widths: left bits 0-1, right 2-3, top 4-5, bottom 6-7.
  void setBorders(uint8_t left, uint8_t right, uint8_t top, uint8_t bottom);
};

// SIG_CD_TABLEEND: the end of a table.
class CdTableEnd : public CdRecordBuilder {
 public:
  CdTableEnd() : CdRecordBuilder(SIG_CD_TABLEEND) {}
  CdTableEnd(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_TABLEEND, record, available) {}
};

// SIG_CD_STYLENAME: a named paragraph style.
class CdStyleName : public CdRecordBuilder {
 public:
  enum Field { Reserved, PabId, Name };
  CdStyleName() : CdRecordBuilder(SIG_CD_STYLENAME) {}
  CdStyleName(const uint8_t *record, size_t available) : CdRecordBuilder(SIG_CD_STYLENAME, record, available) {}
  void setPabId(uint16_t id) { setNumber(PabId, id); }
  // At most 35 characters, else "Style Name can not exceed 35 characters".
  bool setStyleName(std::string_view name);
  std::string styleName() const { return text(Name); }
};

}  // namespace talvorin
