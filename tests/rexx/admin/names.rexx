/* DNameAbbrev, DNameExpand and Soundex through the whole chain: the two forms
   of a name, templates, odd names, the result variable checked before Notes
   is asked, a name too long to convert, and Soundex codes. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)

/* name, template, abbreviated */
abbrev.1 = 'CN=John Smith/OU=Sales/O=Acme/C=US|  |John Smith/Sales/Acme/US'
abbrev.2 = 'John Smith/Sales/Acme/US||John Smith/Sales/Acme/US'
abbrev.3 = 'CN=Ann/OU=Sales/O=Acme|CN=Me/OU=Sales/O=Acme|Ann'
abbrev.4 = 'CN=Ann/OU=Sales/O=Acme|Me/Dev/Acme|Ann/Sales/Acme'
abbrev.5 = 'O=Acme||/Acme'
abbrev.6 = 'John Smith||John Smith'
abbrev.7 = '||'
abbrev.0 = 7
do i = 1 to abbrev.0
  parse var abbrev.i name '|' template '|' wanted
  r = zephlink('DNameAbbrev', name, 'short', template)
  fails = fails + expect('abbrev' i 'code', r, 0)
  fails = fails + expect('abbrev' i, short, wanted)
end

/* name, canonical */
expand.1 = 'John Smith/Sales/Acme/US|CN=John Smith/OU=Sales/O=Acme/C=US'
expand.2 = ' john smith / acme |CN=john smith/O=acme'
expand.3 = 'John Smith//Acme/|CN=John Smith/O=Acme'
expand.4 = 'cn=Ann/ou=Dev/o=Acme|CN=Ann/OU=Dev/O=Acme'
expand.5 = 'John Smith|John Smith'
expand.6 = '/Sales/Acme|OU=Sales/O=Acme'
expand.0 = 6
do i = 1 to expand.0
  parse var expand.i name '|' wanted
  fails = fails + expect('expand' i 'code', zephlink('DNameExpand', name, 'long'), 0)
  fails = fails + expect('expand' i, long, wanted)
end
/* A third argument is not a template for DNameExpand. */
fails = fails + expect('expand has no template', zephlink('DNameExpand', 'Ann', 'long', 'CN=Me/O=Acme'), 0)
fails = fails + expect('expand flat stays flat', long, 'Ann')

/* No result variable: 300002 before Notes is asked, so no Notes texts. */
drop short
r = zephlink('DNameAbbrev', 'CN=Ann/O=Acme')
fails = fails + expect('no result variable', r, 100000)
r = zephlink('DNameAbbrev', 'CN=Ann/O=Acme', '')
fails = fails + expect('empty result variable', r, 300002)
fails = fails + lines('empty result variable', '300002', 'Bad Parameter: 2', 'DNAMEABBREV',,
                      'Previous function terminated with a non-zero return code.')
r = zephlink('DNameExpand', 'Ann', '   ')
fails = fails + expect('blank result variable', r, 300002)
fails = fails + expect('blank result variable: no Notes text', zephlink_last_error.0, 4)
fails = fails + expect('nothing set', symbol('SHORT'), 'LIT')

/* A canonical name beyond 255 characters is a Notes failure, never cut. */
long = 'unchanged'
r = zephlink('DNameExpand', copies('a', 200)'/'copies('b', 60), 'long')
fails = fails + expect('too long code', r, 1120)
fails = fails + expect('too long text 1', zephlink_last_error.2, 'Notes rc=1120')
fails = fails + expect('too long text 2', zephlink_last_error.3,,
                       'Error text from Notes:The converted name is too long for its buffer')
fails = fails + expect('too long sets nothing', long, 'unchanged')
fails = fails + expect('bad variable name', zephlink('DNameAbbrev', 'Ann', '1x'), 200002)

/* text, code */
codes = 'Robert R163 Rupert R163 Rubin R150 Ashcraft A261 Tymczak T522 Pfister P236',
        'Honeyman H555 Lee L000 Gutierrez G362 Jackson J250 Washington W252 lloyd L300'
do while codes <> ''
  parse var codes text code codes
  fails = fails + expect('soundex' text 'code', zephlink('Soundex', text, 'sx'), 0)
  fails = fails + expect('soundex' text, sx, code)
end
fails = fails + expect('soundex of no letters', zephlink('Soundex', '12-34', 'sx'), 0)
fails = fails + expect('soundex of no letters is empty', sx, '')
fails = fails + expect('soundex omitted text', zephlink('Soundex', , 'sx'), 0)
fails = fails + expect('soundex omitted text is empty', sx, '')
fails = fails + expect('soundex bad variable', zephlink('Soundex', 'Lee', '1x'), 200002)
fails = fails + expect('soundex too few', zephlink('Soundex', 'Lee'), 100000)

fails = fails + expect('term', zephlink('NotesTerm'), 0)
if fails > 0 then exit 1
say 'ok'
exit 0

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
