/* The entries stem of DatabaseACLSet: ADD, UPDATE and DELETE read back with
   DatabaseACLGet; names kept and found in canonical form; the words that set
   the two flags; ADD and DELETE of the default entry; the stem values that
   are refused; a request that fails part way, and an ACL nobody could
   manage, both storing nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
ENTRY_NOT_FOUND = 6402   /* Notes: PKG_SECURE + 2 */
ENTRY_EXISTS = 6403      /* PKG_SECURE + 3 */
BAD_LEVEL = 6405         /* PKG_SECURE + 5 */
NO_MANAGER = 6410        /* PKG_SECURE + 10 */
zeros = copies('0', 80)
call zephlink 'NotesInit', 'Q'
call zephlink 'UserInfo', 'me'
call zephlink 'DatabaseCreate', 'entries.nsf'
fails = fails + expect('open', zephlink('DatabaseOpen', 'entries.nsf', 'db'), 0)

/* ADD: an abbreviated name is kept canonical; only the ACL_FLAG_ words set
   the flags; a role string shorter than 80 characters leaves the rest clear;
   an entry with any other action is skipped unread. */
add.0 = 3
call put 'add', 1, 'Bob Smith/Sales/Acme', 'acl_level_editor', 'acl_flag_nocreate', 'ACL_FLAG_NODELETE', '1010x1', 'add'
call put 'add', 2, ' Admins ', 'ACL_LEVEL_MANAGER', , , '', ' Add '
add.2.5 = zeros
call put 'add', 3, 'Skipped', 'ACL_LEVEL_BOGUS', , , 'xx', 'REPLACE'
fails = fails + expect('add', zephlink('DatabaseACLSet', db, '', 'add'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + expect('after add: count', e.0, 4)
fails = fails + entry('bob', 3, 'CN=Bob Smith/OU=Sales/O=Acme', 'ACL_LEVEL_EDITOR', 'NOCREATE', 'NODELETE',,
                      '101001' || copies('0', 74))
fails = fails + entry('admins', 4, 'Admins', 'ACL_LEVEL_MANAGER', 'CREATE', 'DELETE', zeros)

/* One name, two forms: the canonical form is the entry already there. */
before = storedAcl()
again.0 = 1
call put 'again', 1, 'CN=Bob Smith/OU=Sales/O=Acme', 'ACL_LEVEL_READER', , , zeros, 'ADD'
r = zephlink('DatabaseACLSet', db, '', 'again')
fails = fails + expect('add twice', r, 300003)
fails = fails + notesLines('add twice', ENTRY_EXISTS, 'again.1', 'Error trying to add ACL entry')
fails = fails + expect('add twice stored nothing', storedAcl(), before)

/* UPDATE through the abbreviated name in another case: level, roles and
   both flags are replaced; the word NOCREATE does not set the flag. */
upd.0 = 1
call put 'upd', 1, 'bob smith/sales/acme', 'ACL_LEVEL_AUTHOR', 'NOCREATE', 'ACL_FLAG_NODELETE', '01', 'update'
fails = fails + expect('update', zephlink('DatabaseACLSet', db, '', 'upd'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + entry('bob updated', 3, 'CN=Bob Smith/OU=Sales/O=Acme', 'ACL_LEVEL_AUTHOR', 'CREATE', 'NODELETE',,
                      '01' || copies('0', 78))
/* The flags default to CREATE and DELETE. */
upd.1.3 = ''; drop upd.1.4
fails = fails + expect('update defaults', zephlink('DatabaseACLSet', db, '', 'upd'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + expect('flags cleared', e.3.3 e.3.4, 'CREATE DELETE')

/* ADD with the empty name changes the default entry and adds none. */
dflt.0 = 1
call put 'dflt', 1, '', 'ACL_LEVEL_READER', 'ACL_FLAG_NOCREATE', , '001', 'ADD'
fails = fails + expect('add default', zephlink('DatabaseACLSet', db, '', 'dflt'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + expect('add default: count', e.0, 4)
fails = fails + entry('default', 1, '-Default-', 'ACL_LEVEL_READER', 'NOCREATE', 'DELETE', '001' || copies('0', 77))
/* UPDATE of the default entry by its name. */
call put 'dflt', 1, '-Default-', 'ACL_LEVEL_DEPOSITOR', , , zeros, 'UPDATE'
fails = fails + expect('update default', zephlink('DatabaseACLSet', db, '', 'dflt'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + entry('default updated', 1, '-Default-', 'ACL_LEVEL_DEPOSITOR', 'CREATE', 'DELETE', zeros)

/* DELETE. The default entry cannot be deleted: 71009, and the ADD before it
   in the same request is not stored. */
before = storedAcl()
del.0 = 2
call put 'del', 1, 'Carol/Acme', 'ACL_LEVEL_EDITOR', , , zeros, 'ADD'
call put 'del', 2, '  ', , , , , 'delete'
r = zephlink('DatabaseACLSet', db, '', 'del')
fails = fails + lines('delete default', 300003, 'Bad Parameter: 3', 'Can not delete the default group.',,
                      'DATABASEACLSET', PREVIOUS)
fails = fails + expect('delete default stored nothing', storedAcl(), before)
call put 'del', 2, '-Default-', , , , , 'DELETE'
r = zephlink('DatabaseACLSet', db, '', 'del')
fails = fails + expect('delete default by name', r, 300003)
fails = fails + expect('delete default by name stored nothing', storedAcl(), before)
call put 'del', 2, 'Nobody/Acme', , , , , 'DELETE'
r = zephlink('DatabaseACLSet', db, '', 'del')
fails = fails + expect('delete missing', r, 300003)
fails = fails + notesLines('delete missing', ENTRY_NOT_FOUND, 'Nobody/Acme', 'Error trying to delete ACL entry')
fails = fails + expect('delete missing stored nothing', storedAcl(), before)
call put 'del', 2, 'CN=Bob Smith/OU=Sales/O=Acme', , , , , 'DELETE'
fails = fails + expect('add and delete', zephlink('DatabaseACLSet', db, '', 'del'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + expect('after delete', e.0 e.3.1 e.4.1, 4 'Admins CN=Carol/O=Acme')

/* Values refused while the stem is read; each stores nothing. */
before = storedAcl()
bad.0 = 1
call put 'bad', 1, 'Dan/Acme', 'ACL_LEVEL_EDITOR', , , copies('1', 81), 'ADD'
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + lines('81 role characters', 300003, 'Bad Parameter: 3', 'bad.1.5',,
                      'String value in previouse rexx variable is too large.', 'Too many roles defined',,
                      'DATABASEACLSET', PREVIOUS)
drop bad.1.5
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + lines('roles not set', 300003, 'Bad Parameter: 3', 'bad.1.5',,
                      'REXX Variable is not set, default not allowed.', 'Too many roles defined',,
                      'DATABASEACLSET', PREVIOUS)
bad.1.5 = copies('1', 80)
bad.1.2 = 'ACL_LEVEL_BOSS'
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + lines('unknown level', 300003, 'Bad Parameter: 3', 'ACL_LEVEL_BOSS',,
                      'Error getting Access Level Flags', 'bad.1.2', 'Error Getting previous variable from Rexx',,
                      'DATABASEACLSET', PREVIOUS)
/* A level that is not set is refused, not taken as No Access. */
drop bad.1.2
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + lines('level not set', 300003, 'Bad Parameter: 3', 'bad.1.2',,
                      'REXX Variable is not set, default not allowed.', 'DATABASEACLSET', PREVIOUS)
bad.1.2 = '  '
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + expect('blank level', r zephlink_last_error.3, 300003 'bad.1.2')
/* ACL_LEVEL_COUNT parses, and Notes refuses the level. */
bad.1.2 = 'ACL_LEVEL_COUNT'
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + expect('level count', r, 300003)
fails = fails + notesLines('level count', BAD_LEVEL, 'bad.1', 'Error trying to add ACL entry')
call put 'bad', 1, 'Nobody/Acme', 'ACL_LEVEL_EDITOR', , , zeros, 'UPDATE'
r = zephlink('DatabaseACLSet', db, '', 'bad')
fails = fails + expect('update missing', r, 300003)
fails = fails + notesLines('update missing', ENTRY_NOT_FOUND, 'bad.1', 'Error trying to update ACL entry')
fails = fails + expect('refused values stored nothing', storedAcl(), before)

/* A bad entry in the middle: the entry before it is not stored, the entry
   after it is not read. */
mid.0 = 3
call put 'mid', 1, 'Eve/Acme', 'ACL_LEVEL_EDITOR', , , zeros, 'ADD'
call put 'mid', 2, 'Fay/Acme', 'ACL_LEVEL_WRITER', , , zeros, 'ADD'
call put 'mid', 3, 'Gil/Acme', 'ACL_LEVEL_EDITOR', , , zeros, 'ADD'
roles.0 = 1; roles.1 = 'Changed'
r = zephlink('DatabaseACLSet', db, 'roles', 'mid')
fails = fails + expect('bad middle entry', r zephlink_last_error.3, 300003 'ACL_LEVEL_WRITER')
fails = fails + expect('bad middle entry stored nothing, roles neither', storedAcl(), before)

/* An ACL in which nobody has Manager access is refused when it is stored. */
call zephlink 'DatabaseACLGet', db, '', 'e'
lastManager.0 = 2
call put 'lastManager', 1, me, 'ACL_LEVEL_DESIGNER', , , zeros, 'UPDATE'
call put 'lastManager', 2, 'Admins', , , , , 'DELETE'
r = zephlink('DatabaseACLSet', db, '', 'lastManager')
fails = fails + expect('no manager', r, NO_MANAGER)
fails = fails + expect('no manager line 0', zephlink_last_error.0, 7)
fails = fails + expect('no manager rc', zephlink_last_error.2, 'Notes rc='NO_MANAGER)
fails = fails + expect('no manager text', zephlink_last_error.3, 'Error text from Notes:The access control list',
                       'gives no entry Manager access (the -Default- entry counts); it was not stored')
fails = fails + expect('no manager subsystem', zephlink_last_error.4, 'Notes Subsystem=PKG_SECURE')
fails = fails + expect('no manager stored nothing', storedAcl(), before)
/* The default entry as Manager counts. */
call put 'lastManager', 1, '', 'ACL_LEVEL_MANAGER', , , zeros, 'ADD'
fails = fails + expect('default manages', zephlink('DatabaseACLSet', db, '', 'lastManager'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
fails = fails + expect('default manages: entries', e.0 e.1.2, 3 'ACL_LEVEL_MANAGER')

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* put stem, i, name, level, create, delete, roles, action: sets the six
   tails of entry i; an omitted argument drops its tail. */
put:
  parse arg putStem, putI
  do putT = 1 to 6
    if arg(putT + 2, 'E') then call value putStem'.'putI'.'putT, arg(putT + 2)
    else interpret 'drop' putStem'.'putI'.'putT
  end
  return

/* storedAcl: everything a new DatabaseACLGet reads, as one text. */
storedAcl: procedure expose db
  if zephlink('DatabaseACLGet', db, 'now', 'nowE') <> 0 then return 'get failed'
  text = ''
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

/* notesLines label, code, variable, text: a "Bad Parameter: 3" failure of
   the Notes status code, followed by the variable and the text. */
notesLines: procedure expose zephlink_last_error.
  parse arg label, code, variable, text
  bad = expect(label 'line 0', zephlink_last_error.0, 10)
  bad = bad + expect(label 'bad parameter', zephlink_last_error.2, 'Bad Parameter: 3')
  bad = bad + expect(label 'rc', zephlink_last_error.3, 'Notes rc='code)
  bad = bad + expect(label 'text', left(zephlink_last_error.4, 22), 'Error text from Notes:')
  bad = bad + expect(label 'subsystem', zephlink_last_error.5, 'Notes Subsystem=PKG_SECURE')
  bad = bad + expect(label 'local', zephlink_last_error.6, 'Notes error occured on the LOCAL system')
  bad = bad + expect(label 'variable', zephlink_last_error.7, variable)
  bad = bad + expect(label 'message', zephlink_last_error.8, text)
  bad = bad + expect(label 'operation', zephlink_last_error.9, 'DATABASEACLSET')
  return bad + expect(label 'previous', zephlink_last_error.10, 'Previous function terminated with a non-zero return code.') > 0
