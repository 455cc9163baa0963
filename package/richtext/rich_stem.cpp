// The rich-text stem layout in both directions: the walk that writes a
// stream's elements (collections of composite constructs at the basic level,
// pictures closed by the next text or paragraph record, one element writer per
// record kind) and the element loop that turns a stem back into records with
// the builders of cd_builders.h (the basic level's order check, the defaults
// of absent tails, hotspot formulas compiled through LNFormula).
#include "package/richtext/rich_stem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <utility>

#include "package/core/error_context.h"
#include "package/core/flag_names.h"
#include "package/core/flag_tables.h"
#include "package/core/gathered_sets.h"
#include "package/core/rexx_variables.h"
#include "package/databases/ln_formula.h"
#include "package/richtext/cd_builders.h"
#include "package/richtext/cd_record.h"
#include "package/richtext/cd_walk.h"

namespace talvorin {

namespace {

// Prefix for the error text that names where reading stopped: the tail readers complete it with a
// full tail name such as S.3.2, checkOrder with the element name alone.
constexpr const char *kErrorWithStem = "Error occured with stem: ";

// ---------------------------------------------------------------------------
// Writing elements (RichText2Stem)

// The tails of one element S.i, set one by one; the first failing set is kept
// and every later set is skipped, so a writer reads as a plain list of tails.
class TailWriter {
 public:
  // element is the full variable name, such as S.3, without a trailing dot; tail() adds the dots.
  explicit TailWriter(std::string element) : element_(std::move(element)) {}

  // The individual setters report nothing, so a caller that needs to know whether the element was
  // written must ask here after the last tail.
  int32_t status() const { return status_; }
  // k may itself hold dots: for element S.3, tail("9.0") gives S.3.9.0, which is how the tab list
  // and the font table get their deeper levels.
  std::string tail(std::string_view k) const { return element_ + "." + std::string(k); }

  // Sets the element variable itself rather than a tail. It does not test status_ first as the
  // other setters do; the writers call it before their first tail, when status_ is still 0.
  void name(const char *elementName) { apply(setVarText(element_.c_str(), elementName)); }
  void number(std::string_view k, uint32_t value) {
    if (status_ == 0) apply(setVarULong(tail(k).c_str(), value));
  }
  void real(std::string_view k, double value) {
    if (status_ == 0) apply(setVarDouble(tail(k).c_str(), value));
  }
  // The length is passed along with the data, so a value may contain zero bytes, as record data
  // and the 8-byte link values can.
  void bytes(std::string_view k, std::string_view value) {
    if (status_ == 0) apply(setVarBytes(tail(k).c_str(), value.data(), value.size()));
  }
  // A flag list in the table's render mode.
  void names(std::string_view k, const FlagTable &table, uint32_t value) {
    if (status_ == 0) apply(setVarRendered(tail(k).c_str(), static_cast<int32_t>(value), flagRenderer(table)));
  }
  // The exact-mode name when the value has one, else the value in decimal.
  void namesOrNumber(std::string_view k, const FlagTable &table, uint32_t value) {
    // The text is rendered here instead of through setVarRendered because an empty result must be
    // seen before the variable is set. If the table has no name for 200, the tail becomes "200",
    // which tailNamesOrNumber reads back as the same number.
    if (status_ != 0) return;
    std::string text;
    const int rendered = renderFlags(table, static_cast<int32_t>(value), &text);
    if (rendered != kRenderOk) {
      status_ = rendered;
      return;
    }
    if (text.empty()) text = std::to_string(value);
    apply(setVarBytes(tail(k).c_str(), text.data(), text.size()));
  }

 private:
  // Keeps the first failure. A later success must not clear it, since the walk decides from
  // status() whether to go on.
  void apply(uint32_t result) {
    if (status_ == 0 && result != 0) status_ = static_cast<int32_t>(result);
  }

  std::string element_;
  int32_t status_ = 0;
};

// A 16-bit field of a record of length bytes, 0 when the record is shorter.
uint16_t wordAt(const uint8_t *record, size_t length, size_t offset) {
  // The whole word must lie inside the record: offset 22 is read from a record of 24 bytes, but
  // gives 0 for one of 23.
  return offset + 2 <= length ? cdGetWord(record + offset) : 0;
}

// The text of a NUL-terminated area of a builder's record.
std::string cText(const CdRecordBuilder &record, size_t offset) {
  // The search for the NUL stops at the end of the record, not at the end of the area. An area
  // that is completely filled has no NUL and would run on into the next field, so callers with a
  // fixed area cut the result with substr.
  if (offset >= record.length()) return std::string();
  const char *at = reinterpret_cast<const char *>(record.data() + offset);
  return std::string(at, strnlen(at, record.length() - offset));
}

// Picture details: the natural size from the last picture header record, the
// destination size from the graphic record.
struct PictureDetails {
  // Stays null until a picture header record has been met; the element then gets no tail .2, while
  // the sizes are written as 0.
  const char *kind = nullptr;
  uint32_t naturalWidth = 0, naturalHeight = 0;
  uint32_t destinationWidth = 0, destinationHeight = 0;
};

// The destination size a graphic record states: offsets 6 and 8 when its
// field at 22 is 1, else 0 x 0.
void graphicDestination(const uint8_t *record, size_t length, uint32_t *width, uint32_t *height) {
  // A record too short to hold the field at 22 reads as 0 there, and so counts as one without a
  // destination size.
  const bool resized = wordAt(record, length, 22) == 1;
  *width = resized ? wordAt(record, length, 6) : 0;
  *height = resized ? wordAt(record, length, 8) : 0;
}

// Takes the kind and natural size from a picture header record; false for
// records of other kinds.
bool takePictureHeader(const CdWalkRecord &r, PictureDetails *details) {
  // widthAt is the offset of the width, and the height is the word right after it: 22 and 24 for a
  // bitmap header, 6 and 8 for MACMETA. details stays untouched for other kinds. If a picture
  // holds several headers, the last one wins.
  size_t widthAt = 0;
  const char *kind = nullptr;
  switch (r.kind) {
    case SIG_CD_BITMAPHEADER: kind = "BITMAP"; widthAt = 22; break;
    case SIG_CD_CGMMETA: kind = "CGMMETA"; widthAt = 12; break;
    case SIG_CD_PMMETAHEADER: kind = "PMMETA"; widthAt = 12; break;
    case SIG_CD_WINMETAHEADER: kind = "WINMETA"; widthAt = 12; break;
    case SIG_CD_MACMETAHEADER: kind = "MACMETA"; widthAt = 6; break;
    default: return false;
  }
  details->kind = kind;
  details->naturalWidth = wordAt(r.at, r.length, widthAt);
  details->naturalHeight = wordAt(r.at, r.length, widthAt + 2);
  return true;
}

// One element writer per record kind; r is a whole record.
void writePDef(TailWriter &w, const CdWalkRecord &r) {
  // p is built over a whole record, which writeElement has checked before it comes here. readPDef
  // reads the same tails in the same order, so a change to one side needs the matching change in
  // the other.
  const CdPabDefinition p(r.at, r.length);
  w.name("P_DEF");
  w.number("1", p.number(CdPabDefinition::PabId));
  w.names("2", kRichJustify, p.number(CdPabDefinition::Justification));
  // The stored number counts half lines above single spacing: 0 is written as 1, 1 as 1.5 and 2 as
  // 2. Dividing by 2.0 matters, because an integer division would turn the stored 1 into 1. The
  // two spacings below use the same scale.
  w.real("3", p.number(CdPabDefinition::LineSpacing) / 2.0 + 1);
  w.real("4", p.number(CdPabDefinition::SpacingBefore) / 2.0 + 1);
  w.real("5", p.number(CdPabDefinition::SpacingAfter) / 2.0 + 1);
  w.number("6", p.number(CdPabDefinition::LeftMargin));
  w.number("7", p.number(CdPabDefinition::RightMargin));
  w.number("8", p.number(CdPabDefinition::FirstLineLeftMargin));
  // The count comes from the record, so the loop below is capped at kMaxTabs; otherwise a large
  // count would carry it past the tab positions, which start at offset 22.
  const uint32_t tabs = p.number(CdPabDefinition::TabCount);
  w.number("9.0", tabs);
  // Tab positions are signed twips: -720 is written as 2^32 - 720.
  for (uint32_t j = 1; j <= std::min(tabs, CdPabDefinition::kMaxTabs); ++j)
    w.number("9." + std::to_string(j),
             static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(cdGetWord(p.data() + 20 + 2 * j)))));
  w.names("10", kRichParFlags, p.number(CdPabDefinition::Flags));
}

