/* Time-dates of the Notes runtime.
 * A TIMEDATE is two 32-bit words. Innards[0]: hundredths of a second since
 * midnight GMT. Innards[1]: the Julian day number in the low 24 bits, and in the
 * top byte the zone of the local time it was made in: bit 31 daylight saving
 * observed, bit 30 east of GMT, bits 29-28 quarter hours, bits 27-24 hours.
 * All ones in both words is the wildcard. Example: 2000-01-01 00:00:00 GMT is
 * Innards[0] = 0, Innards[1] = 2451545. Functions follow in this header. */
#ifndef NOTESRT_API_TIMEDATE_H
#define NOTESRT_API_TIMEDATE_H

#include "notes_types.h"

typedef struct {
  DWORD Innards[2];
} TIMEDATE;

typedef struct {
  TIMEDATE Lower;
  TIMEDATE Upper;
} TIMEDATE_PAIR;

#define ALLDAY 0xFFFFFFFFu  /* Innards[0] of a date without a time */
#define ANYDAY 0xFFFFFFFFu  /* Innards[1] of a time without a date */

#endif
