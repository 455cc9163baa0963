/* Statuses of the Notes runtime and their texts.
 * A STATUS holds the error number in its low 14 bits: the package in bits 8 to 13
 * and the code within the package in bits 0 to 7; bit 14 marks an error that
 * happened on a remote system. Every status the runtime returns has an English
 * text that OSLoadString gives. Numbers other callers rely on are fixed here. */
#ifndef NOTESRT_API_STATUS_H
#define NOTESRT_API_STATUS_H

#include "notes_types.h"

#define STS_REMOTE 0x4000
#define ERR_MASK 0x3FFF
#define PKG_MASK 0x3F00
#define ERR(status) ((STATUS)((status) & ERR_MASK))

/* Package bases (status AND PKG_MASK). */
#define PKG_MAIN 0x0000
#define PKG_OS 0x0100
#define PKG_NSF 0x0200
#define PKG_NIF 0x0300
#define PKG_MISC 0x0400
#define PKG_FORMULA 0x0500
#define PKG_ODS 0x0600
#define PKG_SERVER 0x0900
#define PKG_NETWORK 0x0A00
#define PKG_BSAFE 0x1700

/* Runtime and operating system (PKG_OS). */
#define ERR_MEMORY (PKG_OS + 1)          /* insufficient memory */
#define ERR_BAD_HANDLE (PKG_OS + 2)      /* invalid or freed memory handle */
#define ERR_HANDLE_LOCKED (PKG_OS + 3)   /* handle still locked at free */
#define ERR_NOT_INITIALIZED (PKG_OS + 4) /* the runtime has not been started */
#define ERR_ALREADY_INITIALIZED (PKG_OS + 5)
#define ERR_TOO_MANY_HANDLES (PKG_OS + 6)
#define ERR_BAD_SIZE (PKG_OS + 7)        /* size of 0 or beyond the limit */
#define ERR_NOTES_INI (PKG_OS + 8)       /* NOTES.INI cannot be read or written */
#define ERR_DATA_DIRECTORY (PKG_OS + 9)  /* data directory cannot be made or reached */
#define ERR_BAD_PARAMETER (PKG_OS + 10)

/* Numbers the package's operations rely on. */
#define ERR_ITEM_NOT_FOUND (PKG_NSF + 34)       /* 546 */
#define ERR_NOTE_DELETED (PKG_NSF + 37)         /* 549 */
#define ERR_NO_MODIFIED_NOTES (PKG_NSF + 60)    /* 572 */
#define ERR_NOT_FOUND (PKG_MISC + 4)            /* 1028 */
#define ERR_NO_SUCH_PRIVILEGE (PKG_MISC + 36)   /* 1060 */
#define ERR_FORMULA_COMPILATION (PKG_FORMULA + 1) /* 1281 */

/* Writes the text of the error number of `code` (remote bit ignored) into
 * buffer, NUL-terminated and cut to bufferLength - 1 characters; returns the
 * text's length. An unknown number gives a text that names the number.
 * hModule is unused (0). Callable before NotesInit and from any thread. */
NOTESAPI WORD OSLoadString(DHANDLE hModule, STATUS code, char *buffer, WORD bufferLength);

#endif