void writePText(TailWriter &w, const CdWalkRecord &r) {
  // Face and colour may hold values without a name and fall back to a number. The attributes are a
  // set of bits and are written as a list of names.
  const CdText t(r.at, r.length);
  w.name("P_TEXT");
  w.namesOrNumber("1", kRichFace, t.number(CdText::Face));
  w.names("2", kRichAttrib, t.number(CdText::Attributes));
  w.namesOrNumber("3", kRichColor, t.number(CdText::Color));
  w.number("4", t.number(CdText::PointSize));
  w.bytes("5", t.text());
}

void writeHeader(TailWriter &w, const CdWalkRecord &r) {
  const CdHeader h(r.at, r.length);
  // One byte carries two values: the high four bits are the family and the low four the pitch.
  // 0x22 gives family 0x20 and pitch 0x02. The bits are not shifted down, since the family table
  // is looked up with the value in place.
  const uint32_t pitchAndFamily = h.number(CdHeader::PitchAndFamily);
  w.name("HEADER");
  w.namesOrNumber("1", kRichFamily, pitchAndFamily & 0xF0);
  w.namesOrNumber("2", kRichPitch, pitchAndFamily & 0x0F);
  // The font name area starts at offset 5 and is 32 bytes long. A name that fills it has no NUL,
  // and without the cut the bytes of the following fields would be appended to it.
  w.bytes("3", cText(h, 5).substr(0, 32));
  w.namesOrNumber("4", kRichFace, h.number(CdHeader::Face));
  w.names("5", kRichAttrib, h.number(CdHeader::Attributes));
  w.namesOrNumber("6", kRichColor, h.number(CdHeader::Color));
  w.number("7", h.number(CdHeader::PointSize));
  w.bytes("8", h.text());
}

void writeDocLink(TailWriter &w, const CdWalkRecord &r) {
  const CdDocLink d(r.at, r.length);
  w.name("DOCLINK");
  // Fields 0 to 4 become tails .1 to .5. Each is exactly 8 raw bytes, not text, and readDocLink
  // refuses any other length.
  for (int k = 0; k < 5; ++k) {
    char value[8];
    d.value(static_cast<CdDocLink::Field>(k), value);
    w.bytes(std::to_string(k + 1), std::string_view(value, 8));
  }
  // The comment too, so that a link read and written back keeps it.
  w.bytes("6", d.comment());
}

void writeFontTable(TailWriter &w, const CdWalkRecord &r) {
  const CdFontTable f(r.at, r.length);
  // Only the entries the record holds, whatever its count says.
  const uint32_t present = static_cast<uint32_t>((f.length() - 6) / CdFontTable::kEntrySize);
  // A count of 5 in a record with room for 3 entries gives 3, so that .0 agrees with the entries
  // written below and no entry is read beyond the record.
  const uint32_t count = std::min(f.count(), present);
  w.name("FONTTABLE");
  w.number("0", count);
  for (uint32_t j = 1; j <= count; ++j) {
    // Entries follow a 6-byte head. Within one, byte 0 is the face, byte 1 the combined pitch and
    // family, and the name starts at byte 2.
    const uint8_t *entry = f.data() + 6 + CdFontTable::kEntrySize * (j - 1);
    const std::string font = std::to_string(j);
    w.namesOrNumber(font + ".1", kRichFace, entry[0]);
    w.namesOrNumber(font + ".2", kRichFamily, entry[1] & 0xF0);
    w.namesOrNumber(font + ".3", kRichPitch, entry[1] & 0x0F);
    // A name of full 32 bytes has no NUL, so the length search is bounded; unbounded it would run
    // into the next entry.
    const char *name = reinterpret_cast<const char *>(entry + 2);
    w.bytes(font + ".4", std::string(name, strnlen(name, 32)));
  }
}

void writeTableCell(TailWriter &w, const CdWalkRecord &r) {
  const CdTableCell c(r.at, r.length);
  const uint32_t borders = c.number(CdTableCell::Border);
  w.name("TABLECELL");
  w.number("1", c.number(CdTableCell::Row));
  w.number("2", c.number(CdTableCell::Column));
  w.number("3", c.number(CdTableCell::LeftMargin));
  w.number("4", c.number(CdTableCell::RightMargin));
  w.number("5", c.number(CdTableCell::Width));
  // Each border takes two bits, starting from the low end. For borders 0x1B, which is 00 01 10 11
  // in binary, tails .6 to .9 become 3, 2, 1 and 0.
  for (int k = 0; k < 4; ++k) w.number(std::to_string(6 + k), (borders >> (2 * k)) & 3);
}

void writeHotspotBegin(TailWriter &w, const CdWalkRecord &r) {
  const CdHotspotBegin h(r.at, r.length);
  const uint32_t type = h.number(CdHotspotBegin::Type);
  const uint32_t flags = h.number(CdHotspotBegin::Flags);
  w.name("HOTSPOTBEGIN");
  w.names("1", kRichHotspotType, type);
  w.names("2", kRichHotspotFlags, flags);
  std::string data = h.data();
  // readHotspotBegin makes the same test to decide whether to compile tail .3. The two must agree,
  // or a formula's text would be stored as plain data, or plain data compiled as a formula.
  if (type == 3 || (flags & 0x10) != 0) {
    // A formula: its text. When it cannot be turned into text the tail is
    // empty, the texts stay in the list, and the walk goes on.
    std::string text;
    LNFormula formula(LNFormula::FromCompiled{}, data.data(), data.size());
    if (formula.compileStatus() != 0 || formula.text(&text) != 0) text.clear();
    data = std::move(text);
  }
  w.bytes("3", data);
}

void writeButton(TailWriter &w, const CdWalkRecord &r) {
  // The tail numbers here are the ones readButton expects; width, height and lines (.2 to .4) are
  // required there, while the others have defaults.
  const CdButton b(r.at, r.length);
  w.name("BUTTON");
  w.names("1", kRichButton, b.number(CdButton::Flags));
  w.number("2", b.number(CdButton::Width));
  w.number("3", b.number(CdButton::Height));
  w.number("4", b.number(CdButton::Lines));
  w.namesOrNumber("5", kRichFace, b.number(CdButton::Face));
  w.names("6", kRichAttrib, b.number(CdButton::Attributes));
  w.namesOrNumber("7", kRichColor, b.number(CdButton::Color));
  w.number("8", b.number(CdButton::PointSize));
  w.bytes("9", b.text());
}

void writeDdeBegin(TailWriter &w, const CdWalkRecord &r) {
  // The string areas have fixed places: 4 to 35, 36 to 135, 136 to 199, and 204 to 283. The
  // lengths given to substr are their sizes. A name filling the first area would otherwise be
  // followed by the text of the second.
  const CdDdeBegin d(r.at, r.length);
  w.name("DDEBEGIN");
  w.bytes("1", cText(d, 4).substr(0, 32));
  w.bytes("2", cText(d, 36).substr(0, 100));
  w.bytes("3", cText(d, 136).substr(0, 64));
  w.names("4", kRichDde, d.number(CdDdeBegin::Flags));
  w.bytes("5", cText(d, 204).substr(0, 80));
  w.number("6", d.number(CdDdeBegin::EmbeddedCount));
  w.names("7", kRichDdeClipboard, d.number(CdDdeBegin::ClipboardFormat));
}

