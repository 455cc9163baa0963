/* A stem read with DocRead from one database and written NEW into another
   copies the document: every entry comes back the same from the copy (an
   attachment after the script has extracted it and named the file), the
   header describes the new document, and DELETE entries are left out. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'source.nsf'
call zephlink 'DatabaseCreate', 'target.nsf'
call zephlink 'DatabaseOpen', 'source.nsf', 'src'
call zephlink 'DatabaseOpen', 'target.nsf', 'dst'

call charout 'report.txt', 'quarterly figures'
call stream 'report.txt', 'c', 'close'
call zephlink 'TimeDateCreate', 'when', 0, 0, 12, 3, 3, 2023
s.2.0 = 9
s.2.1.1 = 'Subject'; s.2.1.2 = 'TYPE_TEXT'; s.2.1.3 = 'copied'
s.2.2.1 = 'Tags'; s.2.2.2 = 'TYPE_TEXT_LIST'; s.2.2.3.0 = 2; s.2.2.3.1 = 'x'; s.2.2.3.2 = 'y'
s.2.3.1 = 'Range'; s.2.3.2 = 'TYPE_NUMBER_RANGE'; s.2.3.3.1.0 = 0; s.2.3.3.2.0 = 1; s.2.3.3.2.1 = '1:2'
s.2.4.1 = 'When'; s.2.4.2 = 'TYPE_TIME'; s.2.4.3 = when
s.2.5.1 = 'Body'; s.2.5.2 = 'TYPE_RICHTEXT'; s.2.5.3 = '8102'x
s.2.6.1 = 'Extra'; s.2.6.2 = 'TYPE_USERDATA'; s.2.6.3.0 = 1; s.2.6.3.1.1 = 'FMT'; s.2.6.3.1.2 = 'data'
s.2.7.1 = 'Owner'; s.2.7.2 = 'TYPE_USERID'; s.2.7.3 = 'me'
s.2.8.1 = 'Report'; s.2.8.2 = 'TYPE_OBJECT'; s.2.8.3.1 = 'OBJECT_FILE'; s.2.8.3.2 = 'report.txt'
s.2.9.1 = 'Flags'; s.2.9.2 = 'TYPE_NUMBER'; s.2.9.3 = 5; s.2.9.4 = 'FIELD_SEAL FIELD_SIGN'
s.5..5 = 'UPDATE'; s.5.3 = 1
fails = fails + expect('source', zephlink('DocWrite', src, 's'), 0)
fails = fails + expect('read source', zephlink('DocRead', src, s.1, 'r'), 0)

/* The attachment travels through a file of its own name (the name recorded
   is the last part of the path attached); one more entry is dropped. */
address system 'mkdir transfer'
do i = 1 to r.2.0
  if r.2.i.2 == 'TYPE_OBJECT' then do
    r.2.i.3.2 = 'transfer/'r.2.i.3.2
    call zephlink 'Attachment2File', src, r.1, r.2.i.1, r.2.i.3.4, r.2.i.3.2
  end
end
n = r.2.0 + 1
r.2.0 = n; r.2.n.1 = 'Dropped'; r.2.n.2 = 'TYPE_TEXT'; r.2.n.3 = 'no'; r.2.n.5 = 'DELETE'
r.5..5 = 'UPDATE'
fails = fails + expect('copy', zephlink('DocWrite', dst, 'r', 'NEW'), 0)
fails = fails + expect('read copy', zephlink('DocRead', dst, r.1, 'c'), 0)
fails = fails + expect('copy entries', c.2.0, n - 1)
fails = fails + expect('copy privileges', c.5.1 c.5.2 c.5.3 c.5.4 c.5.5, '0 0 1 0 0')
fails = fails + expect('copy header written back', c2x(r.7.2 r.3), c2x(c.7.2 c.3))
call zephlink 'DocRead', src, s.1, 'o'
fails = fails + expect('new unid', c.7.2 \== o.7.2, 1)
do i = 1 to c.2.0
  fails = fails + expect('entry' i, flat('c.2.'i), flat('o.2.'i))
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* flat base: name, type, flags and value of one entry as one text (an
   attachment's object identifier differs between databases and is left out). */
flat: procedure expose c. o.
  parse arg b
  text = value(b'.1') value(b'.2') value(b'.4') '='
  select
    when value(b'.2') == 'TYPE_TEXT_LIST' then do k = 1 to value(b'.3.0'); text = text value(b'.3.'k); end
    when value(b'.2') == 'TYPE_NUMBER_RANGE' then text = text value(b'.3.1.0') value(b'.3.2.0') value(b'.3.2.1')
    when value(b'.2') == 'TYPE_USERDATA' then text = text value(b'.3.0') value(b'.3.1.1') value(b'.3.1.2')
    when value(b'.2') == 'TYPE_OBJECT' then text = text value(b'.3.1') value(b'.3.2') value(b'.3.3')
    otherwise text = text c2x(value(b'.3'))
  end
  return text
