/* DocWrite UPDATE on a document read with DocRead: entries replaced, added,
   deleted and ignored, an attachment replaced by another file, the header
   parts (class, privileges, originator ID) changed; a large rich-text field
   kept across several items; and the since-time check (517 for a document
   changed after the time given, a save for the same time). */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
MODIFIED_SINCE = 517
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'update.nsf'
call zephlink 'DatabaseOpen', 'update.nsf', 'db'

call charout 'first.txt', 'the first file'
call stream 'first.txt', 'c', 'close'
call charout 'second.txt', copies('second file ', 100)
call stream 'second.txt', 'c', 'close'
/* 12 text runs of 9000 bytes: more than 45000 bytes, so more than one item. */
run = '85FF'x || reverse(d2c(9008, 2)) || '0100000A'x
big = ''
do k = 1 to 12; big = big || run || copies(d2c(64 + k), 9000); end

s.2.0 = 5
s.2.1.1 = 'Title';  s.2.1.2 = 'TYPE_TEXT';     s.2.1.3 = 'old title'
s.2.2.1 = 'Price';  s.2.2.2 = 'TYPE_NUMBER';   s.2.2.3 = 10
s.2.3.1 = 'Tags';   s.2.3.2 = 'TYPE_TEXT_LIST'; s.2.3.3.0 = 2; s.2.3.3.1 = 'a'; s.2.3.3.2 = 'b'
s.2.4.1 = 'Body';   s.2.4.2 = 'TYPE_RICHTEXT'; s.2.4.3 = big
s.2.5.1 = '$FILE';  s.2.5.2 = 'TYPE_OBJECT';   s.2.5.3.1 = 'OBJECT_FILE'; s.2.5.3.2 = 'first.txt'
fails = fails + expect('new', zephlink('DocWrite', db, 's'), 0)
id = s.1

fails = fails + expect('read', zephlink('DocRead', db, id, 'r'), 0)
fails = fails + expect('big rich text', length(value('r.2.'at('Body')'.3')) length(big), length(big) length(big))
fails = fails + expect('big rich text bytes', value('r.2.'at('Body')'.3') == big, 1)
sequence = r.7.3

/* Change the stem as a script would: replace, delete, add, ignore. */
e = at('Title'); r.2.e.5 = 'update'; r.2.e.3 = 'new title'
e = at('Price'); r.2.e.5 = 'Delete'
e = at('Tags');  r.2.e.5 = 'ignore it'; r.2.e.3.1 = 'not written'
e = at('$FILE'); r.2.e.5 = 'UPDATE'; r.2.e.3.2 = 'second.txt'; oldObject = r.2.e.3.4
n = r.2.0 + 1
r.2.0 = n; r.2.n.1 = 'Added'; r.2.n.2 = 'TYPE_NUMBER_RANGE'; r.2.n.5 = 'ADD'
r.2.n.3.1.0 = 1; r.2.n.3.1.1 = 7; r.2.n.3.2.0 = 1; r.2.n.3.2.1 = '-1.5:1e3'
n = r.2.0 + 1
r.2.0 = n; r.2.n.1 = 'Missing'; r.2.n.2 = 'TYPE_TEXT'; r.2.n.5 = 'UPDATE'; r.2.n.3 = 'added by update'
r.4..5 = 'UPDATE'; r.4 = 'DOC_CLASS_FORM'
r.5..5 = 'UPDATE'; r.5.1 = 1; r.5.3 = 1; r.5.2 = 0; r.5.4 = 0; r.5.5 = 'x'
call zephlink 'TimeDateGet', 'stamp'
r.7..5 = 'UPDATE'; r.7.2 = stamp; r.7.3 = 10
fails = fails + expect('update', zephlink('DocWrite', db, 'r', 'Update'), 0)

fails = fails + expect('reread', zephlink('DocRead', db, id, 'u'), 0)
fails = fails + expect('same note', c2x(u.1), c2x(id))
fails = fails + expect('replaced', value('u.2.'at2('Title')'.3'), 'new title')
fails = fails + expect('deleted', at2('Price'), 0)
fails = fails + expect('ignored', value('u.2.'at2('Tags')'.3.1'), 'a')
e = at2('Added')
fails = fails + expect('added range', value('u.2.'e'.2') value('u.2.'e'.3.1.1') value('u.2.'e'.3.2.1'),,
                       'TYPE_NUMBER_RANGE 7 -1.5:1000')
