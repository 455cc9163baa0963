// The constant name tables themselves. Keep every entry list in byte order of
// its names: lookup is a binary search, and each list is checked at compile
// time (sorted, upper case, no name twice). Parsing and rendering are
// flag_names.cpp's work.
#include "package/core/flag_tables.h"

#include <cstddef>
#include <string_view>

namespace talvorin {

namespace {

// Admits just the characters an already upper-cased token can match. The parsers upper-case their
// input before the lookup, so a lower-case letter in a table name could never be found. A blank or
// tab would be just as unreachable in a flag list, because parseFlagList cuts its tokens there.
constexpr bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// An empty name is refused, so an all-blank font identifier, which parseFontId looks up as "",
// matches no entry and ends in the error path instead of yielding a value.
constexpr bool isUpperCaseName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!isNameCharacter(c)) return false;
  return true;
}

// Strictly ascending names (std::char_traits<char> compares bytes as unsigned,
// as strcmp does), each a valid upper-case name.
template <size_t N>
constexpr bool sortedUpperCase(const FlagName (&entries)[N]) {
  // Comparing neighbours is enough: when each name is strictly less than the next, the whole list
  // is ordered and no two names can be equal, however far apart. The first entry has no
  // predecessor, hence the test of i.
  for (size_t i = 0; i < N; ++i) {
    if (!isUpperCaseName(entries[i].name)) return false;
    // The order has to agree with the strcmp in findFlagName. If it did not, the binary search
    // could discard the half that holds the name, and a valid flag would be reported as unknown.
    if (i > 0 && !(std::string_view(entries[i - 1].name) < std::string_view(entries[i].name)))
      return false;
  }
  return true;
}

