/* Time-dates of the Notes runtime: the TIMEDATE value, the broken-down TIME,
 * international settings and the text conversions (notes/time implements them;
 * docs/formats/timedate.md describes the forms). All calls are thread-safe as
 * long as nobody changes TZ or the locale meanwhile, and none needs NotesInit.
 *
 * A TIMEDATE is two 32-bit words. Innards[0]: hundredths of a second since
 * midnight GMT. Innards[1]: the Julian day number (of the GMT date) in the low
 * 24 bits, and in the top byte the zone the value was made in: bits 27-24
 * hours and bits 29-28 quarter hours of the zone's standard offset, bit 30 set
 * when that offset is east of GMT, bit 31 set when the zone observes daylight
 * saving time. Example: 2000-01-01 00:00:00 GMT is Innards[0] = 0,
 * Innards[1] = 2451545; Berlin's zone byte is 0xC1, New York's 0x85, India's
 * 0x65, Tokyo's 0x49. Whether an instant falls in daylight saving time follows
 * from the zone's rules: the system's time-zone database for the process's
 * local zone (TZ, else /etc/localtime); for other zones that observe it, the
 * present rules of their region (docs/formats/timedate.md lists them).
 *
 * Values that are not instants:
 *  - the wildcard: both words all ones (0xFFFFFFFF);
 *  - a date without a time: Innards[0] = ALLDAY, Innards[1] the Julian day of
 *    the date itself (no conversion) with the zone byte;
 *  - a time without a date: Innards[1] = ANYDAY, Innards[0] the hundredths
 *    since local midnight (a wall-clock time: no zone);
 *  - values built part way by TimeLocalToGM from a TIME with unset fields:
 *    Innards[0] with bit 31 set carries the time fields given so far,
 *    Innards[1] with bit 23 set the date fields given so far (and the zone in
 *    its top byte, 0xFF for none). The wildcard is the case "nothing given",
 *    ALLDAY and ANYDAY the cases "no time field" and "no date field".
 * Anything else (e.g. Innards[0] from 8640000 to 0x7FFFFFFF) is no TIMEDATE. */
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
 * The fields are the wall clock in the value's OWN zone (the zone byte of GM),
 * not in the process's zone. zone: hours WEST of GMT of the zone's standard
 * offset (New York 5, Berlin -1, GMT 0); a zone with minutes is hhmm with the
 * sign (India -530, Newfoundland 330). dst: 1 when daylight saving time is in
 * effect at that instant (for a date without a time: at its noon), else 0.
 * A field a value does not carry is TIME_FIELD_UNSET (zone: TIME_ZONE_UNSET):
 * all of them for the wildcard, the time fields (and hundredth) of a date
 * without a time, the date fields, weekday, zone and dst of a time without a
 * date. */
typedef struct {
  int16_t year, month, day, weekday; /* weekday 1 = Sunday ... 7 = Saturday */
  int16_t hour, minute, second, hundredth;
  int16_t dst, zone;
  TIMEDATE GM;
} TIME;

#define TIME_FIELD_UNSET (-1)
#define TIME_ZONE_UNSET 0x7FFF

