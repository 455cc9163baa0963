/* OSLoadString, OSCurrentTimeZone, IntlSettingsGet and Sleep through the
   whole chain. The zone is the one this program gives its worker (TZ), and
   Sleep's milliseconds are checked by the unit tests, not by a clock. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call value 'TZ', 'America/St_Johns', 'ENVIRONMENT'  /* the worker starts with it */
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)

/* String resources: the texts of the runtime's statuses. */
fails = fails + expect('string', zephlink('OSLoadString', 1028, 'text'), 0)
fails = fails + expect('string 1028', text, 'Entry not found in index')
fails = fails + expect('string 546', zephlink('OSLoadString', ' 546 ', 'text'), 0)
fails = fails + expect('string 546 text', text, 'Note item not found')
fails = fails + expect('unknown string', zephlink('OSLoadString', 16382, 'text'), 0)
fails = fails + expect('unknown string text', text, 'Unknown Notes status 16382')
fails = fails + expect('string 16 bits', zephlink('OSLoadString', 65536 + 1028, 'text'), 0)
fails = fails + expect('string 16 bits text', text, 'Entry not found in index')
fails = fails + expect('string not a number', zephlink('OSLoadString', '12abc', 'text'), 300001)
fails = fails + expect('string omitted', zephlink('OSLoadString', '', 'text'), 300001)
fails = fails + expect('string bad variable', zephlink('OSLoadString', 1028, '1x'), 200002)

/* The zone: 3:30 west of Greenwich is 330; Newfoundland keeps daylight time. */
fails = fails + expect('zone', zephlink('OSCurrentTimeZone', 'zone', 'dst'), 0)
fails = fails + expect('zone value', zone, 330)
fails = fails + expect('dst value', dst, 1)
drop zone dst
fails = fails + expect('zone, no variables', zephlink('OSCurrentTimeZone', '', ''), 0)
fails = fails + expect('zone untouched', symbol('ZONE') symbol('DST'), 'LIT LIT')
fails = fails + expect('zone only dst', zephlink('OSCurrentTimeZone', , 'dst'), 0)
fails = fails + expect('zone only dst value', dst, 1)
fails = fails + expect('zone bad variable', zephlink('OSCurrentTimeZone', '1z', 'dst'), 200001)
fails = fails + expect('dst bad variable', zephlink('OSCurrentTimeZone', 'z', '2d'), 200002)

/* International settings: tails 1 to 13, never 0. */
intl.0 = 'mine'
fails = fails + expect('intl', zephlink('IntlSettingsGet', 'intl'), 0)
fails = fails + expect('intl.0 untouched', intl.0, 'mine')
drop fresh.
fails = fails + expect('intl fresh stem', zephlink('IntlSettingsGet', ' fresh '), 0)
fails = fails + expect('no tail 0', symbol('FRESH.0'), 'LIT')
do tail = 1 to 13
  fails = fails + expect('tail' tail 'set', symbol('FRESH.'tail), 'VAR')
  fails = fails + expect('tail' tail 'same', fresh.tail, intl.tail)
end
fails = fails + expect('tail 14 not set', symbol('FRESH.14'), 'LIT')
fails = fails + expect('digits are a number', datatype(fresh.2, 'W'), 1)
fails = fails + expect('zone is a number', datatype(fresh.3, 'W'), 1)
flags = fresh.1
do while flags <> ''
  parse var flags flag flags
  known = wordpos(flag, 'CLOCK_24_HOUR CURRENCY_SPACE CURRENCY_SUFFIX DATE_DMY DATE_MDY DATE_YMD',
                        'DAYLIGHT_SAVINGS NUMBER_LEADING_ZERO') > 0
  fails = fails + expect('flag' flag, known, 1)
end
r = zephlink('IntlSettingsGet', copies('s', 249))
fails = fails + expect('stem too long', r, 200001)
fails = fails + expect('stem too long message', zephlink_last_error.5, 'Error returning INTLFORMAT .1 - FLAGS')
fails = fails + expect('intl too few', zephlink('IntlSettingsGet'), 100000)

/* Sleep: REXX numbers of seconds; anything else is refused. */
fails = fails + expect('sleep 0.0015', zephlink('Sleep', 0.0015), 0)
fails = fails + expect('sleep none', zephlink('Sleep'), 0)
fails = fails + expect('sleep empty', zephlink('Sleep', ''), 0)
fails = fails + expect('sleep exponent', zephlink('Sleep', '1E-3'), 0)
fails = fails + expect('sleep text', zephlink('Sleep', 'abc'), 300001)
fails = fails + expect('sleep text line', zephlink_last_error.2, 'Bad Parameter: 1')
fails = fails + expect('sleep prefix', zephlink('Sleep', '1x'), 300001)
fails = fails + expect('sleep negative', zephlink('Sleep', -1), 300001)
fails = fails + expect('sleep beyond 49 days', zephlink('Sleep', 5000000), 300001)

fails = fails + expect('term', zephlink('NotesTerm'), 0)
if fails > 0 then exit 1
say 'ok'
exit 0