// Takes the array itself, not a pointer, since the template deduces the length from the array
// type. The stringised argument puts the name of the offending list into the build error.
#define TALVORIN_CHECKED(entries) \
  static_assert(sortedUpperCase(entries), #entries " must be sorted, upper case, without repeats")

// ---------------------------------------------------------------------------
// Database, document, time and administration tables

constexpr FlagName kFileNames[] = {
    {"FILE_ANY", 0},         {"FILE_DBANY", 4},       {"FILE_DIRS", 0x8000},
    {"FILE_DIRSONLY", 7},    {"FILE_FTANY", 5},       {"FILE_MDMTYPE", 6},
    {"FILE_NOUPDIRS", 0x4000}, {"FILE_RECURSE", 0x2000}, {"FILE_VPCTYPE", 8},
};
// FILE_DIRS, FILE_NOUPDIRS and FILE_RECURSE are single high bits, while the other values are small
// codes (0 and 4 to 8). A code combines cleanly with the high bits: "FILE_FTANY FILE_RECURSE"
// gives 5 | 0x2000 = 0x2005. Two codes merge instead: FILE_FTANY with FILE_MDMTYPE gives 5 | 6 =
// 7, the value of FILE_DIRSONLY.
TALVORIN_CHECKED(kFileNames);

// Byte order puts the underscore (0x5F) after the capital letters, so DBOPEN_NOLOG comes before
// DBOPEN_NO_USERINFO. An editor's sort that ignores punctuation may place them the other way
// round, and the check below then fails.
constexpr FlagName kDbOpenNames[] = {
    {"DBOPEN_FIXUP_FULL_DOC_SCAN", 0x10},
    {"DBOPEN_FIXUP_NO_DOC_DELETE", 0x20},
    {"DBOPEN_FIXUP_NO_DOC_SCAN", 0},
    {"DBOPEN_FORCE_FIXUP", 8},
    {"DBOPEN_NOLOG", 0x200},
    {"DBOPEN_NO_USERINFO", 4},
    {"DBOPEN_PURGE", 2},
    {"DBOPEN_WITH_SCAN_LOCK", 1},
};
TALVORIN_CHECKED(kDbOpenNames);

// These are whole codes, not bits, and the list is meant to supply one name at a time. The parser
// ORs whatever it finds: DBCLASS_NOTEFILE with DBCLASS_DESKTOP gives 0xFF01 | 0xFF02 = 0xFF03,
// which is DBCLASS_NOTECLIPBOARD.
constexpr FlagName kDbClassNames[] = {
    {"DBCLASS_BY_EXTENSION", 0},       {"DBCLASS_DESKTOP", 0xFF02},
    {"DBCLASS_ENCAPSMAILFILE", 0xFF09}, {"DBCLASS_GIANTNOTEFILE", 0xFF05},
    {"DBCLASS_HUGENOTEFILE", 0xFF06},  {"DBCLASS_NOTECLIPBOARD", 0xFF03},
    {"DBCLASS_NOTEFILE", 0xFF01},      {"DBCLASS_NSFTESTFILE", 0xFF00},
    {"DBCLASS_ONEDOCFILE", 0xFF07},    {"DBCLASS_TEMPLATEFILE", 0xFF04},
    {"DBCLASS_V2NOTEFILE", 0xFF08},
};
TALVORIN_CHECKED(kDbClassNames);

// DOC_CLASS_DATA and DOC_CLASS_DOCUMENT share the value 1, so rendering 1 lists both names, and
// parsing that text gives 1 again. DOC_CLASS_ALL leaves out the 0x8000 of DOC_CLASS_DEFAULT. Bits
// 0x1000, 0x2000 and 0x4000 have no name of their own: 0x1001 renders like 1 and so does not
// survive a round trip.
constexpr FlagName kDocClassNames[] = {
    {"DOC_CLASS_ACL", 0x40},         {"DOC_CLASS_ALL", 0x7FFF},
    {"DOC_CLASS_ALLNONDATA", 0x7FFE}, {"DOC_CLASS_DATA", 1},
    {"DOC_CLASS_DEFAULT", 0x8000},   {"DOC_CLASS_DESIGN", 0x20},
    {"DOC_CLASS_DOCUMENT", 1},       {"DOC_CLASS_FIELD", 0x400},
    {"DOC_CLASS_FILTER", 0x200},     {"DOC_CLASS_FORM", 4},
    {"DOC_CLASS_HELP", 0x100},       {"DOC_CLASS_HELP_INDEX", 0x80},
    {"DOC_CLASS_ICON", 0x10},        {"DOC_CLASS_INFO", 2},
    {"DOC_CLASS_NONE", 0},           {"DOC_CLASS_REPLFORMULA", 0x800},
    {"DOC_CLASS_VIEW", 8},
};
TALVORIN_CHECKED(kDocClassNames);

// The three priority names have none of the low 14 bits set, and priorityEntry recognises them by
// that. A new flag must therefore have a low bit. Word 0x4204 renders as "REPLFLG_ABSTRACT
// REPLFLG_DISABLE REPLFLG_PRIORITY_HI": 0x200 and 4 from the low bits, then 01 from the top two.
// When parsing, HI together with LOW gives 0xC000, which is LOW.
constexpr FlagName kReplNames[] = {
    {"REPLFLG_ABSTRACT", 0x200},      {"REPLFLG_CUTOFF_DELETE", 0x80},
    {"REPLFLG_DISABLE", 4},           {"REPLFLG_DO_NOT_BROWSE", 0x400},
    {"REPLFLG_DO_NOT_CATALOG", 0x40}, {"REPLFLG_HIDDEN_DESIGN", 0x20},
    {"REPLFLG_IGNORE_DELETES", 0x10}, {"REPLFLG_NEVER_REPLICATE", 0x100},
    {"REPLFLG_NO_CHRONOS", 0x800},    {"REPLFLG_PRIORITY_HI", 0x4000},
    {"REPLFLG_PRIORITY_LOW", 0xC000}, {"REPLFLG_PRIORITY_MED", 0},
};
TALVORIN_CHECKED(kReplNames);

// Independent bits without a zero-valued name; no options at all is written as an empty list,
// which parses to 0.
constexpr FlagName kFtIndexNames[] = {
    {"FT_INDEX_AUTOOPTIONS", 0x100}, {"FT_INDEX_CASE_SENS", 4}, {"FT_INDEX_PSW", 0x10},
    {"FT_INDEX_REINDEX", 2},         {"FT_INDEX_STEM_INDEX", 8},
};
TALVORIN_CHECKED(kFtIndexNames);

// The list follows the names, not the values, so 0x40 stands before 0x20 and 0x200 before 0x80.
// Insert a new option by its spelling, whatever its bit.
constexpr FlagName kFtSearchNames[] = {
    {"FT_SEARCH_NUMDOCS_ONLY", 2}, {"FT_SEARCH_REFINE", 4},       {"FT_SEARCH_RET_IDTABLE", 0x10},
    {"FT_SEARCH_SCORES", 8},       {"FT_SEARCH_SET_COLL", 1},     {"FT_SEARCH_SORT_ASCEND", 0x40},
    {"FT_SEARCH_SORT_DATE", 0x20}, {"FT_SEARCH_STEM_WORDS", 0x200}, {"FT_SEARCH_TOP_SCORES", 0x80},
};
TALVORIN_CHECKED(kFtSearchNames);

constexpr FlagName kViewSearchNames[] = {
    {"FIND_ACCENT_INSENSITIVE", 8}, {"FIND_CASE_INSENSITIVE", 2}, {"FIND_PARTIAL", 1},
};
TALVORIN_CHECKED(kViewSearchNames);

constexpr FlagName kViewOpenNames[] = {
    {"OPEN_DO_NOT_CREATE", 4}, {"OPEN_NOUPDATE", 2}, {"OPEN_REBUILD_INDEX", 1},
};
TALVORIN_CHECKED(kViewOpenNames);

// Levels are consecutive numbers, so their bits overlap: 3 (author) contains both 1 (depositor)
// and 2 (reader). A list of two names does not fail but gives another level: ACL_LEVEL_DEPOSITOR
// with ACL_LEVEL_READER parses to 3, the author level.
constexpr FlagName kAccessLevelNames[] = {
    {"ACL_LEVEL_AUTHOR", 3},   {"ACL_LEVEL_COUNT", 7},   {"ACL_LEVEL_DEPOSITOR", 1},
    {"ACL_LEVEL_DESIGNER", 5}, {"ACL_LEVEL_EDITOR", 4},  {"ACL_LEVEL_MANAGER", 6},
    {"ACL_LEVEL_NOACCESS", 0}, {"ACL_LEVEL_READER", 2},
};
TALVORIN_CHECKED(kAccessLevelNames);

// Type codes are whole values too. TYPE_ERROR with TYPE_UNAVAILABLE would parse to 0x100 | 0x200 =
// 0x300, which is TYPE_NUMBER, so a caller should expect a single name here.
constexpr FlagName kFieldTypeNames[] = {
    {"TYPE_DOCLINK_LIST", 7},  {"TYPE_DOCREF_LIST", 4},       {"TYPE_ERROR", 0x100},
    {"TYPE_INVALID_OR_UNKNOWN", 0}, {"TYPE_NUMBER", 0x300},   {"TYPE_NUMBER_RANGE", 0x301},
    {"TYPE_OBJECT", 3},        {"TYPE_RICHTEXT", 1},          {"TYPE_TEXT", 0x500},
    {"TYPE_TEXT_LIST", 0x501}, {"TYPE_TIME", 0x400},          {"TYPE_TIME_RANGE", 0x401},
    {"TYPE_UNAVAILABLE", 0x200}, {"TYPE_USERDATA", 0xE},      {"TYPE_USERID", 0x700},
};
TALVORIN_CHECKED(kFieldTypeNames);

// There is no name for 0, so a value without flags renders as "". Output follows the list, not the
// bits: 0x205 becomes "FIELD_PROTECTED FIELD_SIGN FIELD_SUMMARY". Bits without a name, such as 8,
// leave no trace in the text.
constexpr FlagName kFieldNames[] = {
    {"FIELD_NAMES", 0x40},       {"FIELD_PROTECTED", 0x200}, {"FIELD_READERS", 0x400},
    {"FIELD_READWRITERS", 0x20}, {"FIELD_SEAL", 2},          {"FIELD_SIGN", 1},
    {"FIELD_SUMMARY", 4},
};
TALVORIN_CHECKED(kFieldNames);

// The three date orders are separate bits, and the parser does not treat them as exclusive: naming
// two sets both. Value 0x48 renders as "CLOCK_24_HOUR DATE_DMY".
constexpr FlagName kIntlFormatNames[] = {
    {"CLOCK_24_HOUR", 8},       {"CURRENCY_SPACE", 2},     {"CURRENCY_SUFFIX", 1},
    {"DATE_DMY", 0x40},         {"DATE_MDY", 0x20},        {"DATE_YMD", 0x80},
    {"DAYLIGHT_SAVINGS", 0x10}, {"NUMBER_LEADING_ZERO", 4},
};
TALVORIN_CHECKED(kIntlFormatNames);

// TDFMT_DPARTIAL (3) equals TDFMT_CPARTIAL | TDFMT_PARTIAL, so those two names together select it.
// TDFMT_FULL is 0 and is also what an empty list means.
constexpr FlagName kTdfmtNames[] = {
    {"TDFMT_CPARTIAL", 1}, {"TDFMT_DPARTIAL", 3}, {"TDFMT_FULL", 0}, {"TDFMT_PARTIAL", 2},
};
TALVORIN_CHECKED(kTdfmtNames);

constexpr FlagName kTtfmtNames[] = {
    {"TTFMT_FULL", 0}, {"TTFMT_PARTIAL", 1},
};
TALVORIN_CHECKED(kTtfmtNames);

constexpr FlagName kTzfmtNames[] = {
    {"TZFMT_ALWAYS", 2}, {"TZFMT_NEVER", 0}, {"TZFMT_SOMETIMES", 1},
};
TALVORIN_CHECKED(kTzfmtNames);

// Codes 0 to 3, one to be chosen. TSFMT_TIME with TSFMT_DATETIME gives 1 | 2 = 3, TSFMT_CDATETIME,
// while TSFMT_DATE adds nothing to another name because it is 0.
constexpr FlagName kTsfmtNames[] = {
    {"TSFMT_CDATETIME", 3}, {"TSFMT_DATE", 0}, {"TSFMT_DATETIME", 2}, {"TSFMT_TIME", 1},
};
TALVORIN_CHECKED(kTsfmtNames);

constexpr FlagName kUpdateNames[] = {
    {"UPDATE_DUPLICATES", 0x20},     {"UPDATE_FORCE", 1},
    {"UPDATE_NAME_KEY_WARNING", 2}, {"UPDATE_NOREVISION", 0x100},
};
TALVORIN_CHECKED(kUpdateNames);

// Numbered kinds, not bits: KFM_IDFILE_TYPE_STD with KFM_IDFILE_TYPE_ORG gives 3, the value of
// KFM_IDFILE_TYPE_ORGUNIT. Empty text means KFM_IDFILE_TYPE_FLAT.
constexpr FlagName kIdFileTypeNames[] = {
    {"KFM_IDFILE_TYPE_DERIVED", 4}, {"KFM_IDFILE_TYPE_FLAT", 0}, {"KFM_IDFILE_TYPE_ORG", 2},
    {"KFM_IDFILE_TYPE_ORGUNIT", 3}, {"KFM_IDFILE_TYPE_STD", 1},
};
TALVORIN_CHECKED(kIdFileTypeNames);

// MAILSYSTEM_NONE is decimal 100, not 0. Empty text parses to 0, which is MAILSYSTEM_NOTES, so
// "none" has to be spelled out by the REXX caller.
constexpr FlagName kMailSystemNames[] = {
    {"MAILSYSTEM_CCMAIL", 1}, {"MAILSYSTEM_NONE", 100}, {"MAILSYSTEM_NOTES", 0},
    {"MAILSYSTEM_VIMMAIL", 2},
};
TALVORIN_CHECKED(kMailSystemNames);

constexpr FlagName kRegistrationNames[] = {
    {"FREGCREATEADDRBOOKENTRY", 8},     {"FREGCREATEIDFILENOW", 1},
    {"FREGCREATEMAILFILENOW", 4},       {"FREGOKAYTOMODIFYADDRBOOK", 0x20},
    {"FREGOKAYTOMODIFYID", 0x10},       {"FREGUSAREQUESTED", 2},
};
TALVORIN_CHECKED(kRegistrationNames);

constexpr FlagName kParaDelimNames[] = {
    {"PARADELIM_ANYBLANKLINE", 4}, {"PARADELIM_ANYLINE", 8},        {"PARADELIM_BLANKLINE", 1},
    {"PARADELIM_COLON", 0x10},     {"PARADELIM_INDENTEDLINE", 2},
};
TALVORIN_CHECKED(kParaDelimNames);

// ---------------------------------------------------------------------------
// Rich-text tables

constexpr FlagName kRichAttribNames[] = {
    {"TEXT_BOLD", 1},    {"TEXT_ITALIC", 2},  {"TEXT_PLAIN", 0},     {"TEXT_STRIKEOUTNT", 8},
    {"TEXT_SUB", 0x20},  {"TEXT_SUPER", 0x10}, {"TEXT_UNDERLINE", 4},
};
TALVORIN_CHECKED(kRichAttribNames);

constexpr FlagName kRichButtonNames[] = {
    {"CARET", 8}, {"DISABLE", 0x20}, {"DOWN", 2}, {"EDITABLE", 4}, {"RESIZE", 0x10},
};
TALVORIN_CHECKED(kRichButtonNames);

// Colours are numbered 0 to 14 without gaps or repeats, so a value in that range renders as
// exactly one name and a value outside it as "".
constexpr FlagName kRichColorNames[] = {
    {"COLOR_BLACK", 0},         {"COLOR_BLUE", 4},          {"COLOR_CYAN", 7},
    {"COLOR_DARK_BLUE", 10},    {"COLOR_DARK_CYAN", 13},    {"COLOR_DARK_GREEN", 9},
    {"COLOR_DARK_MAGENTA", 11}, {"COLOR_DARK_RED", 8},      {"COLOR_DARK_YELLOW", 12},
    {"COLOR_GRAY", 14},         {"COLOR_GREEN", 3},         {"COLOR_MAGENTA", 5},
    {"COLOR_RED", 2},           {"COLOR_WHITE", 1},         {"COLOR_YELLOW", 6},
};
TALVORIN_CHECKED(kRichColorNames);

constexpr FlagName kRichConversionNames[] = {
    {"ADVANCED", 1}, {"BASIC", 0},
};
TALVORIN_CHECKED(kRichConversionNames);

// AUTOLINK, MANUALLINK and NEWOBJECT also occur in the OLE list, but with other values: 1, 2 and
// 0x100 here against 4, 8 and 0x10 there. The two lists cannot stand in for each other.
constexpr FlagName kRichDdeNames[] = {
    {"AUTOLINK", 1},          {"CDP", 0x10},      {"CONV_ACTIVE", 0x40},
    {"EMBEDDED", 4},          {"EMBEDEXTRACTED", 0x80}, {"INITIATE", 8},
    {"MANUALLINK", 2},        {"NEWOBJECT", 0x100}, {"NOTES_LAUNCHED", 0x20},
};
TALVORIN_CHECKED(kRichDdeNames);

// Both clipboard-format tables hold these names with these values.
constexpr FlagName kRichClipboardNames[] = {
    {"BITMAP", 3}, {"METAFILE", 2}, {"RTF", 4}, {"TEXT", 1},
};
TALVORIN_CHECKED(kRichClipboardNames);

constexpr FlagName kRichFaceNames[] = {
    {"FACE_ROMAN", 0}, {"FACE_SWISS", 1}, {"FACE_TYPEWRITER", 4},
};
TALVORIN_CHECKED(kRichFaceNames);

// The codes overlap as bit patterns: 0x30 (modern) contains 0x10 (roman) and 0x20 (swiss), and
// 0xF0 contains the bits of all the others. Only a comparison for equality can name a family
// correctly.
constexpr FlagName kRichFamilyNames[] = {
    {"FAMILY_DECORATIVE", 0x50}, {"FAMILY_DONTCARE", 0},  {"FAMILY_MODERN", 0x30},
    {"FAMILY_ROMAN", 0x10},      {"FAMILY_SCRIPT", 0x40}, {"FAMILY_SWISS", 0x20},
    {"FAMILY_UNKNOWN", 0xF0},
};
TALVORIN_CHECKED(kRichFamilyNames);

constexpr FlagName kRichHotspotFlagNames[] = {
    {"BEGIN", 1}, {"BOX", 4}, {"END", 2}, {"FORMULA", 0x10}, {"NOBORDER", 8},
};
TALVORIN_CHECKED(kRichHotspotFlagNames);

// Types start at 1. Empty text still parses without an error, to 0, which no name here stands for
// and which renders as "".
constexpr FlagName kRichHotspotTypeNames[] = {
    {"ANY", 8},      {"AUTHORPOPUP", 5}, {"BUTTON", 3}, {"FILE", 4},
    {"HOTREGION", 2}, {"LINKPOPUP", 6},  {"POPUP", 1},  {"SECTION", 7},
};
TALVORIN_CHECKED(kRichHotspotTypeNames);

// JUSTIFY_NONE is 4 and JUSTIFY_LEFT is 0, so leaving the text empty selects left justification,
// not none.
constexpr FlagName kRichJustifyNames[] = {
    {"JUSTIFY_BLOCK", 2}, {"JUSTIFY_CENTER", 3}, {"JUSTIFY_LEFT", 0},
    {"JUSTIFY_NONE", 4},  {"JUSTIFY_RIGHT", 1},
};
TALVORIN_CHECKED(kRichJustifyNames);

constexpr FlagName kRichOleNames[] = {
    {"AUTOLINK", 4},       {"LINK", 2},          {"MANUALLINK", 8},
    {"NEWOBJECT", 0x10},   {"NOVISUALIZE", 0x80}, {"OBJECT", 1},
    {"PASTED", 0x20},      {"SAVEOBJWHENCHANGED", 0x40},
};
TALVORIN_CHECKED(kRichOleNames);

// PAR_NONE is listed only for the value 0, through the equality half of the bit-set selector. In a
// list with other names it parses without effect: "PAR_NONE PAR_PROPAGATE" gives 8.
constexpr FlagName kRichParFlagNames[] = {
    {"PAR_DISPLAY_RM", 0x80},     {"PAR_HIDE_PRINT", 0x40},  {"PAR_HIDE_READ", 0x10},
    {"PAR_HIDE_WRITE", 0x20},     {"PAR_KEEP_TOGETHER", 4},  {"PAR_KEEP_WITH_NEXT", 2},
    {"PAR_NONE", 0},              {"PAR_PAGINATE_BEFORE", 1}, {"PAR_PROPAGATE", 8},
};
TALVORIN_CHECKED(kRichParFlagNames);

constexpr FlagName kRichPitchNames[] = {
    {"PITCH_DEFAULT", 0}, {"PITCH_FIXED", 1}, {"PITCH_VARIABLE", 2},
};
TALVORIN_CHECKED(kRichPitchNames);

constexpr FlagName kRichTableBeginNames[] = {
    {"CONSTANT", 0}, {"FIT_TO_WINDOW", 1},
};
TALVORIN_CHECKED(kRichTableBeginNames);

constexpr FlagName kRichVarTypeNames[] = {
    {"RICH_VAR", 1}, {"RICH_VAR_LIST", 0},
};
TALVORIN_CHECKED(kRichVarTypeNames);

// Packed FONTID: face byte, attribute byte, colour byte, point size 10 on top.
constexpr FlagName kFontIdNames[] = {
    {"DEFAULT_BOLD_FONT_ID", 0x0A000101},
    {"DEFAULT_FONT_ID", 0x0A000001},
    {"FOREIGN_FONT_ID", 0x0A000004},
};
// 0x0A000101 reads from the top as size 0x0A = 10, colour 0 (COLOR_BLACK), attributes 1
// (TEXT_BOLD) and face 1 (FACE_SWISS). A name added here must stay below 32 characters, because
// parseFontId rejects longer text before it looks anything up.
TALVORIN_CHECKED(kFontIdNames);

#undef TALVORIN_CHECKED

}  // namespace

