/* ACL entries that name groups of the directory (names.nsf, Group documents
   written with DocWrite) and wildcards, through the local server's path, in a
   data directory made by talvorin-setup (server Srv1, ID CN=Ann Lee/O=Acme).
   One table of cases: each case gets a database of its own with the ACL the
   case gives (Admin/Acme stays Manager, Ann's own entry is removed unless the
   case names her) and groups of its own; the access Ann gets is probed call
   by call with talvorin-test-notes, each probe a process of its own that reads
   the directory afresh. At Author access two documents show more: one whose
   author item names the role [Writers] ("AUTHOR [Writers]" when she may
   change it), and one whose author item names the case's group Team
   ("AUTHOR +Team"). */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
NOACCESS = 6432; NO_READ = 6433; NO_CREATE = 6434; NO_EDIT = 6435; NO_DESIGN = 6437; NO_SETTINGS = 6439
data = value('NOTES_DATA', , 'ENVIRONMENT')
address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"' data '>' data'/setup.out'
fails = fails + expect('setup', rc, 0)
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
call zephlink 'UserInfo', 'me'
fails = fails + expect('the ID', me, 'CN=Ann Lee/O=Acme')
call openDirectory

/* Case: label | ACL entries (name=LEVEL[/role]; "" is -Default-) | groups
   (name=member,member;...) | what Ann gets. "@X" is the case's group X. */
cases.0 = 0
call case 'Editor through a nested group',,
          '=NOACCESS; @Outer=EDITOR', '@Inner=Ann Lee/Acme; @Outer=@Inner', 'EDITOR'
call case 'Reader through a wildcard',,
          '=NOACCESS; */O=Acme=READER', '', 'READER'
call case 'the person entry wins over a higher group',,
          '=NOACCESS; Ann Lee/Acme=AUTHOR; @Team=MANAGER', '@Team=CN=Ann Lee/O=Acme', 'AUTHOR +Team'
call case 'a group cycle through the ID',,
          '=NOACCESS; @B=DESIGNER', '@A=@B,Ann Lee/Acme; @B=@A', 'DESIGNER'
call case 'a group cycle without the ID gives nothing',,
          '=DEPOSITOR; @C=MANAGER', '@C=@D; @D=@C,Bob/Acme', 'DEPOSITOR'
call case 'the highest of two groups',,
          '=NOACCESS; @Low=READER; @High=EDITOR', '@Low=Ann Lee/Acme; @High=Ann Lee/Acme', 'EDITOR'
call case 'a group wins over a higher wildcard',,
          '=NOACCESS; */O=Acme=MANAGER; @Team=READER', '@Team=Ann Lee/Acme', 'READER'
call case 'a wildcard member of a group',,
          '=NOACCESS; @Everyone=AUTHOR', '@Everyone=*/O=Acme', 'AUTHOR'
call case 'a wildcard of another organization gives nothing',,
          '=DEPOSITOR; */O=Other=MANAGER', '', 'DEPOSITOR'
call case 'a group of others gives nothing',,
          '=READER; @Others=MANAGER', '@Others=Bob/Acme', 'READER'
call case 'roles through groups are joined',,
          '=NOACCESS; @Authors=AUTHOR; @Tagged=READER/Writers', '@Authors=Ann Lee/Acme; @Tagged=Ann Lee/Acme',,
          'AUTHOR [Writers]'
call case 'an author item naming a group of hers names her',,
          '=NOACCESS; @Team=AUTHOR', '@Team=Ann Lee/Acme', 'AUTHOR +Team'
call case 'an author item naming a group of others does not',,
          '=NOACCESS; @Authors=AUTHOR', '@Authors=Ann Lee/Acme; @Team=Bob/Acme', 'AUTHOR'
call case 'no role without the group that holds it',,
          '=NOACCESS; @Authors=AUTHOR; @Tagged=READER/Writers', '@Authors=Ann Lee/Acme; @Tagged=Bob/Acme', 'AUTHOR'
do k = 1 to cases.0
  file = 'case'k'.nsf'
  call makeDatabase file, expand(cases.k.acl, k), expand('@Team', k)
  call writeGroups expand(cases.k.groups, k)
  fails = fails + expect(cases.k.label, accessOf(file), cases.k.wanted)
end

/* A member taken out of a group loses the access at the next open, in the
   same worker, without a restart; put back, he has it again. */
call makeDatabase 'removal.nsf', '=NOACCESS; Removal Team=EDITOR', 'Removal Team'
team = writeGroup('Removal Team', 'Bob/Acme,Ann Lee/Acme')
fails = fails + expect('member: open', openServer('removal.nsf'), 0)
call writeGroup 'Removal Team', 'Bob/Acme', team
fails = fails + expect('removed: open', openServer('removal.nsf'), NOACCESS)
call writeGroup 'Removal Team', 'Ann Lee/Acme', team
fails = fails + expect('member again: open', openServer('removal.nsf'), 0)

call zephlink 'DatabaseClose', names
call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

case: procedure expose cases.
  k = cases.0 + 1; cases.0 = k
  parse arg cases.k.label, cases.k.acl, cases.k.groups, cases.k.wanted
  return

/* "@X" of case k: the group name "Case k X", so that cases never share a group. */
expand: procedure
  parse arg text, k
  letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'
  do while pos('@', text) > 0
    at = pos('@', text)
    end = verify(text, letters, 'N', at + 1)
    if end = 0 then end = length(text) + 1
    text = left(text, at - 1)'Case' k substr(text, at + 1, end - at - 1) || substr(text, end)
  end
  return text

/* The directory: names.nsf of the data directory, made here when the set-up
   made none. */
