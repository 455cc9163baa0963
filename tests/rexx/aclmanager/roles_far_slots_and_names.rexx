/* korvante records the roles of slots 1 and 80 with exactly their holders,
   and finds an ACL equal to definitions that write its entries' names in
   their abbreviated form, in two definitions one after the other (a name is
   made canonical once a run and then reused). A second run changes nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'

fails = fails + expect('make', aclcase('make', 'srv'), '')
farAcl = 'First' copies('- ', 78) || 'Last | -Default-:READER | CN=Ann Lee/O=Acme:EDITOR First Last',
         '| CN=Srv1/O=Acme:MANAGER Last'
fails = fails + expect('far', aclcase('database', 'srv/far.nsf', farAcl, 'Far'), '')
named = '| -Default-:READER | CN=Ann Lee/O=Acme:EDITOR | CN=Srv1/O=Acme:MANAGER'
short = '| -Default-:READER | Ann Lee/Acme:EDITOR | Srv1/Acme:MANAGER'
do n = 1 to 2
  file = 'srv/named'n'.nsf'
  fails = fails + expect(file, aclcase('database', file, named, 'Named' n), '')
  call aclcase 'define', 'srv/ACLDEMO.NSF', file, 'Srv1', short
end

out = aclcase('run', 'srv')
fails = fails + expect('exit code', word(out, 1), 0)
roles = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "Role" & DatabaseName = "far.nsf"')
fails = fails + expect('far roles', roles, holders(roles, 'First', 1, 'CN=Ann Lee/O=Acme') ||,
                                            holders(roles, 'Last', 80, 'CN=Ann Lee/O=Acme,CN=Srv1/O=Acme'))
do n = 1 to 2
  fails = fails + expect('named'n' checked', aclcase('find', out, '1000 NAMED'n'.NSF found 1 times, checking ACL and server') > 0, 1)
end
fails = fails + expect('no differences', aclcase('count', out, 1100), 0)
fails = fails + expect('no ACL changed', aclcase('count', out, 4000), 3)   /* creating: ACLDEMO, FAR, NAMES */

again = aclcase('run', 'srv')
fails = fails + expect('second exit code', word(again, 1), 0)
do n = 1 to 3
  number = word('1100 2000 4000', n)
  fails = fails + expect('second run' number 'lines', aclcase('count', again, number), 0)
end
fails = fails + expect('far ACL unchanged', aclcase('acl', 'srv/far.nsf'), farAcl)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* The line of the Role document of this name in the documents, if its slot
   and holders are these; otherwise a line that says what it has. */
holders: procedure
  parse arg documents, role, slot, group
  do while documents \== ''
    parse var documents line '0A'x documents
    if pos('RoleName:TYPE_TEXT:FIELD_SUMMARY='role' ;', line) = 0 then iterate
    parse var line . 'Group:' . ':' . '=' groups ' ;' . 'RoleNr:TYPE_NUMBER:FIELD_SUMMARY=' number .
    if groups == group & number = slot then return line || '0A'x
    return role 'in slot' number 'held by' groups || '0A'x
  end
  return role 'not recorded' || '0A'x
