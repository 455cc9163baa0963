/* Full-text indexes and searches through ZEPHLINK: one small set of documents
   written into databases indexed with each option (plain, stemmed,
   case-sensitive, with breaks, with a stop-word file), a table of queries
   with known hits, scores and both date orders, the restriction stem, the
   statistics stem and index time of a first run and of an update, delete
   then search, a query that does not parse, and each argument's code. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'
call lineout 'stop.txt', '# words left out of the index'
call lineout 'stop.txt', '  Fox   # a comment after the word'
call lineout 'stop.txt', ''
call lineout 'stop.txt'

/* One database per kind of index, each with the same four documents. */
kinds = 'PLAIN STEM CASE PSW STOP'
opt. = ''
opt.stem = 'FT_INDEX_STEM_INDEX'; opt.case = 'FT_INDEX_CASE_SENS'; opt.psw = 'FT_INDEX_PSW'
do k = 1 to words(kinds)
  kind = word(kinds, k)
  call fixture kind
  stop = ''
  if kind = 'STOP' then stop = 'stop.txt'
  drop st.
  fails = fails + expect('index' kind, zephlink('DatabaseFTIndex', db.kind, opt.kind, stop, 'st'), 0)
  fails = fails + expect('stats' kind, st.0 st.1 st.2 st.3 (st.4 > 0), '4 4 0 0 1')
end

/* database | query | the documents found, in alphabetic order */
n = 0
n = n + 1; case.n = 'plain|apple|ac'
n = n + 1; case.n = 'plain|APPLE|ac'
n = n + 1; case.n = 'plain|"lazy dog"|a'
n = n + 1; case.n = 'plain|"dog lazy"|'
n = n + 1; case.n = 'plain|fox dog|a'
n = n + 1; case.n = 'plain|fox AND dog|a'
n = n + 1; case.n = 'plain|fox & dog|a'
n = n + 1; case.n = 'plain|fox OR banana|ab'
n = n + 1; case.n = 'plain|fox | banana|ab'
n = n + 1; case.n = 'plain|fox ACCRUE banana|ab'
n = n + 1; case.n = 'plain|fox, banana|ab'
n = n + 1; case.n = 'plain|apple AND NOT pie|c'
n = n + 1; case.n = 'plain|apple !pie|c'
n = n + 1; case.n = 'plain|NOT apple|bd'
n = n + 1; case.n = 'plain|(fox OR cherry) AND red|c'
n = n + 1; case.n = 'plain|app*|ac'
n = n + 1; case.n = 'plain|a*le|ac'
n = n + 1; case.n = 'plain|app?e|ac'
n = n + 1; case.n = 'plain|ban*a|b'
n = n + 1; case.n = 'plain|FIELD Subject CONTAINS apple|a'
n = n + 1; case.n = 'plain|[subject] CONTAINS (cherry OR banana)|bc'
n = n + 1; case.n = 'plain|[Count] >= 10|ac'
n = n + 1; case.n = 'plain|[Count] = 5|b'
n = n + 1; case.n = 'plain|[Count] < 5|d'
n = n + 1; case.n = 'plain|[Due] < 2024-01-01|c'
n = n + 1; case.n = 'plain|[Due] > 2024/02/01|bd'
n = n + 1; case.n = 'plain|[Due] = 01/15/2024|a'
n = n + 1; case.n = 'plain|TERMWEIGHT 80 fox OR cherry|ac'
n = n + 1; case.n = 'plain|body:fox OR NEAR(fox dog)|'
n = n + 1; case.n = 'plain|x'' OR ''1''; DROP TABLE ft_docs; --|'
n = n + 1; case.n = 'plain|apple|ac'
n = n + 1; case.n = 'plain|run|'
n = n + 1; case.n = 'plain|runs|d'
n = n + 1; case.n = 'stem|run|bd'
n = n + 1; case.n = 'stem|running|bd'
n = n + 1; case.n = 'plain|EXACTCASE Apple|ac'
n = n + 1; case.n = 'case|Apple|ac'
n = n + 1; case.n = 'case|EXACTCASE Apple|c'
n = n + 1; case.n = 'case|EXACTCASE apple|a'
n = n + 1; case.n = 'psw|fox SENTENCE dog|a'
n = n + 1; case.n = 'psw|fox SENTENCE pie|'
n = n + 1; case.n = 'psw|fox PARAGRAPH pie|a'
n = n + 1; case.n = 'plain|fox SENTENCE dog|rc 3845'
n = n + 1; case.n = 'stop|fox|'
n = n + 1; case.n = 'stop|brown|a'
n = n + 1; case.n = 'stop|"brown fox jumps"|a'
do k = 1 to n
  parse var case.k kind '|' query '|' wanted
  if pos('|', wanted) > 0 then do  /* a query that holds the bar itself */
    query = query'|'left(wanted, lastpos('|', wanted) - 1)
    wanted = substr(wanted, lastpos('|', wanted) + 1)
  end
  fails = fails + expect(kind query, found(kind, query), wanted)
