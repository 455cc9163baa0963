// The Notes session of the worker: the NotesInit gate, the runtime-ready flag
// and the registry of open databases, plus the NOTESINIT, NOTESTERM and
// RXVERSION operations. Worker process only; single thread, no locking.
#pragma once

#include <cstdint>

#include "package/core/rexx_saa.h"
#include "talvorin/version.h"

namespace talvorin {

// What RXVERSION answers: the project version of the top-level CMakeLists.txt.
inline constexpr const char *kPackageVersion = TALVORIN_VERSION;

bool notesInitDone();     // set by a successful NOTESINIT, cleared by NOTESTERM
bool notesLayerReady();   // set while the Notes runtime runs in this worker

// 0 when the Notes runtime runs; otherwise records 70000, adds its text and returns 70000.
int32_t requireNotesInit();

void registerDbId(uint16_t id);
void unregisterDbId(uint16_t id);  // removes the first equal entry, if any
bool isRegisteredDbId(uint16_t id);
// Closes every registered database in order (statuses not examined), empties
// the registry; returns whether it held any entry.
bool closeRegisteredDatabases();

int16_t opNotesInit(int16_t argc, RXSTRING *argv, RXSTRING *result);
int16_t opNotesTerm(int16_t argc, RXSTRING *argv, RXSTRING *result);
int16_t opRxVersion(int16_t argc, RXSTRING *argv, RXSTRING *result);

}  // namespace talvorin
