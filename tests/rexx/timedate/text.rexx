/* Time-dates and pairs as text through the whole chain: INTLFORMAT stems,
   every field of the TFMT stem, the formats chosen when a stem is missing,
   round trips in both directions, the forms a user types, and a value that
   has no text. A value is shown on the wall clock of its own zone, so the
   expected texts hold in any TZ. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
tail = 'Previous function terminated with a non-zero return code.'
newYear2000 = '0000000059682500'x     /* 2000-01-01 00:00:00 GMT */
newYear2000cet = '0000000059682541'x  /* the same instant made at GMT+1 */

r = zephlink('NotesInit', 'Q')
fails = fails + expect('notesinit', r, 0)

/* INTLFORMAT stem alone: date and time, no zone. */
call intlStems
fails = fails + expect('de, no tfmt', toText(newYear2000, 'de'), '01.01.2000 00:00:00')
fails = fails + expect('de, own zone', toText(newYear2000cet, 'de'), '01.01.2000 01:00:00')
fails = fails + expect('us, no tfmt', toText(newYear2000, 'us'), '01/01/2000 12:00:00 AM')

/* Every TFMT field, on 2000-01-01 13:45:30 at GMT+15:45 (a zone no TZ has). */
call zephlink 'TimeDateCreate', 'v', 30, 45, 13, 1, 1, 2000, -1545
format.1 = '||||de|01.01.2000'                 /* an empty TFMT stem: date only */
format.2 = '|||TSFMT_TIME|de|13:45:30'
format.3 = '|||TSFMT_DATETIME|de|01.01.2000 13:45:30'
format.4 = '|TTFMT_PARTIAL||TSFMT_TIME|de|13:45'
format.5 = 'TDFMT_PARTIAL||||de|01.01'
format.6 = 'TDFMT_DPARTIAL||||de|01.2000'
format.7 = 'TDFMT_CPARTIAL||||de|01.01.2000'   /* not the current year: full */
format.8 = '||TZFMT_SOMETIMES|TSFMT_DATETIME|de|01.01.2000 13:45:30 +15:45'
format.9 = '||TZFMT_ALWAYS|tsfmt_datetime|de|01.01.2000 13:45:30 +15:45'
format.10 = '||TZFMT_NEVER|TSFMT_CDATETIME|de|01.01.2000 13:45:30'
format.11 = 'TDFMT_DPARTIAL|TTFMT_PARTIAL||TSFMT_DATETIME|us|01/2000 01:45 PM'
format.12 = 'TDFMT_PARTIAL|TTFMT_FULL|TZFMT_ALWAYS|TSFMT_TIME|us|01:45:30 PM +15:45'
format.0 = 12
do i = 1 to format.0
  parse var format.i tf.1 '|' tf.2 '|' tf.3 '|' tf.4 '|' stem '|' wanted
  fails = fails + expect('format' i, toText(v, stem, 'tf'), wanted)
end

/* Text with the zone shown reads back as the same instant. */
drop tf.
tf.3 = 'TZFMT_ALWAYS'
tf.4 = 'TSFMT_DATETIME'
do each = 1 to 3
  original = value(word('newYear2000 newYear2000cet v', each))
  text = toText(original, 'de', 'tf')
  r = zephlink('Text2TimeDate', text, 'back', 'de', 'tf')
  fails = fails + expect('read back' text, r, 0)
  call zephlink 'TimeDateDifference', back, original, 'diff'
  fails = fails + expect('read back' text 'same instant', diff, 0)
end

/* Without an INTLFORMAT stem Notes' own settings are used: the time alone is
   the time part of date and time. */
drop tf.
tf.4 = 'TSFMT_DATETIME'
full = toText(newYear2000, , 'tf')
tf.4 = 'TSFMT_TIME'
fails = fails + expect('time alone', toText(newYear2000, , 'tf'), subword(full, 2))

/* Neither stem: Notes' defaults, which read back as the same instant. */
text = toText(newYear2000)
r = zephlink('Text2TimeDate', text, 'back')
call zephlink 'TimeDateDifference', back, newYear2000, 'diff'
fails = fails + expect('default round trip' text, r diff, '0 0')

/* Text to value to text, in the local zone. */
typed.1 = '15.06.2021 12:30:45|de|15.06.2021 12:30:45'
typed.2 = '15.06.2021|de|15.06.2021'
typed.3 = '12:30|de|12:30:00'
typed.4 = '6/15/2021 1:05 PM|us|06/15/2021 01:05:00 PM'
typed.5 = '06/15/2021 13:05|us|06/15/2021 01:05:00 PM'
typed.6 = '1/2/2021 10:00 am|us|01/02/2021 10:00:00 AM'
typed.7 = '2.1.2021 22:00|de|02.01.2021 22:00:00'
typed.0 = 7
do i = 1 to typed.0
  parse var typed.i text '|' stem '|' wanted
  drop back
  r = zephlink('Text2TimeDate', text, 'back', stem)
  fails = fails + expect('typed' text, r, 0)
  if r = 0 then fails = fails + expect('typed' text 'as text', toText(back, stem), wanted)
