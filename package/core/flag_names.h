// Flag lists between REXX and Notes: the parser (names separated by blanks or
// tabs, any letter case, to a value), the renderers (value to names joined by
// single blanks), the replication flag word and the font identifier, and the
// adapters that hand them to the readers and setters of rexx_variables.h.
// The tables are flag_tables.h's; texts go to the error context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "package/core/flag_tables.h"
#include "package/core/rexx_variables.h"

namespace talvorin {

inline constexpr const char *kFlagMemoryErrorText = "Memory Error";

// Render results.
inline constexpr int kRenderOk = 0;
inline constexpr int kRenderNoMemory = -1;
// The table has no render (RenderMode::NotRendered): a programming error of
// the caller, reported by result alone (no text, *text unchanged).
inline constexpr int kRenderNotAvailable = 1;

// The entry named upperName (exact, NUL-terminated, already upper case), by
// binary search; nullptr when the table has none. Points into the table.
const FlagName *findFlagName(const FlagTable &table, const char *upperName);

// Parses a flag list: zero or more names separated by runs of blanks and tabs,
// any letter case; the values of the names are ORed. Empty or all-blank text
// (or null) gives 0; a number is not a name. Returns 0 with *value set, or 1:
// every unknown token has been added to the error text list (upper-cased, in
// the order met) and then the table's parse message, if it has one; *value is
// then 0. When the working copy cannot be allocated: "Memory Error", the parse
// message, result 1.
int parseFlagList(const FlagTable &table, const char *text, int32_t *value);

// Renders value by the table's mode into *text (replaced; exactly the needed
// size is allocated, once). Bit-set: every non-zero name whose bits are all
// set in value, and the names equal to value (so 0 gives the zero-valued
// names); the text parses back to value whenever value is made of the table's
// names. Exact: every name equal to value. Both in table order, joined by
// single blanks, "" when none is selected. Replication: as
// renderReplicationFlags with the low 16 bits. Returns kRenderOk;
// kRenderNoMemory after adding "Memory Error", for a rich-text table value in
// decimal, and the render message (*text then unchanged); kRenderNotAvailable
// for a table that is not rendered.
int renderFlags(const FlagTable &table, int32_t value, std::string *text);

// Renders the 16-bit replication flag word: the names of the set bits among
// the low 14 (bit-set, priority names excluded), then one priority name from
// the top two bits (01 REPLFLG_PRIORITY_HI, 11 REPLFLG_PRIORITY_LOW, 00 and 10
// REPLFLG_PRIORITY_MED), after a blank when names precede it. Returns
// kRenderOk, or kRenderNoMemory: "Memory Error" and "Error returning
// REPLFLG_FLAGS" when the names cannot be allocated, "Memory Error" alone when
// the priority name cannot be appended; *text then unchanged.
int renderReplicationFlags(uint16_t word, std::string *text);

// Parses one font identifier: the text without leading and trailing blanks,
// any letter case, must be DEFAULT_FONT_ID, DEFAULT_BOLD_FONT_ID or
// FOREIGN_FONT_ID. Returns 0 with the packed FONTID in *value; otherwise 1
// after adding the text as given and "Error, unknown FONTID value", *value 0.
// Allocates nothing.
int parseFontId(const char *text, int32_t *value);

// Adapters for readConverted / varConverted and setVarRendered. The table must
// outlive the result (every table of flag_tables.h does).
ParseConversion flagParser(const FlagTable &table);
ParseConversion fontIdParser();
RenderConversion flagRenderer(const FlagTable &table);

// Test seam: every text the conversions allocate (the parser's copy, the
// rendered names) is reserved through this function, which returns false when
// memory is short. The default reserves in *text, turning std::bad_alloc into
// false. Returns the previous function; nullptr restores the default.
using FlagTextReserve = bool (*)(std::string *text, size_t length);
FlagTextReserve setFlagTextReserve(FlagTextReserve reserve);

}  // namespace talvorin
