/* How a run of korvante ends, as its exit code tells: 0 when it went through,
   1 when it stopped on a failure (a definition without a needed field, a
   server ID that cannot be read), 5 when it was interrupted (SIGINT). A
   server ID that cannot be read is found before KeyFileName is pointed at
   it, so NOTES.INI keeps naming the user's ID and later programs start. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
parse source . . me
interrupt = left(me, lastpos('/', me))'definitions_interrupt.sh'
SRV = 'CN=Srv1/O=Acme:MANAGER'
starts = directory()'/starts.rexx'
call lineout starts, "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'"
call lineout starts, "exit zephlink('NotesInit', 'QUIET')"
call stream starts, 'c', 'close'

/* A server ID that is missing, or empty. */
do n = 1 to 2
  dir = word('noid emptyid', n)
  fails = fails + expect(dir 'make', aclcase('make', dir), '')
  fails = fails + expect(dir 'db', aclcase('database', dir'/db.nsf', '| -Default-:READER | 'SRV), '')
  if n = 1 then address system 'rm' dir'/server.id'
  else address system ': >' dir'/server.id'
  out = aclcase('run', dir)
  fails = fails + expect(dir 'exit code', word(out, 1), 1)
  fails = fails + expect(dir 'reported',,
                         aclcase('find', out, '9000 FindServerName, server ID file not readable: server.id') > 0, 1)
  fails = fails + expect(dir 'no databases', aclcase('find', out, '1000 opening DB.NSF'), 0)
  fails = fails + expect(dir 'KeyFileName', iniValue(dir, 'KeyFileName'), 'user.id')
  address system 'cd' dir '&& NOTES_DATA=$(pwd) regina' starts
  fails = fails + expect(dir 'a later program starts', rc, 0)
end

/* A server ID that is there but damaged: the session cannot start under it,
   so the procedure cannot write NOTES.INI; korvante sets KeyFileName back. */
fails = fails + expect('badid make', aclcase('make', 'badid'), '')
fails = fails + expect('badid db', aclcase('database', 'badid/db.nsf', '| -Default-:READER | 'SRV), '')
call charout 'badid/server.id', copies('not an ID file ', 8)
call stream 'badid/server.id', 'c', 'close'
out = aclcase('run', 'badid')
fails = fails + expect('badid exit code', word(out, 1), 1)
fails = fails + expect('badid set back', aclcase('find', out, 'korvante: KeyFileName set back to user.id') > 0, 1)
fails = fails + expect('badid KeyFileName', iniValue('badid', 'KeyFileName'), 'user.id')
address system 'cd badid && NOTES_DATA=$(pwd) regina' starts
fails = fails + expect('badid a later program starts', rc, 0)

/* A run that goes through, and one that stops on a definition without a
   field it needs. */
fails = fails + expect('make broken', aclcase('make', 'broken'), '')
fails = fails + expect('broken db', aclcase('database', 'broken/db.nsf', '| -Default-:READER | 'SRV), '')
out = aclcase('run', 'broken')
fails = fails + expect('done exit code', word(out, 1), 0)
call zephlink 'DatabaseOpen', 'broken/ACLDEMO.NSF', 'mgr'
call zephlink 'DatabaseSearch', mgr, 'found', 'SELECT Form = "ACLEntry"'
call zephlink 'DocRead', mgr, found.1, 'doc'
do k = 1 to doc.2.0
  if doc.2.k.1 == 'AccessType' then doc.2.k.5 = 'DELETE'
end
fails = fails + expect('broken write', zephlink('DocWrite', mgr, 'doc', 'UPDATE'), 0)
call zephlink 'DatabaseClose', mgr
call aclcase 'setacl', 'broken/db.nsf', '| -Default-:EDITOR | 'SRV       /* the definitions are read */
out = aclcase('run', 'broken')
fails = fails + expect('broken exit code', word(out, 1), 1)
fails = fails + expect('broken field', aclcase('find', out, '11000 Did not find AccessType in Document') > 0, 1)

/* Interrupted: at the start (while the session may be switching to the
   server's ID) and among the databases. */
fails = fails + expect('make halted', aclcase('make', 'halted'), '')
people = ''
do e = 1 to 60
  people = people '| Person' e'/Acme:READER'
end
fails = fails + expect('halted db', aclcase('database', 'halted/db.nsf', '| -Default-:READER | 'SRV people), '')
texts = 'ACL MANAGER VERSION~creating: DB.NSF'
do while texts \== ''
  parse var texts text '~' texts
  address system 'sh' interrupt 'halted INT 1 "'text'"'
  stopped = linein('halted/interrupted.rc')
  call stream 'halted/interrupted.rc', 'c', 'close'
  out = charin('halted/interrupted.out', 1, 100000)
  call stream 'halted/interrupted.out', 'c', 'close'
  label = 'halted after <'text'>'
  /* 0 when the run was done (its end logged) before the signal came. The
     HALT is met in whatever routine runs: the interruption is logged all the
     same, and no failure place that routine cannot see is shown. */
  if pos('terminating ACL manager', out) = 0 then do
    fails = fails + expect(label 'exit code', stopped, 5)
    fails = fails + expect(label 'reported', pos('ACLMAN.8000 ACL manager interrupted, ending before the run is done', out) > 0, 1)
    fails = fails + expect(label 'no unknown place', pos('QRMERROR', out), 0)
  end
  else fails = fails + expect(label 'exit code', stopped, 0)
  fails = fails + expect(label 'KeyFileName', iniValue('halted', 'KeyFileName'), 'user.id')
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