// ---------------------------------------------------------------------------
// The tables

constinit const FlagTable kFileFlags{"FILE_FLAGS", kFileNames, "Error getting FILE_FLAGS", nullptr,
                                     RenderMode::NotRendered, nullptr};
// constinit demands constant initialisation, so the tables are complete before any dynamic
// initialiser runs and adapters may refer to them from static objects. A null render message goes
// with NotRendered here: renderFlags returns kRenderNotAvailable before it would use one.
constinit const FlagTable kDbOpenFlags{"DB_OPEN_FLAGS", kDbOpenNames, "Error getting DB_OPEN_FLAGS",
                                       nullptr, RenderMode::NotRendered, nullptr};
constinit const FlagTable kDbClassFlags{"DB_CLASS_FLAGS", kDbClassNames,
                                        "Error getting DB_CLASS_FLAGS", nullptr,
                                        RenderMode::NotRendered, nullptr};
// Bit-set, because a class value can be a mask of several classes. 0 still gives text,
// "DOC_CLASS_NONE", by the equality rule.
constinit const FlagTable kDocClassFlags{"DOC_CLASS_FLAGS", kDocClassNames,
                                         "Error getting DOC_CLASS_FLAGS",
                                         "Error returning DOC_CLASS_FLAGS", RenderMode::BitSet,
                                         nullptr};
