/* DocWrite NEW of a document holding every item type a REXX program can
   write (text, text list, number, number range, time, time range, rich text,
   file attachment, document-reference list, user data, user ID), then DocRead
   of it: every value, type name and flag comes back as written, in item
   order with the attachment last, and the header DocWrite left in the stem
   is the header DocRead gives. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'items.nsf'
fails = fails + expect('open', zephlink('DatabaseOpen', 'items.nsf', 'db'), 0)

/* Two documents whose UNIDs the reference list names. */
do k = 1 to 2
  drop t.
  t.2.0 = 1; t.2.1.1 = 'Subject'; t.2.1.2 = 'TYPE_TEXT'; t.2.1.3 = 'target' k
  fails = fails + expect('target' k, zephlink('DocWrite', db, 't'), 0)
  unidFile.k = t.7.1; unidNote.k = t.7.2
end

call zephlink 'TimeDateCreate', 'when', 0, 30, 14, 24, 12, 2021
call zephlink 'TimeDateCreate', 'day1', '', '', '', 1, 1, 2022
call zephlink 'TimeDateCreate', 'day2', '', '', '', 2, 1, 2022
call zephlink 'TimeDateCreate', 'from', 0, 0, 9, 1, 4, 2022
call zephlink 'TimeDateCreate', 'upto', 0, 0, 17, 1, 4, 2022
/* A file of every byte value, attached from the data directory. */
blob = copies(xrange('00'x, 'ff'x), 40) || 'tail'
call charout 'blob.bin', blob
call stream 'blob.bin', 'c', 'close'
/* Rich text: a paragraph, then a text run of odd length with its pad byte. */
rich = '8102'x || '85FF'x || reverse(d2c(13, 2)) || '0100000A'x || 'Hello' || '00'x

s.2.0 = 14
call entry 1, 'Subject', 'TYPE_TEXT', 'A subject with blanks  ', 'FIELD_SUMMARY FIELD_NAMES'
call entry 2, 'Readers', 'TYPE_TEXT_LIST', , 'field_readers Field_Summary'
s.2.2.3.0 = 3; s.2.2.3.1 = 'CN=Ann/O=Acme'; s.2.2.3.2 = ''; s.2.2.3.3 = 'CN=Bob/O=Acme'
call entry 3, 'Count', 'TYPE_NUMBER', 123456789.125
call entry 4, 'Ranges', 'TYPE_NUMBER_RANGE', , 'FIELD_PROTECTED'
s.2.4.3.1.0 = 2; s.2.4.3.1.1 = 1; s.2.4.3.1.2 = 2.5
s.2.4.3.2.0 = 1; s.2.4.3.2.1 = '3:4'
call entry 5, 'When', 'TYPE_TIME', when
call entry 6, 'Days', 'TYPE_TIME_RANGE'
s.2.6.3.1.0 = 2; s.2.6.3.1.1 = day1; s.2.6.3.1.2 = day2
s.2.6.3.2.0 = 1; s.2.6.3.2.1 = from || upto
call entry 7, 'Body', 'TYPE_RICHTEXT', rich, 'FIELD_SIGN FIELD_SUMMARY'
call entry 8, 'Blob', 'TYPE_OBJECT'
s.2.8.3.1 = 'object_file'; s.2.8.3.2 = 'blob.bin'
call entry 9, 'Links', 'TYPE_DOCREF_LIST'
s.2.9.3.0 = 2
do k = 1 to 2; s.2.9.3.k.1 = unidFile.k; s.2.9.3.k.2 = unidNote.k; end
call entry 10, 'Extra', 'TYPE_USERDATA'
s.2.10.3.0 = 2
s.2.10.3.1.1 = 'ACME-FORMAT'; s.2.10.3.1.2 = '00010203'x
s.2.10.3.2.1 = 'EMPTY-DATA'; s.2.10.3.2.2 = ''
call entry 11, 'Owner', 'TYPE_USERID', 'raw'||'00FF'x||'id'
call entry 12, 'One', 'TYPE_TEXT_LIST'
s.2.12.3.0 = 1; s.2.12.3.1 = 'only'
call entry 13, 'Third', 'TYPE_NUMBER', '0.33333333333333333333'
call entry 14, 'Skipped', 'TYPE_TEXT', 'never', , 'DELETE'
s.5..5 = 'update'; s.5.2 = 1; s.5.5 = 1

fails = fails + expect('write', zephlink('DocWrite', db, 's', 'NEW'), 0)
fails = fails + expect('new note id', length(s.1), 4)
fails = fails + expect('new note id set', c2d(reverse(s.1)) > 0, 1)

fails = fails + expect('read', zephlink('DocRead', db, s.1, 'r'), 0)
/* Item order: the fields in stem order (the DELETE entry left out), the attachment last. */
names = ''
do i = 1 to r.2.0; names = names r.2.i.1; end
fails = fails + expect('entry names', strip(names),,
                       'Subject Readers Count Ranges When Days Body Links Extra Owner One Third Blob')

call check 'Subject', 'TYPE_TEXT', 'FIELD_NAMES FIELD_SUMMARY'
fails = fails + expect('text value', value('r.2.'e'.3'), 'A subject with blanks  ')
call check 'Readers', 'TYPE_TEXT_LIST', 'FIELD_READERS FIELD_SUMMARY'
fails = fails + expect('text list', listOf('r.2.'e'.3'), '3:CN=Ann/O=Acme;;CN=Bob/O=Acme;')
call check 'Count', 'TYPE_NUMBER', 'FIELD_SUMMARY'
fails = fails + expect('number', value('r.2.'e'.3'), '123456789.125')
call check 'Ranges', 'TYPE_NUMBER_RANGE', 'FIELD_PROTECTED'
v = 'r.2.'e'.3'
fails = fails + expect('number range', value(v'.1.0') value(v'.1.1') value(v'.1.2') value(v'.2.0') value(v'.2.1'),,
                       '2 1 2.5 1 3:4')
