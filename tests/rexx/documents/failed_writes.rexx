/* A failing DocWrite saves nothing: for several kinds of bad entry, placed
   first, in the middle and last of the stem, neither a NEW write (no note is
   made) nor an UPDATE (the document reads back as before, sequence
   included) changes the database. Then the argument, mode, count, name and
   action failures with their codes and texts. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
FILE_NOT_FOUND = 515
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'fail.nsf'
call zephlink 'DatabaseOpen', 'fail.nsf', 'db'

/* The document the UPDATE cases try to change. */
k.2.0 = 2
k.2.1.1 = 'Keep'; k.2.1.2 = 'TYPE_TEXT'; k.2.1.3 = 'original'
k.2.2.1 = 'Other'; k.2.2.2 = 'TYPE_NUMBER'; k.2.2.3 = 1
call zephlink 'DocWrite', db, 'k'
id = k.1
call zephlink 'DocRead', db, id, 'before'
notes = noteCount()

/* kind: expected code */
kinds = 'type:300002 colon:300002 large:71601 file:'FILE_NOT_FOUND 'action:300002 time:300002'
do i = 1 to words(kinds)
  parse value word(kinds, i) with kind ':' code
  do position = 1 to 5 by 2
    call build 'NEW', kind, position
    fails = fails + expect('new' kind position, zephlink('DocWrite', db, 'w'), code)
    fails = fails + expect('new' kind position 'no note', noteCount(), notes)
    call build 'UPDATE', kind, position
    fails = fails + expect('update' kind position, zephlink('DocWrite', db, 'w', 'UPDATE'), code)
    drop after.
    call zephlink 'DocRead', db, id, 'after'
    fails = fails + expect('update' kind position 'unchanged', same(), 1)
  end
end

/* Arguments. */
w.2.0 = 0
r = zephlink('DocWrite', 'zz', 'w')
fails = fails + expect('bad database', r zephlink_last_error.4, '300001 Gave a bad database handle')
fails = fails + expect('no stem', zephlink('DocWrite', db, ''), 300002)
fails = fails + expect('long stem', zephlink('DocWrite', db, copies('s', 231)), 300002)
fails = fails + expect('one argument', zephlink('DocWrite', db), 100000)
r = zephlink('DocWrite', db, 'w', ' write ')
fails = fails + expect('unknown mode', r zephlink_last_error.3, '300003 WRITE')
fails = fails + expect('renew means new', zephlink('DocWrite', db, 'w', 'renew'), 0)
fails = fails + expect('renew made a note', noteCount(), notes + 1)
notes = notes + 1
fails = fails + expect('long since', zephlink('DocWrite', db, 'w', 'NEW', '123456789'), 300004)

/* The entry count must be set. */
drop w.
r = zephlink('DocWrite', db, 'w')
fails = fails + expect('no count', r, 2)
fails = fails + expect('no count texts', zephlink_last_error.3 '/' zephlink_last_error.4 '/' zephlink_last_error.5,,
                       'REXX Variable is not set, default not allowed. / Error Getting Number of Fields to process. /',
                       'If not updating any fields, then set nnn.2.0=0.')
/* UPDATE needs a readable S.1 that names a document. */
drop w.
w.2.0 = 0
r = zephlink('DocWrite', db, 'w', 'UPDATE')
fails = fails + expect('no note id', r, 300002)
last = zephlink_last_error.0 - 2
fails = fails + expect('no note id text', zephlink_last_error.last, 'Error Getting DOCID value')
w.1 = '00F00000'x
fails = fails + expect('unknown note id', zephlink('DocWrite', db, 'w', 'UPDATE'), 300002)

/* Names: 32 characters pass, 33 fail with 71201. */
drop w.
w.2.0 = 1; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'x'
w.2.1.1 = copies('n', 32)
fails = fails + expect('32 characters', zephlink('DocWrite', db, 'w'), 0)
w.2.1.1 = copies('n', 33)
fails = fails + expect('33 characters', zephlink('DocWrite', db, 'w'), 71201)
fails = fails + expect('33 characters text', zephlink_last_error.3, 'LNField Field name too long')
notes = notes + 1
/* ADD of a field the document has: 71102; UPDATE of a field it lacks adds it. */
drop w.
w.1 = id; w.2.0 = 1; w.2.1.1 = 'KEEP'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'again'; w.2.1.5 = 'ADD'
r = zephlink('DocWrite', db, 'w', 'UPDATE')
fails = fails + expect('add existing', r, 71102)
fails = fails + expect('add existing texts', zephlink_last_error.3 '/' zephlink_last_error.4 '/' zephlink_last_error.5,,
                       'A field with the same name already exists in this document. / KEEP / w.2.1.4')
