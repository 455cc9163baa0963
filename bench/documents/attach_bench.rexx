/* The attachments benchmark's REXX side, on one document of N small file
   attachments: one DocWrite NEW that attaches them all, two DocReads into
   one stem, a sample of Attachment2File calls (at most 200, spread over the
   document; each call opens the document afresh), one DocWrite UPDATE that replaces
   every attachment (detached and attached again) and one that detaches every
   attachment; each timed on its own. Replacing and detaching go from the last
   attachment to the first, so that none is found at the front of the
   document. The files are made before the clock starts. The first read
   creates the stem's variables in the interpreter, the second sets them
   again (leaving out the interpreter's cost of creating them).
   Usage: regina attach_bench.rexx N
   Prints: N attach-s read-s again-s extract-s(per call) replace-s detach-s */
parse arg count .
if count = '' then count = 1000
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NOTESINIT', 'Q') <> 0 then exit 1
if zephlink('DatabaseCreate', 'files.nsf') <> 0 then exit 2
if zephlink('DatabaseOpen', 'files.nsf', 'db') <> 0 then exit 3
address system 'mkdir -p in out && i=1 && while [ $i -le' count '];' ,
  'do echo "attachment $i" > in/f$i.txt; i=$((i+1)); done'
if rc <> 0 then exit 4

doc.2.0 = count
do i = 1 to count
  doc.2.i.1 = '$FILE'; doc.2.i.2 = 'TYPE_OBJECT'; doc.2.i.5 = 'ADD'
  doc.2.i.3.1 = 'OBJECT_FILE'; doc.2.i.3.2 = 'in/f'i'.txt'
end
call time 'R'
if zephlink('DocWrite', db, 'doc', 'NEW') <> 0 then exit 5
attached = time('E')
call time 'R'
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 6
read = time('E')
if back.2.0 <> count then exit 7
call time 'R'
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 6
again = time('E')

calls = min(count, 200)
step = count % calls
call time 'R'
do k = 1 to calls
  i = count - (k - 1) * step
  if zephlink('Attachment2File', db, doc.1, '$FILE', back.2.i.3.4, 'out/f'i'.txt') <> 0 then exit 8
end
extracted = time('E') / calls
if charin('out/f'count'.txt', 1, 100) \== 'attachment' count || '0a'x then exit 9

new.1 = doc.1
new.2.0 = count
do k = 1 to count
  i = count - k + 1
  new.2.k.1 = '$FILE'; new.2.k.2 = 'TYPE_OBJECT'; new.2.k.5 = 'UPDATE'
  new.2.k.3.1 = 'OBJECT_FILE'; new.2.k.3.2 = 'in/f'i'.txt'; new.2.k.3.4 = back.2.i.3.4
end
call time 'R'
if zephlink('DocWrite', db, 'new', 'UPDATE') <> 0 then exit 10
replaced = time('E')
drop back.
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 11
if back.2.0 <> count then exit 12

gone.1 = doc.1
gone.2.0 = count
do k = 1 to count
  i = count - k + 1
  gone.2.k.1 = '$FILE'; gone.2.k.2 = 'TYPE_OBJECT'; gone.2.k.5 = 'DELETE'
  gone.2.k.3.1 = 'OBJECT_FILE'; gone.2.k.3.4 = back.2.i.3.4
end
call time 'R'
if zephlink('DocWrite', db, 'gone', 'UPDATE') <> 0 then exit 13
detached = time('E')
drop back.
if zephlink('DocRead', db, doc.1, 'back') <> 0 then exit 14
if back.2.0 <> 0 then exit 15
call zephlink 'DatabaseClose', db
call zephlink 'NOTESTERM'
say count format(attached, , 3) format(read, , 3) format(again, , 3) format(extracted, , 6),
  format(replaced, , 3) format(detached, , 3)
