/* DatabaseInfoSet and DatabaseReplicaInfoSet: what DatabaseOpen reads back
   after each (through a second open, which reads the file anew), the fields
   an operation leaves alone, and the stems and values it refuses. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
DBINFO_TOO_LONG = 528     /* Notes: PKG_NSF + 16 */
DBINFO_BAD_TEXT = 529     /* Notes: PKG_NSF + 17 */
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'info.nsf'
call zephlink 'DatabaseOpen', 'info.nsf', 'db'

/* Information buffer: all four fields, then one alone. */
fails = fails + expect('set all', zephlink('DatabaseInfoSet', db, 'My Title', 'Cat', 'Class', 'Design'), 0)
fails = fails + info('all four', 'My Title', 'Cat', 'Class', 'Design')
fails = fails + expect('set field 2 only', zephlink('DatabaseInfoSet', db, , , 'Other'), 0)
fails = fails + info('field 2 only', 'My Title', 'Cat', 'Other', 'Design')
fails = fails + expect('set nothing', zephlink('DatabaseInfoSet', db), 100000)
fails = fails + expect('set no field', zephlink('DatabaseInfoSet', db, ''), 0)
fails = fails + info('no field', 'My Title', 'Cat', 'Other', 'Design')

/* Values longer than 127 characters: refused before anything is written. */
long = copies('t', 128)
r = zephlink('DatabaseInfoSet', db, long, 'New')
fails = fails + tooLong(2)
r = zephlink('DatabaseInfoSet', db, 'New', long)
fails = fails + tooLong(3)
r = zephlink('DatabaseInfoSet', db, 'New', , long)
fails = fails + tooLong(4)
r = zephlink('DatabaseInfoSet', db, 'New', , , long)
fails = fails + tooLong(5)
fails = fails + info('too long changes nothing', 'My Title', 'Cat', 'Other', 'Design')

/* Notes refuses a field when the four do not fit: the fields before it stay
   written, the ones after it are not touched. */
r = zephlink('DatabaseInfoSet', db, 'T', copies('c', 100), copies('k', 100), 'never')
fails = fails + notesFailure('fields too long', DBINFO_TOO_LONG, 'DATABASEINFOSET')
fails = fails + info('partly written', 'T', copies('c', 100), 'Other', 'Design')
/* A line end would shift the fields behind it. */
r = zephlink('DatabaseInfoSet', db, 'two' || '0a'x || 'lines')
fails = fails + notesFailure('line end', DBINFO_BAD_TEXT, 'DATABASEINFOSET')
fails = fails + info('line end changes nothing', 'T', copies('c', 100), 'Other', 'Design')

/* Replica information: read, change, write back, read again. */
r = zephlink('TimeDateCreate', 'cutoff', 0, 30, 12, 24, 12, 2023)
fails = fails + expect('cutoff time made', r, 0)
original = db.2.1
db.2.2 = 'replflg_disable REPLFLG_IGNORE_DELETES  REPLFLG_PRIORITY_HI'
db.2.3 = 90
db.2.4 = cutoff
fails = fails + expect('replica set', zephlink('DatabaseReplicaInfoSet', db, 'db.2'), 0)
fails = fails + replica('changed', original, 'REPLFLG_DISABLE REPLFLG_IGNORE_DELETES REPLFLG_PRIORITY_HI', 90,,
                        c2x(cutoff))
/* Only the replica ID given: the other three take their defaults. */
r1.1 = original
fails = fails + expect('replica defaults', zephlink('DatabaseReplicaInfoSet', db, 'r1'), 0)
fails = fails + replica('defaults', original, 'REPLFLG_PRIORITY_MED', 0, copies('FF', 8))
/* Low priority and a new replica ID (the file becomes a replica of another). */
call zephlink 'DatabaseCreate', 'other.nsf'
call zephlink 'DatabaseOpen', 'other.nsf', 'other'
r2.1 = other.2.1; r2.2 = 'REPLFLG_PRIORITY_LOW REPLFLG_NO_CHRONOS'; r2.3 = 7
fails = fails + expect('replica low', zephlink('DatabaseReplicaInfoSet', db, ' r2 '), 0)
fails = fails + replica('low', other.2.1, 'REPLFLG_NO_CHRONOS REPLFLG_PRIORITY_LOW', 7, copies('FF', 8))
/* The stem DatabaseOpen filled goes back unchanged. */
call zephlink 'DatabaseOpen', 'info.nsf', 'now'
fails = fails + expect('write back as read', zephlink('DatabaseReplicaInfoSet', db, 'now.2'), 0)
fails = fails + replica('as read', other.2.1, 'REPLFLG_NO_CHRONOS REPLFLG_PRIORITY_LOW', 7, copies('FF', 8))

