/* How korvante reads a definition: entry names matched without regard to
   letter case (as the ACL matches them), an ACLEntry without a name refused
   rather than taken for the default entry, and a definition edited while a
   run goes on read as it is, never with another definition's entries. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
parse source . . me
interrupt = left(me, lastpos('/', me))'definitions_interrupt.sh'
SRV = 'CN=Srv1/O=Acme:MANAGER'
references = 0
address system 'mkdir reference'

/* Cases: the ACL db.nsf has; the definition (listing this server); a change
   made to its documents afterwards (formula ~ field ~ type ~ value); the ACL
   expected ("=": unchanged); a line the log must hold; message numbers it
   must not hold. */
call case 'empty Group', '| -Default-:READER | 'SRV,,
  '| -Default-:NOACCESS | 'SRV' | :MANAGER', '',,
  '=', '8500 ACLEntry without Group in definition ', '4000 9000'
call case 'blank Group', '| -Default-:READER | 'SRV,,
  '| -Default-:NOACCESS | 'SRV' | Blank:MANAGER', 'SELECT Group = "Blank"~Group~TYPE_TEXT~   ',,
  '=', '8500 ACLEntry without Group in definition ', '4000 9000'
call case 'names in other letter case', 'A | -Default-:READER | Sales Team:EDITOR A | 'SRV,,
  '[A] | -Default-:READER | sales team:EDITOR [A] | cn=srv1/o=ACME:MANAGER', '',,
  '=', '', '1100 4000'
call case 'role holder in other letter case', 'A | -Default-:READER | Sales Team:EDITOR A | 'SRV,,
  '[A] | -Default-:READER | Sales Team:EDITOR [A] | 'SRV, 'SELECT Form = "Role"~Group~TYPE_TEXT_LIST~SALES TEAM',,
  '=', '', '1100 4000'
call case 'one entry written twice', '| -Default-:READER | Sales:AUTHOR | 'SRV,,
  '| -Default-:READER | Sales:EDITOR | 'SRV' | SALES:AUTHOR', '',,
  '=', '', '1100 4000 9000'
call case 'a difference still applied', '| -Default-:READER | Sales:AUTHOR | 'SRV,,
  '| -Default-:READER | sales:EDITOR | 'SRV, '',,
  'defined', '1100 level of Sales not equal', ''

do c = 1 to cases
  dir = 'case'c
  label = case.c.1
  fails = fails + expect(label 'make', aclcase('make', dir), '')
  call aclcase 'run', dir                       /* records the manager database */
  fails = fails + expect(label 'db', aclcase('database', dir'/db.nsf', case.c.2), '')
  before = aclcase('acl', dir'/db.nsf')
  call aclcase 'define', dir'/ACLDEMO.NSF', dir'/db.nsf', 'Srv1', case.c.3
  if case.c.4 \== '' then do
    parse value case.c.4 with formula '~' field '~' type '~' value
    fails = fails + expect(label 'edit', setField(dir'/ACLDEMO.NSF', formula, field, type, value), 1)
  end
  out = aclcase('run', dir)
  bad = expect(label 'exit code', word(out, 1), 0)
  wanted = before
  if case.c.5 == 'defined' then wanted = reference(case.c.3)
  bad = bad + expect(label 'ACL', aclcase('acl', dir'/db.nsf'), wanted)
  if case.c.6 \== '' then bad = bad + expect(label 'has <'case.c.6'>', pos('ACLMAN.'case.c.6, out) > 0, 1)
  do w = 1 to words(case.c.7)
    bad = bad + expect(label 'no' word(case.c.7, w) 'lines', aclcase('count', out, word(case.c.7, w)), 0)
  end
  if bad > 0 then say 'output of' label':' translate(out, '|', '0A'x)
  fails = fails + bad
end

/* An entry added to one definition while korvante runs (after it has read
   the view of entries at its start): the definition is read as it is now,
   and the next definition's first entry is no part of it. korvante is
   paused for the change once it has logged "reading database information";
   m.nsf, recorded first, gives the pause time to come before x.nsf and y.nsf
   are checked (on a busy machine it may come late: the case is then run
   again from a copy). */
fails = fails + expect('edited make', aclcase('make', 'tpl'), '')
people = ''
do e = 1 to 300
  people = people '| Person' e'/Acme:READER'