end

/* Scores: 0 to 255, best first, the best 255; value comparisons score 0. */
drop s.
fails = fails + expect('scored search', zephlink('DatabaseFTSearch', db.plain, 'apple, dog, red', 's'), 0)
fails = fails + expect('scored count', s.0, 4)
ordered = 1
do i = 1 to s.0
  if \datatype(s.i.1, 'W') | s.i.1 < 1 | s.i.1 > 255 then ordered = 0
  if i > 1 then do; j = i - 1; if s.i.1 > s.j.1 then ordered = 0; end
end
fails = fails + expect('scores in range and ordered', ordered, 1)
fails = fails + expect('best scores 255', s.1.1, 255)
call zephlink 'DatabaseFTSearch', db.plain, '[Count] > 0', 's'
fails = fails + expect('comparison scores', s.0 s.1.1 s.4.1, '4 0 0')

/* Date order: the documents were saved a, b, c, d. */
fails = fails + expect('newest first', ordered('apple OR dog', 'FT_SEARCH_SORT_DATE'), 'dca')
fails = fails + expect('oldest first', ordered('apple OR dog', 'FT_SEARCH_SORT_DATE FT_SEARCH_SORT_ASCEND'), 'acd')
fails = fails + expect('oldest, ascend alone', ordered('apple OR dog', 'ft_search_sort_ascend'), 'acd')
/* FT_SEARCH_NUMDOCS_ONLY never reaches the runtime: the documents still come, scored. */
drop s.
fails = fails + expect('numdocs only', zephlink('DatabaseFTSearch', db.plain, 'apple', 's', 'FT_SEARCH_NUMDOCS_ONLY'), 0)
fails = fails + expect('numdocs only hits', s.0 s.1.1, '2 255')
fails = fails + expect('other options', ordered('apple', 'FT_SEARCH_SET_COLL FT_SEARCH_RET_IDTABLE FT_SEARCH_TOP_SCORES FT_SEARCH_STEM_WORDS FT_SEARCH_REFINE'), 'ac')

/* The restriction stem: only its documents can be hits. */
drop r.
r.0 = 2; r.1 = id.plain.c; r.2 = id.plain.d
fails = fails + expect('restricted', found('plain', 'apple OR dog', '', 'r'), 'cd')
r.0 = 0
fails = fails + expect('restricted to none', found('plain', 'apple', '', 'r'), '')
/* A note ID that is no document of this database is left out; a short one is zero-padded. */
r.0 = 3; r.1 = 'FFFF00'x; r.2 = id.plain.a; r.3 = strip(id.plain.c, 'T', '00'x)
fails = fails + expect('restricted, unknown id', found('plain', 'apple', '', 'r'), 'ac')

/* An update: b changed, d deleted, e new; the counts and the time move on. */
call zephlink 'DatabaseFTIndexTime', db.plain, 'first'
fails = fails + expect('index time', length(first), 8)
call pause
drop u.
u.1 = id.plain.b; u.2.0 = 1
u.2.1.1 = 'Body'; u.2.1.2 = 'TYPE_TEXT'; u.2.1.3 = 'mango chutney'; u.2.1.5 = 'UPDATE'
fails = fails + expect('change b', zephlink('DocWrite', db.plain, 'u', 'UPDATE'), 0)
fails = fails + expect('delete d', zephlink('DocDelete', db.plain, id.plain.d), 0)
call doc 'plain', 'e', 'Elderberry wine', 'a glass of mango juice', 2, '2024-07-01'
drop st.
fails = fails + expect('update', zephlink('DatabaseFTIndex', db.plain, , , 'st'), 0)
fails = fails + expect('update stats', st.0 st.1 st.2 st.3 (st.4 > 0), '4 1 1 1 1')
fails = fails + expect('after update', found('plain', 'mango')'/'found('plain', 'running')'/'found('plain', 'dog'), 'be//a')
call zephlink 'DatabaseFTIndexTime', db.plain, 'second'
call zephlink 'TimeDateCompare', second, first, 'order'
fails = fails + expect('index time advances', order, 1)
drop st.
fails = fails + expect('nothing to do', zephlink('DatabaseFTIndex', db.plain, 'FT_INDEX_AUTOOPTIONS', '', 'st'), 0)
fails = fails + expect('nothing-to-do stats', st.0 st.1 st.2 st.3 st.4, '4 0 0 0 0')
fails = fails + expect('reindex', zephlink('DatabaseFTIndex', db.plain, 'FT_INDEX_REINDEX', '', 'st'), 0)
fails = fails + expect('reindex stats', st.1 st.2 st.3, '4 0 0')

