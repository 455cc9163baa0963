/* DatabaseCopyACL: the destination's whole ACL (roles and entries) replaced
   by the source's, what DatabaseACLGet reads back from both, copying a
   database onto itself, and the arguments and databases it refuses. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
NOT_OPEN = 'Must Open the Database before using this function'
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'from.nsf'
call zephlink 'DatabaseCreate', 'to.nsf'
call zephlink 'DatabaseOpen', 'from.nsf', 'from'
call zephlink 'DatabaseOpen', 'to.nsf', 'to'

roles.0 = 2; roles.1 = 'Readers'; roles.2 = 'Writers'
e.0 = 2
e.1.1 = 'Ann Lee/Acme'; e.1.2 = 'ACL_LEVEL_EDITOR'; e.1.3 = 'ACL_FLAG_NOCREATE'; e.1.5 = '01'; e.1.6 = 'ADD'
e.2.1 = ''; e.2.2 = 'ACL_LEVEL_READER'; e.2.4 = 'ACL_FLAG_NODELETE'; e.2.5 = '1'; e.2.6 = 'ADD'
fails = fails + expect('set source', zephlink('DatabaseACLSet', from, 'roles', 'e'), 0)
other.0 = 1; other.1 = 'Gone'
o.0 = 1; o.1.1 = 'Old Entry/Acme'; o.1.2 = 'ACL_LEVEL_MANAGER'; o.1.5 = '1'; o.1.6 = 'ADD'
fails = fails + expect('set destination', zephlink('DatabaseACLSet', to, 'other', 'o'), 0)
source = storedAcl(from)
fails = fails + expect('destination differs', storedAcl(to) \== source, 1)

fails = fails + expect('copy', zephlink('DatabaseCopyACL', from, to), 0)
fails = fails + expect('destination is the source', storedAcl(to), source)
fails = fails + expect('source unchanged', storedAcl(from), source)
call zephlink 'DatabaseACLGet', to, 'r', 'got'
fails = fails + expect('old role gone', r.1 r.2 '['r.3']', 'Readers Writers []')
fails = fails + expect('old entry gone', got.0 got.3.1, 3 'CN=Ann Lee/O=Acme')
/* Through new handles, from the file. */
call zephlink 'DatabaseOpen', 'to.nsf', 'again'
fails = fails + expect('stored in the file', storedAcl(again), source)
fails = fails + expect('copy onto itself', zephlink('DatabaseCopyACL', to, again), 0)
fails = fails + expect('itself unchanged', storedAcl(to), source)

/* Arguments and databases that are not open (the destination is checked first). */
fails = fails + expect('too few', zephlink('DatabaseCopyACL', from), 100000)
fails = fails + expect('bad source id', zephlink('DatabaseCopyACL', 'abc', to), 300001)
fails = fails + expect('bad destination id', zephlink('DatabaseCopyACL', from, 'abc'), 300002)
r = zephlink('DatabaseCopyACL', from, '')
fails = fails + lines('destination not open', 71002, 'UNKNOWN REXX ERROR', NOT_OPEN, 'DATABASECOPYACL', PREVIOUS)
call zephlink 'DatabaseClose', again
r = zephlink('DatabaseCopyACL', again, to)
fails = fails + lines('source closed', 71002, 'UNKNOWN REXX ERROR', NOT_OPEN, 'DATABASECOPYACL', PREVIOUS)
fails = fails + expect('refused copies changed nothing', storedAcl(to), source)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* storedAcl id: everything DatabaseACLGet reads from the database, as one text. */
storedAcl: procedure
  if zephlink('DatabaseACLGet', arg(1), 'now', 'nowE') <> 0 then return 'get failed'
  text = ''
  do k = 1 to now.0; text = text || now.k','; end
  do i = 1 to nowE.0
    do t = 1 to 5; text = text || nowE.i.t'|'; end
  end
  return text

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' j, zephlink_last_error.j, arg(i))
  end
  return bad > 0