void writeOleBegin(TailWriter &w, const CdWalkRecord &r) {
  const CdOleBegin o(r.at, r.length);
  w.name("OLEBEGIN");
  w.number("1", o.number(CdOleBegin::Version));
  w.names("2", kRichOle, o.number(CdOleBegin::Flags));
  w.names("3", kRichOleClipboard, o.number(CdOleBegin::ClipboardFormat));
  // The name begins at offset 18 and may take the rest of the record, so unlike the fixed areas of
  // the DDE record it needs no cut.
  w.bytes("4", cText(o, 18));
}

// The element of one record met outside a collection.
void writeElement(TailWriter &w, const CdWalkRecord &r) {
  // Bytes that do not form a whole record are kept unchanged. Their kind is not consulted, because
  // the fields that kind promises may not be there.
  if (!r.whole()) {
    w.name("UNKNOWN");
    w.bytes("1", std::string_view(reinterpret_cast<const char *>(r.at), r.length));
    return;
  }
  switch (r.kind) {
    case SIG_CD_PABDEFINITION: writePDef(w, r); return;
    case SIG_CD_PABREFERENCE: {
      const CdPabReference p(r.at, r.length);
      w.name("P_REF");
      w.number("1", p.number(CdPabReference::PabId));
      return;
    }
    case SIG_CD_TEXT: writePText(w, r); return;
    case SIG_CD_HEADER: writeHeader(w, r); return;
    case SIG_CD_LINKEXPORT2: writeDocLink(w, r); return;
    case SIG_CD_LINK2: {
      const CdLink l(r.at, r.length);
      w.name("LINK2");
      w.number("1", l.number(CdLink::LinkNumber));
      w.bytes("2", l.text());
      return;
    }
    case SIG_CD_FONTTABLE: writeFontTable(w, r); return;
    case SIG_CD_STYLENAME: {
      const CdStyleName s(r.at, r.length);
      w.name("STYLENAME");
      w.number("1", s.number(CdStyleName::PabId));
      w.bytes("2", s.styleName());
      return;
    }
    // At the basic level walkStream collects a table from this record on, so this case is reached
    // at the advanced level only. The same holds for the other records that open a construct.
    case SIG_CD_TABLEBEGIN: {
      const CdTableBegin t(r.at, r.length);
      w.name("TABLEBEGIN");
      w.number("1", t.number(CdTableBegin::LeftMargin));
      w.number("2", t.number(CdTableBegin::HorizontalSpacing));
      w.number("3", t.number(CdTableBegin::VerticalSpacing));
      w.names("4", kRichTableBegin, t.number(CdTableBegin::Flags));
      return;
    }
    case SIG_CD_TABLECELL: writeTableCell(w, r); return;
    case SIG_CD_TABLEEND: w.name("TABLEEND"); return;
    case SIG_CD_HOTSPOTBEGIN: writeHotspotBegin(w, r); return;
    case SIG_CD_HOTSPOTEND: w.name("HOTSPOTEND"); return;
    case SIG_CD_BUTTON: writeButton(w, r); return;
    case SIG_CD_DDEBEGIN: writeDdeBegin(w, r); return;
    case SIG_CD_DDEEND: w.name("DDEEND"); return;
    case SIG_CD_OLEBEGIN: writeOleBegin(w, r); return;
    case SIG_CD_OLEEND: w.name("OLEEND"); return;
    default:
      w.name("UNKNOWN");
      // r.length leaves out the pad byte of an odd record. appendRaw puts it back when the element
      // is read.
      w.bytes("1", std::string_view(reinterpret_cast<const char *>(r.at), r.length));
      return;
  }
}

// The composite constructs the basic level keeps whole: opening kind, closing
// kind, element name.
struct Construct {
  // Opening and closing kinds are compared with record kinds in walkStream, which counts both to
  // find the matching end.
  uint16_t begin;
  uint16_t end;
  const char *name;
};
constexpr Construct kConstructs[] = {
    {SIG_CD_TABLEBEGIN, SIG_CD_TABLEEND, "TABLE"},
    {SIG_CD_DDEBEGIN, SIG_CD_DDEEND, "DDE"},
    {SIG_CD_OLEBEGIN, SIG_CD_OLEEND, "OLE"},
    {SIG_CD_HOTSPOTBEGIN, SIG_CD_HOTSPOTEND, "HOTSPOT"},
};
// A picture has no closing record, so end is 0 and is not compared. walkStream recognises the
// picture case by the address of this object, which is why it stands outside kConstructs.
constexpr Construct kPicture = {SIG_CD_GRAPHIC, 0, "PICTURE"};

// The records that end a picture (and are then elements of their own).
bool endsPicture(uint16_t kind) {
  // Records of other kinds, including further graphic records, stay part of the picture. The
  // record that ends it is not swallowed: walkStream goes on to handle it by itself.
  return kind == SIG_CD_TEXT || kind == SIG_CD_PABDEFINITION || kind == SIG_CD_PARAGRAPH ||
         kind == SIG_CD_PABREFERENCE;
}

// ---------------------------------------------------------------------------
// Reading tails (Stem2RichText)

