/* DocWrite reads its entries' variables in groups fetched together: a
   document of more entries than one group holds, lists of more elements than
   one request carries (a text list of 600, a number range of 300 singles, a
   user-data item of 200 values) come back whole and in order; a value dropped
   between two calls is read as dropped by the second one. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'long.nsf'
call zephlink 'DatabaseOpen', 'long.nsf', 'db'

drop w.
n = 123
w.2.0 = n
do i = 1 to 120
  w.2.i.1 = 'T'i; w.2.i.2 = 'TYPE_TEXT'; w.2.i.3 = 'value' i; w.2.i.5 = 'ADD'
end
w.2.121.1 = 'LIST'; w.2.121.2 = 'TYPE_TEXT_LIST'; w.2.121.3.0 = 600
do k = 1 to 600; w.2.121.3.k = 'e'k; end
w.2.122.1 = 'RANGE'; w.2.122.2 = 'TYPE_NUMBER_RANGE'; w.2.122.3.1.0 = 300; w.2.122.3.2.0 = 2
do k = 1 to 300; w.2.122.3.1.k = k / 4; end
w.2.122.3.2.1 = '1:2'; w.2.122.3.2.2 = '3:4'
w.2.123.1 = 'EXTRA'; w.2.123.2 = 'TYPE_USERDATA'; w.2.123.3.0 = 200
do k = 1 to 200; w.2.123.3.k.1 = 'F'k; w.2.123.3.k.2 = 'd'k; end
fails = fails + expect('long write', zephlink('DocWrite', db, 'w'), 0)
fails = fails + expect('long read', zephlink('DocRead', db, w.1, 'r'), 0)
call index
fails = fails + expect('entries', r.2.0, n)
bad = 0
do i = 1 to 120
  tname = 'T'i; e = at.tname
  if e = '' then bad = bad + 1
  else bad = bad + (value('r.2.'e'.3') \== 'value' i)
end
fails = fails + expect('texts', bad, 0)
tname = 'LIST'; e = at.tname; v = 'r.2.'e'.3'
bad = (value(v'.0') \== 600)
do k = 1 to 600; bad = bad + (value(v'.'k) \== 'e'k); end
fails = fails + expect('text list', bad, 0)
tname = 'RANGE'; e = at.tname; v = 'r.2.'e'.3'
bad = (value(v'.1.0') \== 300) + (value(v'.2.0') value(v'.2.1') value(v'.2.2') \== '2 1:2 3:4')
do k = 1 to 300; bad = bad + (value(v'.1.'k) \= k / 4); end
fails = fails + expect('number range', bad, 0)
tname = 'EXTRA'; e = at.tname; v = 'r.2.'e'.3'
bad = (value(v'.0') \== 200)
do k = 1 to 200; bad = bad + (value(v'.'k'.1') value(v'.'k'.2') \== 'F'k 'd'k); end
fails = fails + expect('user data', bad, 0)

/* The next call reads what the program holds now, not what the last one read. */
drop w.2.7.3
w.2.8.3 = 'changed'
fails = fails + expect('second write', zephlink('DocWrite', db, 'w'), 0)
call zephlink 'DocRead', db, w.1, 'r'
call index
tname = 'T7'; fails = fails + expect('dropped value', value('r.2.'at.tname'.3'), '')
tname = 'T8'; fails = fails + expect('changed value', value('r.2.'at.tname'.3'), 'changed')

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* at.NAME: the entry of r.2 that holds the item NAME. */
index:
  drop at.
  at. = ''
  do j = 1 to r.2.0
    name = r.2.j.1
    at.name = j
  end
  return
