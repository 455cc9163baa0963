/* korvante's dry run (third word DRYRUN) on a server where a run has much to
   do: an ACL to replace, a database to record, a server to add, a role
   number to write, an incomplete definition to remove, and (in the second
   case) ServerKeyFileName to write into NOTES.INI. The dry run leaves every
   file of the data directory byte for byte as it was, NOTES.INI included, and
   logs what the real run after it then does, line for line (the start and
   end lines aside); once the real run is done, a dry run announces nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRV = 'CN=Srv1/O=Acme:MANAGER'

do c = 1 to 2
  dir = word('switch noserverkey', c)
  label = dir':'
  fails = fails + expect(label 'make', aclcase('make', dir), '')
  if dir == 'noserverkey' then call dropIniLine dir, 'ServerKeyFileName'
  call aclcase 'database', dir'/replaced.nsf', '| -Default-:EDITOR | 'SRV' | Old:AUTHOR'
  call aclcase 'define', dir'/ACLDEMO.NSF', dir'/replaced.nsf', 'Srv1', '[R] | -Default-:READER | 'SRV' [R]'
  call aclcase 'database', dir'/recorded.nsf', '[Sales] | -Default-:READER NOCREATE | 'SRV' | Sales:EDITOR [Sales]'
  call aclcase 'database', dir'/other.nsf', '| -Default-:READER | 'SRV
  call aclcase 'define', dir'/ACLDEMO.NSF', dir'/other.nsf', 'Other', '| -Default-:READER | 'SRV
  call aclcase 'database', dir'/numbered.nsf', '| -Default-:READER | 'SRV
  call aclcase 'define', dir'/ACLDEMO.NSF', dir'/numbered.nsf', 'Srv1', '[New] | -Default-:READER | 'SRV' [New]', 'none'
  call aclcase 'database', dir'/cut.nsf', '| -Default-:AUTHOR | 'SRV
  cutId = aclcase('define', dir'/ACLDEMO.NSF', dir'/cut.nsf', 'Srv1', '| -Default-:AUTHOR | 'SRV)
  call markIncomplete dir'/ACLDEMO.NSF', cutId

  before = checksums(dir)
  dry = aclcase('run', dir, 'ACLDEMO 0 DRYRUN')
  fails = fails + expect(label 'dry exit code', word(dry, 1), 0)
  fails = fails + expect(label 'dry run says so', aclcase('find', dry, '8000 dry run: changes are logged, none is made') > 0, 1)
  fails = fails + expect(label 'files unchanged', checksums(dir), before)
  fails = fails + expect(label 'second dry run', withoutStartAndEnd(aclcase('run', dir, 'ACLDEMO 0 DRYRUN')),,
                         withoutStartAndEnd(dry))
  do n = 1 to words('4000 2000 1100')
    number = word('4000 2000 1100', n)
    fails = fails + expect(label 'dry run announces' number, aclcase('count', dry, number) > 0, 1)
  end
  fails = fails + expect(label 'dry: removal announced',,
                         aclcase('find', dry, '2000 removing the incomplete definition 'cutId) > 0, 1)

  real = aclcase('run', dir, 'ACLDEMO 0')
  fails = fails + expect(label 'real exit code', word(real, 1), 0)
  fails = fails + expect(label 'real run did what the dry run said', withoutStartAndEnd(real), withoutStartAndEnd(dry))
  fails = fails + expect(label 'real run changed files', checksums(dir) \== before, 1)
  /* Without ServerKeyFileName the run takes the user's ID for the server's:
     the definitions of Srv1 are then another server's. */
  if dir == 'switch' then
    fails = fails + expect(label 'real run applied the ACL', aclcase('acl', dir'/replaced.nsf'),,
                           'R | -Default-:READER | CN=Srv1/O=Acme:MANAGER R')
  fails = fails + expect(label 'ServerKeyFileName', iniValue(dir, 'ServerKeyFileName') \== '(none)', 1)

  after = checksums(dir)
  quiet = aclcase('run', dir, 'ACLDEMO 0 DRYRUN')
  fails = fails + expect(label 'dry run after the real one: files', checksums(dir), after)
  do n = 1 to words('1100 2000 4000 8600 9000')
    number = word('1100 2000 4000 8600 9000', n)
    fails = fails + expect(label 'nothing left to announce:' number, aclcase('count', quiet, number), 0)
  end
  fails = fails + expect(label 'the two words keep their meaning', withoutStartAndEnd(aclcase('run', dir, 'ACLDEMO 2000')),,
                         '0')
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* Every file below the directory with its SHA-256, one line each, in path order. */
checksums: procedure
  address system 'cd' arg(1) '&& find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum',
                 with output stem sums.
  text = ''
  do i = 1 to sums.0
    text = text || sums.i || '0A'x
  end
  return text

/* A run's output (exit code first) without its 8000 lines: the start and end
   lines carry the time, and the dry run's announcement is its own. */
withoutStartAndEnd: procedure
  parse arg code '0A'x output
  text = code
  do while output \== ''
    parse var output line '0A'x output
    if word(line, 1) \== 'ACLMAN.8000' then text = text || '0A'x || line
  end
  return text

/* Removes the line that sets name from the case's NOTES.INI. */
dropIniLine: procedure
  parse arg case, name
  file = case'/notes.ini'
  n = 0
  do while lines(file) > 0
    line = linein(file)
    parse var line key '='
    if translate(key) == translate(name) then iterate
    n = n + 1
    keep.n = line
  end
  call stream file, 'c', 'close'
  address system 'rm' file
  do i = 1 to n
    call lineout file, keep.i
  end
  call stream file, 'c', 'close'
  return

/* Marks the definition's Database document as a recording cut short. */
markIncomplete: procedure
  parse arg manager, uniqueId
  call zephlink 'DatabaseOpen', manager, 'mgr'
  call zephlink 'DatabaseSearch', mgr, 'found', 'SELECT Form = "Database" & UniqueId = "'uniqueId'"'
  doc.1 = found.1
  doc.2.0 = 1
  doc.2.1.1 = 'Incomplete'
  doc.2.1.2 = 'TYPE_TEXT'
  doc.2.1.3 = 'YES'
  doc.2.1.4 = 'FIELD_SUMMARY'
  doc.2.1.5 = 'ADD'
  if zephlink('DocWrite', mgr, 'doc', 'UPDATE') <> 0 then say 'markIncomplete: DocWrite failed'
  call zephlink 'DatabaseClose', mgr
  return
