/* Basic types of the Notes runtime API: fixed-width words, handles and STATUS.
 * Every header of notes/api includes this one; it declares no functions.
 * The API is C-callable; no C++ exception ever crosses it. */
#ifndef NOTESRT_API_NOTES_TYPES_H
#define NOTESRT_API_NOTES_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
#define NOTESRT_EXTERN_C extern "C"
#else
#define NOTESRT_EXTERN_C
#endif
#define NOTESAPI NOTESRT_EXTERN_C __attribute__((visibility("default")))

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int BOOL;
typedef uint16_t STATUS;  /* 0 = success; see status.h for the layout */
typedef uint16_t DHANDLE; /* memory handle; 0 is never a valid handle */
typedef uint16_t DBHANDLE;

#define NULLHANDLE ((DHANDLE)0)
#define NOERROR ((STATUS)0)

#endif
