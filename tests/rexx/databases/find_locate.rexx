/* DatabaseFind and DatabaseLocateByReplicaID over a small tree of databases,
   a plain file and an empty directory: recursion, file types, the stem of a
   search that finds nothing, the argument limits, and paths deeper than the
   old 100-byte limit. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
FILE_NOT_FOUND = 515       /* Notes: PKG_NSF + 3 */
REPLICA_NOT_FOUND = 527    /* Notes: PKG_NSF + 15 */
SEARCH_FLAGS = 542         /* Notes: PKG_NSF + 30 */
OPEN_DIRECTORY = 'Error opening directory to find database by replica ID.'
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'
deep = 'long/' || copies('d', 60) || '/' || copies('e', 50) || '.nsf'
paths = 'top.nsf sub/mid.nsf sub/deeper/low.ntf' deep
do i = 1 to words(paths)
  path = word(paths, i)
  fails = fails + expect('create' path, zephlink('DatabaseCreate', path), 0)
end
call lineout 'sub/notes.txt', 'not a database'
call lineout 'sub/notes.txt'
address system 'mkdir empty'
call zephlink 'DatabaseOpen', 'top.nsf', 'top'
call zephlink 'DatabaseInfoSet', top, 'Top Title'

/* Find: by default every database below, in byte order of the paths. */
fails = fails + expect('find all', zephlink('DatabaseFind', '', 'f'), 0)
fails = fails + found('all', deep 'sub/deeper/low.ntf sub/mid.nsf top.nsf')
fails = fails + expect('type', f.1.1, '$NOTEFILE')
fails = fails + expect('size', f.4.2, stream('top.nsf', 'c', 'query size'))
drop f.
fails = fails + expect('find sub', zephlink('DatabaseFind', 'sub', 'f'), 0)
fails = fails + found('sub recursive', 'sub/deeper/low.ntf sub/mid.nsf')
drop f.
fails = fails + expect('find sub flat', zephlink('DatabaseFind', 'sub', 'f', 'file_dbany'), 0)
fails = fails + found('sub flat', 'sub/mid.nsf')
drop f.
fails = fails + expect('find any file', zephlink('DatabaseFind', 'sub', 'f', 'FILE_ANY FILE_RECURSE'), 0)
fails = fails + found('any file', 'sub/deeper/low.ntf sub/mid.nsf sub/notes.txt')
fails = fails + expect('plain file type', f.3.1, '$FILE')
fails = fails + expect('plain file size', f.3.2, stream('sub/notes.txt', 'c', 'query size'))
drop f.
fails = fails + expect('find dirs', zephlink('DatabaseFind', '', 'f', 'FILE_DIRSONLY'), 0)
fails = fails + found('dirs', 'empty long sub')
fails = fails + expect('dir type', f.1.1, '$DIR')

/* Nothing found: stem.0 is 0, and no element is set. */
f.1 = 'stale'
fails = fails + expect('find in empty', zephlink('DatabaseFind', 'empty', 'f'), 0)
fails = fails + expect('empty count', f.0, 0)
fails = fails + expect('empty keeps other tails', f.1, 'stale')
r = zephlink('DatabaseFind', 'top.nsf', 'g')
fails = fails + notesFailure('find in a database', SEARCH_FLAGS, 'DATABASEFIND')
fails = fails + expect('database sets nothing', symbol('g.0'), 'LIT')

/* Argument limits. */
r = zephlink('DatabaseFind', copies('x', 101), 'f')
fails = fails + lines('101 characters', '300001', 'Bad Parameter: 1', 'Error, path is too long', 'DATABASEFIND',,
                      PREVIOUS)
r = zephlink('DatabaseFind', copies('x', 100), 'f')
fails = fails + notesFailure('100 characters', FILE_NOT_FOUND, 'DATABASEFIND', OPEN_DIRECTORY)
r = zephlink('DatabaseFind', 'sub', ' ')
fails = fails + lines('no stem', '300002', 'Bad Parameter: 2', 'Error, variable name is too long', 'DATABASEFIND',,
                      PREVIOUS)
