/* DocDelete leaves a deletion stub: DocRead answers 549 and still writes the
   stub's header (S.1, S.3, S.4, S.7) but no entries or privileges, and
   DatabaseDeletions lists it. Update flags, and what DocDelete refuses. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
NOTE_DELETED = 549
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'stubs.nsf'
call zephlink 'DatabaseOpen', 'stubs.nsf', 'db'

do k = 1 to 3
  drop s.
  s.2.0 = 1; s.2.1.1 = 'Subject'; s.2.1.2 = 'TYPE_TEXT'; s.2.1.3 = 'document' k
  call zephlink 'DocWrite', db, 's'
  id.k = s.1
end
call zephlink 'DocRead', db, id.1, 'before'

fails = fails + expect('delete', zephlink('DocDelete', db, id.1), 0)
drop r.
r.2.0 = 'stale'; r.5.1 = 'stale'
fails = fails + expect('read stub', zephlink('DocRead', db, id.1, 'r'), NOTE_DELETED)
fails = fails + expect('stub note id', c2x(r.1), c2x(id.1))
fails = fails + expect('stub unid', c2x(r.7.1 || r.7.2), c2x(before.7.1 || before.7.2))
fails = fails + expect('stub sequence advanced', r.7.3 > before.7.3, 1)
fails = fails + expect('stub class', r.4, before.4)
fails = fails + expect('stub modified', length(r.3), 8)
fails = fails + expect('stub entries untouched', r.2.0 r.5.1, 'stale stale')
fails = fails + expect('stub read text', zephlink_last_error.2, 'Notes rc='NOTE_DELETED)

/* UPDATE_NOREVISION keeps the sequence of the stub; flags in any case. */
call zephlink 'DocRead', db, id.2, 'before'
fails = fails + expect('delete no revision', zephlink('DocDelete', db, id.2, ' update_norevision '), 0)
call zephlink 'DocRead', db, id.2, 'r'
fails = fails + expect('no revision sequence', r.7.3, before.7.3)

fails = fails + expect('deletions', zephlink('DatabaseDeletions', db, 'examined', 'deleted', 'stubs'), 0)
fails = fails + expect('deleted count', deleted stubs.0, '2 2')
fails = fails + expect('stubs listed', c2x(stubs.1 stubs.2), c2x(id.1 id.2))

/* What DocDelete refuses: a stub, an unknown flag (nothing deleted), bad arguments. */
fails = fails + expect('delete stub', zephlink('DocDelete', db, id.1), 300002)
fails = fails + expect('unknown flag', zephlink('DocDelete', db, id.3, 'UPDATE_FORCE UPDATE_LATER'), 300003)
fails = fails + expect('unknown flag texts', zephlink_last_error.3 '/' zephlink_last_error.4,,
                       'UPDATE_LATER / Error getting UPDATE_FLAGS')
fails = fails + expect('unknown flag kept the document', zephlink('DocRead', db, id.3, 'r'), 0)
fails = fails + expect('no such note', zephlink('DocDelete', db, '00F00000'x), 300002)
fails = fails + expect('long note id', zephlink('DocDelete', db, id.3'x'), 300002)
fails = fails + expect('bad database', zephlink('DocDelete', 'zz', id.3), 300001)
fails = fails + expect('one argument', zephlink('DocDelete', db), 100000)
fails = fails + expect('force', zephlink('DocDelete', db, id.3, 'UPDATE_FORCE'), 0)
fails = fails + expect('all gone', zephlink('DatabaseDeletions', db, 'examined', 'deleted'), 0)
fails = fails + expect('all stubs', examined deleted, '3 3')

/* DocRead edge cases: an empty stem argument writes nothing; no such note. */
drop q.
fails = fails + expect('stub without stem', zephlink('DocRead', db, id.1, ''), NOTE_DELETED)
fails = fails + expect('no such note read', zephlink('DocRead', db, '00F00000'x, 'q') > 0, 1)
fails = fails + expect('nothing written', symbol('q.1'), 'LIT')
fails = fails + expect('read long id', zephlink('DocRead', db, id.1'x', 'q'), 300002)
fails = fails + expect('read two arguments', zephlink('DocRead', db, id.1), 100000)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
