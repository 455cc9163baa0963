/* The documents benchmark's REXX side: DocWrite NEW and DocRead of
   documents of 20 items (10 texts, 10 numbers) through the whole chain.
   Usage: regina doc_bench.rexx [documents]   Prints: documents-per-second */
parse arg count .
if count = '' then count = 2000
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NOTESINIT', 'Q') <> 0 then exit 1
if zephlink('DatabaseCreate', 'bench.nsf') <> 0 then exit 2
if zephlink('DatabaseOpen', 'bench.nsf', 'db') <> 0 then exit 3
ids. = ''
call time 'R'
do d = 1 to count
  drop doc.
  doc.2.0 = 20
  do i = 1 to 10
    doc.2.i.1 = 'Text'i; doc.2.i.2 = 'TYPE_TEXT'; doc.2.i.3 = 'value' i 'of document' d
    doc.2.i.4 = 'FIELD_SUMMARY'; doc.2.i.5 = 'ADD'
    j = i + 10
    doc.2.j.1 = 'Number'i; doc.2.j.2 = 'TYPE_NUMBER'; doc.2.j.3 = d * 100 + i
    doc.2.j.4 = 'FIELD_SUMMARY'; doc.2.j.5 = 'ADD'
  end
  if zephlink('DocWrite', db, 'doc', 'NEW') <> 0 then exit 4
  ids.d = doc.1
end
do d = 1 to count
  if zephlink('DocRead', db, ids.d, 'back') <> 0 then exit 5
  if back.2.0 <> 20 then exit 6
end
elapsed = max(time('E'), 0.000001)
call zephlink 'DatabaseClose', db
call zephlink 'NOTESTERM'
say format(count / elapsed, , 0)
