/* nsfinspect ft-index and ft-search on a database written through ZEPHLINK:
   the counts of a first run and of a run with nothing to do, hits with
   scores best first and by date, a query that does not parse, and a
   database without an index. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
trace off
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'tool.nsf'
call zephlink 'DatabaseCreate', 'bare.nsf'
call zephlink 'DatabaseOpen', 'tool.nsf', 'db'
call doc 'a', 'running shoes for a run'
call doc 'b', 'an apple a day'
call doc 'c', 'run home'
call zephlink 'DatabaseClose', db
call zephlink 'NotesTerm'

/* command | wanted lines, '/'-separated (* : any text for the rest of the line) */
n = 0
n = n + 1; case.n = 'ft-index tool.nsf --stem|0|Documents added:    3/Documents updated:  0/Documents deleted:  0/Bytes indexed:      */Index time:         *'
n = n + 1; case.n = 'ft-index tool.nsf|0|Documents added:    0/Documents updated:  0/Documents deleted:  0/Bytes indexed:      0/Index time:         *'
n = n + 1; case.n = 'ft-search tool.nsf run|0|NOTEID    SCORE/'id.a'  255/'id.c'  */2 documents'
n = n + 1; case.n = 'ft-search tool.nsf run --date|0|NOTEID    SCORE/'id.c'  */'id.a'  */2 documents'
n = n + 1; case.n = 'ft-search tool.nsf run --date --ascend --limit 1|0|NOTEID    SCORE/'id.a'  */1 documents'
n = n + 1; case.n = 'ft-search tool.nsf pear|0|No document matches.'
n = n + 1; case.n = 'ft-search tool.nsf (run|2|'
n = n + 1; case.n = 'ft-search bare.nsf run|2|'
n = n + 1; case.n = 'ft-index tool.nsf --fast|2|'
do k = 1 to n
  parse var case.k command '|' code '|' wanted
  parse var command verb path query rest
  line = 'nsfinspect' verb path
  if query \= '' then line = line '"'query'"' rest
  address system line with output stem out. error stem err.
  fails = fails + expect(command 'exit code', rc, code)
  got = ''
  do i = 1 to out.0
    got = got || '/' || strip(out.i, 'T')
  end
  got = substr(got, 2)
  fails = fails + expect(command, matches(got, wanted), 1)
  if fails > 0 & \matches(got, wanted) then say '  got:' got
end
/* The errors name the status and, for a query, the position. */
address system 'nsfinspect ft-search tool.nsf "(run"' with output stem out. error stem err.
fails = fails + expect('syntax text', err.0 err.1 '/' err.2, '2 nsfinspect: full-text search: The full-text query is not understandable (status 3842) / nsfinspect: Full-text query error at position 5: '')'' expected')
address system 'nsfinspect ft-search bare.nsf run' with output stem out. error stem err.
fails = fails + expect('no index text', err.1, 'nsfinspect: full-text search: The database is not full-text indexed (status 3841)')

if fails > 0 then exit 1
say 'ok'
exit 0

doc: procedure expose db id.
  drop w.
  w.2.0 = 1; w.2.1.1 = 'Body'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = arg(2)
  address system 'sleep 0.03'
  if zephlink('DocWrite', db, 'w') \= 0 then say 'FAIL DocWrite' arg(1)
  key = translate(arg(1))
  id.key = left(c2d(reverse(w.1)), 8)
  return

/* matches got, wanted: whether the lines are the same, a '*' in wanted standing for the rest of its line. */
matches: procedure
  parse arg got, wanted
  do while wanted \= ''
    parse var wanted want '/' wanted
    parse var got line '/' got
    star = pos('*', want)
    if star = 0 then do; if line \== want then return 0; end
    else if left(line, star - 1) \== left(want, star - 1) then return 0
  end
  return got == ''
