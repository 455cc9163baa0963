// Stored item values as the formula language sees them, and formula values
// as item values again (the column values a view entry keeps). Only the
// forms of note.h's data types are known here; reading notes and evaluating
// formulas is left to note_context.h and the evaluator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "notes/api/notes_types.h"
#include "notes/formula/value.h"

namespace notesrt::search {

// The value of an item of data type `type` (data without the type word):
// TYPE_TEXT and TYPE_TEXT_LIST give texts, TYPE_NUMBER and TYPE_NUMBER_RANGE
// numbers (a pair gives its two numbers), TYPE_TIME and TYPE_TIME_RANGE
// time-dates (a pair gives a range). A value that does not have its type's
// form, and every other type (rich text, objects, ...), gives the empty text.
formula::Value valueOfItem(WORD type, std::string_view data);

// The item form of value: *type receives TYPE_TEXT, TYPE_TEXT_LIST,
// TYPE_NUMBER, TYPE_NUMBER_RANGE, TYPE_TIME, TYPE_TIME_RANGE or TYPE_ERROR
// (the error's message as text), the result the data. Elements beyond
// maxBytes of data are dropped (a single text is cut at maxBytes), so that
// the result always fits; at least maxBytes must be 64.
std::string itemOfValue(const formula::Value &value, WORD *type, std::size_t maxBytes);

}  // namespace notesrt::search
