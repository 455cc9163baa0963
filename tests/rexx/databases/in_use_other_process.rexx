/* A database open in one program is neither deleted nor replaced by
   another: while this program holds it open, a second program's
   DatabaseDelete and forced DatabaseCreate are refused with 533, and the
   documents this program writes afterwards are there for every program once
   it closes the database. Once it is closed the other program may delete it.
   The lock file beside an open database is never listed by DatabaseFind and
   goes with the last close. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
IN_USE = 533
data = value('NOTES_DATA', , 'ENVIRONMENT')
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('create', zephlink('DatabaseCreate', 'shared.nsf'), 0)
fails = fails + expect('open', zephlink('DatabaseOpen', 'shared.nsf', 'db'), 0)

/* The other program: each call's code and its Notes text, one line each. */
other = data'/other.rexx'
call lineout other, "call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'"
call lineout other, "call zephlink 'NotesInit', 'Q'"
call lineout other, "say zephlink('DatabaseDelete', 'shared.nsf') zephlink_last_error.3"
call lineout other, "say zephlink('DatabaseCreate', 'shared.nsf', '', 1) zephlink_last_error.3"
call lineout other, "say zephlink('DatabaseCreate', 'SHARED.NSF', 'DBCLASS_TEMPLATEFILE', 1)"
call lineout other, "call zephlink 'NotesTerm'"
call lineout other

TEXT = 'Error text from Notes:Database is open, in this or another process; close it first'
address system 'regina' other with output stem out.
fails = fails + expect('other: ran', rc out.0, 0 3)
fails = fails + expect('other: delete refused', out.1, IN_USE TEXT)
fails = fails + expect('other: replace refused', out.2, IN_USE TEXT)
fails = fails + expect('other: replace by another case refused', out.3, IN_USE)

do i = 1 to 5
  drop w.
  w.2.0 = 1; w.2.1.1 = 'Subject'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'After' i
  fails = fails + expect('write' i, zephlink('DocWrite', db, 'w'), 0)
end
fails = fails + expect('find lists no lock file', zephlink('DatabaseFind', '', 'found', 'FILE_ANY'), 0)
listed = ''
do i = 1 to found.0; listed = listed found.i; end
fails = fails + expect('find: the database, not its lock file', (wordpos('shared.nsf', listed) > 0) pos('-lock', listed), '1 0')
fails = fails + expect('close', zephlink('DatabaseClose', db), 0)
fails = fails + expect('the lock file went with the close', stream(data'/shared.nsf-lock', 'c', 'query exists'), '')

/* A fresh program sees the five documents. */
address system 'talvorin-test-notes list shared.nsf' with output stem notes.
fails = fails + expect('another program sees the writes', notes.0, 5)

/* Closed everywhere: the other program deletes it. */
address system 'regina' other with output stem out.
fails = fails + expect('other: delete once closed', word(out.1, 1), 0)
fails = fails + expect('other: then made anew', word(out.2, 1), 0)
fails = fails + expect('other: and replaced', word(out.3, 1), 0)
fails = fails + expect('no lock file left', stream(data'/shared.nsf-lock', 'c', 'query exists'), '')

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
