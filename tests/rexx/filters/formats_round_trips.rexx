/* The HTML, Markdown, RTF and DOCX filters through File2RichText and
   RichText2File, found in NOTES.INI by extension (any letter case, two dots)
   and named explicitly: each team-written sample imports with its heading,
   styled runs, link, table and UTF-8 text (seen through RichText2Stem),
   exports in its format and imports again to the same rich text; a rich text
   made with Stem2RichText exports to each format and imports back with its
   text and styles (Markdown keeps bold and italic, not colour, size or
   alignment). */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
parse source . . me
fixtures = left(me, lastpos('/tests/rexx/', me)) || 'tests/fixtures/filters/'
/* format, extension, filter name, keeps colour and alignment */
formats = 'HTML html HTML 1;Markdown md MD 0;RTF rtf RTF 1;DOCX docx DOCX 1'
do n = 1 to 4
  parse var formats kind ext name keeps ';' formats
  fkind.n = kind; fext.n = ext; fname.n = name; fkeeps.n = keeps
  call zephlink 'EnvironmentVariableSet', 'EDITIMP'n, kind',0,_'name'IMP,,.'translate(ext)','
  call zephlink 'EnvironmentVariableSet', 'EDITEXP'n, kind',2,_'name'EXP,,.'translate(ext)','
end
umlauts = 'Gr' || 'C3BCC39F'x || 'e aus K' || 'C3B6'x || 'ln'          /* Grüße aus Köln */

do n = 1 to 4
  k = fkind.n
  r = zephlink('File2RichText', fixtures'sample.'fext.n, 'first', , , 1)
  fails = fails + expect(k 'import', r, 0)
  fails = fails + expect(k 'paragraph reference first', c2x(left(first, 4)), '83040100')
  fails = fails + expect(k 'stem', zephlink('RichText2Stem', first, 'st', 'RICH_VAR'), 0)
  fails = fails + expect(k 'bold run', runStyle('bold'), 'TEXT_BOLD COLOR_BLACK 10')
  fails = fails + expect(k 'italic run', runStyle('italic'), 'TEXT_ITALIC COLOR_BLACK 10')
  fails = fails + expect(k 'heading', runStyle('Quarterly report'), 'TEXT_BOLD COLOR_BLACK 18')
  if fkeeps.n then fails = fails + expect(k 'red run', runStyle('red'), 'TEXT_PLAIN COLOR_RED 10')
  fails = fails + expect(k 'UTF-8 text', pos(umlauts, first) > 0, 1)
  fails = fails + expect(k 'link', pos('https://example.org/report?q=1&x=2', first) > 0, 1)
  fails = fails + expect(k 'table', pos('TABLE', elements()) > 0, 1)
  out = 'Round.Trip.'translate(fext.n)
  fails = fails + expect(k 'export by extension', zephlink('RichText2File', first, out), 0)
  r = zephlink('File2RichText', out, 'second')
  fails = fails + expect(k 'import again', r second.0, '0 1')
  fails = fails + expect(k 'same rich text', c2x(second.1), c2x(first))
end

/* A rich text made with Stem2RichText: two paragraph definitions, the second centred. */
s.1 = 'P_DEF'; s.1.1 = 1
s.2 = 'P_DEF'; s.2.1 = 2; s.2.2 = 'JUSTIFY_CENTER'
s.3 = 'P_REF'; s.3.1 = 1
s.4 = 'P_TEXT'; s.4.4 = 10; s.4.5 = 'plain, '
s.5 = 'P_TEXT'; s.5.2 = 'TEXT_BOLD'; s.5.4 = 10; s.5.5 = 'strong'
s.6 = 'P_TEXT'; s.6.4 = 10; s.6.5 = ' and '
s.7 = 'P_TEXT'; s.7.2 = 'TEXT_ITALIC TEXT_BOLD'; s.7.3 = 'COLOR_BLUE'; s.7.4 = 14; s.7.5 = 'blue'
s.8 = 'P_REF'; s.8.1 = 2
s.9 = 'P_TEXT'; s.9.4 = 10; s.9.5 = umlauts
s.0 = 9
fails = fails + expect('Stem2RichText', zephlink('Stem2RichText', 's', 'made', 'RICH_VAR'), 0)
do n = 1 to 4
  k = fkind.n
  file = 'made.'fext.n
  fails = fails + expect(k 'export made', zephlink('RichText2File', made, file, '_'fname.n'EXP'), 0)
  r = zephlink('File2RichText', file, 'back', '$'fname.n'IMP', '', 1)
  fails = fails + expect(k 'import made', r, 0)
  fails = fails + expect(k 'stem made', zephlink('RichText2Stem', back, 'st', 'RICH_VAR'), 0)
  fails = fails + expect(k 'strong', runStyle('strong'), 'TEXT_BOLD COLOR_BLACK 10')
  fails = fails + expect(k 'UTF-8 paragraph', runStyle(umlauts), 'TEXT_PLAIN COLOR_BLACK 10')
  if fkeeps.n then do
    fails = fails + expect(k 'blue', runStyle('blue'), 'TEXT_BOLD TEXT_ITALIC COLOR_BLUE 14')
    fails = fails + expect(k 'centred', centredHolds(umlauts), 1)
  end
  else fails = fails + expect(k 'blue', runStyle('blue'), 'TEXT_BOLD TEXT_ITALIC COLOR_BLACK 10')
end

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* Attributes, colour and size of the P_TEXT element of st. whose text is t. */
runStyle: procedure expose st.
  parse arg t
  do i = 1 to st.0
    if st.i == 'P_TEXT' & st.i.5 == t then return st.i.2 st.i.3 st.i.4
  end
  return '(no run "'t'")'

/* The element names of st., blank-separated. */
elements: procedure expose st.
  names = ''
  do i = 1 to st.0; names = names st.i; end
  return names

/* Whether the run of text t lies in a paragraph whose definition is centred. */
centredHolds: procedure expose st.
  parse arg t
  pab = 1
  do i = 1 to st.0
    if st.i == 'P_REF' then pab = st.i.1
    if st.i == 'P_TEXT' & st.i.5 == t then leave
  end
  do j = 1 to st.0
    if st.j == 'P_DEF' & st.j.1 = pab then return st.j.2 == 'JUSTIFY_CENTER'
  end
  return 0
