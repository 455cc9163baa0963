/* ACLCASE: what the ACL manager tests share. A case is a server data
   directory below the test's own (talvorin-setup: server Srv1 of Acme, user
   Ann Lee), with an ACL manager database made by acldemo.rexx; the test's own
   Notes session (NotesInit done by the caller) reaches its databases by the
   relative path "case/file".
     aclcase('make', case [, manager])   sets the case up; manager: the file for
                                         acldemo.rexx (default ACLDEMO.NSF, '-': none)
     aclcase('run', case [, arguments])  runs korvante there; returns its exit
                                         code, a line end, then its output lines
     aclcase('database', path, acl [, title])  creates a database with that ACL
     aclcase('setacl', path, acl)        replaces the database's ACL by acl
     aclcase('acl', path)                the database's ACL as an ACL text
     aclcase('define', manager, path, servers, acl [, roleNumbers])
                                         writes a definition of the database;
                                         returns its unique ID
     aclcase('documents', manager, formula)  the documents of the manager
                                         database that the formula selects
     aclcase('find', output, line)       the position of the line in a run's
                                         output ("ACLMAN." may be left out); 0: none
     aclcase('count', output, number)    how many lines of the output have
                                         that message number
   ACL text: the role names in slot order ("-" for an empty slot), then per
   entry " | name:LEVEL", its flags (NOCREATE, NODELETE) and the roles it holds,
   entries in order of their names: "[A] | -Default-:READER | Srv:MANAGER [A]".
   roleNumbers (define): "slots" (the default) writes every role with its slot
   number, "none" without a RoleNr field, "empty" with an empty one; a list of
   numbers gives each role, in order, that number (0: no field).
   Documents: one line per document, in order of the lines: its fields as
   "name:TYPE:FLAGS=value", joined by " ; "; lists joined by ",", a reference
   as "->" and the unique ID of the document it names. */
parse arg what
select
  when what == 'make' then return makeCase(arg(2), arg(3))
  when what == 'run' then return runKorvante(arg(2), arg(3))
  when what == 'database' then return newDatabase(arg(2), arg(3), arg(4))
  when what == 'setacl' then return setAcl(arg(2), arg(3))
  when what == 'acl' then return aclText(arg(2))
  when what == 'define' then return define(arg(2), arg(3), arg(4), arg(5), arg(6))
  when what == 'documents' then return documents(arg(2), arg(3))
  when what == 'find' then return findLine(arg(2), arg(3))
  when what == 'count' then return countNumber(arg(2), arg(3))
end
say 'ACLCASE: unknown request' what
exit 1

makeCase: procedure
  parse arg case, manager
  if manager == '' then manager = 'ACLDEMO.NSF'
  address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"' case '>/dev/null'
  if rc <> 0 then call fail 'talvorin-setup' case 'rc' rc
  if manager == '-' then return ''
  home = directory()
  parse value value('PATH', , 'ENVIRONMENT') with stage ':'   /* the stage's bin comes first */
  stage = left(stage, lastpos('/', stage) - 1)
  address system 'NOTES_DATA='home'/'case 'regina' stage'/share/talvorin/acldemo.rexx' manager,
                 with output stem made.
  if rc <> 0 then call fail 'acldemo.rexx in' case 'rc' rc made.1
  return ''

runKorvante: procedure
  parse arg case, arguments
  home = directory()
  address system 'cd' case '&& NOTES_DATA='home'/'case 'korvante' arguments with output stem out.
  text = rc
  do i = 1 to out.0
    text = text || '0A'x || out.i
  end
  return text

findLine: procedure
  parse arg output, wanted
  parse var output . '0A'x output
  do i = 1 while output \== ''
    parse var output line '0A'x output
    if line == wanted | line == 'ACLMAN.'wanted then return i
  end
  return 0

countNumber: procedure
  parse arg output, number
  parse var output . '0A'x output
  count = 0
  do while output \== ''
    parse var output line '0A'x output
    if word(line, 1) == 'ACLMAN.'number then count = count + 1
  end
  return count

