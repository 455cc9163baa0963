/* korvante against definitions, one server data directory per case: what it
   does to the ACL of db.nsf and to the definitions, what it logs, and that a
   second run changes nothing more. Columns of a case: the ACL db.nsf has; the
   definition (its servers, its ACL, how its roles are numbered); the ACL
   expected after the run ("=" unchanged, "defined" the definition's); lines
   the log must hold ("~" between); message numbers and lines it must not
   hold ("~" between); a
   document check (a formula, "~", texts the documents must hold); "quiet"
   when the second run must log no 1100, 2000 or 4000 line, "again" when it
   repeats the first. An optional second definition: servers ">" ACL. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRVNAME = 'CN=Srv1/O=Acme'
SRV = SRVNAME':MANAGER'
SLOT20 = '[R1]' copies('- ', 18)'[R20]'     /* roles in slots 1 and 20 */
S = 'FIELD_SUMMARY'
cases = 0

call case 'replaced', '| -Default-:EDITOR | CN=Ann Lee/O=Acme:MANAGER',,
  'Srv1', '[Orders] | -Default-:READER NOCREATE | 'SRV' | Sales:EDITOR NODELETE [Orders]', 'slots',,
  'defined', '1100 number of groups not equal~4000 updating ACL of DB.NSF~9000 changed ACL in DB.NSF', '2000~8600',,
  '', 'quiet'
call case 'refused by Notes', '| -Default-:READER | 'SRV,,
  'Srv1', '[RoleNameMuchTooLong] | -Default-:EDITOR [RoleNameMuchTooLong] | 'SRV, 'slots',,
  '=', '4000 updating ACL of DB.NSF~9000 SetACL, DatabaseACLSet (set real ACL)~9000 list of groups~9000 -Default-',
    || '~9000 'SRVNAME'~9000 Not updating ACL - check for blanks at END of group names',,
  '2000~9000 changed ACL in DB.NSF', '', 'again'
call case 'replaced entry of the same name', '[A] | -Default-:READER | 'SRV' | Sales:EDITOR [A]',,
  'Srv1', '[A] | -Default-:READER | 'SRV' | Sales:AUTHOR NODELETE [A]', 'slots',,
  'defined', '1100 level of Sales not equal~4000 updating ACL of DB.NSF~9000 changed ACL in DB.NSF', '2000~8600',,
  '', 'quiet'
call case 'create flag differs', '| -Default-:READER | 'SRV,,
  'Srv1', '| -Default-:READER NOCREATE | 'SRV, 'slots',,
  'defined', '1100 create level of -Default- not equal~9000 changed ACL in DB.NSF', '2000',,
  '', 'quiet'
call case 'role names differ', '[Old] | -Default-:READER | 'SRV,,
  'Srv1', '[New] | -Default-:READER | 'SRV, 'slots',,
  'defined', '4000 updating ACL of DB.NSF~9000 changed ACL in DB.NSF', '1100~2000',,
  '', 'quiet'
call case 'server added', '[A] | -Default-:NOACCESS NOCREATE NODELETE | 'SRV' [A]',,
  'Other', '[A] | -Default-:NOACCESS NOCREATE NODELETE | 'SRV' [A]', 'slots',,
  '=', '2000 adding server Srv1 to database document', '1100~4000',,
  'SELECT Form = "Database"~Server:TYPE_TEXT_LIST:'S'=Other,Srv1', 'quiet'
call case 'server added to a list', '| -Default-:READER | 'SRV,,
  'Other,Third', '| -Default-:READER | 'SRV, 'slots',,
  '=', '2000 adding server Srv1 to database document', '1100~4000',,
  'SELECT Form = "Database"~Server:TYPE_TEXT_LIST:'S'=Other,Third,Srv1', 'quiet'
call case 'identical and listed', '[A] | -Default-:READER | Sales:EDITOR [A] | 'SRV,,
  'Other,srv1', '[A] | -Default-:READER | Sales:EDITOR [A] | 'SRV, 'slots',,
  '=', '1000 DB.NSF found 1 times, checking ACL and server', '1100~2000~4000~8600~9000',,
  '', 'quiet'