/* An entry without a reader (TYPE_ERROR) adds nothing and the write goes on. */
drop w.
w.2.0 = 2
w.2.1.1 = 'Broken'; w.2.1.2 = 'TYPE_ERROR'; w.2.1.3 = 'x'; w.2.1.5 = 'ADD'
w.2.2.1 = 'Fine'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = 'y'
fails = fails + expect('no reader', zephlink('DocWrite', db, 'w'), 0)
call zephlink 'DocRead', db, w.1, 'r'
fails = fails + expect('no reader entries', r.2.0 r.2.1.1, '1 Fine')
/* Unknown action: the text, the message, the variable. */
drop w.
w.2.0 = 1; w.2.1.5 = 'perhaps'
r = zephlink('DocWrite', db, 'w')
fails = fails + expect('unknown action', r zephlink_last_error.3 '/' zephlink_last_error.4 '/' zephlink_last_error.5,,
                       '300002 PERHAPS / Unknown String, expecting IGNORE, ADD, UPDATE, or DELETE / w.2.1.5')
/* Number pairs: a missing pair is 0:0; a missing colon fails. */
drop w.
w.2.0 = 1; w.2.1.1 = 'P'; w.2.1.2 = 'TYPE_NUMBER_RANGE'; w.2.1.3.2.0 = 2; w.2.1.3.2.1 = ' 1.5 : 2abc'
fails = fails + expect('pairs', zephlink('DocWrite', db, 'w'), 0)
call zephlink 'DocRead', db, w.1, 'r'
fails = fails + expect('pairs read', r.2.1.3.1.0 r.2.1.3.2.0 r.2.1.3.2.1 r.2.1.3.2.2, '0 2 1.5:2 0:0')
w.2.1.3.2.2 = 5
r = zephlink('DocWrite', db, 'w')
fails = fails + expect('no colon', r zephlink_last_error.3 '/' zephlink_last_error.4, '300002 w.2.1.3.2.2 /',
                       "Missing ':' seperator between number range pair")

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* build mode, kind, position: stem w of five entries, the bad one at position. */
build:
  parse arg mode, kind, position
  drop w.
  if mode == 'UPDATE' then w.1 = id
  w.2.0 = 5
  do j = 1 to 5
    w.2.j.1 = 'Good'j; w.2.j.2 = 'TYPE_TEXT'; w.2.j.3 = 'value' j; w.2.j.5 = 'UPDATE'
  end
  w.2.2.1 = 'Keep'; w.2.2.3 = 'changed'
  w.2.4.1 = 'Other'; w.2.4.5 = 'DELETE'
  p = position
  select
    when kind == 'type' then w.2.p.2 = 'TYPE_NOPE'
    when kind == 'colon' then do; w.2.p.2 = 'TYPE_NUMBER_RANGE'; w.2.p.3.2.0 = 1; w.2.p.3.2.1 = '5'; end
    when kind == 'large' then do
      w.2.p.2 = 'TYPE_TEXT_LIST'; w.2.p.3.0 = 3
      w.2.p.3.1 = copies('a', 30000); w.2.p.3.2 = copies('b', 30000); w.2.p.3.3 = copies('c', 4300)
    end
    when kind == 'file' then do
      w.2.p.2 = 'TYPE_OBJECT'; w.2.p.3.1 = 'OBJECT_FILE'; w.2.p.3.2 = 'missing.bin'; w.2.p.3.4 = 'none'
    end
    when kind == 'action' then w.2.p.5 = 'CHANGE'
    when kind == 'time' then do; w.2.p.2 = 'TYPE_TIME'; w.2.p.3 = '123456789'; end
  end
  return

/* Notes in the database: every note DatabaseDeletions examines. */
noteCount: procedure expose db
  call zephlink 'DatabaseDeletions', db, 'examined'
  return examined

/* Whether after. holds what before. held: header and every entry. */
same: procedure expose before. after.
  if after.7.3 \== before.7.3 | after.3 \== before.3 | after.2.0 \== before.2.0 then return 0
  do j = 1 to before.2.0
    if after.2.j.1 \== before.2.j.1 | after.2.j.3 \== before.2.j.3 then return 0
  end
  return 1