std::string upperCase(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // characters above 127 can be where char is signed.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A number tail; required tails have no default.
int32_t tailNumber(const std::string &name, bool required, uint32_t fallback, uint32_t *out) {
  // varULong asks whether a default is allowed, which is the opposite of required, hence the
  // negation. The same holds for varString and varBytes in the helpers below.
  return varULong(name.c_str(), !required, fallback, out);
}

// A flag-list tail. Absent or empty: fallback (a required tail must at least
// be set; empty is then 0). A list that does not parse: the parser's texts,
// then "Error occured with stem: <tail>", and the parse status.
int32_t tailFlags(const std::string &name, const FlagTable &table, bool required, int32_t fallback, uint32_t *out) {
  std::string text;
  if (required) {
    // A required tail is fetched directly so that "not set" can be told from "set but empty": the
    // first is an error, the second leaves text empty and takes the fallback.
    FetchedValue value;
    const uint32_t fetched = fetchRexxVar(name.c_str(), &value);
    if (fetched == kFetchNotSet) {
      addErrorText(name.c_str());
      addErrorText("REXX Variable is not set, default not allowed.");
      return kReadNoValue;
    }
    if (fetched != kFetchOk) return kReadFailed;
    // An empty value may come with a null data pointer, which must not be handed to assign.
    text.assign(value.data() != nullptr ? value.data() : "", value.length());
  } else if (const int read = varString(name.c_str(), true, "", &text); read != 0) {
    return read;
  }
  int32_t value = fallback;
  // Blanks alone count as empty. value then keeps the fallback it started with, and the parser is
  // not called.
  if (text.find_first_not_of(" \t") != std::string::npos) {
    if (const int parsed = parseFlagList(table, text.c_str(), &value); parsed != 0) {
      addErrorText((kErrorWithStem + name).c_str());
      return parsed;
    }
  }
  *out = static_cast<uint32_t>(value);
  return 0;
}

// A names-or-number tail (face, colour, family, pitch): a non-zero number as
// it is, else a name of the table ("0" is no name: zero goes by its name).
// The tail is fetched once and read both ways.
int32_t tailNamesOrNumber(const std::string &name, const FlagTable &table, const char *fallbackName, uint32_t *out) {
  // The number is tried first, then the name. "4" is taken as 4; "FACE_SWISS" is no number and
  // goes to the table; "0" is a number but zero, so it goes to the table too. A tail that is not
  // set takes fallbackName, which is looked up in the table like any given name.
  FetchedValue fetched;
  const uint32_t status = fetchRexxVar(name.c_str(), &fetched);
  if (status == kBadVariableName) return kReadFailed;
  RXSTRING value;
  // value only borrows the buffer of fetched, which therefore has to live until the last
  // readString below.
  value.strlength = fetched.length();
  value.strptr = const_cast<char *>(fetched.data());
  uint32_t number = 0;
  std::string text;
  // One of the two reads is expected to fail for ordinary input, since a name is no number.
  // Collecting is switched off so that this leaves no error text, and is then put back to what it
  // was before, not simply on.
  const bool collecting = setErrorTextCollection(false);
  const int asNumber = readULong(value, status, false, 0, &number);
  const int read = readString(value, status, true, fallbackName, &text);
  setErrorTextCollection(collecting);
  if (asNumber == 0 && number != 0) {
    *out = number;
    return 0;
  }
  if (read != 0) {
    // The read is repeated with collecting restored, because its first run was silent. The tail's
    // name goes first so that the reason follows it.
    addErrorText(name.c_str());
    return readString(value, status, true, fallbackName, &text);  // adds the read's own text
  }
  int32_t parsed = 0;
  if (const int parsedStatus = parseFlagList(table, text.c_str(), &parsed); parsedStatus != 0) {
    addErrorText((kErrorWithStem + name).c_str());
    return parsedStatus;
  }
  *out = static_cast<uint32_t>(parsed);
  return 0;
}

// fallback is used only for tails that are not required; readStyleName therefore passes nullptr
// with a required tail.
int32_t tailText(const std::string &name, bool required, const char *fallback, std::string *out) {
  return varString(name.c_str(), !required, fallback, out);
}

int32_t tailBytes(const std::string &name, bool required, std::string *out) {
  return varBytes(name.c_str(), !required, "", 0, out);
}

// The status a builder setter left (101), for the steps' early returns.
int32_t builderFailure() { return callErrorCode() != 0 ? callErrorCode() : kRichStemFailure; }

// Early returns of the element steps: a non-zero status ends the step.
#define TRY(expression)                                         \
  do {                                                          \
    if (const int32_t tryStatus = (expression); tryStatus != 0) \
      return tryStatus;                                         \
  } while (0)
// For builder setters, which answer with a bool instead of a status. The do-while wrapper makes
// the macro one statement, so it can follow an if without braces, as in readDocLink.
#define TRY_SET(setter)                 \
  do {                                  \
    if (!(setter)) return builderFailure(); \
  } while (0)

}  // namespace

// ---------------------------------------------------------------------------
// The elements and their steps

struct LNRichStem::ElementStep {
  // findElement compares byte by byte, so the caller has to turn the stem's spelling into upper
  // case first.
  const char *name;  // upper case
  // checkOrder tests this value as a bit mask against the kinds allowed next.
  uint32_t kind;
  // At the basic level such a name is refused just like an unknown one.
  bool advancedOnly;
  bool ordered;  // the basic level's order check runs first
  int32_t (LNRichStem::*read)(const std::string &element);
  uint8_t tails;  // the step reads tails .1 to .tails (fetched ahead with the element)
};

const LNRichStem::ElementStep *LNRichStem::findElement(const std::string &upperName) {
  // Sorted by name (byte order) for the binary search.
  static constexpr ElementStep kElements[] = {
      {"BUTTON", kElementButton, true, false, &LNRichStem::readButton, 9},
      {"DDE", kElementDde, false, true, &LNRichStem::readRaw, 1},
      {"DDEBEGIN", kElementDdeBegin, true, false, &LNRichStem::readDdeBegin, 7},
      {"DDEEND", kElementDdeEnd, true, false, &LNRichStem::readDdeEnd, 0},
      {"DOCLINK", kElementDocLink, false, true, &LNRichStem::readDocLink, 6},
      {"FONTTABLE", kElementLink, false, true, &LNRichStem::readFontTable, 0},
      {"HEADER", kElementHeader, false, true, &LNRichStem::readHeader, 8},
      {"HOTSPOT", kElementHotspot, false, true, &LNRichStem::readRaw, 1},
      {"HOTSPOTBEGIN", kElementHotspotBegin, true, false, &LNRichStem::readHotspotBegin, 3},
      {"HOTSPOTEND", kElementHotspotEnd, true, false, &LNRichStem::readHotspotEnd, 0},
      {"LINK2", kElementLink, false, true, &LNRichStem::readLink, 2},
      {"OLE", kElementOle, false, true, &LNRichStem::readRaw, 1},
      {"OLEBEGIN", kElementOleBegin, true, false, &LNRichStem::readOleBegin, 4},
      {"OLEEND", kElementOleEnd, true, false, &LNRichStem::readOleEnd, 0},
      {"PICTURE", kElementPicture, false, true, &LNRichStem::readPicture, 6},
      {"P_DEF", kElementPDef, false, true, &LNRichStem::readPDef, 10},
      {"P_REF", kElementPRef, false, true, &LNRichStem::readPRef, 1},
      {"P_TEXT", kElementPText, false, true, &LNRichStem::readPText, 5},
      {"STYLENAME", kElementStyleName, false, true, &LNRichStem::readStyleName, 2},
      {"TABLE", kElementTable, false, true, &LNRichStem::readRaw, 1},
      {"TABLEBEGIN", kElementTableBegin, true, false, &LNRichStem::readTableBegin, 4},
      {"TABLECELL", kElementTableCell, true, false, &LNRichStem::readTableCell, 9},
      {"TABLEEND", kElementTableEnd, true, false, &LNRichStem::readTableEnd, 0},
      {"UNKNOWN", kElementUnknown, false, true, &LNRichStem::readRaw, 1},
  };
  // lower_bound silently misses entries that are out of order, so a wrongly placed new element
  // stops the build here. The underscore (0x5F) sorts after the capital letters, which puts
  // PICTURE before P_DEF.
  static_assert(std::is_sorted(std::begin(kElements), std::end(kElements), [](const ElementStep &a, const ElementStep &b) {
    return std::string_view(a.name) < std::string_view(b.name);
  }));
  // FONTTABLE carries the kind of LINK2, so the order check treats the two alike and its error
  // text says LINK2 for both. Its tails count is 0 because the number of its tails is known only
  // once its own .0 has been read.
  const auto *found = std::lower_bound(std::begin(kElements), std::end(kElements), upperName,
                                       [](const ElementStep &e, const std::string &n) { return e.name < std::string_view(n); });
  // lower_bound gives the first entry not less than the name, which need not be equal to it; for
  // "TABLEX" it would be UNKNOWN. The comparison turns such a near miss into nullptr.
  return found != std::end(kElements) && upperName == found->name ? found : nullptr;
}

// Serves checkOrder's error texts. Kinds of advanced-only elements have no case here, as that
// check does nothing at the advanced level.
const char *richElementKindName(uint32_t kind) {
  switch (kind) {
    case kElementHeader: return "HEADER";
    case kElementPDef: return "P_DEF";
    case kElementPRef: return "P_REF";
    case kElementPText: return "P_TEXT";
    case kElementDocLink: return "DOCLINK";
    case kElementLink: return "LINK2";
    case kElementHotspot: return "HOTSPOT";
    case kElementTable: return "TABLE";
    case kElementPicture: return "PICTURE";
    case kElementDde: return "DDE";
    case kElementOle: return "OLE";
    case kElementStyleName: return "STYLENAME";
    default: return "UNKNOWN";
  }
}

LNRichStem::LNRichStem(uint32_t level) : LNRich("", 1, 0), level_(level) {}