call case 'level names in any case', '| -Default-:READER | 'SRV,,
  'Srv1', '| -Default-:reader | CN=Srv1/O=Acme:Manager', 'slots',,
  '=', '', '1100~2000~4000',,
  '', 'quiet'
call case 'names written differently', 'A | -Default-:READER | CN=Ann Lee/O=Acme:EDITOR A | 'SRV,,
  'Srv1', '[A] | -Default-:READER | Ann Lee/Acme:EDITOR [A] | Srv1/Acme:MANAGER', 'slots',,
  '=', '', '1100~2000~4000',,
  '', 'quiet'
call case 'no manager', '| -Default-:READER | 'SRV,,
  'Srv1', '| -Default-:EDITOR | Sales:DESIGNER', 'slots',,
  '=', '4000 updating ACL of DB.NSF~8600 No MANAGER specified for DB.NSF, not updating ACL', '2000~9000',,
  '', 'again'
call case 'no default entry', '| -Default-:READER | 'SRV,,
  'Srv1', '| 'SRV' | Sales:EDITOR', 'slots',,
  '=', '4000 updating ACL of DB.NSF~8600 No -Default- specified for DB.NSF, not updating ACL', '2000~9000',,
  '', 'again'
call case 'differs, other server', '| -Default-:READER | 'SRV,,
  'Other', '| -Default-:EDITOR | 'SRV, 'slots',,
  '=', '1100 level of -Default- not equal~2000 DB.NSF not found, adding it~4000 creating: DB.NSF', '9000',,
  'SELECT Form = "Database"~Server:TYPE_TEXT:'S'=Other~Server:TYPE_TEXT:'S'=Srv1', 'quiet'
call case 'role without number', '| -Default-:READER | 'SRV,,
  'Srv1', '[New] [Keep] | -Default-:READER | 'SRV' [New] [Keep]', '0 1',,
  '[Keep] [New] | -Default-:READER | 'SRV' [Keep] [New]', '1000 new role~9000 changed ACL in DB.NSF', '2000',,
  'SELECT Form = "Role"~RoleName:TYPE_TEXT:'S'=[New] ; Group:TYPE_TEXT:FIELD_NAMES FIELD_SUMMARY='SRVNAME,
  '; UniqueID~RoleNr:TYPE_NUMBER:'S'=2', 'quiet'
call case 'role with an empty number', '| -Default-:READER | 'SRV,,
  'Srv1', '[R] | -Default-:READER [R] | 'SRV, 'empty',,
  'defined', '1000 new role', '2000',,
  'SELECT Form = "Role"~RoleNr:TYPE_NUMBER:'S'=1', 'quiet'
call case 'role beyond the ninth slot',,
  SLOT20 '| -Default-:READER | 'SRV' | Sales:EDITOR [R1] [R20]',,
  'Srv1', SLOT20 '| -Default-:READER | 'SRV' | Sales:EDITOR [R1]', 'slots',,
  'defined', '1100 role assignments of Sales not equal~9000 changed ACL in DB.NSF', '2000',,
  '', 'quiet'
call case 'own definition first', '| -Default-:READER | 'SRV,,
  'Srv1', '| -Default-:READER | 'SRV, 'slots',,
  '=', '1000 DB.NSF found 2 times, checking ACL and server', '1100~2000~4000',,
  '', 'quiet', 'Other>| -Default-:EDITOR | 'SRV
call case 'own definition applied', '| -Default-:READER | 'SRV,,
  'Other', '| -Default-:READER | 'SRV, 'slots',,
  '| -Default-:AUTHOR | 'SRV, '4000 updating ACL of DB.NSF', '2000',,
  '', 'quiet', 'Srv1>| -Default-:AUTHOR | 'SRV

