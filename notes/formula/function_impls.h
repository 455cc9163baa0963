// Implementations of the @functions, one per table row of functions.cpp, and
// the small helpers they share (type checks that give the language's @Error
// values, element-wise mapping). Grouped by theme in functions_*.cpp; no
// other file calls them except through the table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "notes/formula/functions.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

// The error value for an argument of the wrong kind, or nothing.
std::optional<Value> expectKind(const Value &v, ValueKind kind);
// First number of v (v must be a number).
inline double firstNumber(const Value &v) { return v.numbers().front(); }

// Element-wise over a text value, charging its size.
template <class F>
Value mapTexts(FunctionCall &call, const Value &v, F f) {
  call.charge(v.size() + v.textBytes());
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const std::string &s : v.texts()) out.push_back(f(s));
  return Value::textList(std::move(out));
}

#define FORMULA_FUNCTION(name) Value name(FunctionCall &call)

// Logic, types and numbers (functions_number.cpp)
FORMULA_FUNCTION(fnAbs); FORMULA_FUNCTION(fnAll); FORMULA_FUNCTION(fnError); FORMULA_FUNCTION(fnFalse);
FORMULA_FUNCTION(fnIf); FORMULA_FUNCTION(fnInteger); FORMULA_FUNCTION(fnIsAvailable); FORMULA_FUNCTION(fnIsError);
FORMULA_FUNCTION(fnIsNumber); FORMULA_FUNCTION(fnIsText); FORMULA_FUNCTION(fnIsTime);
FORMULA_FUNCTION(fnIsUnavailable); FORMULA_FUNCTION(fnMax); FORMULA_FUNCTION(fnMin); FORMULA_FUNCTION(fnRound);
FORMULA_FUNCTION(fnSelect); FORMULA_FUNCTION(fnSum); FORMULA_FUNCTION(fnTrue);

// Text (functions_text.cpp)
FORMULA_FUNCTION(fnBegins); FORMULA_FUNCTION(fnChar); FORMULA_FUNCTION(fnContains); FORMULA_FUNCTION(fnEnds);
FORMULA_FUNCTION(fnExplode); FORMULA_FUNCTION(fnImplode); FORMULA_FUNCTION(fnLeft); FORMULA_FUNCTION(fnLeftBack);
FORMULA_FUNCTION(fnLength); FORMULA_FUNCTION(fnLike); FORMULA_FUNCTION(fnLowercase); FORMULA_FUNCTION(fnMatches);
FORMULA_FUNCTION(fnMiddle); FORMULA_FUNCTION(fnNewLine); FORMULA_FUNCTION(fnProperCase); FORMULA_FUNCTION(fnReplace);
FORMULA_FUNCTION(fnReplaceSubstring); FORMULA_FUNCTION(fnRight); FORMULA_FUNCTION(fnRightBack);
FORMULA_FUNCTION(fnText); FORMULA_FUNCTION(fnTextToNumber); FORMULA_FUNCTION(fnToNumber); FORMULA_FUNCTION(fnTrim);
FORMULA_FUNCTION(fnUppercase);
FORMULA_FUNCTION(fnWord);

// Lists (functions_list.cpp)
FORMULA_FUNCTION(fnElements); FORMULA_FUNCTION(fnIsMember); FORMULA_FUNCTION(fnIsNotMember);
FORMULA_FUNCTION(fnMember); FORMULA_FUNCTION(fnSort); FORMULA_FUNCTION(fnSubset); FORMULA_FUNCTION(fnUnique);

// Time-dates (functions_time.cpp)
FORMULA_FUNCTION(fnAdjust); FORMULA_FUNCTION(fnDate); FORMULA_FUNCTION(fnDay); FORMULA_FUNCTION(fnHour);
FORMULA_FUNCTION(fnMinute); FORMULA_FUNCTION(fnMonth); FORMULA_FUNCTION(fnNow); FORMULA_FUNCTION(fnSecond);
FORMULA_FUNCTION(fnTextToTime); FORMULA_FUNCTION(fnTime); FORMULA_FUNCTION(fnToday); FORMULA_FUNCTION(fnTomorrow);
FORMULA_FUNCTION(fnWeekday); FORMULA_FUNCTION(fnYear); FORMULA_FUNCTION(fnYesterday);

// The note and its database (functions_note.cpp)
FORMULA_FUNCTION(fnCreated); FORMULA_FUNCTION(fnDbName); FORMULA_FUNCTION(fnDbTitle);
FORMULA_FUNCTION(fnDocumentUniqueID); FORMULA_FUNCTION(fnIsResponseDoc); FORMULA_FUNCTION(fnModified);
FORMULA_FUNCTION(fnName); FORMULA_FUNCTION(fnNoteID); FORMULA_FUNCTION(fnUserName);

#undef FORMULA_FUNCTION

}  // namespace notesrt::formula
