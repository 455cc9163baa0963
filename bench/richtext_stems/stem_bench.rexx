/* The rich-text stems benchmark's REXX side: a body of P paragraphs in mixed
   fonts (a P_REF and a P_TEXT each, three faces, five sizes, bold every
   seventh) made with Stem2RichText and taken apart again with RichText2Stem,
   both through the relay and the worker, at the basic level.
   Usage: regina stem_bench.rexx [paragraphs]
   Prints: elements, stream bytes, Stem2RichText seconds, RichText2Stem seconds */
parse arg paragraphs .
if paragraphs = '' then paragraphs = 10000
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NOTESINIT', 'Q') <> 0 then exit 1
faces = 'FACE_ROMAN FACE_SWISS FACE_TYPEWRITER'
n = 1; s.1 = 'P_DEF'
do p = 1 to paragraphs
  n = n + 1; s.n = 'P_REF'
  n = n + 1; s.n = 'P_TEXT'
  s.n.1 = word(faces, p // 3 + 1); s.n.4 = 8 + 2 * (p // 5)
  if p // 7 = 0 then s.n.2 = 'TEXT_BOLD'
  s.n.5 = 'Paragraph' p 'of the benchmark body, a sentence of ordinary length.'
end
s.0 = n
call time 'R'
if zephlink('Stem2RichText', 's', 'body', 'RICH_VAR') <> 0 then exit 2
build = time('R')
if zephlink('RichText2Stem', body, 'r', 'RICH_VAR') <> 0 then exit 3
take = time('E')
if r.0 <> n then exit 4
call zephlink 'NOTESTERM'
say n length(body) build take
