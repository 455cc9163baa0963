/* The REXX half of the full-text benchmark: the 20 queries of queries.txt
   (left by fulltext_bench --keep in the data directory) through ZEPHLINK
   DatabaseFTSearch, the relay and the worker, every hit set into the result
   stem with its score; then, in the same run, fulltext_bench --raw-queries
   for the same queries as raw FTS5 MATCH ... ORDER BY rank in C.
   Run by run.sh. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
rounds = 3
call zephlink 'NotesInit', 'Q'
if zephlink('DatabaseOpen', 'bench.nsf', 'db') \= 0 then do
  say 'DatabaseOpen failed:' zephlink_last_error.2; exit 1
end
n = 0
do while lines('queries.txt') > 0
  line = linein('queries.txt')
  if line = '' then iterate
  n = n + 1
  parse var line kind.n '09'x query.n '09'x .
end
call stream 'queries.txt', 'C', 'CLOSE'
/* One search first, so that the worker and the file's pages are warm as in
   the C run. It also shows what the first search into a stem that does not
   exist yet costs: the interpreter makes every variable anew. */
call time 'R'
call zephlink 'DatabaseFTSearch', db, query.1, 'hits'
first = time('E')
firstHits = hits.0
do k = 1 to n
  call time 'R'
  do round = 1 to rounds
    drop hits.
    if zephlink('DatabaseFTSearch', db, query.k, 'hits') \= 0 then do
      say 'DatabaseFTSearch failed:' query.k zephlink_last_error.2; exit 1
    end
  end
  elapsed = time('E')
  ms.k = elapsed * 1000 / rounds
  count.k = hits.0
end
call zephlink 'DatabaseClose', db
call zephlink 'NotesTerm'

address system 'fulltext_bench --raw-queries .' with output stem raw.
say
say left('kind', 7) left('query', 40) right('hits', 8) right('REXX', 11) right('raw MATCH', 11) right('ratio', 7)
totalRexx = 0; totalRaw = 0
do k = 1 to n
  parse var raw.k . '09'x rawHits '09'x rawMs
  totalRexx = totalRexx + ms.k; totalRaw = totalRaw + rawMs
  note = ''
  if rawHits \= count.k then note = '  (hit counts differ:' rawHits 'raw)'
  say left(kind.k, 7) left(query.k, 40) right(count.k, 8) right(format(ms.k, , 2)'ms', 11),
      right(format(rawMs, , 2)'ms', 11) right(format(ms.k / max(rawMs, 0.001), , 2), 7)note
end
say '20 queries through REXX, relay and worker (every hit into the stem):' format(totalRexx, , 1) 'ms;',
    'raw MATCH ... ORDER BY rank:' format(totalRaw, , 1) 'ms; ratio' format(totalRexx / max(totalRaw, 0.001), , 2)
say 'the first search, into a new stem:' firstHits 'hits in' format(first * 1000, , 1) 'ms;',
    'the same search again after DROP (mean of' rounds'):' format(ms.1, , 1) 'ms'
exit 0