/* Refused stems change nothing. */
r = zephlink('DatabaseReplicaInfoSet', db, 'unset')
fails = fails + lines('replica id unset', '300002', 'Bad Parameter: 2', 'unset.1',,
                      'REXX Variable is not set, default not allowed.', 'Error getting ReplicaID information',,
                      'DATABASEREPLICAINFOSET', PREVIOUS)
bad.1 = original; bad.2 = 'REPLFLG_BOGUS REPLFLG_DISABLE'
r = zephlink('DatabaseReplicaInfoSet', db, 'bad')
fails = fails + lines('unknown flag', '300002', 'Bad Parameter: 2', 'REPLFLG_BOGUS', 'Error getting REPLFLG_FLAGS',,
                      'bad.2', 'Error Getting previous variable from Rexx', 'DATABASEREPLICAINFOSET', PREVIOUS)
long.1 = original; long.4 = copies('x', 9)
r = zephlink('DatabaseReplicaInfoSet', db, 'long')
fails = fails + lines('long cutoff', '300002', 'Bad Parameter: 2', 'long.4',,
                      'String value in previouse rexx variable is too large.', 'Error getting Cutoff value',,
                      'DATABASEREPLICAINFOSET', PREVIOUS)
wide.1 = original || 'x'
r = zephlink('DatabaseReplicaInfoSet', db, 'wide')
fails = fails + lines('long replica id', '300002', 'Bad Parameter: 2', 'wide.1',,
                      'String value in previouse rexx variable is too large.', 'Error getting ReplicaID information',,
                      'DATABASEREPLICAINFOSET', PREVIOUS)
fails = fails + expect('empty stem', zephlink('DatabaseReplicaInfoSet', db, ''), 300002)
fails = fails + expect('bad stem name', zephlink('DatabaseReplicaInfoSet', db, '9x'), 300002)
fails = fails + expect('no stem', zephlink('DatabaseReplicaInfoSet', db), 100000)
fails = fails + replica('refused change nothing', other.2.1, 'REPLFLG_NO_CHRONOS REPLFLG_PRIORITY_LOW', 7,,
                        copies('FF', 8))

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* tooLong n: the lines of a value of argument n that is too long. */
tooLong: procedure expose zephlink_last_error.
  n = arg(1)
  return lines('too long' n, 300000 + n, 'Bad Parameter:' n, 'New database title is too long.',,
               'DATABASEINFOSET', 'Previous function terminated with a non-zero return code.')

/* info label, title, categories, class, design: what a new open reads. */
info: procedure
  parse arg label, title, categories, class, design
  if zephlink('DatabaseOpen', 'info.nsf', 'check') <> 0 then return expect(label 'open', 'failed', 'open')
  bad = expect(label 'title', check.1, title) + expect(label 'categories', check.7, categories)
  bad = bad + expect(label 'class', check.8, class) + expect(label 'design', check.9, design)
  call zephlink 'DatabaseClose', check
  return bad > 0

/* replica label, id, flags, interval, cutoff (hex): what a new open reads. */
replica: procedure
  parse arg label, id, flags, interval, cutoff
  if zephlink('DatabaseOpen', 'info.nsf', 'check') <> 0 then return expect(label 'open', 'failed', 'open')
  bad = expect(label 'replica id', c2x(check.2.1), c2x(id)) + expect(label 'flags', check.2.2, flags)
  bad = bad + expect(label 'interval', check.2.3, interval) + expect(label 'cutoff', c2x(check.2.4), cutoff)
  call zephlink 'DatabaseClose', check
  return bad > 0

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
