/* DatabaseDelete, and what the database operations make of files that are
   missing, are no database, or are damaged: a Notes status with its texts,
   never a crash, and the file left exactly as it was. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
NOT_NSF = 514           /* Notes: PKG_NSF + 2 */
FILE_NOT_FOUND = 515    /* PKG_NSF + 3 */
DAMAGED_DB = 516        /* PKG_NSF + 4 */
IS_DIRECTORY = 519      /* PKG_NSF + 7 */
DB_IN_USE = 533         /* PKG_NSF + 21 */
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'

/* Delete: refused while this program has the database open, then done. */
call zephlink 'DatabaseCreate', 'gone.nsf'
call zephlink 'DatabaseOpen', 'gone.nsf', 'gone'
r = zephlink('DatabaseDelete', 'gone.nsf')
fails = fails + notesFailure('delete open', DB_IN_USE, 'DATABASEDELETE')
call zephlink 'DatabaseClose', gone
fails = fails + expect('delete', zephlink('DatabaseDelete', 'gone.nsf'), 0)
fails = fails + expect('file gone', stream('gone.nsf', 'c', 'query exists'), '')
call zephlink 'DatabaseFind', '', 'f'
fails = fails + expect('not found any more', f.0, 0)
r = zephlink('DatabaseDelete', 'gone.nsf')
fails = fails + notesFailure('delete missing', FILE_NOT_FOUND, 'DATABASEDELETE')
r = zephlink('DatabaseDelete', '')
fails = fails + lines('delete empty', '300001', 'Bad Parameter: 1', 'DATABASEDELETE', PREVIOUS)
fails = fails + expect('delete no path', zephlink('DatabaseDelete'), 100000)
address system 'mkdir folder'
r = zephlink('DatabaseDelete', 'folder')
fails = fails + notesFailure('delete directory', IS_DIRECTORY, 'DATABASEDELETE')

/* A missing file. */
drop db
r = zephlink('DatabaseOpen', 'missing.nsf', 'db')
fails = fails + notesFailure('open missing', FILE_NOT_FOUND, 'DATABASEOPEN')
fails = fails + expect('missing sets nothing', symbol('db'), 'LIT')

/* Files that are no database: text, an empty file, a database of another
   program. Open, delete and create over them are refused; they stay as they were. */
call charout 'text.nsf', 'Dear diary,' || '0a'x
call charout 'text.nsf'
call charout 'empty.nsf', ''
call charout 'empty.nsf'
call charout 'other.nsf', 'SQLite format 3' || '00'x || copies('00'x, 84)
call charout 'other.nsf'
files = 'text.nsf empty.nsf other.nsf'
do i = 1 to words(files)
  file = word(files, i)
  kept = contents(file)
  r = zephlink('DatabaseOpen', file, 'db')
  fails = fails + notesFailure('open' file, NOT_NSF, 'DATABASEOPEN')
  r = zephlink('DatabaseDelete', file)
  fails = fails + notesFailure('delete' file, NOT_NSF, 'DATABASEDELETE')
  r = zephlink('DatabaseCreate', file, '', 1)
  fails = fails + notesFailure('create over' file, NOT_NSF, 'DATABASECREATE')
  r = zephlink('DatabaseCompact', file)
  fails = fails + expect('compact' file, r, NOT_NSF)
  fails = fails + expect(file 'unchanged', c2x(contents(file)), c2x(kept))
end

/* Damaged databases: one cut short, one overwritten inside. */
call zephlink 'DatabaseCreate', 'good.nsf'
address system 'talvorin-test-notes create good.nsf 50' with output stem made.
whole = contents('good.nsf')
fails = fails + expect('good size', length(whole) >= 8192, 1)
call charout 'short.nsf', left(whole, length(whole) - 1000)
call charout 'short.nsf'
r = zephlink('DatabaseOpen', 'short.nsf', 'db')
fails = fails + notesFailure('open short', DAMAGED_DB, 'DATABASEOPEN')
call charout 'scribbled.nsf', left(whole, 4096) || copies('DEADBEEF'x, (length(whole) - 4096) % 4)
call charout 'scribbled.nsf'
r = zephlink('DatabaseOpen', 'scribbled.nsf', 'db', '', 'DBOPEN_FORCE_FIXUP')
fails = fails + notesFailure('open scribbled', DAMAGED_DB, 'DATABASEOPEN')
damaged = 'short.nsf scribbled.nsf'
do i = 1 to words(damaged)
  file = word(damaged, i)
  kept = contents(file)
  call zephlink 'DatabaseOpen', file, 'db'
  call zephlink 'DatabaseCompact', file
  call zephlink 'DatabaseCreate', file
  fails = fails + expect(file 'not made worse', c2x(contents(file)) == c2x(kept), 1)
end
/* A damaged database may be deleted. */
fails = fails + expect('delete damaged', zephlink('DatabaseDelete', 'short.nsf'), 0)
fails = fails + expect('good still good', zephlink('DatabaseOpen', 'good.nsf', 'db'), 0)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* contents file: every byte of the file. */
contents: procedure
  file = arg(1)
  size = stream(file, 'c', 'query size')
  if size = 0 then return ''
  bytes = charin(file, 1, size)
  call stream file, 'c', 'close'
  return bytes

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
