// Item values in REXX form: how the value of one Notes item (a field object)
// is spread over a REXX value variable V and its tails, for every Notes data
// type, in both directions. Used by DocRead and DocWrite and by the view key
// stems of the searches. Worker process only; texts go to the error context.
// docs/guide/02-documents.md is the REXX programmer's description of the forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "notes/api/note.h"
#include "package/documents/ln_field.h"

namespace talvorin {

// The name DocRead gives a data type ("TYPE_TEXT", "TYPE_RICHTEXT", ...);
// "TYPE_INVALID_OR_UNKNOWN" for a type without a name of its own.
const char *itemTypeName(uint16_t type);

// The data type that text names: one name of FIELD_TYPE_FLAGS, in any letter
// case, blanks and tabs around it allowed; an empty or blank text gives 0, as
// the flag list parser does. Returns 0, or 1 after the texts: for two or more
// names (whose values would be OR-ed into another type: TYPE_TEXT and
// TYPE_NUMBER make TYPE_USERID) the text, "Data type must be one name" and
// "Error getting FIELD_TYPE_FLAGS"; for a name the table does not have, the
// flag list parser's texts. *type is written only on success.
int parseItemType(const char *text, int32_t *type);

// Whether readItemValue has a reader for type: text, text list, number,
// number range, time, time range, rich text, object, document-reference list,
// user data, user ID. Callers skip entries of any other type.
bool hasItemValueReader(uint16_t type);

// Builds the field object for type (LNText, LNNumber, LNTime, LNRich,
// LNObject, or a plain LNField), named name, flags 0, and fills it from the
// value variable V (NUL-terminated REXX name; tails are appended with a dot).
// Returns 0 with *field set. Failures: 71201 for a name longer than 32
// characters; a reader status (1, -1, 2, 3) or a field status (71302, 71731,
// 71601) after the readers' texts and the form's own; *field is then reset.
// A type without a reader gives -1 and no text (check hasItemValueReader).
// The Notes value of the result: field->synchronize(), then field->value(n),
// one per item to append.
int32_t readItemValue(const char *variable, uint16_t type, std::string_view name,
                      std::unique_ptr<LNField> *field);

// Writes V and its tails from the field according to its type. Returns 0, or
// the failing setter's status after its texts and the form's own; tails set
// before the failure stay set.
int32_t renderItemValue(const char *variable, LNField &field);

// The same for one Notes value given as bytes (without its type word), as a
// view entry holds it.
int32_t renderItemValue(const char *variable, uint16_t type, const void *value, size_t length);

// A UNID as V.1 (first 8 bytes, the database part) and V.2 (last 8 bytes,
// the document TIMEDATE). V must be shorter than 229 characters, else the name
// and "Error, variable name is too long" are added and 1 returned.
// renderUnid adds "Error returning UNID stem .1 - DBID" or "... .2 - Document
// Timedate" when a set fails; readUnid reads both tails as 8 required bytes
// ("Error getting UNID " / "Error getting UNID .2 - Document Timedate").
int32_t renderUnid(const char *variable, const UNID &unid);
int32_t readUnid(const char *variable, UNID *unid);

}  // namespace talvorin
