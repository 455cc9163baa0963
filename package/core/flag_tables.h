// The flag and constant name tables: for every Notes flag word or code an
// operation takes or returns, the upper-case constant names and their values,
// with the table's failure messages and render mode. Constant data only; the
// parser and the renderers that use it are in flag_names.h.
#pragma once

#include <cstdint>
#include <span>

namespace talvorin {

struct FlagName {
  const char *name;  // upper case: letters, digits and "_"
  int32_t value;     // several names may share a value; 0 is an ordinary value
};

// How a table's values are turned back into names (flag_names.h).
enum class RenderMode {
  NotRendered,  // parse only
  BitSet,       // every name whose bits are all in the value, or equal to it
  Exact,        // every name equal to the value (the values of these tables are distinct)
  Replication,  // the replication flag word: bit-set names, then one priority name
};

struct FlagTable {
  const char *name;                   // for traces and documentation ("DB_OPEN_FLAGS")
  std::span<const FlagName> entries;  // ascending by byte-wise comparison of the names
  const char *parseMessage;           // added after the unknown names; nullptr: none of its own
  const char *renderMessage;          // added when a render runs out of memory; nullptr when not rendered
  RenderMode mode;
  const char *richTextLabel;          // non-null for the rich-text tables ("ATTRIB")
};

// Database, document, time and administration tables.
extern const FlagTable kFileFlags;          // FILE_FLAGS
extern const FlagTable kDbOpenFlags;        // DB_OPEN_FLAGS
extern const FlagTable kDbClassFlags;       // DB_CLASS_FLAGS
extern const FlagTable kDocClassFlags;      // DOC_CLASS_FLAGS
extern const FlagTable kReplFlags;          // REPLFLG_FLAGS
extern const FlagTable kFtIndexFlags;       // full-text index options
extern const FlagTable kFtSearchFlags;      // full-text search options
extern const FlagTable kViewSearchFlags;    // view key search options
extern const FlagTable kViewOpenFlags;      // view open options
extern const FlagTable kAccessLevelFlags;   // ACCESSLEVEL_FLAGS
extern const FlagTable kFieldTypeFlags;     // FIELD_TYPE_FLAGS (not rendered through this table)
extern const FlagTable kFieldFlags;         // FIELD_FLAGS
extern const FlagTable kIntlFormatFlags;    // INTLFORMAT_FLAGS
extern const FlagTable kTdfmtFlags;         // TDFMT_FLAGS
extern const FlagTable kTtfmtFlags;         // TTFMT_FLAGS (no parse message of its own)
extern const FlagTable kTzfmtFlags;         // TZFMT_FLAGS
extern const FlagTable kTsfmtFlags;         // TSFMT_FLAGS
extern const FlagTable kUpdateFlags;        // UPDATE_FLAGS
extern const FlagTable kIdFileTypes;        // ID file types
extern const FlagTable kMailSystems;        // mail systems
extern const FlagTable kRegistrationFlags;  // registration options
extern const FlagTable kParaDelimFlags;     // PARADELIM_FLAGS

// Rich-text tables. Messages: "Error getting RichText <label> Flags" and
// "Error returning RichText <label> Flags".
extern const FlagTable kRichAttrib;
extern const FlagTable kRichButton;
extern const FlagTable kRichColor;
extern const FlagTable kRichConversion;
extern const FlagTable kRichDde;
extern const FlagTable kRichDdeClipboard;
extern const FlagTable kRichFace;
extern const FlagTable kRichFamily;
extern const FlagTable kRichHotspotFlags;
extern const FlagTable kRichHotspotType;
extern const FlagTable kRichJustify;
extern const FlagTable kRichOle;
extern const FlagTable kRichOleClipboard;
extern const FlagTable kRichParFlags;
extern const FlagTable kRichPitch;
extern const FlagTable kRichTableBegin;
extern const FlagTable kRichVarType;

// The font identifiers (packed FONTIDs). One name, never a list: read it with
// parseFontId, not parseFlagList. Its parse message is the unknown-FONTID text.
extern const FlagTable kFontIds;

// Every table above, kFontIds included, in no particular order.
std::span<const FlagTable *const> allFlagTables();

}  // namespace talvorin