std::unique_ptr<LNRichStem> LNRichStem::create(const void *bytes, size_t count, uint32_t level) {
  std::unique_ptr<LNRichStem> rich(new LNRichStem(level));
  // The object must be in typed form before anything is appended, as the records built by readStem
  // go into the working buffer. With null or no bytes the result is an empty stream ready for
  // readStem.
  rich->setTypedForm(true);
  if (bytes != nullptr && count != 0) rich->appendBytes(bytes, count);
  return rich;
}

// Returns a copy, so the result stays usable after the object changes. start() also moves the
// cursor to the first record, and gives nullptr for an empty stream or one in raw form, which both
// come back as an empty string.
std::string LNRichStem::bytes() {
  const size_t length = totalLength();
  const uint8_t *stream = start();
  return stream != nullptr ? std::string(reinterpret_cast<const char *>(stream), length) : std::string();
}

// The elements are made in the order of gathered_sets.h, .0 last.
int32_t LNRichStem::writeStem(const std::string &stem) {
  // sets has to exist before the walk begins, since it gathers the variables the walk sets.
  GatheredSets sets(stem.size());
  const int32_t walked = walkStream(stem);
  // What was gathered is sent even when the walk failed, so the elements before the failure still
  // arrive. The walk's status takes precedence over that of the sending, and .0 is set only when
  // both succeeded.
  if (const uint32_t sent = sets.send(); sent != 0 || walked != 0) return walked != 0 ? walked : static_cast<int32_t>(sent);
  return static_cast<int32_t>(setVarULong((stem + ".0").c_str(), elementCount_));
}

int32_t LNRichStem::walkStream(const std::string &stem) {
  // walk and the collections refer to addresses and offsets in this copy, so it must outlive the
  // whole walk.
  const std::string stream = bytes();
  CdWalk walk(reinterpret_cast<const uint8_t *>(stream.data()), stream.size());
  uint32_t i = 0;
  // While open is null each record is handled on its own. Otherwise records are only measured, and
  // close() later writes the range from collectionStart as one element.
  const Construct *open = nullptr;  // the collection under way
  size_t collectionStart = 0, collectionSize = 0;
  uint32_t depth = 0;  // nesting of the construct under way
  PictureDetails picture;
  // Set only for a picture at the advanced level: it tells close() to add tails .2 to .6.
  bool detailsPending = false;
  bool paragraphOpen = false;  // a P_REF element has been written

  const auto element = [&](uint32_t n) { return stem + "." + std::to_string(n); };
  // Writes the element whose number was taken when the collection was opened, so i is not
  // increased here. The size is made of record steps, pad bytes included, which keeps the data an
  // exact slice of the stream.
  const auto close = [&]() -> int32_t {
    TailWriter w(element(i));
    w.name(open->name);
    w.bytes("1", std::string_view(stream).substr(collectionStart, collectionSize));
    if (detailsPending) {
      if (picture.kind != nullptr) w.bytes("2", picture.kind);
      w.number("3", picture.naturalWidth);
      w.number("4", picture.naturalHeight);
      w.number("5", picture.destinationWidth);
      w.number("6", picture.destinationHeight);
    }
    open = nullptr;
    detailsPending = false;
    return w.status();
  };

  CdWalkRecord r;
  while (walk.next(&r)) {
    // A record that is not whole counts as kind 0, so it can neither open nor close a collection.
    // Inside one it is kept with the rest; outside it becomes an UNKNOWN element.
    const uint16_t kind = r.whole() ? r.kind : 0;
    if (open == nullptr) {
      // Pictures are collected at both levels, the other constructs only at the basic one. At the
      // advanced level a table thus yields its begin record, its contents and its end record as
      // separate elements.
      if (kind == SIG_CD_GRAPHIC) {
        open = &kPicture;
        if (advanced()) {
          // Clears what an earlier picture left; without this a picture that has no header record
          // would report the previous one's kind and size.
          picture = PictureDetails{};
          graphicDestination(r.at, r.length, &picture.destinationWidth, &picture.destinationHeight);
          detailsPending = true;
        }
      } else if (!advanced()) {
        for (const Construct &construct : kConstructs)
          if (construct.begin == kind) open = &construct;
      }
      if (open != nullptr) {
        depth = 1;
        ++i;
        // The opening record belongs to the collection, so the size starts with its own step and
        // the loop goes on to the next record.
        collectionStart = r.offset;
        collectionSize = r.step;
        continue;
      }
    } else if (open != &kPicture) {
      // A construct nested in one of its kind (a table in a table cell)
      // stays inside it: the collection ends at the matching end record.
      collectionSize += r.step;
      // Only records of the construct's own kind are counted. For begin, cell, begin, end, end the
      // depth goes 1, 1, 2, 1, 0, and the element closes at the last record. A hotspot inside a
      // table does not change the depth.
      if (kind == open->begin) ++depth;
      if (kind == open->end && --depth == 0) TRY(close());
      continue;
    } else if (!endsPicture(kind)) {
      collectionSize += r.step;
      if (detailsPending) takePictureHeader(r, &picture);
      continue;
    } else {
      // There is no continue here on purpose: the picture is finished, and the record that ended
      // it goes on to be written below as an element.
      TRY(close());
    }
    if (kind == SIG_CD_PARAGRAPH) {
      // Stem2RichText opens a paragraph before every P_REF but the first, so
      // such a paragraph record makes no element. Any other one (a paragraph
      // break with no reference after it, as Text2RichText makes them) is
      // kept as an UNKNOWN element, so that writing the stem back loses no
      // paragraph.
      CdWalk ahead = walk;
      CdWalkRecord following;
      // ahead is a copy, so looking forward does not move walk. The records reference, text,
      // paragraph, reference give P_REF, P_TEXT, P_REF; with a text in place of the last
      // reference, the paragraph becomes an UNKNOWN element. The same happens to a paragraph
      // before the first reference.
      if (paragraphOpen && ahead.next(&following) && following.whole() && following.kind == SIG_CD_PABREFERENCE)
        continue;
    }
    // Mirrors paragraphOpen_ in readPRef. References inside a collection do not come here, just as
    // raw elements do not set paragraphOpen_ when they are read.
    if (kind == SIG_CD_PABREFERENCE) paragraphOpen = true;
    TailWriter w(element(++i));
    writeElement(w, r);
    TRY(w.status());
  }
  // The stream ended inside a collection. That is usual for a picture at the end; a construct
  // without its end record is written with whatever was gathered.
  if (open != nullptr) TRY(close());
  // Set only after a complete walk, for writeStem to put into .0.
  elementCount_ = i;
  return 0;
}

// ---------------------------------------------------------------------------
// Stem2RichText

int32_t LNRichStem::readStem(const std::string &stem) {
  // Starts anew for each stem, so that the first P_REF read gets no paragraph record before it.
  paragraphOpen_ = 0;
  uint32_t count = 0;
  // A stem without .0 counts as having no elements and appends nothing.
  TRY(varULong((stem + ".0").c_str(), true, 0, &count));
  std::vector<std::string> names;  // of the elements fetched ahead, from first on
  uint32_t first = 1;
  for (uint32_t i = 1; i <= count; ++i) {
    // names covers the elements from first on. With a batch of 100 and a count of 250, new batches
    // start at 1, 101 and 201, and the last one asks for 50.
    if (i - first >= names.size()) {
      first = i;
      fetchElementsAhead(stem, first, count - first < kElementsFetchedAhead ? count - first + 1 : kElementsFetchedAhead,
                         &names);
    }
    const std::string element = stem + "." + std::to_string(i);
    // names has one entry for each element of the batch even if reading ahead stopped early, so
    // this index is always in range. A name is used once and can be moved out.
    std::string name = std::move(names[i - first]);
    // An element not read ahead (not set, empty, or failed) is fetched again:
    // its texts then come in their place.
    if (name.empty()) TRY(varString(element.c_str(), false, nullptr, &name));
    const ElementStep *step = findElement(upperCase(name));
    // The spelling from the stem, not the upper-case form, goes into the error text.
    if (step == nullptr || (step->advancedOnly && !advanced())) {
      addErrorText((name + ":  Invalid Name").c_str());
      setErrorCode(kRichStemFailure);
      return kRichStemFailure;
    }
    // The check comes before the step, so an element in the wrong place appends nothing. Records
    // of earlier elements stay in the buffer after a failure; nothing is rolled back.
    if (step->ordered) TRY(checkOrder(step->kind, element));
    TRY((this->*step->read)(element));
  }
  return 0;
}

