/* Result stems of more elements than ten, made into stems that do not exist
   yet: DatabaseFTSearch's stem.i and stem.i.1 of 25 hits and DatabaseFind's
   stem.i, stem.i.1 and stem.i.2 of 23 databases, where tails such as 1.1
   and 11 meet in one slot of the interpreter and are made in another order
   than the stem's. Every element is there with its own value. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
HITS = 25
call zephlink 'DatabaseCreate', 'many.nsf'
call zephlink 'DatabaseOpen', 'many.nsf', 'db'
written = ''
do k = 1 to HITS
  drop w.
  w.2.0 = 1
  w.2.1.1 = 'Body'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = copies('plum ', k)
  if zephlink('DocWrite', db, 'w') \= 0 then say 'FAIL DocWrite' k zephlink_last_error.2
  written = written c2x(w.1)
end
fails = fails + expect('index', zephlink('DatabaseFTIndex', db, '', '', 'st'), 0)

fails = fails + expect('search', zephlink('DatabaseFTSearch', db, 'plum', 'hits'), 0)
fails = fails + expect('hits', hits.0, HITS)
found = ''
do i = 1 to hits.0
  if length(hits.i) \= 4 then fails = fails + expect('note ID' i, c2x(hits.i), '4 bytes')
  if \datatype(hits.i.1, 'W') then fails = fails + expect('score' i, hits.i.1, 'a whole number')
  found = found c2x(hits.i)
end
fails = fails + expect('every document once', sorted(found), sorted(written))

/* 22 more databases below a folder: 23 with many.nsf. */
do k = 1 to 22
  call zephlink 'DatabaseCreate', 'set/db' || right(k, 2, '0') || '.nsf'
end
fails = fails + expect('find', zephlink('DatabaseFind', '', 'f'), 0)
fails = fails + expect('found', f.0, 23)
fails = fails + expect('first', f.1, 'many.nsf')
do i = 2 to f.0
  k = i - 1
  fails = fails + expect('path' i, f.i, 'set/db' || right(k, 2, '0') || '.nsf')
end
do i = 1 to f.0
  fails = fails + expect('type' i, f.i.1, '$NOTEFILE')
  fails = fails + expect('size' i, f.i.2, stream(f.i, 'c', 'query size'))
end

call zephlink 'DatabaseClose', db
call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* The words of a text in order. */
sorted: procedure
  list = arg(1); n = words(list)
  do i = 1 to n; w.i = word(list, i); end
  do i = 2 to n
    v = w.i
    do j = i - 1 to 1 by -1 while w.j >> v
      k = j + 1; w.k = w.j
    end
    k = j + 1; w.k = v
  end
  out = ''
  do i = 1 to n; out = out w.i; end
  return strip(out)
