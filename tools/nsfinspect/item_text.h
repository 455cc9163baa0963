// Item values, flags, classes and identifiers as text for nsfinspect: one
// renderer per data type, hexadecimal for anything unknown or malformed.
// Reading notes and databases is nsfinspect.cpp's.
#pragma once

#include <string>
#include <string_view>

#include "notes/api/note.h"

namespace nsfinspect {

// The value (without its type word) of an item of the given type.
std::string valueText(WORD type, std::string_view value);
// The type's name ("TEXT", "NUMBER", ... or "TYPE 0x1234").
std::string typeName(WORD type);
// The item flags as names ("SUMMARY READERS"), "-" for none.
std::string itemFlagsText(WORD flags);
// The note class as names ("DOCUMENT", "VIEW DEFAULT").
std::string noteClassText(WORD noteClass);
// A TIMEDATE as "2024-05-01 12:34:56.78 GMT" (or its words when not a time).
std::string timeText(const TIMEDATE &t);
// An identifier TIMEDATE as Notes shows replica IDs: "XXXXXXXX:XXXXXXXX".
std::string idText(const TIMEDATE &t);

}  // namespace nsfinspect
