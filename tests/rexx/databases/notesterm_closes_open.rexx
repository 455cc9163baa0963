/* NotesTerm with two databases still open: it closes both and succeeds
   without a text, what was written through them stays, and the next worker
   knows neither ID. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
NOT_OPEN = 'Must Open the Database before using this function'
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'one.nsf'
call zephlink 'DatabaseCreate', 'two.nsf'
fails = fails + expect('open one', zephlink('DatabaseOpen', 'one.nsf', 'ids.1'), 0)
fails = fails + expect('open two', zephlink('DatabaseOpen', 'two.nsf', 'ids.2'), 0)
fails = fails + expect('title one', zephlink('DatabaseInfoSet', ids.1, 'First'), 0)
fails = fails + expect('title two', zephlink('DatabaseInfoSet', ids.2, 'Second'), 0)
/* A failed call leaves a known stem behind; NotesTerm adds nothing to it. */
call zephlink 'DatabaseClose', 'toolong'
fails = fails + expect('marker', zephlink_last_error.1, 300001)

fails = fails + expect('notesterm', zephlink('NotesTerm'), 0)
fails = fails + expect('notesterm leaves no text', zephlink_last_error.0 zephlink_last_error.1, '5 300001')

fails = fails + expect('notesinit again', zephlink('NotesInit', 'Q'), 0)
do i = 1 to 2
  r = zephlink('DatabaseInfoSet', ids.i, 'Third')
  fails = fails + expect('old id' i, r, 71002)
  fails = fails + expect('old id' i 'text', zephlink_last_error.3, NOT_OPEN)
  fails = fails + expect('old id' i 'close', zephlink('DatabaseClose', ids.i), 0)
end
/* The files were closed cleanly: they open, keep their titles and can go. */
files = 'one.nsf two.nsf'
titles = 'First Second'
do i = 1 to 2
  fails = fails + expect('reopen' i, zephlink('DatabaseOpen', word(files, i), 'again'), 0)
  fails = fails + expect('kept title' i, again.1, word(titles, i))
  fails = fails + expect('close' i, zephlink('DatabaseClose', again), 0)
  fails = fails + expect('delete' i, zephlink('DatabaseDelete', word(files, i)), 0)
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
