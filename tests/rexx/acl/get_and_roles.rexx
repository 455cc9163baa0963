/* DatabaseACLGet on a new database, and the roles stem of DatabaseACLSet:
   every call rewrites all 80 slots, a count below 80 clears the rest, the
   limits on the count and on a role name's length, a set with every entry
   ignored stores the ACL unchanged, and what a database that is not open
   gives. Each refused request is shown to have stored nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
ROLE_NAME_REFUSED = 6407   /* Notes: PKG_SECURE + 7 */
zeros = copies('0', 80)
call zephlink 'NotesInit', 'Q'
call zephlink 'UserInfo', 'me'
fails = fails + expect('create', zephlink('DatabaseCreate', 'roles.nsf'), 0)
fails = fails + expect('open', zephlink('DatabaseOpen', 'roles.nsf', 'db'), 0)

/* A new database: 80 slots without names, the default entry at Author and
   the creating ID as Manager. */
fails = fails + expect('get new', zephlink('DatabaseACLGet', db, 'r', 'e'), 0)
fails = fails + expect('roles.0', r.0, 80)
fails = fails + expect('no role names', rolesText(), copies(',', 80))
fails = fails + expect('entries.0', e.0, 2)
fails = fails + entry('default entry', 1, '-Default-', 'ACL_LEVEL_AUTHOR', 'CREATE', 'DELETE', zeros)
fails = fails + entry('creator', 2, me, 'ACL_LEVEL_MANAGER', 'CREATE', 'DELETE', zeros)
fails = fails + expect('tail 6 not written', symbol('e.1.6'), 'LIT')
drop r. e.
fails = fails + expect('roles only', zephlink('DatabaseACLGet', db, 'r', ''), 0)
fails = fails + expect('roles only: no entries', symbol('e.0') r.0, 'LIT 80')
fails = fails + expect('entries only', zephlink('DatabaseACLGet', db, '', ' e '), 0)
fails = fails + expect('entries only: entries', e.0, 2)
fails = fails + expect('neither stem', zephlink('DatabaseACLGet', db, '', ''), 0)

/* Three names, one in brackets, one with blanks: slots 4 to 80 are cleared. */
set.0 = 3; set.1 = 'Admin'; set.2 = '[Sales]'; set.3 = '  Staff  '
fails = fails + expect('set three', zephlink('DatabaseACLSet', db, 'set', ''), 0)
fails = fails + expect('three read back', storedRoles(), 'Admin,Sales,Staff,' || copies(',', 77))
/* All 80 slots rewritten, then a count of 2 clears slots 2 to 79. */
do k = 1 to 80; all.k = 'R'k; end
all.0 = 80
fails = fails + expect('set 80', zephlink('DatabaseACLSet', db, 'all', ''), 0)
expected = ''
do k = 1 to 80; expected = expected'R'k','; end
fails = fails + expect('80 read back', storedRoles(), expected)
two.0 = 2; two.1 = 'X'; two.2 = 'Y'; two.3 = 'not read'
fails = fails + expect('set 2', zephlink('DatabaseACLSet', db, 'two', ''), 0)
fails = fails + expect('slots 2 to 79 cleared', storedRoles(), 'X,Y,' || copies(',', 78))
/* An empty role name inside the count clears its slot too. */
gap.0 = 2; gap.1 = ''; gap.2 = 'Second'
fails = fails + expect('set with a gap', zephlink('DatabaseACLSet', db, 'gap', ''), 0)
fails = fails + expect('gap read back', storedRoles(), ',Second,' || copies(',', 78))

/* The limits. Each refused request leaves the roles as they were. */
before = storedRoles()
many.0 = 81
r = zephlink('DatabaseACLSet', db, 'many', '')
fails = fails + lines('81 roles', 300002, 'Bad Parameter: 2', 'many.0', 'Too many roles specified',,
                      'DATABASEACLSET', PREVIOUS)
fails = fails + expect('81 roles stored nothing', storedRoles(), before)
long.0 = 2; long.1 = 'New'; long.2 = 'ABCDEFGHIJKLMNOPQRS'
r = zephlink('DatabaseACLSet', db, 'long', '')
fails = fails + lines('19 characters', 300002, 'Bad Parameter: 2', 'ABCDEFGHIJKLMNOPQRS', 'long.2',,
                      'Role name too large, max size is 16 characters.', 'DATABASEACLSET', PREVIOUS)
fails = fails + expect('19 characters stored nothing', storedRoles(), before)
/* 18 characters are passed to Notes: sixteen in brackets are a role name,
   eighteen without them are not, and Notes refuses them. */
ok18.0 = 1; ok18.1 = '[ABCDEFGHIJKLMNOP]'
fails = fails + expect('18 with brackets', zephlink('DatabaseACLSet', db, 'ok18', ''), 0)
fails = fails + expect('18 with brackets read back', storedRoles(), 'ABCDEFGHIJKLMNOP,' || copies(',', 79))
blank18.0 = 1; blank18.1 = '  ABCDEFGHIJKLMNOP'
fails = fails + expect('18 with blanks', zephlink('DatabaseACLSet', db, 'blank18', ''), 0)
before = storedRoles()
bad18.0 = 1; bad18.1 = 'ABCDEFGHIJKLMNOPQR'
r = zephlink('DatabaseACLSet', db, 'bad18', '')
fails = fails + expect('18 without brackets', r, 300002)
fails = fails + notesLines('18 without brackets', 2, ROLE_NAME_REFUSED, 'DATABASEACLSET')
fails = fails + expect('18 without brackets stored nothing', storedRoles(), before)
r = zephlink('DatabaseACLSet', db, 'unset', '')
fails = fails + lines('count not set', 300002, 'Bad Parameter: 2', 'unset.0',,
                      'REXX Variable is not set, default not allowed.', 'DATABASEACLSET', PREVIOUS)
