// The error context of the current call and how its outcome reaches REXX:
// the error text list, the collection switch, the call error code, the result
// code written into the result, and ZEPHLINK_LAST_ERROR. Worker process only;
// one call at a time, no locking. Every text a Part says is "added" goes
// through addErrorText.
#pragma once

#include <cstdint>

#include "notes/api/notes_types.h"
#include "package/core/rexx_saa.h"

namespace talvorin {

// Writes code as signed decimal text into result->strptr (which holds at least
// 12 bytes; the text is NUL-terminated) and sets result->strlength to its length.
void setResultCode(int32_t code, RXSTRING *result);

// Appends a copy of text when collection is on; otherwise does nothing.
void addErrorText(const char *text);
// Records code as the call error code if none is recorded yet (code 0 is ignored).
void setErrorCode(int32_t code);
int32_t callErrorCode();
// Sets the collection switch; returns its previous setting.
bool setErrorTextCollection(bool on);
// Empties the text list and clears the call error code.
void resetErrorState();

// The fixed text published on line 2 for codes above 65535 ("" when none).
// Writes at most 100 bytes (NUL included) into buffer.
void codeTableText(int32_t code, char *buffer);

// Publishes the call's outcome into ZEPHLINK_LAST_ERROR (lines 0, 1, 2...) as
// the call-entry contract says, and resets the error state afterwards. May
// rewrite the result (an operation that recorded an error but returned "0").
void publishLastError(RXSTRING *result);

// Turns a non-zero Notes status into its texts ("Notes rc=", the Notes text
// when the runtime is ready, the subsystem, local or remote) and reduces it to
// its error number in place; records the number as call error code. 0: nothing.
void reportNotesStatus(STATUS &status);

// The texts of the current list, oldest first (for tests).
int errorTextCount();
const char *errorTextAt(int index);

}  // namespace talvorin