r = zephlink('DatabaseFind', 'sub', 'f', 'FILE_DBANY FILE_BOGUS FILE_WORSE')
fails = fails + lines('unknown type', '300003', 'Bad Parameter: 3', 'FILE_BOGUS', 'FILE_WORSE',,
                      'Error getting FILE_FLAGS', 'DATABASEFIND', PREVIOUS)
fails = fails + expect('find without stem', zephlink('DatabaseFind', 'sub'), 100000)
r = zephlink('DatabaseFind', 'sub', '1bad')
fails = fails + expect('bad stem name', r, 200002)
fails = fails + expect('bad stem text', zephlink_last_error.5, 'Error returning file_path')

/* Locate by replica ID: found below the directory, however deep. */
paths = 'sub/mid.nsf sub/deeper/low.ntf' deep
do i = 1 to words(paths)
  path = word(paths, i)
  call zephlink 'DatabaseOpen', path, 'db'
  call zephlink 'DatabaseClose', db
  fails = fails + expect('locate' path, zephlink('DatabaseLocateByReplicaID', '', db.2.1, 'where'), 0)
  fails = fails + expect('located' path, where, path)
  if path == 'sub/mid.nsf' then mid = db.2.1
end
fails = fails + expect('deep path length', length(where) > 99, 1)
fails = fails + expect('locate in sub', zephlink('DatabaseLocateByReplicaID', 'sub', mid, 'where'), 0)
fails = fails + expect('located in sub', where, 'sub/mid.nsf')
drop where
r = zephlink('DatabaseLocateByReplicaID', 'sub/deeper', mid, 'where')
fails = fails + notesFailure('not below', REPLICA_NOT_FOUND, 'DATABASELOCATEBYREPLICAID')
fails = fails + expect('not below sets nothing', symbol('where'), 'LIT')
r = zephlink('DatabaseLocateByReplicaID', 'nowhere', mid, 'where')
fails = fails + notesFailure('no directory', FILE_NOT_FOUND, 'DATABASELOCATEBYREPLICAID', OPEN_DIRECTORY)
r = zephlink('DatabaseLocateByReplicaID', '', mid || 'x', 'where')
fails = fails + lines('long replica id', '300002', 'Bad Parameter: 2', 'Parameter value was too long for datatype',,
                      'DATABASELOCATEBYREPLICAID', PREVIOUS)
fails = fails + expect('locate bad name', zephlink('DatabaseLocateByReplicaID', '', mid, '1bad'), 200003)
fails = fails + expect('locate without var', zephlink('DatabaseLocateByReplicaID', '', mid), 100000)

/* The searches closed their directories: the open database is the only one left. */
fails = fails + expect('top still open', zephlink('DatabaseInfoSet', top, 'Still'), 0)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* found label, paths: f.0 and f.1 ... hold exactly these paths. */
found: procedure expose f.
  parse arg label, paths
  bad = expect(label 'count', f.0, words(paths))
  do i = 1 to words(paths)
    bad = bad + expect(label i, f.i, word(paths, i))
  end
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

/* notesFailure label, code, operation [, text]: the lines of a failing Notes
   status, with the operation's own text after them when given. */
notesFailure: procedure expose zephlink_last_error.
  parse arg label, code, operation, text
  next = 6
  if text <> '' then next = 7
  bad = expect(label 'line 0', zephlink_last_error.0, next + 1)
  bad = bad + expect(label 'code', zephlink_last_error.1, code)
  bad = bad + expect(label 'rc', zephlink_last_error.2, 'Notes rc='code)
  bad = bad + expect(label 'text', left(zephlink_last_error.3, 22), 'Error text from Notes:')
  bad = bad + expect(label 'text given', length(zephlink_last_error.3) > 22, 1)
  bad = bad + expect(label 'subsystem', zephlink_last_error.4, 'Notes Subsystem=PKG_NSF')
  bad = bad + expect(label 'local', zephlink_last_error.5, 'Notes error occured on the LOCAL system')
  if text <> '' then bad = bad + expect(label 'own text', zephlink_last_error.6, text)
  bad = bad + expect(label 'operation', zephlink_last_error.next, operation)
  next = next + 1
  bad = bad + expect(label 'previous', zephlink_last_error.next, 'Previous function terminated with a non-zero return code.')
  return bad > 0
