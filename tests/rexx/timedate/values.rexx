/* Time-date values through the whole chain: the current time, compare and
   difference, increment, components in and out (zones east and west of
   GMT, the wildcard), and calendar adjustments across month and year ends,
   their amounts applied from the smallest unit up.
   Values are built in fixed zones, so the results do not depend on TZ. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
tail = 'Previous function terminated with a non-zero return code.'
wildcard = copies('FF'x, 8)
newYear2000 = '0000000059682500'x   /* 2000-01-01 00:00:00 GMT: day 2451545 */
newYear2000cet = '0000000059682541'x  /* the same instant made at GMT+1 */

r = zephlink('NotesInit', 'Q')
fails = fails + expect('notesinit', r, 0)

/* Current time; a value compared with itself and its difference. */
r = zephlink('TimeDateGet', 'now')
fails = fails + expect('get', r, 0)
r = zephlink('TimeDateCompare', now, now, 'cmp')
fails = fails + expect('compare with itself', cmp, 0)
r = zephlink('TimeDateDifference', now, now, 'diff')
fails = fails + expect('difference with itself', diff, 0)
r = zephlink('TimeDateDifference', newYear2000, newYear2000cet, 'diff')
fails = fails + expect('one instant in two zones', diff, 0)
r = zephlink('TimeDateGet', 'later')
r = zephlink('TimeDateCompare', later, now, 'cmp')
fails = fails + expect('time does not go back', cmp >= 0, 1)

/* Increment by hundredths of a second. */
t = newYear2000
r = zephlink('TimeDateIncrement', ' t ', 100)
fails = fails + expect('increment', r, 0)
r = zephlink('TimeDateDifference', t, newYear2000, 'diff')
fails = fails + expect('increment by 100 is one second', diff, 1)
r = zephlink('TimeDateCompare', t, newYear2000, 'cmp')
fails = fails + expect('incremented is later', cmp, 1)
r = zephlink('TimeDateCompare', newYear2000, t, 'cmp')
fails = fails + expect('earlier compares negative', cmp, -1)
t = newYear2000
r = zephlink('TimeDateIncrement', 't', -8640000)
fails = fails + expect('increment back one day', components('t'), '0 0 0 31 12 1999 0')
r = zephlink('TimeDateDifference', t, newYear2000, 'diff')
fails = fails + expect('one day back in seconds', diff, -86400)
w = wildcard
r = zephlink('TimeDateIncrement', 'w', 1)
fails = fails + expect('increment of the wildcard fails', r, 1089)
fails = fails + expect('increment failure leaves the variable', w, wildcard)
fails = fails + expect('increment failure is a Notes status', zephlink_last_error.2, 'Notes rc=1089')

/* Components out. */
fails = fails + expect('extract GMT', components('newYear2000'), '0 0 0 1 1 2000 0')
fails = fails + expect('extract east of GMT', components('newYear2000cet'), '0 0 1 1 1 2000 -1')
drop s mi h d mo y z
r = zephlink('TimeDateExtract', 'newYear2000', , , , , , 'y')
fails = fails + expect('year alone', r, 0)
fails = fails + expect('year alone value', y, 2000)
fails = fails + expect('year alone sets nothing else', symbol('S') symbol('MI') symbol('H') symbol('D'),
                       symbol('MO') symbol('Z'), 'LIT LIT LIT LIT LIT LIT')
r = zephlink('TimeDateExtract', 'wildcard', 's', 'mi', 'h', 'd', 'mo', 'y', 'z')
fails = fails + expect('extract of the wildcard', r, 0)
fails = fails + expect('wildcard components', s mi h d mo y z, '-1 -1 -1 -1 -1 -1 32767')
zeros = copies('00'x, 8)
drop s y
r = zephlink('TimeDateExtract', 'zeros', 's', , , , , 'y')
fails = fails + lines('extract of no TIMEDATE', '71722', 'UNKNOWN REXX ERROR',,
                      'Error extracting value from a TIMEDATE', 'Error extracting value from a TIMEDATE')
fails = fails + expect('unextractable components read 0', s y, '0 0')

/* TimeDateCreate: no components give the wildcard; components come back. */
r = zephlink('TimeDateCreate', 'c', '')
fails = fails + expect('create with no components', r, 0)
fails = fails + expect('create with no components gives the wildcard', c, wildcard)
cases = '30 45 13 29 2 2024 0|0 0 12 15 6 2021 -1|59 59 23 31 12 1999 5|0 30 8 1 1 2021 -530|1 2 3 4 5 6789 -11'
do while cases <> ''
  parse var cases given '|' cases
  parse var given s mi h d mo y z
  r = zephlink('TimeDateCreate', 'c', s, mi, h, d, mo, y, z)
  fails = fails + expect('create' given, r, 0)
  fails = fails + expect('create' given 'comes back', components('c'), given)
