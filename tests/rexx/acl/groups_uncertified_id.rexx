/* An uncertified ID through the server path of a server that has a
   certifier gets -Default- alone, whatever name it claims: in a data
   directory made by talvorin-setup (certified server Srv1 and user
   CN=Ann Lee/O=Acme), an ID file of the earlier format that claims Ann's name
   (the stored-format fixture's user.id) gets neither Ann's own entry, nor her
   group's, nor a wildcard's, nor the author items that name her. Each probe
   is a talvorin-test-notes process started with the NOTES.INI of the ID it
   runs under. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
parse source . . me
fixtures = left(me, lastpos('/tests/', me)) || 'tests/fixtures/formats/db3-id1-ft1'
data = value('NOTES_DATA', , 'ENVIRONMENT')
address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"' data '>' data'/setup.out'
fails = fails + expect('setup', rc, 0)
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
call zephlink 'UserInfo', 'me'
fails = fails + expect('the ID', me, 'CN=Ann Lee/O=Acme')

/* The claimer: the same NOTES.INI, naming the earlier-format ID. */
address system 'cp' fixtures'/user.id' data'/claimer.id'
fails = fails + expect('claimer copied', rc, 0)
ini.0 = 0
do while lines(data'/notes.ini') > 0
  line = linein(data'/notes.ini')
  if translate(left(line, 12)) == 'KEYFILENAME=' then line = 'KeyFileName=claimer.id'
  call lineout data'/claimer.ini', line
end
call lineout data'/notes.ini'
call lineout data'/claimer.ini'

/* Ann's group in the directory talvorin-setup made. */
fails = fails + expect('directory', zephlink('DatabaseOpen', 'names.nsf', 'names'), 0)
g.2.0 = 3
g.2.1.1 = 'Form';     g.2.1.2 = 'TYPE_TEXT';      g.2.1.3 = 'Group'
g.2.2.1 = 'ListName'; g.2.2.2 = 'TYPE_TEXT';      g.2.2.3 = 'Ann Group'
g.2.3.1 = 'Members';  g.2.3.2 = 'TYPE_TEXT_LIST'; g.2.3.4 = 'FIELD_SUMMARY FIELD_NAMES'
g.2.3.3.0 = 1; g.2.3.3.1 = 'Ann Lee/Acme'
fails = fails + expect('group', zephlink('DocWrite', names, 'g'), 0)
call zephlink 'DatabaseClose', names

/* Database | its ACL besides Admin/Acme at Manager | what the certified
   ID gets | what the claimer gets. */
call check 'own.nsf',   '=READER; Ann Lee/Acme=EDITOR', 'EDITOR', 'READER'
call check 'group.nsf', '=READER; Ann Group=EDITOR',    'EDITOR', 'READER'
call check 'wild.nsf',  '=READER; */O=Acme=EDITOR',     'EDITOR', 'READER'
call check 'none.nsf',  '=NOACCESS; Ann Lee/Acme=EDITOR; Ann Group=EDITOR', 'EDITOR', 'NOACCESS'
/* Author by -Default-: a document whose author item names Ann is hers only
   for the certified ID. */
call check 'author.nsf', '=AUTHOR', 'AUTHOR +own', 'AUTHOR'

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

check: procedure expose fails me data
  parse arg file, acl, certified, claimer
  fails = fails + expect('create' file, zephlink('DatabaseCreate', file), 0)
  fails = fails + expect('open' file, zephlink('DatabaseOpen', file, 'db'), 0)
  drop e.
  e.1.1 = 'Admin/Acme'; e.1.2 = 'ACL_LEVEL_MANAGER'; e.1.5 = '0'; e.1.6 = 'ADD'
  e.2.1 = me; e.2.6 = 'DELETE'
  n = 2
  do while acl <> ''
    parse var acl one ';' acl
    where = lastpos('=', one)
    n = n + 1
    e.n.1 = strip(left(one, where - 1)); e.n.2 = 'ACL_LEVEL_'strip(substr(one, where + 1))
    e.n.5 = '0'; e.n.6 = 'ADD'
  end
  e.0 = n
  fails = fails + expect('acl' file, zephlink('DatabaseACLSet', db, '', 'e'), 0)
  call zephlink 'DatabaseClose', db
  /* Each ID changes a note once: talvorin-test-notes adds the same item each time. */
  other.1 = notes('create' file '1 1 "CN=Bob/O=Acme"'); own.1 = notes('create' file '1 1 "CN=Ann Lee/O=Acme"')
  other.2 = notes('create' file '1 1 "CN=Bob/O=Acme"'); own.2 = notes('create' file '1 1 "CN=Ann Lee/O=Acme"')
  fails = fails + expect(file 'certified', accessOf(data'/notes.ini', file, other.1, own.1), certified)
  fails = fails + expect(file 'claimer', accessOf(data'/claimer.ini', file, other.2, own.2), claimer)
  return

/* accessOf ini, file, other, own: the level the ID of ini gets through
   Srv1!!file (up to EDITOR), and "+own" at Author when it may change the
   document whose author item names Ann. */
accessOf: procedure
  parse arg ini, file, other, own
  server = 'Srv1!!'file
  r = attempt(ini, 'read' server other)
  if r == 6432 then return 'NOACCESS'
  if r == 6433 then return 'DEPOSITOR'
  if attempt(ini, 'create' server 1) == 6434 then return 'READER'
  if attempt(ini, 'update' server other 'changed') == 6435 then do
    if attempt(ini, 'update' server own 'mine') == 0 then return 'AUTHOR +own'
    return 'AUTHOR'
  end
  if attempt(ini, 'create' server '1 4') == 6437 then return 'EDITOR'
  return 'DESIGNER or more'

notes: procedure
  address system 'talvorin-test-notes' arg(1) with output stem out.
  return out.1

/* attempt ini, command: runs talvorin-test-notes under that NOTES.INI; 0,
   or the status it reports. */
attempt: procedure
  trace off  /* refusals end the command with rc 1: not worth a trace line */
  parse arg ini, command
  address system 'NOTES_INI='ini 'talvorin-test-notes' command with output stem out. error stem err.
  if rc == 0 then return 0
  if err.0 = 0 then return 'rc' rc
  parse var err.1 . ': ' . ': ' number .
  return number
