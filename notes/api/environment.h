/* The Notes environment: NOTES.INI variables (read and written through the
 * runtime's locked file, so writers in several processes lose nothing and a
 * hand-edited file keeps its comments and order), and the system's current
 * time zone and daylight-saving observance. Names of variables are matched
 * without regard to case. Thread-safe. */
#ifndef NOTESRT_API_ENVIRONMENT_H
#define NOTESRT_API_ENVIRONMENT_H

#include "notes_types.h"

/* The longest value OSSetEnvironmentVariable writes, in bytes; a buffer of
 * MAXENVVALUE + 1 bytes holds any value the runtime wrote. */
#define MAXENVVALUE 1023

/* Copies the value of NOTES.INI variable name into retValue (bufferLength
 * bytes, NUL-terminated; a longer value, as a hand-edited file may hold, is
 * cut to bufferLength - 1 bytes). Returns 1 when the variable is set (also to
 * an empty value), 0 when it is not, when the runtime is not started, when
 * NOTES.INI cannot be read, or for a null or empty name; retValue then holds
 * "" (when bufferLength is not 0). */
NOTESAPI BOOL OSGetEnvironmentString(const char *name, char *retValue, WORD bufferLength);

/* Sets NOTES.INI variable name to value, replacing its first line or adding
 * one at the end; a null value removes every line of the variable. Other
 * lines stay as they are. Returns 0; ERR_NOT_INITIALIZED before NotesInit;
 * ERR_ENV_NAME_INVALID for a name that could not be read back (null, empty,
 * holding "=" or a line end, beginning with "[", ";" or "#", or with blanks
 * around it); ERR_ENV_VALUE_INVALID for a value with a line end or longer than
 * MAXENVVALUE; ERR_NOTES_INI when the file cannot be written. */
NOTESAPI STATUS OSSetEnvironmentVariable(const char *name, const char *value);

/* The system's current time zone (TZ, else /etc/localtime) as Notes counts it:
 * the standard-time offset in hours west of Greenwich, negative east (New
 * York 5, Berlin -1), as TIME.zone and INTLFORMAT.TimeZone count them; a zone
 * off the whole hour is written hhmm with the sign (Newfoundland 3:30 west
 * 330, India 5:30 east -530). */
NOTESAPI int16_t OSCurrentTimeZone(void);

/* 1 when the system's current time zone observes daylight-saving time (has
 * daylight time in some part of the current year), else 0. */
NOTESAPI int16_t OSCurrentDSTObserved(void);

#endif