call check 'When', 'TYPE_TIME', 'FIELD_SUMMARY'
fails = fails + expect('time', c2x(value('r.2.'e'.3')), c2x(when))
call check 'Days', 'TYPE_TIME_RANGE', 'FIELD_SUMMARY'
v = 'r.2.'e'.3'
fails = fails + expect('time range counts', value(v'.1.0') value(v'.2.0'), '2 1')
fails = fails + expect('time range singles', c2x(value(v'.1.1') || value(v'.1.2')), c2x(day1 || day2))
fails = fails + expect('time range pair', c2x(value(v'.2.1')), c2x(from || upto))
/* Rich text keeps sign of the flags given (summary never survives on rich text). */
call check 'Body', 'TYPE_RICHTEXT', 'FIELD_SIGN'
fails = fails + expect('rich text', c2x(value('r.2.'e'.3')), c2x(rich))
call check 'Links', 'TYPE_DOCREF_LIST', 'FIELD_SUMMARY'
v = 'r.2.'e'.3'
fails = fails + expect('docref count', value(v'.0'), 2)
do k = 1 to 2
  fails = fails + expect('docref' k, c2x(value(v'.'k'.1') || value(v'.'k'.2')), c2x(unidFile.k || unidNote.k))
end
call check 'Extra', 'TYPE_USERDATA', 'FIELD_SUMMARY'
v = 'r.2.'e'.3'
fails = fails + expect('user data count', value(v'.0'), 2)
fails = fails + expect('user data 1', value(v'.1.1') c2x(value(v'.1.2')), 'ACME-FORMAT 00010203')
fails = fails + expect('user data 2', value(v'.2.1') '<'value(v'.2.2')'>', 'EMPTY-DATA <>')
call check 'Owner', 'TYPE_USERID', 'FIELD_SUMMARY'
fails = fails + expect('user id', c2x(value('r.2.'e'.3')), c2x('raw'||'00FF'x||'id'))
/* A text list of one entry is a text. */
call check 'One', 'TYPE_TEXT', 'FIELD_SUMMARY'
fails = fails + expect('one-entry list', value('r.2.'e'.3'), 'only')
call check 'Third', 'TYPE_NUMBER', 'FIELD_SUMMARY'
fails = fails + expect('15 digits', value('r.2.'e'.3'), '0.333333333333333')
call check 'Blob', 'TYPE_OBJECT', 'FIELD_SUMMARY'
v = 'r.2.'e'.3'
fails = fails + expect('attachment kind', value(v'.1'), 'OBJECT_FILE')
fails = fails + expect('attachment name', value(v'.2'), 'blob.bin')
fails = fails + expect('attachment size', value(v'.3'), length(blob))
fails = fails + expect('attachment id', length(value(v'.4')), 4)
fails = fails + expect('extract', zephlink('Attachment2File', db, s.1, 'Blob', value(v'.4'), 'back.bin'), 0)
back = charin('back.bin', 1, chars('back.bin'))
call stream 'back.bin', 'c', 'close'
fails = fails + expect('extracted bytes', back == blob, 1)

/* The header: DocWrite's write-back is what DocRead gives. */
fails = fails + expect('header note id', c2x(r.1), c2x(s.1))
fails = fails + expect('header modified', c2x(r.3), c2x(s.3))
fails = fails + expect('header class', r.4, s.4)
fails = fails + expect('header class names', r.4, 'DOC_CLASS_DATA DOC_CLASS_DOCUMENT')
fails = fails + expect('privileges', r.5.1 r.5.2 r.5.3 r.5.4 r.5.5, '0 1 0 0 1')
fails = fails + expect('privileges written back', s.5.1 s.5.2 s.5.3 s.5.4 s.5.5, '0 1 0 0 1')
fails = fails + expect('oid', c2x(r.7.1 r.7.2 r.7.4) r.7.3, c2x(s.7.1 s.7.2 s.7.4) s.7.3)
fails = fails + expect('sequence', r.7.3, 1)
fails = fails + expect('oid lengths', length(r.7.1) length(r.7.2) length(r.7.4), '8 8 8')
fails = fails + expect('modified is the sequence time', c2x(r.3), c2x(r.7.4))
fails = fails + expect('unique documents', r.7.2 \== unidNote.1 & r.7.2 \== unidNote.2, 1)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* entry i, name, type, [value], [flags], [action]: stem entry s.2.i. */
entry:
  parse arg i, nm, ty
  s.2.i.1 = nm; s.2.i.2 = ty
  if arg(4, 'e') then s.2.i.3 = arg(4)
  if arg(5, 'e') then s.2.i.4 = arg(5)
  if arg(6, 'e') then s.2.i.5 = arg(6)
  return

/* check name, type, flags: finds the entry of that name in r.2 (its index in
   e) and compares its type name and flags. */
check:
  parse arg nm, ty, fl
  e = 0
  do j = 1 to r.2.0
    if r.2.j.1 == nm then e = j
  end
  if e = 0 then do
    fails = fails + expect(nm 'present', 0, 1)
    e = r.2.0 + 1
    return
  end
  fails = fails + expect(nm 'type', r.2.e.2, ty)
  fails = fails + expect(nm 'flags', r.2.e.4, fl)
  return

/* listOf stem: "count:entry;entry;..." of a text-list value. */
listOf: procedure expose r.
  parse arg v
  text = value(v'.0')':'
  do k = 1 to value(v'.0'); text = text || value(v'.'k)';'; end
  return text