// Replication mode is tied to this one table: renderReplicationFlags and priorityEntry read
// kReplFlags by name, not the table given to renderFlags. A second table in this mode would be
// rendered with these names and this message.
constinit const FlagTable kReplFlags{"REPLFLG_FLAGS", kReplNames, "Error getting REPLFLG_FLAGS",
                                     "Error returning REPLFLG_FLAGS", RenderMode::Replication,
                                     nullptr};
constinit const FlagTable kFtIndexFlags{"FT index options", kFtIndexNames,
                                        "Error getting FT Index Flags", nullptr,
                                        RenderMode::NotRendered, nullptr};
constinit const FlagTable kFtSearchFlags{"FT search options", kFtSearchNames,
                                         "Error getting FT Search Flags", nullptr,
                                         RenderMode::NotRendered, nullptr};
// The parse message goes to the error list exactly as written, after the unknown tokens. Its
// wording and final full stop are independent of the table's first string, so changing one does
// not change the other.
constinit const FlagTable kViewSearchFlags{"view key search options", kViewSearchNames,
                                           "Error getting View Search Flags.", nullptr,
                                           RenderMode::NotRendered, nullptr};
constinit const FlagTable kViewOpenFlags{"view open options", kViewOpenNames,
                                         "Error getting View Index Flags.", nullptr,
                                         RenderMode::NotRendered, nullptr};
