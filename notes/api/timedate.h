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

/* A broken-down time: local fields and the Greenwich TIMEDATE they stand for.
 * zone: hours west of GMT as Notes counts them (negative east); dst: 1 when
 * daylight saving is observed. */
typedef struct {
  int16_t year, month, day, weekday; /* weekday 1 = Sunday */
  int16_t hour, minute, second, hundredth;
  int16_t dst, zone;
  TIMEDATE GM;
} TIME;

/* International settings: the 137-byte layout callers exchange. */
#pragma pack(push, 1)
typedef struct {
  WORD Flags;           /* INTLFORMAT flags: CURRENCY_SUFFIX 1, CURRENCY_SPACE 2, NUMBER_LEADING_ZERO 4,
                           CLOCK_24_HOUR 8, DAYLIGHT_SAVINGS 0x10, DATE_MDY 0x20, DATE_DMY 0x40, DATE_YMD 0x80 */
  BYTE CurrencyDigits;
  BYTE Length;          /* always 137 */
  int16_t TimeZone;
  char AMString[5];
  char PMString[5];
  char CurrencyString[5];
  char ThousandString[5];
  char DecimalString[5];
  char DateString[5];
  char TimeString[5];
  char YesterdayString[32];
  char TodayString[32];
  char TomorrowString[32];
} INTLFORMAT;
#pragma pack(pop)

/* Text format: TDFMT_ (FULL 0, CPARTIAL 1, PARTIAL 2, DPARTIAL 3), TTFMT_ (FULL 0,
 * PARTIAL 1), TZFMT_ (NEVER 0, SOMETIMES 1, ALWAYS 2), TSFMT_ (DATE 0, TIME 1,
 * DATETIME 2, CDATETIME 3). */
typedef struct {
  BYTE Date;
  BYTE Time;
  BYTE Zone;
  BYTE Structure;
} TFMT;

#define MAXALPHATIMEDATE 80
#define MAXALPHATIMEDATEPAIR 162

/* The current time. */
NOTESAPI void OSCurrentTIMEDATE(TIMEDATE *retTimeDate);
/* Negative, 0 or positive as t1 is earlier than, equal to or later than t2. */
NOTESAPI int TimeDateCompare(const TIMEDATE *t1, const TIMEDATE *t2);
/* t1 - t2 in seconds (clamped to the 32-bit range). */
NOTESAPI int32_t TimeDateDifference(const TIMEDATE *t1, const TIMEDATE *t2);
/* Moves the TIMEDATE by interval hundredths of a second. */
NOTESAPI STATUS TimeDateIncrement(TIMEDATE *timeDate, int32_t interval);
/* Moves the TIMEDATE by calendar amounts in its own zone. */
NOTESAPI STATUS TimeDateAdjust(TIMEDATE *timeDate, int seconds, int minutes, int hours, int days, int months,
                               int years);
/* time->GM to the local fields; returns 0 on success, non-zero when it cannot convert. */
NOTESAPI BOOL TimeGMToLocal(TIME *time);
/* The local fields to time->GM; returns 0 on success, non-zero when they name no instant. */
NOTESAPI BOOL TimeLocalToGM(TIME *time);

/* Text conversions. intl and format may be null (the defaults). retLength receives
 * the length written (the text is not NUL-terminated by these calls). The text
 * calls advance *text past what they read. */
NOTESAPI STATUS ConvertTIMEDATEToText(const INTLFORMAT *intl, const TFMT *format, const TIMEDATE *timeDate,
                                      char *buffer, WORD bufferLength, WORD *retLength);
NOTESAPI STATUS ConvertTextToTIMEDATE(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength,
                                      TIMEDATE *retTimeDate);
NOTESAPI STATUS ConvertTIMEDATEPAIRToText(const INTLFORMAT *intl, const TFMT *format, const TIMEDATE_PAIR *pair,
                                          char *buffer, WORD bufferLength, WORD *retLength);
NOTESAPI STATUS ConvertTextToTIMEDATEPAIR(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength,
                                          TIMEDATE_PAIR *retPair);

/* The current international settings into buffer (at most bufferLength bytes of an INTLFORMAT). */
NOTESAPI void OSGetIntlSettings(INTLFORMAT *buffer, WORD bufferLength);

#endif