/* International settings: the 137-byte layout callers exchange. */
#pragma pack(push, 1)
typedef struct {
  WORD Flags;           /* INTLFORMAT flags: CURRENCY_SUFFIX 1, CURRENCY_SPACE 2, NUMBER_LEADING_ZERO 4,
                           CLOCK_24_HOUR 8, DAYLIGHT_SAVINGS 0x10, DATE_MDY 0x20, DATE_DMY 0x40, DATE_YMD 0x80 */
  BYTE CurrencyDigits;
  BYTE Length;          /* always 137 */
  int16_t TimeZone;     /* the local zone, numbered as TIME.zone */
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

/* The current time, made in the process's local zone (its zone byte). */
NOTESAPI void OSCurrentTIMEDATE(TIMEDATE *retTimeDate);

/* Negative, 0 or positive as t1 is earlier than, equal to or later than t2.
 * Two instants compare by the instant (their zones do not matter). When one
 * side has no time (ALLDAY), the two dates compare (an instant's date in its
 * own zone); when one side has no date (ANYDAY), the two times of day compare;
 * the wildcard, a value with neither, or a date against a time compares 0
 * (equal: a wildcard matches anything). Words that are no TIMEDATE compare by
 * their raw words (Innards[1], then Innards[0]). */
NOTESAPI int TimeDateCompare(const TIMEDATE *t1, const TIMEDATE *t2);

/* t1 - t2 in whole seconds (toward zero), clamped to the 32-bit range, over
 * the part both have as TimeDateCompare chooses it (two dates: whole days in
 * seconds; two times of day: their distance). 0 where TimeDateCompare gives 0
 * for want of a common part, and for words that are no TIMEDATE. */
NOTESAPI int32_t TimeDateDifference(const TIMEDATE *t1, const TIMEDATE *t2);

/* Moves the TIMEDATE by interval hundredths of a second (negative: back).
 * An instant moves by elapsed time and keeps its zone (its wall clock then
 * follows the zone's rules: 01:30 CET + 1 hour on the night clocks go forward
 * is 03:30 CEST). A time without a date wraps around midnight; a date without
 * a time moves by the whole days in interval. ERR_TD_WILDCARD for the
 * wildcard and values built part way, ERR_TD_INVALID for words that are no
 * TIMEDATE, ERR_TD_OUT_OF_RANGE beyond the years 1 to 9999; the value is then
 * unchanged. */
NOTESAPI STATUS TimeDateIncrement(TIMEDATE *timeDate, int32_t interval);

/* Moves the TIMEDATE by calendar amounts (each may be negative), the smallest
 * unit first, as the formula language's @Adjust does: seconds, minutes and
 * hours move it by elapsed time, as TimeDateIncrement; then days, months and
 * years in turn move it on the wall clock of its own zone (Feb 2 + 28 days
 * + 2 months = May 2; a day beyond the end of a shorter month is clamped to
 * its last day: Jan 31 + 1 month = Feb 28 or 29, Feb 29 + 1 year = Feb 28).
 * The wall-clock time stays across a daylight saving change (a time that then
 * falls in a skipped hour moves forward by the gap; in a repeated hour it
 * keeps its daylight state). The zone byte stays. A date without a time
 * takes the date amounts and the whole days of the time amounts; a time
 * without a date takes the time amounts (wrapping around midnight) and
 * ignores the date amounts. All zero: the value is unchanged. Statuses as
 * TimeDateIncrement (each step must stay within the years 1 to 9999). */
NOTESAPI STATUS TimeDateAdjust(TIMEDATE *timeDate, int seconds, int minutes, int hours, int days, int months,
                               int years);

/* time->GM to the local fields (see TIME); returns 0 on success, non-zero when
 * time->GM is no TIMEDATE (the fields are then all unset). GM is not changed.
 * The wildcard and values built part way convert (0) with their unset fields. */
NOTESAPI BOOL TimeGMToLocal(TIME *time);

/* The local fields to time->GM, then the fields refreshed from it as
 * TimeGMToLocal gives them (weekday, zone, dst; a skipped hour moved forward).
 * Returns 0 on success, non-zero when a field is neither unset nor in range
 * (month 1-12, day 1 to the month's end, year 1-9999, hour 0-23, minute and
 * second 0-59, hundredth 0-99, zone as TIME describes): time is then unchanged.
 * weekday is ignored; an unset hundredth counts as 0 in a complete time.
 * - Some fields unset: GM becomes the value built part way that carries the
 *   fields given (all unset: the wildcard), so setting fields one at a time,
 *   each by TimeGMToLocal / change / TimeLocalToGM, ends at exactly the
 *   instant the fields name.
 * - Which zone complete fields are read in: zone unset: the process's local
 *   zone. The standard zone GM already has: GM's zone byte and rules again,
 *   so converting and converting back changes nothing. Another zone: the
 *   local zone when it has that standard offset then, else exactly that
 *   offset without daylight saving (zone 5 is GMT-5, also in summer).
 * - dst only chooses in a repeated hour (clocks went back): 1 or unset the
 *   first (daylight) instant, 0 the second. A time in a skipped hour is read
 *   with the offset before the gap, i.e. moved forward by the gap. */
NOTESAPI BOOL TimeLocalToGM(TIME *time);

/* Text conversions. intl and format may be null: intl null means the current
 * settings (OSGetIntlSettings), format null means full date, full time, zone
 * SOMETIMES, date and time. retLength receives the length written (the text is
 * not NUL-terminated by these calls); a text longer than bufferLength is
 * ERR_TD_BUFFER_TOO_SMALL with nothing written. Output shows a value in its
 * own zone; a value without a time gives its date, one without a date its
 * time, whatever the structure; the wildcard and values built part way are
 * ERR_TD_WILDCARD. A pair is its two texts joined by " - ".
 * The text calls read at most textLength characters (less at a NUL), take
 * local times in the process's local zone unless the text names a zone, and
 * on success advance *text past what they read. A text that is no time-date
 * is an ERR_TD_ status (see status.h), never a guess; *text then stays.
 * A pair text without " - " gives a pair of two equal values. A bad TFMT
 * value is ERR_TD_BAD_FORMAT. */
NOTESAPI STATUS ConvertTIMEDATEToText(const INTLFORMAT *intl, const TFMT *format, const TIMEDATE *timeDate,
                                      char *buffer, WORD bufferLength, WORD *retLength);
NOTESAPI STATUS ConvertTextToTIMEDATE(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength,
                                      TIMEDATE *retTimeDate);
NOTESAPI STATUS ConvertTIMEDATEPAIRToText(const INTLFORMAT *intl, const TFMT *format, const TIMEDATE_PAIR *pair,
                                          char *buffer, WORD bufferLength, WORD *retLength);
NOTESAPI STATUS ConvertTextToTIMEDATEPAIR(const INTLFORMAT *intl, const TFMT *format, char **text, WORD textLength,
                                          TIMEDATE_PAIR *retPair);

/* The current international settings into buffer (at most bufferLength bytes
 * of an INTLFORMAT, the rest of buffer untouched). Each field comes from its
 * NOTES.INI variable when set and valid (DateOrder, DateSeparator,
 * TimeSeparator, Clock24, AMString, PMString, CurrencySymbol, CurrencySuffix,
 * CurrencySpace, CurrencyDigits, ThousandSeparator, DecimalSeparator,
 * NumberLeadingZero, YesterdayString, TodayString, TomorrowString), else from
 * the system locale (LC_ALL, LC_TIME, LC_NUMERIC, LC_MONETARY, LANG; the C and
 * POSIX locales give nothing), else the US defaults. TimeZone is the local
 * zone's standard zone; DAYLIGHT_SAVINGS is set when it observes daylight
 * saving time this year. */
NOTESAPI void OSGetIntlSettings(INTLFORMAT *buffer, WORD bufferLength);

#endif
