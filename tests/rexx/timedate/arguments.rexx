/* The time-date operations' argument contracts through the whole chain:
   minimum counts, values too long, bad INTLFORMAT and TFMT stems, omitted
   text, text that is no time, and that a refused call sets nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
tail = 'Previous function terminated with a non-zero return code.'

r = zephlink('NotesInit', 'Q')
fails = fails + expect('notesinit', r, 0)

/* Minimum argument counts: one fewer gives 100000. */
minimum.0 = 11
parse value 'TimeDateGet 1 TimeDateIncrement 2 TimeDateDifference 3 TimeDateCompare 3',
            'TimeDateExtract 2 TimeDateCreate 2 TimeDateAdjust 2 TimeDate2Text 2',
            'TimeDatePair2Text 2 Text2TimeDate 2 Text2TimeDatePair 2' with list
do i = 1 to minimum.0
  parse var list op count list
  select
    when count = 1 then r = zephlink(op)
    when count = 2 then r = zephlink(op, 'v')
    otherwise r = zephlink(op, 'v', 'v')
  end
  fails = fails + lines(op 'too few', '100000', 'Not enough parameters to the function', translate(op), tail)
end

r = zephlink('TimeDateGet', 'now')
fails = fails + expect('get', r, 0)
fails = fails + expect('get gives 8 bytes', length(now), 8)

/* A 9-byte TIMEDATE argument. */
drop diff
r = zephlink('TimeDateDifference', now || '00'x, now, 'diff')
fails = fails + lines('9-byte first', '300001', 'Bad Parameter: 1', 'Parameter value was too long for datatype',,
                      'Bad timedate value', 'TIMEDATEDIFFERENCE', tail)
fails = fails + expect('9-byte first sets nothing', symbol('DIFF'), 'LIT')
r = zephlink('TimeDateCompare', now, copies('1', 9), 'diff')
fails = fails + expect('9-byte second', r, 300002)
r = zephlink('TimeDatePair2Text', copies(now, 2) || 'x', 'diff')
fails = fails + lines('17-byte pair', '300001', 'Bad Parameter: 1', 'Parameter value was too long for datatype',,
                      'Bad timedate value', 'TIMEDATEPAIR2TEXT', tail)

/* A variable that holds no TIMEDATE. */
drop td
r = zephlink('TimeDateIncrement', ' td ', 100)
fails = fails + lines('unset variable', '300001', 'Bad Parameter: 1', 'td',,
                      'REXX Variable is not set, default not allowed.', 'Bad timedate value', 'TIMEDATEINCREMENT', tail)
r = zephlink('TimeDateIncrement', 'now', '')
fails = fails + expect('no interval', r, 300002)

/* Text omitted. */
drop td
r = zephlink('Text2TimeDate', , 'td')
fails = fails + lines('text omitted', '300001', 'Bad Parameter: 1', 'TEXT2TIMEDATE', tail)
fails = fails + expect('text omitted sets nothing', symbol('TD'), 'LIT')
r = zephlink('Text2TimeDatePair', '', 'td')
fails = fails + expect('pair text omitted', r, 300001)

/* INTLFORMAT stems: a zone of 12 is refused and nothing is set. */
call intlStem 12
drop txt
r = zephlink('TimeDate2Text', now, 'txt', 'intl')
fails = fails + lines('zone 12', '300003', 'Bad Parameter: 3', 'Time Zone must be between -11 and +11', 'intl.3',,
                      'TIMEDATE2TEXT', tail)
fails = fails + expect('zone 12 sets nothing', symbol('TXT'), 'LIT')
call intlStem -15
r = zephlink('Text2TimeDate', 'today', 'txt', 'intl')
fails = fails + expect('zone -15', r, 300003)
fails = fails + expect('zone -15 sets nothing', symbol('TXT'), 'LIT')

/* Every zone in use is accepted, as Notes' own settings write it: from 14
   hours east (-14) to 11 west, with hours and minutes as hhmm. */
accepted = '-11 11 0 -12 -1245 -14 -530 330'
do i = 1 to words(accepted)
  call intlStem word(accepted, i)
  drop txt
  r = zephlink('TimeDate2Text', now, 'txt', 'intl')
  fails = fails + expect('zone' word(accepted, i) 'accepted', r, 0)
  fails = fails + expect('zone' word(accepted, i) 'gives text', symbol('TXT'), 'VAR')
end