void LNRichStem::fetchElementsAhead(const std::string &stem, uint32_t first, uint32_t count,
                                    std::vector<std::string> *names) {
  // Works in two rounds, because which tails to ask for depends on the element names: first the
  // names of the batch, then the tails of the elements recognised.
  names->assign(count, std::string());
  std::vector<std::string> asked;
  asked.reserve(count);
  for (uint32_t k = 0; k < count; ++k) asked.push_back(stem + "." + std::to_string(first + k));
  prefetchRexxVariables(asked);
  // The names, read quietly: a failure leaves the name empty for readStem.
  const bool collecting = setErrorTextCollection(false);
  std::vector<std::string> tails;
  for (uint32_t k = 0; k < count; ++k) {
    FetchedValue fetched;
    // Reading ahead ends at the first name that is missing, empty or failed. The remaining names
    // stay empty, which sends readStem to fetch them itself and to report any error at the right
    // element.
    if (fetchRexxVar(asked[k].c_str(), &fetched) != kFetchOk || fetched.length() == 0) break;
    (*names)[k].assign(fetched.data(), fetched.length());
    const ElementStep *step = findElement(upperCase((*names)[k]));
    if (step == nullptr) break;  // the element loop ends there
    for (uint32_t t = 1; t <= step->tails; ++t) tails.push_back(asked[k] + "." + std::to_string(t));
    // Only the tab count is asked for here. How many positions follow is known once readPDef has
    // read it, and that step then fetches them in one go; the entries of a font table are handled
    // likewise.
    if (step->read == &LNRichStem::readPDef) tails.push_back(asked[k] + ".9.0");
    if (step->read == &LNRichStem::readFontTable) tails.push_back(asked[k] + ".0");
  }
  setErrorTextCollection(collecting);
  prefetchRexxVariables(tails);
}

int32_t LNRichStem::checkOrder(uint32_t kind, const std::string &element) {
  if (advanced()) return 0;
  // allowedKinds_ is what the element before left as permitted. A refused element returns without
  // changing it or lastKind_.
  if ((kind & allowedKinds_) == 0) {
    addErrorText((std::string(richElementKindName(kind)) + ":  Improper order of RichText CDs").c_str());
    // The top bit marks a set for which the expected element is to be named in a second error
    // text.
    if ((allowedKinds_ & 0x80000000u) != 0)
      addErrorText((std::string(richElementKindName(allowedKinds_)) + ": was expected").c_str());
    setErrorCode(kRichStemFailure);
    addErrorText((kErrorWithStem + element).c_str());
    return kRichStemFailure;
  }
  switch (kind) {
    // After a definition: another definition, a reference, an unknown
    // record, or the style name of the definition (Text2RichText writes one).
    case kElementPDef: allowedKinds_ = 0x60030; break;
    // Depends on the kind before the reference, so lastKind_ may be updated only after this
    // switch. If that kind has a bit within 0xFFF00 the narrow set applies, else the wide one.
    case kElementPRef: allowedKinds_ = (lastKind_ & 0xFFF00) != 0 ? 0x80040100u : 0xFFFFFF; break;
    // With no bit left, at the basic level any checked element after a header is refused.
    case kElementHeader: allowedKinds_ = 0; break;
    // These two leave the permission as it was: after a definition and its style name, the same
    // elements may follow as directly after the definition.
    case kElementStyleName:
    case kElementUnknown: break;
    default: allowedKinds_ = 0xFFFFFF; break;
  }
  lastKind_ = kind;
  return 0;
}

// Reads the tails in order into a fresh record and appends it at the end, so a failing tail leaves
// the stream as it was. The margins default to 1440 twips, one inch, except the right one, which
// defaults to 0.
int32_t LNRichStem::readPDef(const std::string &e) {
  CdPabDefinition p;
  uint32_t value = 0;
  TRY(tailNumber(e + ".1", false, 1, &value));
  p.setPabId(static_cast<uint16_t>(value));
  TRY(tailFlags(e + ".2", kRichJustify, false, 0, &value));
  TRY_SET(p.setJustification(value));
  double spacing = 1.0;
  TRY(varDouble((e + ".3").c_str(), true, 1.0, &spacing));
  TRY_SET(p.setLineSpacing(spacing));
  TRY(varDouble((e + ".4").c_str(), true, 1.0, &spacing));
  TRY_SET(p.setSpacingBefore(spacing));
  TRY(varDouble((e + ".5").c_str(), true, 1.0, &spacing));
  TRY_SET(p.setSpacingAfter(spacing));
  TRY(tailNumber(e + ".6", false, 1440, &value));
  p.setLeftMargin(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".7", false, 0, &value));
  p.setRightMargin(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".8", false, 1440, &value));
  p.setFirstLineLeftMargin(static_cast<uint16_t>(value));
  uint32_t tabs = 0;
  TRY(tailNumber(e + ".9.0", false, 0, &tabs));
  // The builder must accept the count before the names of the tab tails are made; a refused count
  // ends the step here, ahead of both loops.
  TRY_SET(p.setTabCount(tabs));
  if (tabs != 0) {
    std::vector<std::string> stops;
    for (uint32_t j = 1; j <= tabs; ++j) stops.push_back(e + ".9." + std::to_string(j));
    prefetchRexxVariables(stops);
  }
  for (uint32_t j = 1; j <= tabs; ++j) {
    // Absent positions fall on half inches starting at one inch: 1440 for the first, 2160 for the
    // second. A negative position arrives as written by writePDef, and the cast undoes that:
    // 4294966576 is 0xFD30 in its low 16 bits, which is -720.
    TRY(tailNumber(e + ".9." + std::to_string(j), false, (j + 1) * 720, &value));
    TRY_SET(p.setTab(j, static_cast<uint16_t>(value)));
  }
  TRY(tailFlags(e + ".10", kRichParFlags, false, 0, &value));
  // Keeps the low eight bits and 0x200; 0x100 and the bits above 0x200 are dropped.
  p.setFlags(static_cast<uint16_t>(value & 0x2FF));
  appendRecord(p.data(), p.length());
  return 0;
}

int32_t LNRichStem::readPRef(const std::string &e) {
  CdPabReference p;
  uint32_t id = 0;
  TRY(tailNumber(e + ".1", false, 1, &id));
  p.setPabId(static_cast<uint16_t>(id));
  // The paragraph record goes before the reference, and only from the second reference on.
  // walkStream leaves out exactly such paragraph records, so a stem written and read again gets
  // them back. Both are appended after the tail was read, so a bad tail adds neither.
  if (paragraphOpen_ != 0) {
    const CdParagraph paragraph;
    appendRecord(paragraph.data(), paragraph.length());
  }
  appendRecord(p.data(), p.length());
  paragraphOpen_ = 1;
  return 0;
}

int32_t LNRichStem::readPText(const std::string &e) {
  CdText t;
  uint32_t value = 0;
  TRY(tailNamesOrNumber(e + ".1", kRichFace, "FACE_SWISS", &value));
  t.setFace(static_cast<uint8_t>(value));
  TRY(tailFlags(e + ".2", kRichAttrib, false, 0, &value));
  // Only the low six attribute bits are stored; anything above them is dropped.
  t.setAttributes(static_cast<uint8_t>(value & 0x3F));
  TRY(tailNamesOrNumber(e + ".3", kRichColor, "COLOR_BLACK", &value));
  t.setColor(static_cast<uint8_t>(value));
  TRY(tailNumber(e + ".4", false, 12, &value));
  TRY_SET(t.setPointSize(value));
  std::string run;
  // Read as bytes, so that the run keeps its exact length even if it contains zero bytes.
  TRY(tailBytes(e + ".5", false, &run));
  TRY_SET(t.setText(run));
  appendRecord(t.data(), t.length());
  return 0;
}

