/* The rich-text stems benchmark's baseline: the REXX loop that sets the same
   stem as stem_bench.rexx, without any call. Prints: seconds. */
parse arg paragraphs .
if paragraphs = '' then paragraphs = 10000
faces = 'FACE_ROMAN FACE_SWISS FACE_TYPEWRITER'
call time 'R'
n = 1; s.1 = 'P_DEF'
do p = 1 to paragraphs
  n = n + 1; s.n = 'P_REF'
  n = n + 1; s.n = 'P_TEXT'
  s.n.1 = word(faces, p // 3 + 1); s.n.4 = 8 + 2 * (p // 5)
  if p // 7 = 0 then s.n.2 = 'TEXT_BOLD'
  s.n.5 = 'Paragraph' p 'of the benchmark body, a sentence of ordinary length.'
end
s.0 = n
say max(time('E'), 0.000001)