/* Delete, then search: not indexed, with its text. */
fails = fails + expect('delete index', zephlink('DatabaseFTIndexDelete', db.plain), 0)
drop s.
r = zephlink('DatabaseFTSearch', db.plain, 'apple', 's')
fails = fails + lines('not indexed', '3841', 'Notes rc=3841', 'Error text from Notes:The database is not full-text indexed',,
                      'Notes Subsystem=Unknown Subsystem', 'Notes error occured on the LOCAL system', 'DATABASEFTSEARCH', PREVIOUS)
fails = fails + expect('no stem set', symbol('s.0'), 'LIT')
fails = fails + expect('time without index', zephlink('DatabaseFTIndexTime', db.plain, 't'), 3841)
fails = fails + expect('delete again', zephlink('DatabaseFTIndexDelete', db.plain), 3841)

/* A query that does not parse: the status, its text and the position. */
r = zephlink('DatabaseFTSearch', db.stem, '(fox', 's')
fails = fails + lines('syntax', '3842', 'Notes rc=3842', 'Error text from Notes:The full-text query is not understandable',,
                      'Notes Subsystem=Unknown Subsystem', 'Notes error occured on the LOCAL system',,
                      "Full-text query error at position 5: ')' expected", 'DATABASEFTSEARCH', PREVIOUS)
r = zephlink('DatabaseFTSearch', db.stem, '"lazy dog', 's')
fails = fails + expect('open phrase', r zephlink_last_error.6, "3842 Full-text query error at position 1: the phrase has no closing '""'")
r = zephlink('DatabaseFTIndex', db.stem, '', 'missing.txt')
fails = fails + expect('missing stop file', r zephlink_last_error.3, 3843 'Error text from Notes:The stop-word file cannot be found or read')

/* Arguments. */
r = zephlink('DatabaseFTIndex', db.stem, 'FT_INDEX_FAST')
fails = fails + lines('bad index option', '300002', 'Bad Parameter: 2', 'FT_INDEX_FAST', 'Error getting FT Index Flags',,
                      'DATABASEFTINDEX', PREVIOUS)
fails = fails + expect('bad stats stem', zephlink('DatabaseFTIndex', db.stem, '', '', '1st'), 200004)
fails = fails + expect('index long id', zephlink('DatabaseFTIndex', db.stem'x'), 300001)
fails = fails + expect('index too few', zephlink('DatabaseFTIndex'), 100000)
fails = fails + expect('time bad var', zephlink('DatabaseFTIndexTime', db.stem, '1t'), 200002)
fails = fails + expect('time too few', zephlink('DatabaseFTIndexTime', db.stem), 100000)
fails = fails + expect('delete long id', zephlink('DatabaseFTIndexDelete', db.stem'x'), 300001)
r = zephlink('DatabaseFTSearch', db.stem, 'fox', 's', 'FT_SEARCH_FAST')
fails = fails + lines('bad search option', '300004', 'Bad Parameter: 4', 'FT_SEARCH_FAST', 'Error getting FT Search Flags',,
                      'DATABASEFTSEARCH', PREVIOUS)
fails = fails + expect('no query', zephlink('DatabaseFTSearch', db.stem, '', 's'), 300002)
fails = fails + expect('bad result stem', zephlink('DatabaseFTSearch', db.stem, 'apple', '1s'), 200003)
fails = fails + expect('search long id', zephlink('DatabaseFTSearch', db.stem'x', 'fox', 's'), 300001)
fails = fails + expect('search too few', zephlink('DatabaseFTSearch', db.stem, 'fox'), 100000)
drop r.
r = zephlink('DatabaseFTSearch', db.stem, 'fox', 's', '', 'r')
fails = fails + lines('restriction without count', '200005', 'Error setting a REXX variable name specified in parameter: 5',,
                      'r.0', 'REXX Variable is not set, default not allowed.', 'DATABASEFTSEARCH', PREVIOUS)