dup.0 = 2; dup.1 = 'Sales'; dup.2 = 'SALES'
r = zephlink('DatabaseACLSet', db, 'dup', '')
fails = fails + expect('one name twice is refused at store', r, 6409)
fails = fails + expect('one name twice stored nothing', storedRoles(), before)

/* Get then Set with the same stems, every entry ignored: the ACL is stored
   as it was. */
call zephlink 'DatabaseACLGet', db, 'same', 'sameE'
before = storedAcl()
fails = fails + expect('set as read', zephlink('DatabaseACLSet', db, 'same', 'sameE'), 0)
fails = fails + expect('stored unchanged', storedAcl(), before)
ign.0 = 2; ign.1.6 = 'ignore'; ign.2.6 = 'frobnicate'; ign.2.2 = 'ACL_LEVEL_BOGUS'
fails = fails + expect('entries ignored', zephlink('DatabaseACLSet', db, '', 'ign'), 0)
fails = fails + expect('ignored entries stored unchanged', storedAcl(), before)

/* Arguments, and a database that is not open. */
fails = fails + expect('get too few', zephlink('DatabaseACLGet', db, 'r'), 100000)
fails = fails + expect('set too few', zephlink('DatabaseACLSet', db, 'r'), 100000)
fails = fails + expect('get bad id', zephlink('DatabaseACLGet', 'abc', 'r', ''), 300001)
fails = fails + expect('set bad id', zephlink('DatabaseACLSet', 'abc', 'r', ''), 300001)
NOT_OPEN = 'Must Open the Database before using this function'
NOT_READY = 'ACL must be created or initialized first'
r = zephlink('DatabaseACLGet', '', 'x', '')
fails = fails + lines('get roles, not open', 300002, 'Bad Parameter: 2', NOT_OPEN, NOT_READY, 'DATABASEACLGET',,
                      PREVIOUS)
r = zephlink('DatabaseACLGet', '', '', 'x')
fails = fails + lines('get entries, not open', 200003,,
                      'Error setting a REXX variable name specified in parameter: 3', NOT_OPEN, NOT_READY,,
                      'DATABASEACLGET', PREVIOUS)
fails = fails + expect('get nothing, not open', zephlink('DatabaseACLGet', '', '', ''), 0)
r = zephlink('DatabaseACLSet', '', 'two', '')
fails = fails + lines('set roles, not open', 300002, 'Bad Parameter: 2', NOT_OPEN, NOT_READY, 'DATABASEACLSET',,
                      PREVIOUS)
r = zephlink('DatabaseACLSet', '', '', 'ign')
fails = fails + lines('set entries, not open', 300003, 'Bad Parameter: 3', NOT_OPEN, NOT_READY, 'DATABASEACLSET',,
                      PREVIOUS)
r = zephlink('DatabaseACLSet', '', '', '')
fails = fails + lines('set nothing, not open', 71002, 'UNKNOWN REXX ERROR', NOT_OPEN, 'DATABASEACLSET', PREVIOUS)
r = zephlink('DatabaseACLGet', db, '9bad', '')
fails = fails + expect('bad roles stem name', r, 300002)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* rolesText: r.1 to r.80 joined, each followed by a comma. */
rolesText: procedure expose r.
  text = ''
  do k = 1 to r.0; text = text || r.k','; end
  return text

/* storedRoles: the role names a new DatabaseACLGet reads. */
storedRoles: procedure expose db
  if zephlink('DatabaseACLGet', db, 'now', '') <> 0 then return 'get failed'
  text = ''
  do k = 1 to now.0; text = text || now.k','; end
  return text

/* storedAcl: everything a new DatabaseACLGet reads, as one text. */
storedAcl: procedure expose db
  if zephlink('DatabaseACLGet', db, 'now', 'nowE') <> 0 then return 'get failed'
  text = now.0':'
  do k = 1 to now.0; text = text || now.k','; end
  do i = 1 to nowE.0
    do t = 1 to 5; text = text || nowE.i.t'|'; end
  end
  return text

/* entry label, i, name, level, create, delete, roles: entry i of e. */
entry: procedure expose e.
  parse arg label, i, name, level, create, delete, roles
  bad = expect(label 'name', e.i.1, name) + expect(label 'level', e.i.2, level)
  bad = bad + expect(label 'create', e.i.3, create) + expect(label 'delete', e.i.4, delete)
  return bad + expect(label 'roles', e.i.5, roles) > 0

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' j, zephlink_last_error.j, arg(i))
  end
  return bad > 0

/* notesLines label, n, code, operation: a "Bad Parameter: n" failure caused
   by the Notes status code. */
notesLines: procedure expose zephlink_last_error.
  parse arg label, n, code, operation
  bad = expect(label 'line 0', zephlink_last_error.0, 8)
  bad = bad + expect(label 'bad parameter', zephlink_last_error.2, 'Bad Parameter:' n)
  bad = bad + expect(label 'rc', zephlink_last_error.3, 'Notes rc='code)
  bad = bad + expect(label 'text', left(zephlink_last_error.4, 22), 'Error text from Notes:')
  bad = bad + expect(label 'text given', length(zephlink_last_error.4) > 22, 1)
  bad = bad + expect(label 'subsystem', zephlink_last_error.5, 'Notes Subsystem=PKG_SECURE')
  bad = bad + expect(label 'local', zephlink_last_error.6, 'Notes error occured on the LOCAL system')
  bad = bad + expect(label 'operation', zephlink_last_error.7, operation)
  return bad > 0