int32_t LNRichStem::readHeader(const std::string &e) {
  CdHeader h;
  uint32_t family = 0, pitch = 0, value = 0;
  TRY(tailNamesOrNumber(e + ".1", kRichFamily, "FAMILY_UNKNOWN", &family));
  TRY(tailNamesOrNumber(e + ".2", kRichPitch, "PITCH_DEFAULT", &pitch));
  // The table values keep the family in the high four bits, so the masks merely stop one part from
  // spilling into the other: family 0x20 and pitch 0x02 belong to the byte 0x22 that writeHeader
  // splits.
  h.setPitchAndFamily(static_cast<uint8_t>(family & 0xF0), static_cast<uint8_t>(pitch & 0x0F));
  std::string font;
  TRY(tailText(e + ".3", false, "Helv", &font));
  TRY_SET(h.setFontName(font));
  TRY(tailNamesOrNumber(e + ".4", kRichFace, "FACE_SWISS", &value));
  h.setNumber(CdHeader::Face, value);
  TRY(tailFlags(e + ".5", kRichAttrib, false, 0, &value));
  h.setNumber(CdHeader::Attributes, value);
  TRY(tailNamesOrNumber(e + ".6", kRichColor, "COLOR_BLACK", &value));
  h.setNumber(CdHeader::Color, value);
  TRY(tailNumber(e + ".7", false, 12, &value));
  TRY_SET(h.setPointSize(value));
  std::string line;
  TRY(tailBytes(e + ".8", false, &line));
  TRY_SET(h.setText(line));
  appendRecord(h.data(), h.length());
  return 0;
}

int32_t LNRichStem::readDocLink(const std::string &e) {
  CdDocLink d;
  for (int k = 0; k < 5; ++k) {
    const std::string tail = e + "." + std::to_string(k + 1);
    std::string value;
    TRY(tailBytes(tail, true, &value));
    // A link value must be exactly 8 bytes, because setValue gets only the address and no length.
    // The error text names the single tail at fault.
    if (value.size() != 8) {
      addErrorText((kErrorWithStem + tail).c_str());
      setErrorCode(kRichStemFailure);
      return kRichStemFailure;
    }
    d.setValue(static_cast<CdDocLink::Field>(k), value.data());
  }
  std::string comment;
  TRY(tailBytes(e + ".6", false, &comment));
  // An absent or empty comment leaves the record as the builder made it.
  if (!comment.empty()) TRY_SET(d.setComment(comment));
  appendRecord(d.data(), d.length());
  return 0;
}

int32_t LNRichStem::readFontTable(const std::string &e) {
  CdFontTable f;
  uint32_t count = 0;
  // Without .0 one font is assumed, and since its tails have defaults too, an element with nothing
  // but its name yields a table with one entry.
  TRY(tailNumber(e + ".0", false, 1, &count));
  for (uint32_t j = 1; j <= count; ++j) {
    // Fetches the four tails of each font in batches. With a batch of 100 and 120 fonts this
    // happens at j = 1 for fonts 1 to 100 and at j = 101 for the last 20.
    if ((j - 1) % kElementsFetchedAhead == 0) {
      std::vector<std::string> tails;
      for (uint32_t k = j; k <= count && k - j < kElementsFetchedAhead; ++k) {
        for (const char *tail : {".1", ".2", ".3", ".4"}) tails.push_back(e + "." + std::to_string(k) + tail);
      }
      prefetchRexxVariables(tails);
    }
    const std::string font = e + "." + std::to_string(j);
    uint32_t face = 0, family = 0, pitch = 0;
    TRY(tailNamesOrNumber(font + ".1", kRichFace, "FACE_SWISS", &face));
    TRY(tailNamesOrNumber(font + ".2", kRichFamily, "FAMILY_UNKNOWN", &family));
    TRY(tailNamesOrNumber(font + ".3", kRichPitch, "PITCH_DEFAULT", &pitch));
    std::string name;
    TRY(tailText(font + ".4", false, "", &name));
    TRY_SET(f.addFont(static_cast<uint8_t>(face), static_cast<uint8_t>(family), static_cast<uint8_t>(pitch), name));
  }
  appendRecord(f.data(), f.length());
  return 0;
}

int32_t LNRichStem::readLink(const std::string &e) {
  CdLink l;
  uint32_t linkNumber = 0;
  TRY(tailNumber(e + ".1", false, 1, &linkNumber));
  l.setLinkNumber(static_cast<uint16_t>(linkNumber));
  std::string run;
  TRY(tailBytes(e + ".2", false, &run));
  TRY_SET(l.setText(run));
  appendRecord(l.data(), l.length());
  return 0;
}

int32_t LNRichStem::readStyleName(const std::string &e) {
  CdStyleName s;
  uint32_t id = 0;
  // Both tails are required: a style name without its paragraph definition's number, or a number
  // without a name, ends the step.
  TRY(tailNumber(e + ".1", true, 0, &id));
  s.setPabId(static_cast<uint16_t>(id));
  std::string name;
  TRY(tailText(e + ".2", true, nullptr, &name));
  TRY_SET(s.setStyleName(name));
  appendRecord(s.data(), s.length());
  return 0;
}

void LNRichStem::appendRaw(const std::string &raw) {
  appendBytes(raw.data(), raw.size());
  // Records start at even offsets, so data of even length needs nothing more.
  if ((raw.size() & 1u) == 0) return;
  // Bytes ending in a whole record of odd length (an UNKNOWN element holds
  // one without its pad byte) get the pad byte, so the records after them
  // start at even offsets. A malformed rest stays as it is: a pad byte could
  // complete a record that was not there.
  CdWalk walk(reinterpret_cast<const uint8_t *>(raw.data()), raw.size());
  CdWalkRecord r;
  bool lastWhole = false;
  while (walk.next(&r)) lastWhole = r.whole();
  // The byte appended is the terminating NUL of the empty literal. A 7-byte record thus takes 8
  // bytes in the stream.
  if (lastWhole) appendBytes("", 1);
}

int32_t LNRichStem::readRaw(const std::string &e) {
  std::string raw;
  // The bytes go into the stream without being checked against the element's name. TABLE, DDE,
  // OLE, HOTSPOT and UNKNOWN all share this step.
  TRY(tailBytes(e + ".1", true, &raw));
  appendRaw(raw);
  return 0;
}

int32_t LNRichStem::readPicture(const std::string &e) {
  std::string raw;
  TRY(tailBytes(e + ".1", true, &raw));
  // At the advanced level the destination size is tails 5 and 6, as
  // RichText2Stem writes them; the graphic record changes only when they
  // differ from what it states, so a picture read and written back unchanged
  // keeps every byte. Data too short to hold the fields is left as it is.
  const auto *graphic = reinterpret_cast<uint8_t *>(raw.data());
  // 24 bytes are needed because the last field touched is the word at 22. The defaults below are
  // the stated sizes, so absent tails count as no change.
  if (advanced() && raw.size() >= 24 && cdRecordKind(graphic, raw.size()) == SIG_CD_GRAPHIC) {
    uint32_t statedWidth = 0, statedHeight = 0;
    graphicDestination(graphic, raw.size(), &statedWidth, &statedHeight);
    uint32_t width = 0, height = 0;
    TRY(tailNumber(e + ".5", false, statedWidth, &width));
    TRY(tailNumber(e + ".6", false, statedHeight, &height));
    if (width != statedWidth || height != statedHeight) {
      uint8_t *at = reinterpret_cast<uint8_t *>(raw.data());
      cdPutWord(at + 6, static_cast<uint16_t>(width));
      cdPutWord(at + 8, static_cast<uint16_t>(height));
      // The field at 22 says whether the size applies, matching graphicDestination. A picture
      // stated as 0 x 0 with tails 100 and 50 gets 100, 50 and 1; with 0 and 50 the field becomes
      // 0, and the picture reads as 0 x 0 again.
      cdPutWord(at + 22, width != 0 && height != 0 ? 1 : 0);
    }
  }
  appendRaw(raw);
  return 0;
}

