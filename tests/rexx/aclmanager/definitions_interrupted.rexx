/* korvante killed (SIGKILL) or interrupted (SIGINT, its HALT) at many points
   of a run over a server with a large ACL, then run again: every database's
   ACL is, after the stop, as it was or as defined, never a definition cut
   short; the run after it records the database whose recording was cut short
   in full and leaves no piece of the cut one behind. The server: big.nsf
   (162 entries, 12 roles, no definition: recorded) and applied.nsf (a small
   ACL and a large definition listing this server: replaced). */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
parse source . . me
interrupt = left(me, lastpos('/', me))'definitions_interrupt.sh'

roles = ''
do r = 1 to 12
  roles = roles '[Role'r']'
end
big = roles '| -Default-:READER | CN=Srv1/O=Acme:MANAGER'
do e = 1 to 160
  held = ''
  do r = 1 to 12
    if (e + r) // 5 = 0 then held = held '[Role'r']'
  end
  big = big '| Person' right(e, 3, 0)'/Acme:EDITOR' held
end
small = '| -Default-:AUTHOR | CN=Srv1/O=Acme:MANAGER | Old Group:EDITOR'
defined = changestr(':EDITOR', big, ':AUTHOR NODELETE')

fails = fails + expect('make', aclcase('make', 'tpl'), '')
fails = fails + expect('big', aclcase('database', 'tpl/big.nsf', big), '')
fails = fails + expect('applied', aclcase('database', 'tpl/applied.nsf', small), '')
call aclcase 'define', 'tpl/ACLDEMO.NSF', 'tpl/applied.nsf', 'Srv1', defined
address system 'mkdir reference'
fails = fails + expect('reference', aclcase('database', 'reference/applied.nsf', defined), '')
bigText = aclcase('acl', 'tpl/big.nsf')
smallText = aclcase('acl', 'tpl/applied.nsf')
definedText = aclcase('acl', 'reference/applied.nsf')
fails = fails + expect('the definition differs', definedText \== smallText, 1)

/* Where korvante is stopped: once its log holds the text that many times.
   The manager database (recorded first) has 2 entries. */
call point 1, 'on Server:'
call point 1, 'opening APPLIED.NSF'
call point 1, 'updating ACL of APPLIED.NSF'
call point 1, 'changed ACL in APPLIED.NSF'
call point 1, 'creating: BIG.NSF'
do n = 1 to words('4 60 120 163')
  call point word('4 60 120 163', n), 'ACLMAN.2000 ACL '
end
do n = 1 to words('1 12')
  call point word('1 12', n), 'ACLMAN.2000 Role '
end
call point 1, 'closing BIG.NSF'
call point 1, 'terminating'

cutShort = 0
do s = 1 to 2
  signal = word('KILL INT', s)
  do p = 1 to points.0
    label = signal 'after' points.p.1 '<'points.p.2'>'
    /* A copy of the server: its NOTES.INI must not name tpl as its directory. */
    address system "rm -rf w && cp -a tpl w && sed -i '/^Directory=/d' w/notes.ini"
    address system 'sh' interrupt 'w' signal points.p.1 '"'points.p.2'"'
    stopped = linein('w/interrupted.rc')
    call stream 'w/interrupted.rc', 'c', 'close'
    bad = expect(label 'big.nsf as it was', aclcase('acl', 'w/big.nsf'), bigText)
    now = aclcase('acl', 'w/applied.nsf')
    bad = bad + expect(label 'applied.nsf as it was or as defined', now == smallText | now == definedText, 1)
    if signal == 'INT' then do
      bad = bad + stoppedRun(label, stopped)
      bad = bad + expect(label 'KeyFileName', iniValue('w', 'KeyFileName'), 'user.id')
    end

    out = aclcase('run', 'w')
    bad = bad + expect(label 'rerun exit code', word(out, 1), 0)
    if pos('ACLMAN.2000 removing the incomplete definition', out) > 0 then cutShort = cutShort + 1
    bad = bad + expect(label 'big.nsf after', aclcase('acl', 'w/big.nsf'), bigText)
    bad = bad + expect(label 'applied.nsf after', aclcase('acl', 'w/applied.nsf'), definedText)
    bad = bad + definitionOfBig(label)
    if bad > 0 then do
      say 'the end of the stopped run' label':'
      address system 'tail -4 w/interrupted.out'
      say 'the run after it, without its 2000 lines:'
      do while out \== ''
        parse var out line '0A'x out
        if word(line, 1) \== 'ACLMAN.2000' then say '  'line
      end
    end
    fails = fails + bad
  end
end
fails = fails + expect('some runs were stopped while recording', cutShort > 0, 1)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* How a run sent SIGINT ended: when its log tells it was done ("terminating"),
   exit 0 (an interruption from then on changes nothing); otherwise exit 5
   with the interruption logged, whatever routine the HALT met (no report of
   a failure place that routine could not see). */
stoppedRun: procedure
  parse arg label, stopped
  out = charin('w/interrupted.out', 1, 10000000)
  call stream 'w/interrupted.out', 'c', 'close'
  if pos('ACLMAN.8000 terminating ACL manager', out) > 0 then return expect(label 'exit code', stopped, 0)
  bad = expect(label 'exit code', stopped, 5)
  bad = bad + expect(label 'reported', pos('ACLMAN.8000 ACL manager interrupted, ending before the run is done', out) > 0, 1)
  return bad + expect(label 'no unknown place', pos('QRMERROR', out), 0)

point: procedure expose points.
  if symbol('points.0') \== 'VAR' then points.0 = 0
  p = points.0 + 1
  points.0 = p
  points.p.1 = arg(1)
  points.p.2 = arg(2)
  return

/* The manager database holds one complete definition of big.nsf: its
   Database document without the mark of one being recorded, 162 ACLEntry and
   12 Role documents, and no other document of big.nsf. */
definitionOfBig: procedure expose bigText
  parse arg label
  docs = aclcase('documents', 'w/ACLDEMO.NSF', 'SELECT Form = "Database" & Filename = "big.nsf"')
  bad = expect(label 'one Database document', countstr('0A'x, docs), 1)
  bad = bad + expect(label 'complete', pos('Incomplete', docs), 0)
  parse var docs 'UniqueId:TYPE_TEXT:FIELD_SUMMARY=' uniqueId ' ;'
  call zephlink 'DatabaseOpen', 'w/ACLDEMO.NSF', 'mgr'
  wanted = 'ACLEntry 162 Role 12'
  do w = 1 to words(wanted) by 2
    call zephlink 'DatabaseSearch', mgr, 'found', 'SELECT Form = "'word(wanted, w)'" & UniqueID = "'uniqueId'"'
    bad = bad + expect(label word(wanted, w) 'documents', found.0, word(wanted, w + 1))
  end
  call zephlink 'DatabaseSearch', mgr, 'found', 'SELECT Form != "Database" & DatabaseName = "big.nsf"'
  bad = bad + expect(label 'no other documents of big.nsf', found.0, 174)
  call zephlink 'DatabaseClose', mgr
  return bad
