/* The wide-document benchmark's REXX side: one DocWrite NEW of a document
   of N text fields, two DocReads of it into one stem, one DocWrite UPDATE
   that replaces every field, and one DocWrite UPDATE that deletes every
   field, last first; each timed on its own. Every stem is built before its
   clock starts. The first read creates its 4N variables in the interpreter;
   the second sets the same variables again, which leaves out the
   interpreter's cost of creating them. The deletes go from the last field to
   the first, so that no field to delete is found at the front of the
   document.
   Usage: regina wide_doc_bench.rexx N
   Prints: N write-s read-s read-again-s update-s delete-s */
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

do i = 1 to count
  doc.2.i.3 = 'changed' i; doc.2.i.5 = 'UPDATE'
end
call time 'R'
if zephlink('DocWrite', db, 'doc', 'UPDATE') <> 0 then exit 8
updated = time('E')

gone.1 = doc.1
gone.2.0 = count
do k = 1 to count
  i = count - k + 1
  gone.2.k.1 = 'F'i; gone.2.k.2 = 'TYPE_TEXT'; gone.2.k.5 = 'DELETE'
end
call time 'R'
if zephlink('DocWrite', db, 'gone', 'UPDATE') <> 0 then exit 9
deleted = time('E')

drop back.
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 10
if back.2.0 <> 0 then exit 11
call zephlink 'DatabaseClose', db
call zephlink 'NOTESTERM'
say count format(written, , 3) format(read, , 3) format(again, , 3) format(updated, , 3) format(deleted, , 3)