do c = 1 to cases
  dir = 'case'c
  label = case.c.c_name
  fails = fails + expect(label 'make', aclcase('make', dir), '')
  call aclcase 'run', dir                     /* records the manager database itself */
  fails = fails + expect(label 'database', aclcase('database', dir'/db.nsf', case.c.c_current, 'The database'), '')
  uid = aclcase('define', dir'/ACLDEMO.NSF', dir'/db.nsf', case.c.c_servers, case.c.c_defined, case.c.c_numbers)
  if case.c.c_second \== '' then do
    parse value case.c.c_second with servers '>' acl
    call aclcase 'define', dir'/ACLDEMO.NSF', dir'/db.nsf', servers, acl
  end
  documentsBefore = aclcase('documents', dir'/ACLDEMO.NSF', '')

  out = aclcase('run', dir)
  bad = expect(label 'exit code', word(out, 1), 0)
  select
    when case.c.c_after == '=' then wanted = aclText(case.c.c_current)
    when case.c.c_after == 'defined' then wanted = aclText(case.c.c_defined)
    otherwise wanted = aclText(case.c.c_after)
  end
  bad = bad + expect(label 'ACL', aclcase('acl', dir'/db.nsf'), wanted)
  lines = case.c.c_present
  do while lines \== ''
    parse var lines line '~' lines
    bad = bad + expect(label 'has <'line'>', aclcase('find', out, line) > 0, 1)
  end
  items = case.c.c_absent
  do while items \== ''
    parse var items item '~' items
    if datatype(item, 'W') then bad = bad + expect(label 'no' item 'lines', aclcase('count', out, item), 0)
    else bad = bad + expect(label 'no <'item'>', aclcase('find', out, item), 0)
  end
  if case.c.c_documents \== '' then do
    parse value case.c.c_documents with formula '~' texts
    docs = aclcase('documents', dir'/ACLDEMO.NSF', formula)
    do while texts \== ''
      parse var texts text '~' texts
      bad = bad + expect(label 'documents hold <'text'>', pos(text, docs) > 0, 1)
    end
  end
  if case.c.c_after \== 'defined' & case.c.c_documents == '' & pos('2000 adding', case.c.c_present) = 0 then
    bad = bad + expect(label 'definition untouched', aclcase('documents', dir'/ACLDEMO.NSF', ''), documentsBefore)

  afterFirst = aclcase('acl', dir'/db.nsf')
  documentsAfter = aclcase('documents', dir'/ACLDEMO.NSF', '')
  again = aclcase('run', dir)
  bad = bad + expect(label 'second ACL', aclcase('acl', dir'/db.nsf'), afterFirst)
  bad = bad + expect(label 'second documents', aclcase('documents', dir'/ACLDEMO.NSF', ''), documentsAfter)
  do n = 1 to 3
    number = word('1100~2000~4000', n)
    if case.c.c_again == 'quiet' then bad = bad + expect(label 'second run' number, aclcase('count', again, number), 0)
    else bad = bad + expect(label 'second run' number, aclcase('count', again, number), aclcase('count', out, number))
  end
  if bad > 0 then say 'output of' label':' translate(out, '|', '0A'x)
  fails = fails + bad
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

case: procedure expose case. cases
  cases = cases + 1
  c = cases
  parse arg case.c.c_name, case.c.c_current, case.c.c_servers, case.c.c_defined, case.c.c_numbers, case.c.c_after,,
            case.c.c_present, case.c.c_absent, case.c.c_documents, case.c.c_again, case.c.c_second
  return

/* An ACL text as the ACL reads back: entries by name, levels in capitals,
   role names without brackets. */
aclText: procedure
  parse value translate(arg(1), '  ', '[]') with roles '|' entries
  n = 0
  do while entries \== ''
    parse var entries entry '|' entries
    parse var entry name ':' level rest
    n = n + 1
    lines.n = strip(name)':'translate(level) space(rest)
  end
  do i = 2 to n
    line = lines.i
    do j = i - 1 to 1 by -1 while lines.j >> line
      k = j + 1
      lines.k = lines.j
    end
    k = j + 1
    lines.k = line
  end
  last = 0
  do w = 1 to words(roles)
    if word(roles, w) \== '-' then last = w
  end
  text = space(subword(roles, 1, last))
  do i = 1 to n
    text = text '|' strip(lines.i)
  end
  return strip(text)

