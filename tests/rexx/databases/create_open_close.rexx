/* DatabaseCreate, DatabaseOpen and DatabaseClose: classes and force, the
   eleven information tails, the argument checks, directory paths, and the
   database IDs a program may hold (open, closed, too short, too long). */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
FILE_EXISTS = 518     /* Notes: PKG_NSF + 6 */
NOT_OPEN = 'Must Open the Database before using this function'
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'

/* Create: the class by name or by default, over an existing file only with force. */
classes = 'plain.nsf - 65281;tmpl.ntf DBCLASS_TEMPLATEFILE 65284;mail.nsf dbclass_encapsmailfile 65289;',
          'sub/deep/x.nsf - 65281'
do while classes <> ''
  parse var classes path class wanted ';' classes
  if class == '-' then class = ''
  fails = fails + expect('create' path, zephlink('DatabaseCreate', path, class), 0)
  fails = fails + expect('class of' path, dbClass(path), wanted)
end
r = zephlink('DatabaseCreate', 'plain.nsf')
fails = fails + notesFailure('create existing', FILE_EXISTS, 'DATABASECREATE')
fails = fails + expect('create force', zephlink('DatabaseCreate', 'plain.nsf', 'DBCLASS_TEMPLATEFILE', 1), 0)
fails = fails + expect('class after force', dbClass('plain.nsf'), 65284)
fails = fails + expect('create force 0', zephlink('DatabaseCreate', 'plain.nsf', '', 0), FILE_EXISTS)

r = zephlink('DatabaseCreate', '')
fails = fails + lines('create empty path', '300001', 'Bad Parameter: 1', 'Must provide a Database name',,
                      'DATABASECREATE', PREVIOUS)
r = zephlink('DatabaseCreate', 'other.nsf', 'DBCLASS_NOTEFILE DBCLASS_BOGUS')
fails = fails + lines('create bad class', '300002', 'Bad Parameter: 2', 'DBCLASS_BOGUS',,
                      'Error getting DB_CLASS_FLAGS', 'DATABASECREATE', PREVIOUS)
fails = fails + expect('bad class creates nothing', stream('other.nsf', 'c', 'query exists'), '')
r = zephlink('DatabaseCreate')
fails = fails + expect('create without path', r, 100000)

/* Open: the ID and the eleven tails of a fresh database. */
r = zephlink('databaseopen', 'plain.nsf', 'db')
fails = fails + expect('open', r, 0)
fails = fails + expect('id length', length(db), 2)
fails = fails + expect('tail count', db.0, 11)
fails = fails + expect('no tail 10', symbol('db.10'), 'LIT')
fails = fails + expect('title', db.1, '')
fails = fails + expect('replica id length', length(db.2.1), 8)
fails = fails + expect('replication flags', db.2.2, 'REPLFLG_PRIORITY_MED')
fails = fails + expect('cutoff interval', db.2.3, 0)
fails = fails + expect('cutoff time', c2x(db.2.4), copies('00', 8))
fails = fails + expect('non-data modified length', length(db.4), 8)
fails = fails + expect('database id length', length(db.5), 8)
fails = fails + expect('database id is not the replica id', db.5 \== db.2.1, 1)
fails = fails + expect('build version', datatype(db.6, 'W') & db.6 >= 1, 1)
fails = fails + expect('categories', db.7, '')
fails = fails + expect('template name', db.8, '')
fails = fails + expect('inherited template', db.9, '')
/* Nothing changed since creation: the later time is the non-data time. */
fails = fails + expect('last modified', c2x(db.3), c2x(db.4))
fails = fails + expect('space used', datatype(db.11, 'W') & db.11 > 0, 1)
fails = fails + expect('space free', datatype(db.12, 'W'), 1)

/* A new document makes the data time the later one. */
address system 'talvorin-test-notes create plain.nsf 1' with output stem created.
r = zephlink('DatabaseOpen', 'plain.nsf', 'again')
r = zephlink('TimeDateCompare', again.3, again.4, 'order')
fails = fails + expect('data time is later', order, 1)
fails = fails + expect('second open has its own id', again \== db, 1)
fails = fails + expect('same replica', again.2.1 == db.2.1, 1)

/* Options, since-time, missing arguments. */
fails = fails + expect('open with options', zephlink('DatabaseOpen', 'plain.nsf', 'opt', '', 'dbopen_purge  DBOPEN_NOLOG'), 0)
fails = fails + expect('open with since', zephlink('DatabaseOpen', 'plain.nsf', 'since', db.4), 0)
r = zephlink('DatabaseOpen', 'plain.nsf', 'bad1', '', 'DBOPEN_PURGE,DBOPEN_NOLOG')
fails = fails + lines('unknown option', '300004', 'Bad Parameter: 4', 'DBOPEN_PURGE,DBOPEN_NOLOG',,
                      'Error getting DB_OPEN_FLAGS', 'DATABASEOPEN', PREVIOUS)
fails = fails + expect('unknown option sets nothing', symbol('bad1'), 'LIT')
r = zephlink('DatabaseOpen', 'plain.nsf', 'bad2', copies('x', 9))
fails = fails + lines('long since-time', '300003', 'Bad Parameter: 3', 'Parameter value was too long for datatype',,
                      'DATABASEOPEN', PREVIOUS)