// Exact, because bit-set rendering would turn 3 into "ACL_LEVEL_AUTHOR ACL_LEVEL_DEPOSITOR
// ACL_LEVEL_READER" instead of the author level alone.
constinit const FlagTable kAccessLevelFlags{"ACCESSLEVEL_FLAGS", kAccessLevelNames,
                                            "Error getting Access Level Flags",
                                            "Error returning ACCESSLEVEL_FLAGS", RenderMode::Exact,
                                            nullptr};
constinit const FlagTable kFieldTypeFlags{"FIELD_TYPE_FLAGS", kFieldTypeNames,
                                          "Error getting FIELD_TYPE_FLAGS", nullptr,
                                          RenderMode::NotRendered, nullptr};
constinit const FlagTable kFieldFlags{"FIELD_FLAGS", kFieldNames, "Error getting FIELD_FLAGS",
                                      "Error returning FIELD_FLAGS", RenderMode::BitSet, nullptr};
constinit const FlagTable kIntlFormatFlags{"INTLFORMAT_FLAGS", kIntlFormatNames,
                                           "Error getting INTLFORMAT_FLAGS",
                                           "Error returning INTLFORMAT_FLAGS", RenderMode::BitSet,
                                           nullptr};
constinit const FlagTable kTdfmtFlags{"TDFMT_FLAGS", kTdfmtNames, "Error getting TDFMT_FLAGS",
                                      nullptr, RenderMode::NotRendered, nullptr};