end
call zephlink 'Text2TimeDate', '01/01/2000 1:00 PM', 'twelve', 'us'
call zephlink 'Text2TimeDate', '01/01/2000 13:00', 'twentyFour', 'us'
fails = fails + expect('12- and 24-hour clocks agree', twelve, twentyFour)

/* The day words of the INTLFORMAT stem. */
call zephlink 'Text2TimeDate', 'Heute', 'today', 'de'
call zephlink 'Text2TimeDate', 'Today', 'today2', 'us'
fails = fails + expect('Heute is Today', today, today2)
call zephlink 'Text2TimeDate', 'Gestern', 'yesterday', 'de'
call zephlink 'Text2TimeDate', 'Morgen', 'tomorrow', 'de'
call zephlink 'TimeDateDifference', tomorrow, yesterday, 'diff'
fails = fails + expect('Morgen is two days after Gestern', diff, 172800)
drop tf.
tf.4 = 'TSFMT_CDATETIME'
call zephlink 'TimeDateGet', 'now'
/* (Gestern only when midnight passed between the two calls.) */
fails = fails + expect('a time of today', wordpos(word(toText(now, 'de', 'tf'), 1), 'Gestern Heute') > 0, 1)

/* Pairs. */
pairText = '01.01.2000 00:00:00 - 31.01.2000 12:00:00'
r = zephlink('Text2TimeDatePair', pairText, 'pair', 'de')
fails = fails + expect('pair from text', r, 0)
fails = fails + expect('pair of 16 bytes', length(pair), 16)
call zephlink 'Text2TimeDate', '01.01.2000 00:00:00', 'lower', 'de'
call zephlink 'Text2TimeDate', '31.01.2000 12:00:00', 'upper', 'de'
fails = fails + expect('pair is lower then upper', pair, lower || upper)
r = zephlink('TimeDatePair2Text', pair, 'text', 'de')
fails = fails + expect('pair to text', r text, 0 pairText)
drop tf.
r = zephlink('TimeDatePair2Text', newYear2000 || newYear2000cet, 'text', 'de', 'tf')
fails = fails + expect('pair under a TFMT stem', text, '01.01.2000 - 01.01.2000')
r = zephlink('TimeDatePair2Text', newYear2000 || newYear2000cet, 'text')
r = zephlink('Text2TimeDatePair', text, 'back')
fails = fails + expect('pair default round trip', r, 0)
call zephlink 'TimeDateCompare', left(back, 8), newYear2000, 'lowerSame'
call zephlink 'TimeDateCompare', right(back, 8), newYear2000cet, 'upperSame'
fails = fails + expect('pair default round trip values', lowerSame upperSame, '0 0')

/* A value with no text: its Notes status and texts; nothing is set. */
text = 'unchanged'
r = zephlink('TimeDate2Text', copies('FF'x, 8), 'text')
fails = fails + expect('wildcard has no text', r, 1089)
fails = fails + lines('wildcard has no text', '1089', 'Notes rc=1089',,
                      'Error text from Notes:The time/date is a wildcard or lacks the date or time needed',,
                      'Notes Subsystem=PKG_MISC', 'Notes error occured on the LOCAL system', 'TIMEDATE2TEXT', tail)
fails = fails + expect('wildcard leaves the variable', text, 'unchanged')
r = zephlink('TimeDatePair2Text', newYear2000 || copies('FF'x, 8), 'text', 'de')
fails = fails + expect('pair with a wildcard half', r text, 1089 'unchanged')

r = zephlink('NotesTerm')
fails = fails + expect('notesterm', r, 0)
if fails > 0 then exit 1
say 'ok'
exit 0

/* toText value, [intlStem], [tfmtStem]: the text, or 'rc=' and the code. */
toText:
  drop out
  code = zephlink('TimeDate2Text', arg(1), 'out', arg(2), arg(3))
  if code <> 0 then return 'rc='code
  return out

/* intlStems: DE. (day first, 24-hour clock, German day words) and US. */
intlStems:
  de.1 = 'DATE_DMY CLOCK_24_HOUR'
  parse value '2 -1 vm nm EUR . , . : Gestern Heute Morgen' with de.2 de.3 de.4 de.5 de.6 de.7 de.8,
        de.9 de.10 de.11 de.12 de.13
  us.1 = 'DATE_MDY'
  parse value '2 5 AM PM $ , . / : Yesterday Today Tomorrow' with us.2 us.3 us.4 us.5 us.6 us.7 us.8,
        us.9 us.10 us.11 us.12 us.13
  return

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
