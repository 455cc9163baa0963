/* The worker sees the program's current directory and environment as they
   are at each call: after call directory 'sub', DocWrite attaches
   sub/payload.txt and Attachment2File writes sub/extracted.txt; a TZ set
   with VALUE(..., 'ENVIRONMENT') is the zone OSCurrentTimeZone reports. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'files.nsf'
call zephlink 'DatabaseOpen', 'files.nsf', 'db'

top = directory()
call charout 'payload.txt', 'the top directory''s file'
call stream 'payload.txt', 'c', 'close'
address system 'mkdir sub'
call charout 'sub/payload.txt', 'in sub'
call stream 'sub/payload.txt', 'c', 'close'

call directory 'sub'
s.2.0 = 1; s.2.1.1 = '$FILE'; s.2.1.2 = 'TYPE_OBJECT'
s.2.1.3.1 = 'OBJECT_FILE'; s.2.1.3.2 = 'payload.txt'
fails = fails + expect('attach relative', zephlink('DocWrite', db, 's'), 0)
call zephlink 'DocRead', db, s.1, 'r'
fails = fails + expect('attached the file of sub', r.2.1.3.3, length('in sub'))
fails = fails + expect('extract relative', zephlink('Attachment2File', db, s.1, '$FILE', r.2.1.3.4, 'extracted.txt'), 0)
fails = fails + expect('written in sub', charin('extracted.txt', 1, 100), 'in sub')
call stream 'extracted.txt', 'c', 'close'
fails = fails + expect('nothing in the top directory', stream(top'/extracted.txt', 'c', 'query exists'), '')
call directory top
fails = fails + expect('back at the top', zephlink('Attachment2File', db, s.1, '$FILE', r.2.1.3.4, 'extracted.txt'), 0)
fails = fails + expect('written at the top', charin('extracted.txt', 1, 100), 'in sub')
call stream 'extracted.txt', 'c', 'close'

zones = 'UTC0 0 0|XST5 5 0|YST-9YDT,M3.5.0,M10.5.0 -9 1|IST-5:30 -530 0'
do while zones <> ''
  parse var zones tz zone dst '|' zones
  call value 'TZ', tz, 'ENVIRONMENT'
  fails = fails + expect('zone' tz, zephlink('OSCurrentTimeZone', 'z', 'd') z d, 0 zone dst)
end
call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
