/* korvante's progress line: on standard error when that is a terminal (a
   pseudo-terminal made by script(1)), "korvante: D of N databases", ending
   with "N of N databases done"; never in the log on standard output, and not
   written at all when standard error is no terminal. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRV = 'CN=Srv1/O=Acme:MANAGER'
fails = fails + expect('make', aclcase('make', 'srv'), '')
call aclcase 'database', 'srv/a.nsf', '| -Default-:READER | 'SRV
call aclcase 'database', 'srv/b.nsf', '| -Default-:EDITOR | 'SRV
call zephlink 'DatabaseFind', 'srv', 'files', 'FILE_DBANY FILE_RECURSE'
n = files.0
call zephlink 'NotesTerm'
home = directory()
/* script(1) and the shell are not instrumented: a sanitized build's preload
   is for regina alone (korvante carries its own sanitizer runtime). */
env = 'cd srv && env -u LD_PRELOAD NOTES_DATA='home'/srv'

/* Standard error a terminal, the log into a file. */
address system env "script -q -e -c 'korvante ACLDEMO 0 >log.out' terminal.out </dev/null >/dev/null"
fails = fails + expect('run under script', rc, 0)
terminal = charin('srv/terminal.out', 1, 100000)
log = charin('srv/log.out', 1, 100000)
fails = fails + expect('progress shown', pos('korvante: 0 of 'n' databases', terminal) > 0, 1)
fails = fails + expect('progress counts', pos('korvante: 2 of 'n' databases', terminal) > 0, 1)
fails = fails + expect('progress ends', pos('korvante: 'n' of 'n' databases done', terminal) > 0, 1)
fails = fails + expect('no log on the terminal', pos('ACLMAN.', terminal), 0)
fails = fails + expect('log has no progress', pos('korvante:', log), 0)
fails = fails + expect('log is whole', pos('ACLMAN.8000 terminating ACL manager', log) > 0, 1)
fails = fails + expect('log lines', verify(log, '0D'x, 'M'), 0)

/* Log and progress on one terminal: the progress line is cleared before each
   log line, which stays whole. */
address system env "script -q -e -c 'korvante ACLDEMO 0' both.out </dev/null >/dev/null"
both = charin('srv/both.out', 1, 100000)
fails = fails + expect('both: progress', pos('korvante: 'n' of 'n' databases done', both) > 0, 1)
blank = '0D'x || copies(' ', length('korvante: 0 of 'n' databases')) || '0D'x
fails = fails + expect('both: cleared before a log line', pos(blank'ACLMAN.1000 opening A.NSF', both) > 0, 1)

/* No terminal: nothing on standard error. */
address system env 'korvante ACLDEMO 0 >plain.out 2>plain.err'
fails = fails + expect('no terminal: exit code', rc, 0)
fails = fails + expect('no terminal: standard error empty', stream('srv/plain.err', 'c', 'query size'), 0)
plain = charin('srv/plain.out', 1, 100000)
fails = fails + expect('no terminal: log', pos('ACLMAN.8000 terminating ACL manager', plain) > 0, 1)
if fails > 0 then exit 1
say 'ok'
exit 0