call intlStem 0
intl.4 = 'ABCDE'
drop txt
r = zephlink('TimeDate2Text', now, 'txt', 'intl')
fails = fails + lines('AM of five', '300003', 'Bad Parameter: 3', 'AM String is too long, truncated',,
                      'Error getting AM STRING for INTLFORMAT', 'TIMEDATE2TEXT', tail)
fails = fails + expect('AM of five sets nothing', symbol('TXT'), 'LIT')

call intlStem 0
intl.1 = 'DATE_MDY CLOCK_12_HOUR'
r = zephlink('TimeDate2Text', now, 'txt', 'intl')
fails = fails + lines('unknown intl flag', '300003', 'Bad Parameter: 3', 'CLOCK_12_HOUR',,
                      'Error getting INTLFORMAT_FLAGS', 'intl.1', 'Error Getting previous variable from Rexx',,
                      'intl.1', 'TIMEDATE2TEXT', tail)

/* TFMT stems: each field its own table. */
tf.1 = 'TTFMT_FULL'
r = zephlink('TimeDate2Text', now, 'txt', , 'tf')
fails = fails + lines('time name in the date field', '300004', 'Bad Parameter: 4', 'TTFMT_FULL',,
                      'Error getting TDFMT_FLAGS', 'tf.1', 'Error Getting previous variable from Rexx',,
                      'Error resolving DATE FLAGS for TFMT', 'TIMEDATE2TEXT', tail)
drop tf.
tf.4 = 'TSFMT_DATE TSFMT_EVERYTHING'
r = zephlink('Text2TimeDate', 'today', 'txt', , 'tf')
fails = fails + lines('unknown structure', '300004', 'Bad Parameter: 4', 'TSFMT_EVERYTHING',,
                      'Error getting TSFMT_FLAGS', 'tf.4', 'Error Getting previous variable from Rexx',,
                      'Error resolving STRUCTURE FLAGS for TFMT', 'TEXT2TIMEDATE', tail)

/* Stems are read before the first argument. */
call intlStem 12
r = zephlink('Text2TimeDate', '', 'txt', 'intl')
fails = fails + expect('stem before text', r, 300003)

/* Text that names no time is a Notes status with its texts, never a guess. */
parse value 'not a time|31.02.2020|25:61|1/1/2000 garbage' with bad.1 '|' bad.2 '|' bad.3 '|' bad.4
do i = 1 to 4
  drop td
  r = zephlink('Text2TimeDate', bad.i, 'td')
  fails = fails + expect('bad text' i 'fails', r > 0 & r < 65536, 1)
  fails = fails + expect('bad text' i 'rc', zephlink_last_error.2, 'Notes rc='r)
  fails = fails + expect('bad text' i 'notes text', left(zephlink_last_error.3, 22), 'Error text from Notes:')
  fails = fails + expect('bad text' i 'has a text', length(zephlink_last_error.3) > 22, 1)
  fails = fails + expect('bad text' i 'subsystem', left(zephlink_last_error.4, 16), 'Notes Subsystem=')
  fails = fails + expect('bad text' i 'local', zephlink_last_error.5, 'Notes error occured on the LOCAL system')
  fails = fails + expect('bad text' i 'sets nothing', symbol('TD'), 'LIT')
end

/* Result variables that cannot be set. */
r = zephlink('TimeDateGet', '1now')
fails = fails + expect('bad result name', r, 200001)
r = zephlink('TimeDateCompare', now, now, 'no good')
fails = fails + expect('bad result name of compare', r, 200003)
r = zephlink('Text2TimeDate', 'today', '#td')
fails = fails + expect('bad result name of text2timedate', r, 200002)
r = zephlink('TimeDateExtract', 'now', , , , , , '9year')
fails = fails + expect('bad component name names its argument', r, 300007)

r = zephlink('NotesTerm')
fails = fails + expect('notesterm', r, 0)
if fails > 0 then exit 1
say 'ok'
exit 0

/* intlStem zone: a complete INTLFORMAT stem INTL. with the given zone. */
intlStem:
  drop intl.
  intl.1 = 'DATE_MDY CLOCK_24_HOUR'
  intl.2 = 2
  intl.3 = arg(1)
  parse value 'AM PM $ , . / : Yesterday Today Tomorrow' with intl.4 intl.5 intl.6 intl.7 intl.8,
        intl.9 intl.10 intl.11 intl.12 intl.13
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
