/* The worked example of the guide's chapter on rich-text stems, as it stands
   there: a document's body read into a stem, its text runs set in another
   font, a table added at the end, and the body written back; then the
   document read again to show what was stored. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'memo.nsf'
call zephlink 'DatabaseOpen', 'memo.nsf', 'db'
/* A document to work on: its body made by Text2RichText. */
call zephlink 'Text2RichText', 'Dear team,' || '0a0a'x || 'the figures are below.', 'body', '0a'x
d.2.0 = 1; d.2.1.1 = 'Body'; d.2.1.2 = 'TYPE_RICHTEXT'; d.2.1.3 = body
fails = fails + expect('setup', zephlink('DocWrite', db, 'd', 'NEW'), 0)
noteId = d.1

/* --- the example --- */
/* 1. Read the document's body into a stem. */
drop d.
if zephlink('DocRead', db, noteId, 'd') <> 0 then signal failed
do f = 1 to d.2.0 while d.2.f.1 <> 'Body'; end
if zephlink('RichText2Stem', d.2.f.3, 'rt', 'RICH_VAR') <> 0 then signal failed
do i = 1 to rt.0
  line = i rt.i
  if rt.i == 'P_TEXT' then line = line rt.i.1 rt.i.4 '"'rt.i.5'"'
  say line
end
/* 2. Every text run in 11-point typewriter, the first one bold. */
bold = 0
do i = 1 to rt.0
  if rt.i \== 'P_TEXT' then iterate
  rt.i.1 = 'FACE_TYPEWRITER'; rt.i.4 = 11
  if \bold then do; rt.i.2 = 'TEXT_BOLD'; bold = 1; end
end
/* 3. A table of two cells at the end (advanced level: its records one by one). */
n = rt.0
n = n + 1; rt.n = 'P_REF'; rt.n.1 = 1
n = n + 1; rt.n = 'TABLEBEGIN'; rt.n.1 = 0; rt.n.2 = 100; rt.n.3 = 100; rt.n.4 = 'FIT_TO_WINDOW'
do c = 1 to 2
  n = n + 1; rt.n = 'TABLECELL'
  rt.n.1 = 1; rt.n.2 = c; rt.n.3 = 72; rt.n.4 = 72; rt.n.5 = 4000
  rt.n.6 = 1; rt.n.7 = 1; rt.n.8 = 1; rt.n.9 = 1
  n = n + 1; rt.n = 'P_REF'; rt.n.1 = 1
  n = n + 1; rt.n = 'P_TEXT'; rt.n.5 = word('Revenue 1200', c)
end
n = n + 1; rt.n = 'TABLEEND'
rt.0 = n
/* 4. Write it back into the same document. */
if zephlink('Stem2RichText', 'rt', 'newbody', 'RICH_VAR', 'ADVANCED') <> 0 then signal failed
d.2.f.3 = newbody; d.2.f.5 = 'UPDATE'
if zephlink('DocWrite', db, 'd', 'UPDATE') <> 0 then signal failed
say 'written:' rt.0 'elements,' length(newbody) 'bytes'
/* --- end of the example --- */

drop d. again.
fails = fails + expect('read back', zephlink('DocRead', db, noteId, 'd'), 0)
do f = 1 to d.2.0 while d.2.f.1 <> 'Body'; end
fails = fails + expect('stored', d.2.f.3 == newbody, 1)
fails = fails + expect('stem back', zephlink('RichText2Stem', d.2.f.3, 'again', 'RICH_VAR', 'ADVANCED'), 0)
fails = fails + expect('elements back', again.0, rt.0)
fails = fails + expect('font back', again.4.1 again.4.2 again.4.4, 'FACE_TYPEWRITER TEXT_BOLD 11')
fails = fails + expect('cell text back', again.13.5 again.16.5, 'Revenue 1200')
exit fails > 0
failed:
  do i = 1 to zephlink_last_error.0; say zephlink_last_error.i; end
  exit 1
