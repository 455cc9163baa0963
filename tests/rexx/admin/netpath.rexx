/* NetPathParse and NetPathConstruct through the whole chain: the three forms
   of a path, variables only when named, the 100-character limit on both
   sides, and failures that set nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)

/* path | port | server | file */
case.1 = 'TCPIP!!Srv/Acme!!mail/jsmith.nsf|TCPIP|Srv/Acme|mail/jsmith.nsf'
case.2 = 'CN=Srv/O=Acme!!names.nsf||CN=Srv/O=Acme|names.nsf'
case.3 = 'names.nsf|||names.nsf'
case.4 = 'Srv!!||Srv|'
case.0 = 4
do i = 1 to case.0
  parse var case.i path '|' port '|' server '|' file
  p = '?'; s = '?'; f = '?'
  fails = fails + expect('parse' i, zephlink('NetPathParse', path, 'p', 's', 'f'), 0)
  fails = fails + expect('parse' i 'port', p, port)
  fails = fails + expect('parse' i 'server', s, server)
  fails = fails + expect('parse' i 'file', f, file)
  fails = fails + expect('construct' i, zephlink('NetPathConstruct', port, server, file, 'back'), 0)
  fails = fails + expect('construct' i 'path', back, path)
end

/* Variables that are not named are not set. */
drop p s f
fails = fails + expect('only file', zephlink('NetPathParse', 'A!!B!!C', '', ' ', 'f'), 0)
fails = fails + expect('only file value', f, 'C')
fails = fails + expect('port untouched', symbol('P'), 'LIT')
fails = fails + expect('server untouched', symbol('S'), 'LIT')

/* 100 characters pass whole; 101 are refused before Notes is asked. */
path100 = copies('d', 50)'!!'copies('f', 48)
fails = fails + expect('100 characters', zephlink('NetPathParse', path100, 'p', 's', 'f'), 0)
fails = fails + expect('100 characters file', f, copies('f', 48))
fails = fails + expect('100-character file alone', zephlink('NetPathParse', copies('x', 100), 'p', 's', 'f'), 0)
fails = fails + expect('100-character file whole', length(f), 100)
f = 'unchanged'
r = zephlink('NetPathParse', copies('x', 101), 'p', 's', 'f')
fails = fails + expect('101 characters', r, 300001)
fails = fails + lines('101 characters', '300001', 'Bad Parameter: 1', 'Error, path is too long', 'NETPATHPARSE',,
                      'Previous function terminated with a non-zero return code.')
fails = fails + expect('101 characters sets nothing', f, 'unchanged')

/* Notes' own refusals come back as its statuses. */
fails = fails + expect('four parts', zephlink('NetPathParse', 'a!!b!!c!!d', 'p', 's', 'f'), 1122)
fails = fails + expect('four parts text', zephlink_last_error.2, 'Notes rc=1122')
fails = fails + expect('port too long', zephlink('NetPathParse', copies('p', 16)'!!s!!f', 'p', 's', 'f'), 1121)
fails = fails + expect('set fails stop', zephlink('NetPathParse', 'a!!b!!c', 'p', '1s', 'f'), 200003)
fails = fails + expect('first variable set', p, 'a')
fails = fails + expect('later variable not set', f, 'unchanged')
fails = fails + expect('too few', zephlink('NetPathParse', 'a', 'p', 's'), 100000)

back = 'unchanged'
fails = fails + expect('construct 100', zephlink('NetPathConstruct', '', 'Srv', copies('f', 95), 'back'), 0)
fails = fails + expect('construct 100 path', length(back), 100)
back = 'unchanged'
fails = fails + expect('construct 101', zephlink('NetPathConstruct', '', 'Srv', copies('f', 96), 'back'), 1121)
fails = fails + expect('construct 101 sets nothing', back, 'unchanged')
fails = fails + expect('construct !! in a part', zephlink('NetPathConstruct', '', 'a!!b', 'f', 'back'), 266)
fails = fails + expect('construct port alone', zephlink('NetPathConstruct', 'TCPIP', '', 'f.nsf', 'back'), 0)
fails = fails + expect('construct port alone path', back, 'f.nsf')
fails = fails + expect('construct bad variable', zephlink('NetPathConstruct', '', '', 'f', '1x'), 200004)
fails = fails + expect('construct too few', zephlink('NetPathConstruct', '', '', 'f'), 100000)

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