r.0 = 1; r.1 = '12345'
fails = fails + expect('restriction id too long', zephlink('DatabaseFTSearch', db.stem, 'fox', 's', '', 'r'), 200005)
r.0 = 2; r.1 = id.stem.a
fails = fails + expect('restriction id unset', zephlink('DatabaseFTSearch', db.stem, 'fox', 's', '', 'r'), 200005)
do k = 1 to 4
  op = word('DatabaseFTIndex DatabaseFTIndexTime DatabaseFTIndexDelete DatabaseFTSearch', k)
  select
    when k = 2 then r = zephlink(op, '0000'x, 't')
    when k = 4 then r = zephlink(op, '0000'x, 'fox', 's')
    otherwise r = zephlink(op, '0000'x)
  end
  fails = fails + lines('closed id' op, '71002', 'UNKNOWN REXX ERROR', 'Must Open the Database before using this function',,
                        translate(op), PREVIOUS)
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* fixture kind: creates and opens kind.nsf (db.kind) with documents a to d. */
fixture: procedure expose db. id. name.
  kind = translate(arg(1))
  call zephlink 'DatabaseCreate', kind'.nsf'
  call zephlink 'DatabaseOpen', kind'.nsf', 'handle'
  db.kind = handle
  call doc kind, 'a', 'apple pie', 'The quick brown fox jumps over the lazy dog. Warm apple pie.', 10, '2024-01-15'
  call doc kind, 'b', 'banana bread', 'Running shoes and a red banana', 5, '2024-03-10'
  call doc kind, 'c', 'Cherry tart', 'Apple Cherry red fruit. Nothing else here', 20, '2023-12-01'
  call doc kind, 'd', 'Dog days', 'the dog runs in the park', 1, '2024-06-01'
  return

/* doc kind, key, subject, body, count, yyyy-mm-dd: a saved document. */
doc: procedure expose db. id. name.
  parse arg kind, key, subject, body, count, day
  kind = translate(kind); key = translate(key)
  drop w.
  w.2.0 = 4
  w.2.1.1 = 'Subject'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = subject
  w.2.2.1 = 'Body'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = body
  w.2.3.1 = 'Count'; w.2.3.2 = 'TYPE_NUMBER'; w.2.3.3 = count
  parse var day y '-' m '-' d
  call zephlink 'Text2TimeDate', m'/'d'/'y, 'due'
  w.2.4.1 = 'Due'; w.2.4.2 = 'TYPE_TIME'; w.2.4.3 = due
  call pause
  if zephlink('DocWrite', db.kind, 'w') \= 0 then say 'FAIL DocWrite' kind key zephlink_last_error.2
  id.kind.key = w.1
  hex = c2x(w.1)
  name.kind.hex = translate(key, 'abcde', 'ABCDE')
  return

/* Waits a little, so that documents saved one after the other differ in time. */
pause: procedure
  address system 'sleep 0.03'
  return

/* found kind, query, options, restrictionStem: the keys of the hits, sorted. */
found: procedure expose db. name. r.
  drop s.
  kind = translate(arg(1))
  if arg(4) = '' then rc = zephlink('DatabaseFTSearch', db.kind, arg(2), 's', arg(3))
  else rc = zephlink('DatabaseFTSearch', db.kind, arg(2), 's', arg(3), 'r')
  if rc \= 0 then return 'rc' rc
  keys = ''
  do k = 1 to s.0
    keys = keys keyOf(arg(1), s.k)
  end
  sorted = ''
  do while keys \= ''
    low = 1
    do k = 2 to words(keys); if word(keys, k) << word(keys, low) then low = k; end
    sorted = sorted || word(keys, low)
    keys = delword(keys, low, 1)
  end
  return sorted

/* ordered query, options: the keys of the plain database's hits in their order. */
ordered: procedure expose db. name.
  drop s.
  rc = zephlink('DatabaseFTSearch', db.plain, arg(1), 's', arg(2))
  if rc \= 0 then return 'rc' rc
  keys = ''
  do k = 1 to s.0; keys = keys || keyOf('plain', s.k); end
  return keys

keyOf: procedure expose name.
  kind = translate(arg(1)); hex = c2x(arg(2))
  if symbol('name.kind.hex') \= 'VAR' then return '?'
  return name.kind.hex

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