newDatabase: procedure
  parse arg path, acl, title
  call check zephlink('DatabaseCreate', path), 'DatabaseCreate' path
  call check zephlink('DatabaseOpen', path, 'db'), 'DatabaseOpen' path
  if title \== '' then call check zephlink('DatabaseInfoSet', db, title), 'DatabaseInfoSet' path
  /* Databases made by two processes in one second may share a replica ID
     (ACLDEMO.NSF comes from acldemo.rexx): a case wants none to be replicas. */
  call zephlink 'DatabaseFind', left(path, lastpos('/', path) - 1), 'files'
  do f = 1 to files.0
    if files.f == path then iterate
    call check zephlink('DatabaseOpen', files.f, 'other'), 'DatabaseOpen' files.f
    call zephlink 'DatabaseClose', other
    if other.2.1 \== db.2.1 then iterate
    db.2.1 = d2c((c2d(left(db.2.1, 1)) + 1) // 256) || substr(db.2.1, 2)
    call check zephlink('DatabaseReplicaInfoSet', db, 'db.2'), 'DatabaseReplicaInfoSet' path
    f = 0                                      /* look again with the new one */
  end
  call zephlink 'DatabaseClose', db
  return setAcl(path, acl)

setAcl: procedure
  parse arg path, acl
  call parseAcl acl
  call check zephlink('DatabaseOpen', path, 'db'), 'DatabaseOpen' path
  call check zephlink('DatabaseACLGet', db, , 'old'), 'DatabaseACLGet' path
  e = 0
  do i = 1 to old.0
    if old.i.1 == '' | translate(old.i.1) == '-DEFAULT-' then iterate
    e = e + 1
    new.e.1 = old.i.1
    new.e.6 = 'DELETE'
  end
  do i = 1 to wanted.0
    e = e + 1
    new.e.1 = wanted.i.1
    if new.e.1 == '-Default-' then new.e.1 = ''
    do t = 2 to 5
      new.e.t = wanted.i.t
    end
    new.e.6 = 'ADD'
  end
  new.0 = e
  roles.0 = slots.0
  do s = 1 to slots.0
    roles.s = slots.s
  end
  call check zephlink('DatabaseACLSet', db, 'roles', 'new'), 'DatabaseACLSet' path
  call zephlink 'DatabaseClose', db
  return ''

/* parseAcl text: slots.0 and slots.s (role names), wanted.0 and wanted.i.1
   to .5 (name, level, create and delete flags, role string). */
parseAcl: procedure expose slots. wanted.
  parse arg roleNames '|' entries
  slots.0 = words(roleNames)
  do s = 1 to slots.0
    slots.s = word(roleNames, s)
    if slots.s == '-' then slots.s = ''
  end
  wanted.0 = 0
  do while entries \= ''
    parse var entries entry '|' entries
    parse var entry name ':' level rest
    i = wanted.0 + 1
    wanted.0 = i
    wanted.i.1 = strip(name)
    wanted.i.2 = 'ACL_LEVEL_'level
    wanted.i.3 = 'ACL_FLAG_CREATE'
    wanted.i.4 = 'ACL_FLAG_DELETE'
    bits = copies('0', 80)
    do w = 1 to words(rest)
      it = word(rest, w)
      select
        when it == 'NOCREATE' then wanted.i.3 = 'ACL_FLAG_NOCREATE'
        when it == 'NODELETE' then wanted.i.4 = 'ACL_FLAG_NODELETE'
        otherwise
          do s = 1 to slots.0 until slots.s == it
          end
          if s > slots.0 then call fail 'role' it 'has no slot in' arg(1)
          bits = overlay('1', bits, s)
      end
    end
    wanted.i.5 = bits
  end
  return

aclText: procedure
  parse arg path
  call check zephlink('DatabaseOpen', path, 'db'), 'DatabaseOpen' path
  call check zephlink('DatabaseACLGet', db, 'roles', 'acl'), 'DatabaseACLGet' path
  call zephlink 'DatabaseClose', db
  last = 0
  do s = 1 to roles.0
    if roles.s \== '' then last = s
  end
  text = ''
  do s = 1 to last
    name = roles.s
    if name == '' then name = '-'
    text = text name
  end
  lines.0 = acl.0
  do i = 1 to acl.0
    name = acl.i.1
    if name == '' then name = '-Default-'
    line = name':'substr(acl.i.2, 11)
    if acl.i.3 == 'NOCREATE' then line = line 'NOCREATE'
    if acl.i.4 == 'NODELETE' then line = line 'NODELETE'
    do s = 1 to 80
      if substr(acl.i.5, s, 1) == '1' then line = line roles.s
    end
    lines.i = line
  end
  call sortLines
  do i = 1 to lines.0
    text = text '|' lines.i
  end
  return strip(text)

define: procedure
  parse arg manager, path, servers, acl, roleNumbers
  if roleNumbers == '' then roleNumbers = 'slots'
  call parseAcl acl
  call check zephlink('DatabaseOpen', path, 'db'), 'DatabaseOpen' path
  call zephlink 'DatabaseClose', db
  call check zephlink('DatabaseOpen', manager, 'mgr'), 'DatabaseOpen' manager
  replica = c2x(reverse(db.2.1))
  replica = left(replica, 8)':'right(replica, 8)
  /* Unique within the test run whatever the clock says. */
  counter = value('ACLCASE_DEFINITIONS', , 'ENVIRONMENT')
  if counter == '' then counter = 0
  counter = counter + 1
  call value 'ACLCASE_DEFINITIONS', counter, 'ENVIRONMENT'
  uniqueId = replica'-'date('B')'-test'counter
  file = substr(path, pos('/', path) + 1)
  doc.2.0 = 0
  call field 'Form', 'TYPE_TEXT', 'Database'
  call field 'Title', 'TYPE_TEXT', db.1
  call field 'ReplicaId', 'TYPE_TEXT', replica
  call field 'Priority', 'TYPE_TEXT', 'Medium'
  call field 'PurgeInterval', 'TYPE_NUMBER', db.2.3
  call field 'Filename', 'TYPE_TEXT', file
  if pos(',', servers) = 0 then call field 'Server', 'TYPE_TEXT', servers
  else do
    k = field('Server', 'TYPE_TEXT_LIST')
    n = 0
    do while servers \= ''
      parse var servers server ',' servers
      n = n + 1
      doc.2.k.3.n = strip(server)
    end
    doc.2.k.3.0 = n
  end
  call field 'UniqueId', 'TYPE_TEXT', uniqueId
  call write 'Database document of' path
  unid.1 = doc.7.1
  unid.2 = doc.7.2
  do i = 1 to wanted.0
    drop doc.
    doc.2.0 = 0
    call field 'Form', 'TYPE_TEXT', 'ACLEntry'
    call reference
    call field 'DatabaseName', 'TYPE_TEXT', file
    call field 'Group', 'TYPE_TEXT', wanted.i.1, 'FIELD_SUMMARY FIELD_NAMES'
    call field 'AccessType', 'TYPE_TEXT', substr(wanted.i.2, 11)
    call field 'UniqueID', 'TYPE_TEXT', uniqueId
    call field 'ACLdelete', 'TYPE_TEXT', word('YES NO', 1 + (wanted.i.4 == 'ACL_FLAG_NODELETE'))
    call field 'ACLcreate', 'TYPE_TEXT', word('YES NO', 1 + (wanted.i.3 == 'ACL_FLAG_NOCREATE'))
    call write 'ACLEntry' wanted.i.1
  end
  do s = 1 to slots.0
    if slots.s == '' then iterate
    drop doc.
    doc.2.0 = 0
    call field 'Form', 'TYPE_TEXT', 'Role'
    call reference
    call field 'DatabaseName', 'TYPE_TEXT', file
    call field 'RoleName', 'TYPE_TEXT', slots.s
    k = field('Group', 'TYPE_TEXT_LIST', '', 'FIELD_SUMMARY FIELD_NAMES')
    n = 0
    do i = 1 to wanted.0
      if substr(wanted.i.5, s, 1) \== '1' then iterate
      n = n + 1
      doc.2.k.3.n = wanted.i.1
    end
    doc.2.k.3.0 = n
    call field 'UniqueID', 'TYPE_TEXT', uniqueId
    select
      when roleNumbers == 'slots' then call field 'RoleNr', 'TYPE_NUMBER', s
      when roleNumbers == 'none' then nop
      when roleNumbers == 'empty' then call field 'RoleNr', 'TYPE_TEXT', ''
      otherwise
        parse var roleNumbers number roleNumbers
        if number \= 0 then call field 'RoleNr', 'TYPE_NUMBER', number
    end
    call write 'Role' slots.s
  end
  call zephlink 'DatabaseClose', mgr
  return uniqueId

field: procedure expose doc.
  parse arg name, type, value, flags
  if flags == '' then flags = 'FIELD_SUMMARY'
  k = doc.2.0 + 1
  doc.2.0 = k
  doc.2.k.1 = name
  doc.2.k.2 = type
  doc.2.k.3 = value
  doc.2.k.4 = flags
  doc.2.k.5 = 'ADD'
  return k

reference: procedure expose doc. unid.
  k = field('$REF', 'TYPE_DOCREF_LIST')
  doc.2.k.3.0 = 1
  doc.2.k.3.1.1 = unid.1
  doc.2.k.3.1.2 = unid.2
  return

write: procedure expose doc. mgr
  call check zephlink('DocWrite', mgr, 'doc', 'NEW'), 'DocWrite' arg(1)
  return

documents: procedure
  parse arg manager, formula
  call check zephlink('DatabaseOpen', manager, 'mgr'), 'DatabaseOpen' manager
  call check zephlink('DatabaseSearch', mgr, 'found', formula), 'DatabaseSearch' formula
  lines.0 = found.0
  do d = 1 to found.0
    call check zephlink('DocRead', mgr, found.d, 'doc'), 'DocRead'
    line = ''
    do k = 1 to doc.2.0
      type = doc.2.k.2
      select
        when type == 'TYPE_TEXT_LIST' then do
          value = ''
          do e = 1 to doc.2.k.3.0
            value = value','doc.2.k.3.e
          end
          value = substr(value, 2)
        end
        when type == 'TYPE_DOCREF_LIST' then do
          value = ''
          do e = 1 to doc.2.k.3.0
            value = value',->'referencedUniqueId(mgr, doc.2.k.3.e.1, doc.2.k.3.e.2)
          end
          value = substr(value, 2)
        end
        otherwise value = doc.2.k.3
      end
      line = line '; 'doc.2.k.1':'type':'sortWords(doc.2.k.4)'='value
    end
    lines.d = substr(line, 4)
    drop doc.
  end
  call zephlink 'DatabaseClose', mgr
  call sortLines
  text = ''
  do i = 1 to lines.0
    text = text || lines.i || '0A'x
  end
  return text

referencedUniqueId: procedure
  parse arg mgr, first, second
  if zephlink('DatabaseSearchByUNID', mgr, first, second, 'noteId') <> 0 then return '(none)'
  call check zephlink('DocRead', mgr, noteId, 'target'), 'DocRead of a reference'
  do k = 1 to target.2.0
    if translate(target.2.k.1) == 'UNIQUEID' then return target.2.k.3
  end
  return '(no UniqueId)'

sortWords: procedure
  parse arg words
  out = ''
  do while words \= ''
    low = word(words, 1)
    do w = 2 to words(words)
      if word(words, w) << low then low = word(words, w)
    end
    out = out low
    words = delword(words, wordpos(low, words), 1)
  end
  return strip(out)

/* Sorts lines.1 to lines.0 of the caller (insertion sort: the lists are short). */
sortLines:
  do sorted = 2 to lines.0
    line = lines.sorted
    do at = sorted - 1 to 1 by -1 while lines.at >> line
      next = at + 1
      lines.next = lines.at
    end
    next = at + 1
    lines.next = line
  end
  return

check:
  if arg(1) = 0 then return
  call fail arg(2) 'failed with' arg(1) zephlink_last_error.3 zephlink_last_error.4
  return

fail:
  say 'ACLCASE:' arg(1)
  exit 1
