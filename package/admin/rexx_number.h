// REXX numbers in arguments, read strictly: what REXX itself accepts as a
// number, and nothing else (the core readers take "12abc" as 12; operations
// that must refuse such text use these). Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvorin::admin {

// Reads text as a REXX number: blanks around it, a sign with blanks after it
// allowed, digits with at most one point (at least one digit), then an
// optional exponent (E or e, optional sign, digits). true with *value; false
// for anything else, also for an empty text and a value beyond the double range.
bool parseRexxNumber(std::string_view text, double *value);

// The same, for a whole number in the range of a signed 32-bit number ("12",
// "-3", "1.0", "1E3"); false for "1.5" and values beyond the range.
bool parseRexxWholeNumber(std::string_view text, int32_t *value);

}  // namespace talvorin::admin
