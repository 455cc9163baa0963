/* The wide-document benchmark's REXX side: one DocWrite NEW of a document
   of N text fields, then two DocReads of it into one stem, each timed on its
   own. The stem is built before the clock starts. The first read creates its
   4N variables in the interpreter; the second sets the same variables again,
   which leaves out the interpreter's cost of creating them.
   Usage: regina wide_doc_bench.rexx N
   Prints: N write-seconds read-seconds read-again-seconds */
parse arg count .
if count = '' then count = 2500
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NOTESINIT', 'Q') <> 0 then exit 1
if zephlink('DatabaseCreate', 'wide.nsf') <> 0 then exit 2
if zephlink('DatabaseOpen', 'wide.nsf', 'db') <> 0 then exit 3
doc.2.0 = count
do i = 1 to count
  doc.2.i.1 = 'F'i; doc.2.i.2 = 'TYPE_TEXT'; doc.2.i.3 = 'value' i
  doc.2.i.4 = 'FIELD_SUMMARY'; doc.2.i.5 = 'ADD'
end
call time 'R'
if zephlink('DocWrite', db, 'doc', 'NEW') <> 0 then exit 4
written = time('E')
call time 'R'
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 5
read = time('E')
if back.2.0 <> count then exit 6
call time 'R'
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 7
again = time('E')
call zephlink 'DatabaseClose', db
call zephlink 'NOTESTERM'
say count format(written, , 3) format(read, , 3) format(again, , 3)