r = zephlink('DatabaseOpen', '', 'bad3')
fails = fails + expect('empty path', r, 300001)
r = zephlink('DatabaseOpen', 'plain.nsf')
fails = fails + expect('no name argument', r, 100000)

/* Without a name the database is opened and closed again: it can be deleted. */
call zephlink 'DatabaseCreate', 'scratch.nsf'
r = zephlink('DatabaseOpen', 'scratch.nsf', '')
fails = fails + lines('empty name', '200002', 'Error setting a REXX variable name specified in parameter: 2',,
                      'DATABASEOPEN', PREVIOUS)
fails = fails + expect('empty name leaves it closed', zephlink('DatabaseDelete', 'scratch.nsf'), 0)
call zephlink 'DatabaseCreate', 'scratch.nsf'
r = zephlink('DatabaseOpen', 'scratch.nsf', 'bad name')
fails = fails + expect('invalid name', r, 200002)
fails = fails + expect('invalid name leaves it closed', zephlink('DatabaseDelete', 'scratch.nsf'), 0)

/* A directory is no database: 71006, and nothing is set. */
dirs.0 = 3; dirs.1 = 'sub'; dirs.2 = 'sub/deep/'; dirs.3 = 'SUB'
do i = 1 to dirs.0
  drop dirdb
  r = zephlink('DatabaseOpen', dirs.i, 'dirdb')
  fails = fails + lines('directory' dirs.i, '71006', 'UNKNOWN REXX ERROR',,
                        'Must give database path name, not directory path.', 'DATABASEOPEN', PREVIOUS)
  fails = fails + expect('directory sets nothing' dirs.i, symbol('dirdb'), 'LIT')
end

/* IDs: one byte is the low byte alone (handles have a high byte, so it names
   no open database), three bytes are refused, the empty ID is 0. */
r = zephlink('DatabaseInfoSet', left(db, 1), 'x')
fails = fails + lines('one-byte id', '71002', 'UNKNOWN REXX ERROR', NOT_OPEN, 'DATABASEINFOSET', PREVIOUS)
r = zephlink('DatabaseInfoSet', db || '00'x, 'x')
fails = fails + lines('three-byte id', '300001', 'Bad Parameter: 1', 'Parameter value was too long for datatype',,
                      'DATABASEINFOSET', PREVIOUS)
fails = fails + expect('empty id', zephlink('DatabaseInfoSet', '', 'x'), 71002)
r = zephlink('DatabaseClose', db || 'zz')
fails = fails + lines('close three-byte id', '300001', 'Bad Parameter: 1', 'Parameter value was too long for datatype',,
                      'DATABASECLOSE', PREVIOUS)

/* Close: the ID is gone for every operation; closing again is harmless. */
fails = fails + expect('close', zephlink('DatabaseClose', db), 0)
fails = fails + expect('close again', zephlink('DatabaseClose', db), 0)
fails = fails + expect('close never opened', zephlink('DatabaseClose', 'zz'), 0)
fails = fails + expect('close empty id', zephlink('DatabaseClose', ''), 0)
ops = 'DatabaseInfoSet DatabaseReplicaInfoSet DatabaseDeletions'
do i = 1 to words(ops)
  op = word(ops, i)
  r = zephlink(op, db, 'db.2')
  fails = fails + lines('closed id' op, '71002', 'UNKNOWN REXX ERROR', NOT_OPEN, translate(op), PREVIOUS)
end
r = zephlink('DatabaseCopy', again, db)
fails = fails + lines('closed destination', '71002', 'UNKNOWN REXX ERROR', NOT_OPEN, 'DATABASECOPY', PREVIOUS)
r = zephlink('DatabaseCopy', db, again)
fails = fails + lines('closed source', '71002', 'UNKNOWN REXX ERROR', NOT_OPEN, 'DATABASECOPY', PREVIOUS)
fails = fails + expect('other id still open', zephlink('DatabaseInfoSet', again, 'still'), 0)
fails = fails + expect('close needs an id', zephlink('DatabaseClose'), 100000)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* The database class of path, as the runtime reports it. */
dbClass: procedure
  address system 'talvorin-test-notes class' arg(1) with output stem out.
  if rc <> 0 | out.0 <> 1 then return 'error' rc
  return out.1

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0

/* notesFailure label, code, operation: the lines of a failing Notes status. */
notesFailure: procedure expose zephlink_last_error.
  parse arg label, code, operation
  bad = expect(label 'line 0', zephlink_last_error.0, 7)
  bad = bad + expect(label 'code', zephlink_last_error.1, code)
  bad = bad + expect(label 'rc', zephlink_last_error.2, 'Notes rc='code)
  bad = bad + expect(label 'text', left(zephlink_last_error.3, 22), 'Error text from Notes:')
  bad = bad + expect(label 'text given', length(zephlink_last_error.3) > 22, 1)
  bad = bad + expect(label 'subsystem', zephlink_last_error.4, 'Notes Subsystem=PKG_NSF')
  bad = bad + expect(label 'local', zephlink_last_error.5, 'Notes error occured on the LOCAL system')
  bad = bad + expect(label 'operation', zephlink_last_error.6, operation)
  bad = bad + expect(label 'previous', zephlink_last_error.7, 'Previous function terminated with a non-zero return code.')
  return bad > 0