fails = fails + expect('update adds a missing field', value('u.2.'at2('Missing')'.3'), 'added by update')
fails = fails + expect('rich text kept', value('u.2.'at2('Body')'.3') == big, 1)
e = at2('$FILE')
fails = fails + expect('attachment replaced', value('u.2.'e'.3.2') value('u.2.'e'.3.3'), 'second.txt 1200')
fails = fails + expect('new object', value('u.2.'e'.3.4') \== oldObject, 1)
fails = fails + expect('one attachment', count('$FILE'), 1)
fails = fails + expect('class', u.4, 'DOC_CLASS_FORM')
fails = fails + expect('privileges', u.5.1 u.5.2 u.5.3 u.5.4 u.5.5, '1 0 1 0 0')
fails = fails + expect('unid note part', c2x(u.7.2), c2x(stamp))
fails = fails + expect('unid file part', c2x(u.7.1), c2x(r.7.1))
fails = fails + expect('sequence from the one given', u.7.3, 11)
call zephlink 'Attachment2File', db, id, '', value('u.2.'e'.3.4'), 'second.out'
fails = fails + expect('replacement bytes', charin('second.out', 1, 2000), copies('second file ', 100))
call stream 'second.out', 'c', 'close'

/* Nothing to change: the document is still saved (its sequence advances). */
drop w.
w.1 = id; w.2.0 = 0
fails = fails + expect('empty update', zephlink('DocWrite', db, 'w', 'UPDATE'), 0)
call zephlink 'DocRead', db, id, 'v'
fails = fails + expect('empty update saved', v.7.3, 12)
fails = fails + expect('empty update unchanged', v.2.0, u.2.0)

/* The since-time: the time of the last save passes, an earlier one gives 517. */
w.2.0 = 1; w.2.1.1 = 'Title'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'since'; w.2.1.5 = 'UPDATE'
earlier = v.7.4
call zephlink 'TimeDateIncrement', 'earlier', -100
r = zephlink('DocWrite', db, 'w', 'UPDATE', earlier)
fails = fails + expect('earlier since', r, MODIFIED_SINCE)
fails = fails + expect('earlier since text', zephlink_last_error.2, 'Document has been modified scince timedate specified.')
call zephlink 'DocRead', db, id, 'x'
fails = fails + expect('earlier since saved nothing', x.7.3 value('x.2.'at3('Title')'.3'), '12 new title')
fails = fails + expect('equal since', zephlink('DocWrite', db, 'w', 'UPDATE', v.7.4), 0)
call zephlink 'DocRead', db, id, 'x'
fails = fails + expect('equal since saved', x.7.3 value('x.2.'at3('Title')'.3'), '13 since')
later = x.7.4
call zephlink 'TimeDateIncrement', 'later', 100
fails = fails + expect('later since', zephlink('DocWrite', db, 'w', 'UPDATE', later), 0)
fails = fails + expect('long since', zephlink('DocWrite', db, 'w', 'UPDATE', later'x'), 300004)

/* A new document may be given its class, privileges and originator ID. */
drop n.
n.2.0 = 0; n.4..5 = 'UPDATE'; n.5..5 = 'UPDATE'; n.5.4 = 1
n.7..5 = 'UPDATE'; n.7.1 = r.7.1; n.7.2 = stamp'x'
fails = fails + expect('new with bad oid', zephlink('DocWrite', db, 'n'), 300002)
n.7.2 = reverse(stamp)
fails = fails + expect('new with header', zephlink('DocWrite', db, 'n'), 0)
fails = fails + expect('new header', n.4 n.5.4 c2x(n.7.2) n.7.3, 'DOC_CLASS_DATA DOC_CLASS_DOCUMENT 1' c2x(reverse(stamp)) 1)
/* An existing document's class must be given when its action is UPDATE. */
drop c.
c.1 = id; c.2.0 = 0; c.4..5 = 'UPDATE'
fails = fails + expect('update class unset', zephlink('DocWrite', db, 'c', 'UPDATE'), 300002)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* Index of the entry named arg(1) in r.2, u.2 or x.2 (0 when none). */
at: procedure expose r.
  do j = 1 to r.2.0; if r.2.j.1 == arg(1) then return j; end
  return 0
at2: procedure expose u.
  do j = 1 to u.2.0; if u.2.j.1 == arg(1) then return j; end
  return 0
at3: procedure expose x.
  do j = 1 to x.2.0; if x.2.j.1 == arg(1) then return j; end
  return 0
count: procedure expose u.
  c = 0
  do j = 1 to u.2.0; if u.2.j.1 == arg(1) then c = c + 1; end
  return c