end
fails = fails + expect('edited m', aclcase('database', 'tpl/m.nsf', '| -Default-:READER | 'SRV people), '')
do d = 1 to 2
  db = word('x y', d)
  fails = fails + expect('edited' db, aclcase('database', 'tpl/'db'.nsf', '| -Default-:READER | 'SRV), '')
  /* No entry of one is in the other: any entry taken from the other shows. */
  if d = 1 then acl.d = '| CN=Mallory/O=Acme:MANAGER | -Default-:NOACCESS | 'SRV' | Team 1:EDITOR'
  else acl.d = '| CN=Eve/O=Acme:MANAGER | -Default-:DEPOSITOR | Team 2:AUTHOR'
  uid.d = aclcase('define', 'tpl/ACLDEMO.NSF', 'tpl/'db'.nsf', 'Srv1', acl.d)
end
/* The definition that comes first in the view gets the new entry. */
first = 1 + (uid.2 << uid.1)
second = 3 - first
program = directory()'/add_entry.rexx'
call lineout program, "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'"
call lineout program, "call zephlink 'NotesInit', 'Q'"
call lineout program, "call zephlink 'DatabaseOpen', 'ACLDEMO.NSF', 'mgr'"
fields = 'Form=ACLEntry DatabaseName='word('x y', first)'.nsf Group=CN=Added/O=Acme AccessType=EDITOR',
         'UniqueID='uid.first 'ACLdelete=YES ACLcreate=YES'
call lineout program, 'doc.2.0 =' words(fields)
do f = 1 to words(fields)
  parse value word(fields, f) with name '=' value
  call lineout program, 'doc.2.'f'.1 = "'name'"; doc.2.'f'.2 = "TYPE_TEXT"; doc.2.'f'.3 = "'value'"'
end
call lineout program, "exit zephlink('DocWrite', mgr, 'doc', 'NEW')"
call stream program, 'c', 'close'
do try = 1 to 3
  address system "rm -rf edited && cp -a tpl edited && sed -i '/^Directory=/d' edited/notes.ini"
  address system 'sh' interrupt 'edited EDIT 1 "reading database information on server"' program
  before = charin('edited/interrupted.before', 1, 100000)
  call stream 'edited/interrupted.before', 'c', 'close'
  if pos('ACLMAN.1000 opening X.NSF', before) = 0 then leave
end
fails = fails + expect('edited before x.nsf was checked', pos('ACLMAN.1000 opening X.NSF', before), 0)
fails = fails + expect('edited first ACL', aclcase('acl', 'edited/'word('x y', first)'.nsf'),,
                       reference(acl.first '| CN=Added/O=Acme:EDITOR'))
fails = fails + expect('edited second ACL', aclcase('acl', 'edited/'word('x y', second)'.nsf'), reference(acl.second))

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

case: procedure expose case. cases
  if symbol('cases') \== 'VAR' then cases = 0
  cases = cases + 1
  c = cases
  do a = 1 to 7
    case.c.a = arg(a)
  end
  return

/* The ACL a database gets from an ACL text, as aclcase('acl') shows it. */
reference: procedure expose references
  parse arg acl
  references = references + 1
  call aclcase 'database', 'reference/r'references'.nsf', acl
  return aclcase('acl', 'reference/r'references'.nsf')

/* Sets the field of the manager database's documents the formula selects;
   returns how many were changed. */
setField: procedure
  parse arg manager, formula, field, type, value
  call zephlink 'DatabaseOpen', manager, 'mgr'
  call zephlink 'DatabaseSearch', mgr, 'found', formula
  changed = 0
  do d = 1 to found.0
    call zephlink 'DocRead', mgr, found.d, 'doc'
    do k = 1 to doc.2.0
      if translate(doc.2.k.1) \== translate(field) then iterate
      doc.2.k.2 = type
      doc.2.k.3 = value
      doc.2.k.3.0 = 1
      doc.2.k.3.1 = value
      doc.2.k.5 = 'UPDATE'
    end
    if zephlink('DocWrite', mgr, 'doc', 'UPDATE') = 0 then changed = changed + 1
    drop doc.
  end
  call zephlink 'DatabaseClose', mgr
  return changed
