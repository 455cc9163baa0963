// The eleven time-date operations of the operation table: current time,
// increment, difference, compare, extract, create, adjust, and the four text
// conversions under optional INTLFORMAT and TFMT stems. Each is an
// OperationHandler (rexx_saa.h): it returns 0 and writes its result code.
// Worker process only; the value objects are ln_timedate.h's.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// Arguments after the operation name, [optional]. The minimum count is the
// number of arguments before the first optional one, except that Extract,
// Create and Adjust need two (the second may be empty). Result codes besides 0:
// 100000 too few arguments, 3000nn argument nn bad, 2000nn the variable named
// by argument nn could not be set, or a status of the time-date objects or of
// Notes. "Bad timedate value" is added whenever a TIMEDATE argument or
// variable cannot be read.

// var                                  var := the current TIMEDATE
int16_t opTimeDateGet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// var, interval                        var moved by interval hundredths of a second
int16_t opTimeDateIncrement(int16_t argc, RXSTRING *argv, RXSTRING *result);
// td1, td2, var                        var := td1 - td2 in seconds
int16_t opTimeDateDifference(int16_t argc, RXSTRING *argv, RXSTRING *result);
// td1, td2, var                        var := -1, 0 or 1 as td1 is earlier, equal, later
int16_t opTimeDateCompare(int16_t argc, RXSTRING *argv, RXSTRING *result);
// var, [sec], [min], [hour], [day], [month], [year], [zone]: variable names
// that receive the components of the TIMEDATE in var (a failed set: 3000nn)
int16_t opTimeDateExtract(int16_t argc, RXSTRING *argv, RXSTRING *result);
// var, [sec], [min], [hour], [day], [month], [year], [zone]: numbers; var :=
// the wildcard with each given component set in that order
int16_t opTimeDateCreate(int16_t argc, RXSTRING *argv, RXSTRING *result);
// var, [sec], [min], [hour], [days], [months], [years]: var moved by the amounts
int16_t opTimeDateAdjust(int16_t argc, RXSTRING *argv, RXSTRING *result);
// td, var, [intlStem], [tfmtStem]      var := td as text
int16_t opTimeDate2Text(int16_t argc, RXSTRING *argv, RXSTRING *result);
// pair, var, [intlStem], [tfmtStem]    var := the 16-byte pair as text
int16_t opTimeDatePair2Text(int16_t argc, RXSTRING *argv, RXSTRING *result);
// text, var, [intlStem], [tfmtStem]    var := the TIMEDATE the text denotes
int16_t opText2TimeDate(int16_t argc, RXSTRING *argv, RXSTRING *result);
// text, var, [intlStem], [tfmtStem]    var := the pair the text denotes
int16_t opText2TimeDatePair(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