openDirectory:
  if zephlink('DatabaseOpen', 'names.nsf', 'names') <> 0 then do
    fails = fails + expect('create directory', zephlink('DatabaseCreate', 'names.nsf'), 0)
    fails = fails + expect('open directory', zephlink('DatabaseOpen', 'names.nsf', 'names'), 0)
  end
  return

/* writeGroups spec: one Group document per "name=member,member" of spec. */
writeGroups: procedure expose names fails
  parse arg spec
  do while spec <> ''
    parse var spec one ';' spec
    if strip(one) == '' then iterate
    parse var one name '=' members
    call writeGroup strip(name), members
  end
  return

/* writeGroup name, members [, noteid]: a new Group document, or the one
   noteid names rewritten with these members; returns its NOTEID. */
writeGroup: procedure expose names fails
  parse arg name, members, noteid
  drop g.
  g.2.0 = 3
  g.2.1.1 = 'Form'; g.2.1.2 = 'TYPE_TEXT'; g.2.1.3 = 'Group'; g.2.1.5 = 'UPDATE'
  g.2.2.1 = 'ListName'; g.2.2.2 = 'TYPE_TEXT'; g.2.2.3 = name; g.2.2.5 = 'UPDATE'
  g.2.3.1 = 'Members'; g.2.3.2 = 'TYPE_TEXT_LIST'; g.2.3.5 = 'UPDATE'; g.2.3.4 = 'FIELD_SUMMARY FIELD_NAMES'
  n = 0
  do while members <> ''
    parse var members member ',' members
    n = n + 1; g.2.3.3.n = strip(member)
  end
  g.2.3.3.0 = n
  if noteid == '' then mode = 'NEW'
  else do; mode = 'UPDATE'; g.1 = noteid; end
  fails = fails + expect('group' name, zephlink('DocWrite', names, 'g', mode), 0)
  return g.1

/* makeDatabase file, acl, team: the database, made by its local path, with the ACL
   entries of acl ("name=LEVEL[/role]"; role slot 0 is "Writers") after
   Admin/Acme at Manager; Ann's own entry, which a new database gives its
   creator, goes unless acl names her. Three documents, by their author
   items: Bob's (docs.file.1), the role [Writers]'s (.2) and team's (.3). */
makeDatabase: procedure expose fails me docs.
  parse arg file, acl, team
  fails = fails + expect('create' file, zephlink('DatabaseCreate', file), 0)
  fails = fails + expect('open' file, zephlink('DatabaseOpen', file, 'db'), 0)
  drop e.
  e.1.1 = 'Admin/Acme'; e.1.2 = 'ACL_LEVEL_MANAGER'; e.1.5 = '0'; e.1.6 = 'ADD'
  e.2.1 = me; e.2.6 = 'DELETE'
  n = 2
  do while acl <> ''
    parse var acl one ';' acl
    if strip(one) == '' then iterate
    where = lastpos('=', one)
    name = strip(left(one, where - 1)); parse value substr(one, where + 1) with level '/' role
    if name == me | name == 'Ann Lee/Acme' then j = 2  /* her own entry, kept */
    else do; n = n + 1; j = n; end
    e.j.1 = name; e.j.2 = 'ACL_LEVEL_'strip(level); e.j.5 = '0'; e.j.6 = word('ADD UPDATE', 1 + (j = 2))
    if strip(role) == 'Writers' then e.j.5 = '1'
  end
  e.0 = n
  r.0 = 1; r.1 = 'Writers'
  fails = fails + expect('acl' file, zephlink('DatabaseACLSet', db, 'r', 'e'), 0)
  call zephlink 'DatabaseClose', db
  docs.file.1 = notes('create' file '1 1 "CN=Bob/O=Acme"')
  docs.file.2 = notes('create' file '1 1 "[Writers]"')
  docs.file.3 = notes('create' file '1 1 "'team'"')
  return

/* accessOf file: the access Ann gets through Srv1!!file, from what is allowed:
   the level's name, then "[Writers]" when she holds that role. */
accessOf: procedure expose docs.
  parse arg file
  server = 'Srv1!!'file
  r = attempt('read' server docs.file.1)
  if r == 6432 then return 'NOACCESS'
  if r == 6433 then return 'DEPOSITOR'
  if attempt('create' server 1) == 6434 then return 'READER'
  if attempt('update' server docs.file.1 'changed') == 6435 then do
    level = 'AUTHOR'
    if attempt('update' server docs.file.2 'byrole') == 0 then level = level '[Writers]'
    if attempt('update' server docs.file.3 'byteam') == 0 then level = level '+Team'
    return level
  end
  if attempt('create' server '1 4') == 6437 then return 'EDITOR'
  if zephlink('DatabaseOpen', server, 'srv') <> 0 then return 'open failed'
  r = zephlink('DatabaseInfoSet', srv, 'Managed')
  call zephlink 'DatabaseClose', srv
  if r == 6439 then return 'DESIGNER'
  return 'MANAGER'

/* openServer file: opens Srv1!!file in this worker and closes it; the status. */
openServer: procedure
  r = zephlink('DatabaseOpen', 'Srv1!!'arg(1), 'srv')
  if r == 0 then call zephlink 'DatabaseClose', srv
  return r

notes: procedure
  address system 'talvorin-test-notes' arg(1) with output stem out.
  return out.1

/* attempt command: runs talvorin-test-notes; 0, or the status it reports. */
attempt: procedure
  trace off  /* refusals end the command with rc 1: not worth a trace line */
  address system 'talvorin-test-notes' arg(1) with output stem out. error stem err.
  if rc == 0 then return 0
  if err.0 = 0 then return 'rc' rc
  parse var err.1 . ': ' . ': ' number .
  return number
