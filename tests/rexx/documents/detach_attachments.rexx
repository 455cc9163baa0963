/* DocWrite UPDATE detaching and replacing several attachments of one
   document in an order of its own: attachments of one item name and of
   another, one replaced by a new file, an object identifier the document
   does not have (nothing removed). What is left, in order, comes back with
   DocRead; Attachment2File finds the replacement and no longer finds what
   went (546); a second UPDATE detaches the replacement and another. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
ITEM_NOT_FOUND = 546
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'detach.nsf'
call zephlink 'DatabaseOpen', 'detach.nsf', 'db'

files = 'a b c d e f'
do i = 1 to words(files)
  call charout word(files, i)'.txt', 'file' word(files, i)
  call stream word(files, i)'.txt', 'c', 'close'
  s.2.i.1 = word('$FILE $FILE Other $FILE $FILE Other', i); s.2.i.2 = 'TYPE_OBJECT'
  s.2.i.3.1 = 'OBJECT_FILE'; s.2.i.3.2 = word(files, i)'.txt'
end
s.2.0 = words(files)
fails = fails + expect('new', zephlink('DocWrite', db, 's'), 0)
fails = fails + expect('read', zephlink('DocRead', db, s.1, 'r'), 0)
fails = fails + expect('listed', names(), 'a.txt b.txt c.txt d.txt e.txt f.txt')
do i = 1 to r.2.0; id.i = r.2.i.3.4; end
call charout 'new.txt', 'the replacement'
call stream 'new.txt', 'c', 'close'

/* e, then b replaced by new.txt (appended at the end), then c (another
   name), then a; d and f stay. */
u.1 = s.1
call entry 1, 5, 'DELETE'
call entry 2, 2, 'UPDATE', 'new.txt'
call entry 3, 3, 'DELETE'
call entry 4, 1, 'DELETE'
u.2.5.1 = '$FILE'; u.2.5.2 = 'TYPE_OBJECT'; u.2.5.5 = 'DELETE'
u.2.5.3.1 = 'OBJECT_FILE'; u.2.5.3.4 = 'WXYZ'  /* no such object: nothing removed */
u.2.0 = 5
fails = fails + expect('update', zephlink('DocWrite', db, 'u', 'UPDATE'), 0)
drop r.
fails = fails + expect('reread', zephlink('DocRead', db, s.1, 'r'), 0)
fails = fails + expect('left', names(), 'd.txt f.txt new.txt')
fails = fails + expect('left ids', r.2.1.3.4 == id.4 & r.2.2.3.4 == id.6, 1)
newId = r.2.3.3.4
fails = fails + expect('new id', newId \== id.2, 1)
fails = fails + expect('extract new', zephlink('Attachment2File', db, s.1, '', newId, 'out.txt'), 0)
fails = fails + expect('new bytes', charin('out.txt', 1, 100), 'the replacement')
call stream 'out.txt', 'c', 'close'
do i = 1 to 5
  fails = fails + expect('gone' i, zephlink('Attachment2File', db, s.1, '', id.i, 'gone.txt'),,
                         word(ITEM_NOT_FOUND ITEM_NOT_FOUND ITEM_NOT_FOUND 0 ITEM_NOT_FOUND, i))
end

/* The replacement and d detached, f left. */
drop u.
u.1 = s.1; u.2.0 = 2
u.2.1.1 = '$FILE'; u.2.1.2 = 'TYPE_OBJECT'; u.2.1.5 = 'DELETE'; u.2.1.3.1 = 'OBJECT_FILE'; u.2.1.3.4 = newId
u.2.2.1 = '$FILE'; u.2.2.2 = 'TYPE_OBJECT'; u.2.2.5 = 'DELETE'; u.2.2.3.1 = 'OBJECT_FILE'; u.2.2.3.4 = id.4
fails = fails + expect('second update', zephlink('DocWrite', db, 'u', 'UPDATE'), 0)
drop r.
fails = fails + expect('read again', zephlink('DocRead', db, s.1, 'r'), 0)
fails = fails + expect('last left', names(), 'f.txt')

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* u.2.k: the attachment i of the first read with an action (and a file). */
entry: procedure expose u. r.
  parse arg k, i, action, file
  u.2.k.1 = r.2.i.1; u.2.k.2 = 'TYPE_OBJECT'; u.2.k.5 = action
  u.2.k.3.1 = 'OBJECT_FILE'; u.2.k.3.4 = r.2.i.3.4
  if file \== '' then u.2.k.3.2 = file
  return

/* The file names of r.2's attachments, in order. */
names: procedure expose r.
  list = ''
  do j = 1 to r.2.0; list = list r.2.j.3.2; end
  return strip(list)
