/* Attachments written with DocWrite come back through Attachment2File byte
   for byte: a small file of every byte value, an empty file and a 100 MB
   file made with a shell command. Attachments are found by object identifier
   whatever item name is given; the result codes of bad arguments, unknown
   objects and unwritable paths. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
ITEM_NOT_FOUND = 546
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'files.nsf'
call zephlink 'DatabaseOpen', 'files.nsf', 'db'

small = copies(xrange('00'x, 'ff'x), 3) || 'odd'
call charout 'small.bin', small
call stream 'small.bin', 'c', 'close'
call charout 'empty.bin', ''
call stream 'empty.bin', 'c', 'close'
address system 'head -c 104857600 /dev/urandom > big.bin'
fails = fails + expect('big file made', rc stream('big.bin', 'c', 'query size'), '0 104857600')

s.2.0 = 3
do i = 1 to 3
  s.2.i.1 = word('$FILE $FILE Payload', i); s.2.i.2 = 'TYPE_OBJECT'
  s.2.i.3.1 = 'OBJECT_FILE'; s.2.i.3.2 = word('small.bin empty.bin big.bin', i)
end
fails = fails + expect('write', zephlink('DocWrite', db, 's'), 0)
fails = fails + expect('read', zephlink('DocRead', db, s.1, 'r'), 0)
fails = fails + expect('three attachments', r.2.0, 3)
do i = 1 to r.2.0
  name.i = r.2.i.3.2; size.i = r.2.i.3.3; id.i = r.2.i.3.4
end
fails = fails + expect('names', name.1 name.2 name.3, 'small.bin empty.bin big.bin')
fails = fails + expect('sizes', size.1 size.2 size.3, length(small) 0 104857600)
fails = fails + expect('items', r.2.1.1 r.2.2.1 r.2.3.1, '$FILE $FILE Payload')
fails = fails + expect('distinct ids', id.1 \== id.2 & id.2 \== id.3 & id.1 \== id.3, 1)

fails = fails + expect('small out', zephlink('Attachment2File', db, s.1, '$FILE', id.1, 'small.out'), 0)
fails = fails + expect('small bytes', charin('small.out', 1, 1000) == small, 1)
call stream 'small.out', 'c', 'close'
/* The item name does not matter: the object identifier finds it. */
fails = fails + expect('other item name', zephlink('Attachment2File', db, s.1, 'Whatever', id.1, 'again.out'), 0)
fails = fails + expect('empty item name', zephlink('Attachment2File', db, s.1, '', id.2, 'empty.out'), 0)
fails = fails + expect('empty file', stream('empty.out', 'c', 'query exists') \== '', 1)
fails = fails + expect('empty file size', stream('empty.out', 'c', 'query size'), 0)
/* An existing file is replaced. */
call charout 'big.out', 'an older file that is longer than nothing'
call stream 'big.out', 'c', 'close'
fails = fails + expect('big out', zephlink('Attachment2File', db, s.1, 'Payload', id.3, 'big.out'), 0)
address system 'cmp -s big.bin big.out'
fails = fails + expect('big bytes', rc, 0)

/* No such object identifier: 546, and no file. */
r = zephlink('Attachment2File', db, s.1, '$FILE', 'ABCD', 'none.out')
fails = fails + expect('unknown object', r, ITEM_NOT_FOUND)
fails = fails + expect('unknown object text', zephlink_last_error.2, 'Notes rc='ITEM_NOT_FOUND)
fails = fails + expect('unknown object no file', stream('none.out', 'c', 'query exists'), '')
/* Bad arguments write nothing. */
fails = fails + expect('long object id', zephlink('Attachment2File', db, s.1, '$FILE', id.1'x', 'bad.out'), 300004)
fails = fails + expect('no file name', zephlink('Attachment2File', db, s.1, '$FILE', id.1, ''), 300005)
fails = fails + expect('long note id', zephlink('Attachment2File', db, s.1'x', '$FILE', id.1, 'bad.out'), 300002)
fails = fails + expect('no such note', zephlink('Attachment2File', db, '00100000'x, '$FILE', id.1, 'bad.out'), 300002)
fails = fails + expect('bad database', zephlink('Attachment2File', 'zz', s.1, '$FILE', id.1, 'bad.out'), 300001)
fails = fails + expect('four arguments', zephlink('Attachment2File', db, s.1, '$FILE', id.1), 100000)
fails = fails + expect('nothing written', stream('bad.out', 'c', 'query exists'), '')
/* A path that cannot be written: a Notes status, and the old file stays. */
fails = fails + expect('missing directory', zephlink('Attachment2File', db, s.1, '', id.1, 'no/such/dir/x') > 0, 1)
address system 'mkdir sub'
fails = fails + expect('a directory', zephlink('Attachment2File', db, s.1, '', id.1, 'sub') > 0, 1)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