// The null parse message is allowed: addIfPresent skips it. A failed parse then adds just the
// unknown tokens, but still returns 1 and sets the value to 0.
constinit const FlagTable kTtfmtFlags{"TTFMT_FLAGS", kTtfmtNames, nullptr, nullptr,
                                      RenderMode::NotRendered, nullptr};
constinit const FlagTable kTzfmtFlags{"TZFMT_FLAGS", kTzfmtNames, "Error getting TZFMT_FLAGS",
                                      nullptr, RenderMode::NotRendered, nullptr};
constinit const FlagTable kTsfmtFlags{"TSFMT_FLAGS", kTsfmtNames, "Error getting TSFMT_FLAGS",
                                      nullptr, RenderMode::NotRendered, nullptr};
constinit const FlagTable kUpdateFlags{"UPDATE_FLAGS", kUpdateNames, "Error getting UPDATE_FLAGS",
                                       nullptr, RenderMode::NotRendered, nullptr};
constinit const FlagTable kIdFileTypes{"ID file types", kIdFileTypeNames,
                                       "Error getting KFM flags.", nullptr,
                                       RenderMode::NotRendered, nullptr};
constinit const FlagTable kMailSystems{"mail systems", kMailSystemNames,
                                       "Error getting Mail System flags.", nullptr,
                                       RenderMode::NotRendered, nullptr};