int32_t LNRichStem::readTableBegin(const std::string &e) {
  CdTableBegin t;
  uint32_t value = 0;
  TRY(tailNumber(e + ".1", true, 0, &value));
  t.setLeftMargin(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".2", true, 0, &value));
  t.setHorizontalSpacing(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".3", true, 0, &value));
  t.setVerticalSpacing(static_cast<uint16_t>(value));
  TRY(tailFlags(e + ".4", kRichTableBegin, false, 0, &value));
  t.setFlags(static_cast<uint16_t>(value));
  appendRecord(t.data(), t.length());
  return 0;
}

int32_t LNRichStem::readTableCell(const std::string &e) {
  CdTableCell c;
  uint32_t v[9] = {};
  // All nine tails are required and are read before the record is filled, so v is complete when
  // the setters run.
  for (int k = 0; k < 9; ++k) TRY(tailNumber(e + "." + std::to_string(k + 1), true, 0, &v[k]));
  c.setRow(static_cast<uint8_t>(v[0]));
  c.setColumn(static_cast<uint8_t>(v[1]));
  c.setLeftMargin(static_cast<uint16_t>(v[2]));
  c.setRightMargin(static_cast<uint16_t>(v[3]));
  c.setWidth(static_cast<uint16_t>(v[4]));
  // The last four numbers are the borders, in the order in which writeTableCell takes them from
  // the low bits upwards.
  c.setBorders(static_cast<uint8_t>(v[5]), static_cast<uint8_t>(v[6]), static_cast<uint8_t>(v[7]),
               static_cast<uint8_t>(v[8]));
  appendRecord(c.data(), c.length());
  return 0;
}

// End records have no tails, so the element name is not used and the record is appended just as
// the builder makes it.
int32_t LNRichStem::readTableEnd(const std::string &) {
  const CdTableEnd t;
  appendRecord(t.data(), t.length());
  return 0;
}

int32_t LNRichStem::readHotspotBegin(const std::string &e) {
  CdHotspotBegin h;
  uint32_t type = 0, hotspotFlags = 0;
  TRY(tailFlags(e + ".1", kRichHotspotType, true, 0, &type));
  TRY(tailFlags(e + ".2", kRichHotspotFlags, true, 0, &hotspotFlags));
  h.setType(static_cast<uint16_t>(type));
  h.setFlags(hotspotFlags);
  std::string data;
  // Tail .3 is formula source under this condition and has to be compiled, so it is read as text;
  // otherwise it is stored byte for byte. Type and flags are therefore read first.
  if (type == 3 || (hotspotFlags & 0x10) != 0) {
    std::string formulaText;
    TRY(tailText(e + ".3", false, "", &formulaText));
    const LNFormula formula(formulaText.data(), formulaText.size());
    if (formula.compiledBytes(&data) != 0) return callErrorCode() != 0 ? callErrorCode() : kRichStemFailure;
  } else {
    TRY(tailBytes(e + ".3", false, &data));
  }
  if (!h.setData(data.data(), data.size())) {
    addErrorText((kErrorWithStem + e + ".3").c_str());
    setErrorCode(kRichStemFailure);
    return kRichStemFailure;
  }
  // The qualified call is needed because CdHotspotBegin has its own data(), which gives the
  // hotspot's data part. What must be appended is the whole record, header included.
  appendRecord(h.CdRecordBuilder::data(), h.length());
  return 0;
}

int32_t LNRichStem::readHotspotEnd(const std::string &) {
  const CdHotspotEnd h;
  appendRecord(h.data(), h.length());
  return 0;
}

int32_t LNRichStem::readButton(const std::string &e) {
  CdButton b;
  uint32_t value = 0;
  TRY(tailFlags(e + ".1", kRichButton, false, 0, &value));
  b.setFlags(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".2", true, 0, &value));
  b.setWidth(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".3", true, 0, &value));
  b.setHeight(static_cast<uint16_t>(value));
  TRY(tailNumber(e + ".4", true, 0, &value));
  b.setLines(static_cast<uint16_t>(value));
  TRY(tailNamesOrNumber(e + ".5", kRichFace, "FACE_SWISS", &value));
  b.setNumber(CdButton::Face, value);
  TRY(tailFlags(e + ".6", kRichAttrib, false, 0, &value));
  // Limits the attributes to the low six bits, as readPText does.
  b.setNumber(CdButton::Attributes, value & 0x3F);
  TRY(tailNamesOrNumber(e + ".7", kRichColor, "COLOR_BLACK", &value));
  b.setNumber(CdButton::Color, value);
  TRY(tailNumber(e + ".8", false, 12, &value));
  TRY_SET(b.setPointSize(value));
  std::string caption;
  TRY(tailBytes(e + ".9", false, &caption));
  TRY_SET(b.setText(caption));
  appendRecord(b.data(), b.length());
  return 0;
}

int32_t LNRichStem::readDdeBegin(const std::string &e) {
  CdDdeBegin d;
  std::string value;
  TRY(tailText(e + ".1", false, "", &value));
  // The string setters can refuse a value; the step then ends before anything is appended.
  TRY_SET(d.setServerName(value));
  TRY(tailText(e + ".2", false, "", &value));
  TRY_SET(d.setTopic(value));
  TRY(tailText(e + ".3", false, "", &value));
  TRY_SET(d.setItemName(value));
  uint32_t number32 = 0;
  TRY(tailFlags(e + ".4", kRichDde, false, 0, &number32));
  d.setFlags(number32);
  TRY(tailText(e + ".5", false, "", &value));
  TRY_SET(d.setEmbeddedDocumentName(value));
  // The one tail of this element without a default: leaving it out is an error, while absent names
  // become empty and absent flag lists 0.
  TRY(tailNumber(e + ".6", true, 0, &number32));
  d.setEmbeddedCount(number32);
  TRY(tailFlags(e + ".7", kRichDdeClipboard, false, 0, &number32));
  d.setClipboardFormat(static_cast<uint16_t>(number32));
  appendRecord(d.data(), d.length());
  return 0;
}

int32_t LNRichStem::readDdeEnd(const std::string &) {
  const CdDdeEnd d;
  appendRecord(d.data(), d.length());
  return 0;
}

int32_t LNRichStem::readOleBegin(const std::string &e) {
  CdOleBegin o;
  uint32_t value = 0;
  TRY(tailNumber(e + ".1", true, 0, &value));
  o.setVersion(static_cast<uint16_t>(value));
  // Required, but it may be set to an empty string, which gives 0; the clipboard format below may
  // be left out altogether.
  TRY(tailFlags(e + ".2", kRichOle, true, 0, &value));
  o.setFlags(value);
  TRY(tailFlags(e + ".3", kRichOleClipboard, false, 0, &value));
  o.setClipboardFormat(static_cast<uint16_t>(value));
  std::string name;
  TRY(tailText(e + ".4", false, "", &name));
  o.setName(name);
  appendRecord(o.data(), o.length());
  return 0;
}

int32_t LNRichStem::readOleEnd(const std::string &) {
  const CdOleEnd o;
  appendRecord(o.data(), o.length());
  return 0;
}

#undef TRY
#undef TRY_SET

}  // namespace talvorin