end
/* +15:45 is no local zone anywhere, so its bytes are fixed: 20:15 GMT the day before. */
r = zephlink('TimeDateCreate', 'c', 0, 0, 12, 15, 6, 2021, -1545)
fails = fails + expect('zone east of GMT as bytes', c2x(c), '903C6F00F486257F')
r = zephlink('TimeDateCreate', 'c', 0, 0, 12, 15, 1, 2021)
fails = fails + expect('create in the local zone', r, 0)
fails = fails + expect('local components come back', subword(components('c'), 1, 6), '0 0 12 15 1 2021')
r = zephlink('TimeDateCreate', 'c', , , , 15, 6, 2021)
fails = fails + expect('a date without a time', left(c2x(c), 8), 'FFFFFFFF')
r = zephlink('TimeDateCreate', 'c', 5, 4, 3)
fails = fails + expect('a time without a date', c2x(c), '74DA1000FFFFFFFF')

c = 'unchanged'
r = zephlink('TimeDateCreate', 'c', 5, 4, 3, 31, 2, 2021)
fails = fails + lines('no February 31', '300006', 'Bad Parameter: 6', 'Error setting TIMEDATE to a value',,
                      'TIMEDATECREATE', tail)
fails = fails + expect('a refused create writes nothing', c, 'unchanged')
r = zephlink('TimeDateCreate', 'c', 70000)
fails = fails + expect('a second of 70000', r, 300002)
r = zephlink('TimeDateCreate', 'c', 0, 0, 0, 1, 1, 2000, 99)
fails = fails + expect('a zone of 99 hours', r, 300008)
fails = fails + expect('a refused zone writes nothing', c, 'unchanged')

/* Calendar adjustments (values in GMT): from, amounts (s mi h d mo y), to. */
adjust.1 = '0 0 10 31 1 2000|0 0 0 0 1 0|0 0 10 29 2 2000'     /* into a leap February */
adjust.2 = '0 0 10 31 1 2001|0 0 0 0 1 0|0 0 10 28 2 2001'     /* into a plain February */
adjust.3 = '0 0 12 31 3 2000|0 0 0 0 -1 0|0 0 12 29 2 2000'
adjust.4 = '0 0 12 29 2 2000|0 0 0 0 0 1|0 0 12 28 2 2001'     /* a leap day a year on */
adjust.5 = '59 59 23 31 12 1999|1 0 0 0 0 0|0 0 0 1 1 2000'  /* across the year end */
adjust.6 = '0 0 0 1 1 2000|-1 0 0 0 0 0|59 59 23 31 12 1999'
adjust.7 = '0 0 12 31 12 1999|0 0 0 1 0 0|0 0 12 1 1 2000'
adjust.8 = '0 0 12 15 12 2000|0 0 0 0 1 0|0 0 12 15 1 2001'
adjust.9 = '0 0 12 15 1 2001|0 0 0 0 -13 0|0 0 12 15 12 1999'
adjust.10 = '0 30 23 30 4 2000|0 45 0 0 0 0|0 15 0 1 5 2000'
adjust.11 = '0 0 10 28 2 2001|100000 0 0 0 0 0|40 46 13 1 3 2001' /* beyond 16 bits */
adjust.12 = '0 0 0 1 3 2000|0 0 -24 0 0 0|0 0 0 29 2 2000'
/* The smallest unit first: time, then days, then months, then years. */
adjust.13 = '0 0 0 2 2 2006|0 0 0 28 2 0|0 0 0 2 5 2006'       /* days reach March 2 first */
adjust.14 = '0 30 23 30 1 2006|0 0 1 0 1 0|0 30 0 28 2 2006'   /* the hour reaches January 31 */
adjust.15 = '0 0 8 31 1 2003|0 0 0 0 1 1|0 0 8 28 2 2004'      /* February 2003, then 2004 */
adjust.0 = 15
do i = 1 to adjust.0
  parse var adjust.i from '|' amounts '|' to
  parse var from s mi h d mo y
  call zephlink 'TimeDateCreate', 'a', s, mi, h, d, mo, y, 0
  parse var amounts as amin ah ad amo ay
  r = zephlink('TimeDateAdjust', 'a', as, amin, ah, ad, amo, ay)
  fails = fails + expect('adjust' i 'result', r, 0)
  fails = fails + expect('adjust' i, components('a'), space(to) 0)
end
a = newYear2000
r = zephlink('TimeDateAdjust', 'a', '')
fails = fails + expect('adjust by nothing', r, 0)
fails = fails + expect('adjust by nothing keeps the value', a, newYear2000)
a = newYear2000
r = zephlink('TimeDateAdjust', 'a', , , , , , 8000)
fails = fails + lines('adjust beyond year 9999', '71721', 'UNKNOWN REXX ERROR', 'Timedate Adjustment failed',,
                      'TIMEDATEADJUST', tail)
fails = fails + expect('refused adjust leaves the variable', a, newYear2000)

r = zephlink('NotesTerm')
fails = fails + expect('notesterm', r, 0)
if fails > 0 then exit 1
say 'ok'
exit 0

/* components name: 'second minute hour day month year zone' of the TIMEDATE in the variable. */
components:
  if zephlink('TimeDateExtract', arg(1), 'cs', 'cmi', 'ch', 'cd', 'cmo', 'cy', 'cz') <> 0 then return 'failed'
  return cs cmi ch cd cmo cy cz

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