constinit const FlagTable kRegistrationFlags{"registration options", kRegistrationNames,
                                             "Error getting User Registration flags.", nullptr,
                                             RenderMode::NotRendered, nullptr};
constinit const FlagTable kParaDelimFlags{"PARADELIM_FLAGS", kParaDelimNames,
                                          "Error getting PARADELIM_FLAGS", nullptr,
                                          RenderMode::NotRendered, nullptr};

// The label at the end marks a rich-text table. Being non-null, it makes renderFlags add the value
// in decimal when memory runs out: for 3 the texts are "Memory Error", "3" and the render message.
// In normal use 3 gives "TEXT_BOLD TEXT_ITALIC" and 0 gives "TEXT_PLAIN".
constinit const FlagTable kRichAttrib{"RichText ATTRIB", kRichAttribNames,
                                      "Error getting RichText ATTRIB Flags",
                                      "Error returning RichText ATTRIB Flags", RenderMode::BitSet,
                                      "ATTRIB"};
constinit const FlagTable kRichButton{"RichText BUTTON", kRichButtonNames,
                                      "Error getting RichText BUTTON Flags",
                                      "Error returning RichText BUTTON Flags", RenderMode::BitSet,
                                      "BUTTON"};
constinit const FlagTable kRichColor{"RichText COLOR", kRichColorNames,
                                     "Error getting RichText COLOR Flags",
                                     "Error returning RichText COLOR Flags", RenderMode::Exact,
                                     "COLOR"};
// The label has no effect on rendering here, since renderFlags leaves a NotRendered table before
// it looks at the label.
constinit const FlagTable kRichConversion{"RichText CONVERSION", kRichConversionNames,
                                          "Error getting RichText CONVERSION Flags", nullptr,
                                          RenderMode::NotRendered, "CONVERSION"};
constinit const FlagTable kRichDde{"RichText DDE", kRichDdeNames, "Error getting RichText DDE Flags",
                                   "Error returning RichText DDE Flags", RenderMode::BitSet, "DDE"};
// Shares its names with kRichOleClipboard; the tables are separate so that each failure reports
// its own message. An edit to the shared list changes both.
constinit const FlagTable kRichDdeClipboard{"RichText DDE Clipboard Format", kRichClipboardNames,
                                            "Error getting RichText DDE Clipboard Format Flags",
                                            "Error returning RichText DDE Clipboard Format Flags",
                                            RenderMode::Exact, "DDE Clipboard Format"};
constinit const FlagTable kRichFace{"RichText FACE", kRichFaceNames,
                                    "Error getting RichText FACE Flags",
                                    "Error returning RichText FACE Flags", RenderMode::Exact,
                                    "FACE"};
