// The thirteen utility operations of the operation table: names, NOTES.INI
// variables, network paths, string resources, international settings, the
// time zone, Soundex codes, the current user, the server console and a pause.
// Each is an OperationHandler (rexx_saa.h): it returns 0 and writes its result
// code. Worker process only; docs/guide/07-utilities.md is the user's view.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"

namespace talvorin {

// Arguments after the operation name, [optional]. Codes besides 0: 100000 too
// few arguments, 3000nn argument nn bad, 2000nn the variable named by argument
// nn could not be set, 400000 memory ran out, or the error number of a failing
// Notes status.

// name, var, [template]         var := name abbreviated (300002: no var, no Notes call)
int16_t opDNameAbbrev(int16_t argc, RXSTRING *argv, RXSTRING *result);
// name, var                     var := name canonical
int16_t opDNameExpand(int16_t argc, RXSTRING *argv, RXSTRING *result);
// name, var                     var := the NOTES.INI variable; 1 when it is not set (var untouched)
int16_t opEnvironmentVariableGet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// name, [value]                 sets the NOTES.INI variable; no value removes it
int16_t opEnvironmentVariableSet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// path, [portVar], [serverVar], [fileVar]   the parts of "port!!server!!file"
int16_t opNetPathParse(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [port], [server], [file], var var := the network path
int16_t opNetPathConstruct(int16_t argc, RXSTRING *argv, RXSTRING *result);
// number, var                   var := the runtime's string of that number
int16_t opOSLoadString(int16_t argc, RXSTRING *argv, RXSTRING *result);
// stem                          stem.1 to stem.13 := the international settings (no stem.0)
int16_t opIntlSettingsGet(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [zoneVar], [dstVar]           the system's time zone and daylight-saving observance
int16_t opOSCurrentTimeZone(int16_t argc, RXSTRING *argv, RXSTRING *result);
// text, var                     var := the Soundex code of text
int16_t opSoundex(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [nameVar], [licenseVar]       the current ID's name and 8-byte license identifier
int16_t opUserInfo(int16_t argc, RXSTRING *argv, RXSTRING *result);
// server, command, [var]        var := the server console's answer
int16_t opRemoteConsole(int16_t argc, RXSTRING *argv, RXSTRING *result);
// [seconds]                     pauses for the whole milliseconds of seconds
int16_t opSleep(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
