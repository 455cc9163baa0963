/* Databases checked one after another in one korvante run, each against its
   own definition only: what the look-ups, role slots and entry names of the
   database before leave behind is no part of the next one's decision. In the
   server's order: a definition listing three servers, then one listing a
   single other server (Srv1 is added to it, not found among the three);
   role slots that differ in a slot only one side uses, either way round (no
   entry holds the role, so only the slot tells); and two definitions whose
   role holders and entries are written abbreviated (made canonical once, then
   taken as made). A second run changes nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRV = 'CN=Srv1/O=Acme:MANAGER'
plain = '| -Default-:READER | 'SRV
named = 'A | -Default-:READER | CN=Ann Lee/O=Acme:EDITOR A | 'SRV' A'
short = '[A] | -Default-:READER | Ann Lee/Acme:EDITOR [A] | Srv1/Acme:MANAGER [A]'

/* Cases, in the server's order: database, its ACL, the definition's servers
   and ACL, the ACL wanted after the run ("=": unchanged). */
call case 'a.nsf', plain, 'Other,Third,Srv1', plain, '='
call case 'b.nsf', plain, 'Other', plain, '='
call case 'c.nsf', '[A] [Extra] | -Default-:READER | 'SRV' [A]', 'Srv1', '[A] | -Default-:READER | 'SRV' [A]', 'defined'
call case 'd.nsf', '[A] | -Default-:READER | 'SRV' [A]', 'Srv1', '[A] [Extra] | -Default-:READER | 'SRV' [A]', 'defined'
call case 'e.nsf', named, 'Srv1', short, '='
call case 'f.nsf', named, 'Srv1', short, '='

fails = fails + expect('make', aclcase('make', 'srv'), '')
call aclcase 'run', 'srv'                     /* records the manager database and the directory */
do c = 1 to cases
  fails = fails + expect(case.c.1 'made', aclcase('database', 'srv/'case.c.1, case.c.2), '')
  uid.c = aclcase('define', 'srv/ACLDEMO.NSF', 'srv/'case.c.1, case.c.3, case.c.4)
  before.c = aclcase('acl', 'srv/'case.c.1)
end

out = aclcase('run', 'srv')
fails = fails + expect('exit code', word(out, 1), 0)
do c = 1 to cases
  file = translate(case.c.1)
  wanted = before.c
  if case.c.5 == 'defined' then wanted = reference(case.c.4)
  fails = fails + expect(file 'ACL', aclcase('acl', 'srv/'case.c.1), wanted)
  fails = fails + expect(file 'checked', aclcase('find', out, '1000' file 'found 1 times, checking ACL and server') > 0, 1)
  lines = linesOf(out, file)
  fails = fails + expect(file 'updated', pos('ACLMAN.4000 updating ACL of' file, lines) > 0, case.c.5 == 'defined')
  fails = fails + expect(file 'server added', pos('ACLMAN.2000 adding server Srv1', lines) > 0, c = 2)
  fails = fails + expect(file 'no differences of entries', pos('ACLMAN.1100 ', lines), 0)
  fails = fails + expect(file 'no new definition', pos(file' not found, adding it', lines), 0)
end
fails = fails + expect('b.nsf servers', servers('b.nsf'), 'TYPE_TEXT_LIST:FIELD_SUMMARY=Other,Srv1')
fails = fails + expect('a.nsf servers', servers('a.nsf'), 'TYPE_TEXT_LIST:FIELD_SUMMARY=Other,Third,Srv1')

all = aclcase('documents', 'srv/ACLDEMO.NSF', '')
again = aclcase('run', 'srv')
fails = fails + expect('second exit code', word(again, 1), 0)
do n = 1 to 3
  number = word('1100 2000 4000', n)
  fails = fails + expect('second run' number 'lines', aclcase('count', again, number), 0)
end
fails = fails + expect('second run documents', aclcase('documents', 'srv/ACLDEMO.NSF', ''), all)
if fails > 0 then say 'output:' translate(out, '|', '0A'x)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

case: procedure expose case. cases
  if symbol('cases') \== 'VAR' then cases = 0
  cases = cases + 1
  c = cases
  do a = 1 to 5
    case.c.a = arg(a)
  end
  return

/* The Server field of the Database document of a file: type, flags and values. */
servers: procedure
  docs = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "Database" & Filename = "'arg(1)'"')
  parse var docs line '0A'x
  parse var line . 'Server:' field ' ;'
  return field

/* The lines of a run's output from the opening of the database to its closing. */
linesOf: procedure
  parse arg output, file
  opening = 'ACLMAN.1000 opening' file
  closing = 'ACLMAN.1000 closing' file
  parse var output . (opening) lines (closing) .
  return lines

/* The ACL a database gets from an ACL text, as aclcase('acl') shows it. */
reference: procedure expose references
  parse arg acl
  if symbol('references') \== 'VAR' then references = 0
  references = references + 1
  if references = 1 then address system 'mkdir reference'
  call aclcase 'database', 'reference/r'references'.nsf', acl
  return aclcase('acl', 'reference/r'references'.nsf')