constinit const FlagTable kRichFamily{"RichText FAMILY", kRichFamilyNames,
                                      "Error getting RichText FAMILY Flags",
                                      "Error returning RichText FAMILY Flags", RenderMode::Exact,
                                      "FAMILY"};
constinit const FlagTable kRichHotspotFlags{"RichText HOTSPOTFLAGS", kRichHotspotFlagNames,
                                            "Error getting RichText HOTSPOTFLAGS Flags",
                                            "Error returning RichText HOTSPOTFLAGS Flags",
                                            RenderMode::BitSet, "HOTSPOTFLAGS"};
constinit const FlagTable kRichHotspotType{"RichText HOTSPOTTYPE", kRichHotspotTypeNames,
                                           "Error getting RichText HOTSPOTTYPE Flags",
                                           "Error returning RichText HOTSPOTTYPE Flags",
                                           RenderMode::Exact, "HOTSPOTTYPE"};
constinit const FlagTable kRichJustify{"RichText JUSTIFY", kRichJustifyNames,
                                       "Error getting RichText JUSTIFY Flags",
                                       "Error returning RichText JUSTIFY Flags", RenderMode::Exact,
                                       "JUSTIFY"};
constinit const FlagTable kRichOle{"RichText OLE", kRichOleNames, "Error getting RichText OLE Flags",
                                   "Error returning RichText OLE Flags", RenderMode::BitSet, "OLE"};
constinit const FlagTable kRichOleClipboard{"RichText OLE Clipboard Format", kRichClipboardNames,
                                            "Error getting RichText OLE Clipboard Format Flags",
                                            "Error returning RichText OLE Clipboard Format Flags",
                                            RenderMode::Exact, "OLE Clipboard Format"};
constinit const FlagTable kRichParFlags{"RichText PARFLAGS", kRichParFlagNames,
                                        "Error getting RichText PARFLAGS Flags",
                                        "Error returning RichText PARFLAGS Flags",
                                        RenderMode::BitSet, "PARFLAGS"};
constinit const FlagTable kRichPitch{"RichText PITCH", kRichPitchNames,
                                     "Error getting RichText PITCH Flags",
                                     "Error returning RichText PITCH Flags", RenderMode::Exact,
                                     "PITCH"};
constinit const FlagTable kRichTableBegin{"RichText TableBegin", kRichTableBeginNames,
                                          "Error getting RichText TableBegin Flags",
                                          "Error returning RichText TableBegin Flags",
                                          RenderMode::Exact, "TableBegin"};
constinit const FlagTable kRichVarType{"RichText VARTYPE", kRichVarTypeNames,
                                       "Error getting RichText VARTYPE Flags", nullptr,
                                       RenderMode::NotRendered, "VARTYPE"};

// Meant for parseFontId, which takes a single name. parseFlagList would OR several packed
// identifiers into a number that is none of them, such as 0x0A000101 | 0x0A000004 = 0x0A000105.
// The parse message must not be null here, because parseFontId passes it on without the check that
// addIfPresent makes.
constinit const FlagTable kFontIds{"FONTID", kFontIdNames, "Error, unknown FONTID value", nullptr,
                                   RenderMode::NotRendered, nullptr};

namespace {

// Kept by hand in the order of the definitions above. A new table must be added here as well; no
// compile-time check notices a missing one, and allFlagTables would silently leave it out.
constexpr const FlagTable *kAllTables[] = {
    &kFileFlags,        &kDbOpenFlags,      &kDbClassFlags,    &kDocClassFlags,
    &kReplFlags,        &kFtIndexFlags,     &kFtSearchFlags,   &kViewSearchFlags,
    &kViewOpenFlags,    &kAccessLevelFlags, &kFieldTypeFlags,  &kFieldFlags,
    &kIntlFormatFlags,  &kTdfmtFlags,       &kTtfmtFlags,      &kTzfmtFlags,
    &kTsfmtFlags,       &kUpdateFlags,      &kIdFileTypes,     &kMailSystems,
    &kRegistrationFlags, &kParaDelimFlags,  &kRichAttrib,      &kRichButton,
    &kRichColor,        &kRichConversion,   &kRichDde,         &kRichDdeClipboard,
    &kRichFace,         &kRichFamily,       &kRichHotspotFlags, &kRichHotspotType,
    &kRichJustify,      &kRichOle,          &kRichOleClipboard, &kRichParFlags,
    &kRichPitch,        &kRichTableBegin,   &kRichVarType,     &kFontIds,
};

}  // namespace

// The span takes its length from the array, so it grows with the list. It refers to static
// storage: the pointers stay valid for the life of the program, and the caller must not free them.
std::span<const FlagTable *const> allFlagTables() { return kAllTables; }

}  // namespace talvorin
