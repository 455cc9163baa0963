/* DatabaseView over more documents than one read of entries returns: the
   reads go on while the runtime signals more, and every document comes once,
   in view order. The documents are made by talvorin-test-notes, the view by
   DocWrite. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
COUNT = 16500   /* one read returns at most 16000 note IDs */
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'many.nsf'
address system 'talvorin-test-notes create many.nsf' COUNT with output stem made.
fails = fails + expect('notes made', made.0, COUNT)
call zephlink 'DatabaseOpen', 'many.nsf', 'db'

/* Numbered notes, highest number first. */
drop w.
w.4 = 'DOC_CLASS_VIEW'; w.4..5 = 'UPDATE'
w.2.0 = 3
w.2.1.1 = '$TITLE'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'Numbered'
w.2.2.1 = '$ColumnFormulas'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = '@TextToNumber(@Right(Subject; " "))'
w.2.3.1 = '$ColumnOptions'; w.2.3.2 = 'TYPE_TEXT'; w.2.3.3 = 'SORT_DESCENDING'
fails = fails + expect('view', zephlink('DocWrite', db, 'w'), 0)

fails = fails + expect('read', zephlink('DatabaseView', db, 'Numbered', 's'), 0)
fails = fails + expect('every document', s.0, COUNT)
wrong = 0
do k = 1 to s.0
  j = COUNT + 1 - k
  if c2d(reverse(s.k)) \= made.j then wrong = wrong + 1
end
fails = fails + expect('in view order, each once', wrong, 0)
/* A key lookup near the end: its position counts every document before it. */
drop key.
key.0 = 1; key.1.1 = 'TYPE_NUMBER'; key.1.2 = 3
fails = fails + expect('key', zephlink('DatabaseView', db, 'Numbered', 's', '', 'key', 'pos', 'n'), 0)
fails = fails + expect('key position', pos n, COUNT - 2 1)
fails = fails + expect('key document', c2d(reverse(value('s.'pos))), made.3)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
