/* DatabaseCopy, DatabaseDeletions and DatabaseCompact on databases whose
   notes are made and deleted through the runtime's own API (the test-support
   program talvorin-test-notes): classes and since-times of a copy, the counts
   and note IDs of deletions, and the space a compaction gives back. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
FILE_NOT_FOUND = 515    /* Notes: PKG_NSF + 3 */
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'
do i = 1 to 5
  call zephlink 'DatabaseCreate', word('src.nsf dst.nsf all.nsf later.nsf big.nsf', i)
end
docs = notes('create src.nsf 5')
forms = notes('create src.nsf 2 4')
fails = fails + expect('notes made', words(docs) words(forms), '5 2')
call zephlink 'DatabaseOpen', 'src.nsf', 'src'
call zephlink 'DatabaseOpen', 'dst.nsf', 'dst'
call zephlink 'DatabaseOpen', 'all.nsf', 'all'
call zephlink 'DatabaseOpen', 'later.nsf', 'later'

/* Copy: documents by default, every class with DOC_CLASS_ALL. */
fails = fails + expect('copy', zephlink('DatabaseCopy', src, dst), 0)
fails = fails + expect('copied documents', listing('dst.nsf'), '1 Note 1;1 Note 2;1 Note 3;1 Note 4;1 Note 5;')
fails = fails + expect('copy all', zephlink('DatabaseCopy', src, all, '', 'DOC_CLASS_ALL'), 0)
fails = fails + expect('copied all', listing('all.nsf'),,
                       '1 Note 1;1 Note 2;1 Note 3;1 Note 4;1 Note 5;4 Note 1;4 Note 2;')
/* Since a time: only the notes changed after it. src.3 is the last change
   before the next two notes, which the file's clock puts strictly after it. */
call notes 'create src.nsf 2'
fails = fails + expect('copy since', zephlink('DatabaseCopy', src, later, src.3), 0)
fails = fails + expect('copied since', listing('later.nsf'), '1 Note 1;1 Note 2;')
/* Copying again replaces what the destination has: nothing doubles. */
fails = fails + expect('copy twice', zephlink('DatabaseCopy', src, dst), 0)
fails = fails + expect('copy twice count', words(translate(listing('dst.nsf'), ' ', ';')) / 3, 7)

r = zephlink('DatabaseCopy', src, dst, copies('x', 9))
fails = fails + lines('long since', '300003', 'Bad Parameter: 3', 'Parameter value was too long for datatype',,
                      'DATABASECOPY', PREVIOUS)
r = zephlink('DatabaseCopy', src, dst, '', 'DOC_CLASS_NOTE')
fails = fails + lines('unknown class', '300004', 'Bad Parameter: 4', 'DOC_CLASS_NOTE', 'Error getting DOC_CLASS_FLAGS',,
                      'DATABASECOPY', PREVIOUS)
fails = fails + expect('long source id', zephlink('DatabaseCopy', src'x', dst), 300001)
fails = fails + expect('long destination id', zephlink('DatabaseCopy', src, dst'x'), 300002)
fails = fails + expect('copy one id', zephlink('DatabaseCopy', src), 100000)

/* Deletions: nothing deleted yet. */
stubs.1 = 'stale'
fails = fails + expect('no deletions', zephlink('DatabaseDeletions', dst, 'examined', 'deleted', 'stubs'), 0)
fails = fails + expect('no deletions examined', examined, 7)
fails = fails + expect('no deletions deleted', deleted, 0)
fails = fails + expect('no deletions stem', stubs.0, 0)
/* Two documents and a form deleted: stubs found in NOTEID order, every note examined. */
gone = word(docs, 2) word(docs, 4) word(forms, 1)
call notes 'delete src.nsf' gone
drop stubs.
fails = fails + expect('deletions', zephlink('DatabaseDeletions', src, 'examined', 'deleted', 'stubs'), 0)
fails = fails + expect('examined', examined, 9)
fails = fails + expect('deleted', deleted, 3)
fails = fails + expect('stub count', stubs.0, 3)
do i = 1 to 3
  fails = fails + expect('stub' i, c2d(reverse(stubs.i)), word(gone, i))
  fails = fails + expect('stub' i 'length', length(stubs.i), 4)
end
/* Every output is optional. */
drop examined deleted stubs.
fails = fails + expect('deletions counts only', zephlink('DatabaseDeletions', src, 'examined'), 0)
fails = fails + expect('counts only', examined symbol('deleted') symbol('stubs.0'), '9 LIT LIT')
fails = fails + expect('deletions stem only', zephlink('DatabaseDeletions', src, '', '', 'stubs'), 0)
fails = fails + expect('stem only', stubs.0, 3)
fails = fails + expect('deletions bad name', zephlink('DatabaseDeletions', src, 'examined', '1bad'), 200003)
fails = fails + expect('deletions bad stem', zephlink('DatabaseDeletions', src, , , '1bad'), 200004)
fails = fails + expect('deletions bad id', zephlink('DatabaseDeletions', src'x', 'e'), 300001)
fails = fails + expect('deletions no name', zephlink('DatabaseDeletions', src), 100000)
/* Stubs are copied as stubs. */
fails = fails + expect('copy stubs', zephlink('DatabaseCopy', src, dst), 0)
fails = fails + expect('copied stubs', zephlink('DatabaseDeletions', dst, 'e', 'd'), 0)
fails = fails + expect('copied stub count', d, 2)

/* Compact: deleted notes give their space back to the file system. */
many = notes('create big.nsf 400')
call notes 'delete big.nsf' many
before = stream('big.nsf', 'c', 'query size')
fails = fails + expect('compact', zephlink('DatabaseCompact', 'big.nsf'), 0)
after = stream('big.nsf', 'c', 'query size')
fails = fails + expect('compact shrinks', after < before, 1)
fails = fails + expect('compacted still a database', zephlink('DatabaseOpen', 'big.nsf', 'big'), 0)
fails = fails + expect('compact open database', zephlink('DatabaseCompact', 'src.nsf'), 0)
fails = fails + expect('open database intact', listing('src.nsf'),,
                       '1 Note 1;1 Note 3;1 Note 5;4 Note 2;1 Note 1;1 Note 2;')
r = zephlink('DatabaseCompact', '')
fails = fails + lines('compact empty', '300001', 'Bad Parameter: 1', 'Must provide a Database name',,
                      'DATABASECOMPACT', PREVIOUS)
r = zephlink('DatabaseCompact', 'missing.nsf')
fails = fails + notesFailure('compact missing', FILE_NOT_FOUND, 'DATABASECOMPACT')
fails = fails + expect('compact no path', zephlink('DatabaseCompact'), 100000)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* notes command: runs talvorin-test-notes; its output lines joined by blanks. */
notes: procedure
  address system 'talvorin-test-notes' arg(1) with output stem out.
  if rc <> 0 then do
    say 'FAIL talvorin-test-notes' arg(1) 'rc' rc
    return ''
  end
  text = ''
  do i = 1 to out.0
    text = text out.i
  end
  return strip(text)

/* listing path: "class subject;" for every note that is no stub, in NOTEID order. */
listing: procedure
  address system 'talvorin-test-notes list' arg(1) with output stem out.
  text = ''
  do i = 1 to out.0
    parse var out.i . class stub subject
    if stub == 0 then text = text || class subject';'
  end
  return text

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
