/* The plain-text filter (textimp, textexp) found by the .TXT entries: UTF-8
   text imported, exported and imported again gives the same rich text and
   the same bytes; the records are those Text2RichText makes of the text with
   every line a paragraph, behind the paragraph reference of an import;
   invalid UTF-8 passes through, a byte-order mark and CR LF line ends are
   normalised away; the export options wrap and choose CR LF; a value made
   with Stem2RichText goes out as its text and comes back with it. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
LF = '0a'x
call zephlink 'NotesInit', 'Q'
call zephlink 'EnvironmentVariableSet', 'EDITIMP1', 'Plain text,0,_TEXTIMP,,.TXT,'
call zephlink 'EnvironmentVariableSet', 'EDITEXP1', 'Plain text,2,_TEXTEXP,,.TXT,'

sample = 'Title of the note' || LF || LF ||,
         'First paragraph, with UTF-8: ' || 'C3A9C3A0C3BC20E282AC20F09F9880'x || LF ||,
         '   indented line' || '09'x || 'with a tab' || LF ||,
         'Bad bytes ' || 'FF C3 80 E2'x || ' pass' || LF || LF
call writeFile 'sample.txt', sample
r = zephlink('File2RichText', 'sample.txt', 'first', , , 1)
fails = fails + expect('import', r, 0)
fails = fails + expect('paragraph reference first', c2x(left(first, 4)), '83040100')
r = zephlink('RichText2File', first, 'Out.Copy.TXT')
fails = fails + expect('export', r, 0)
fails = fails + expect('same bytes', c2x(readFile('Out.Copy.TXT')), c2x(sample))
r = zephlink('File2RichText', 'Out.Copy.TXT', 'second', , , 1)
fails = fails + expect('same rich text', r c2x(second), 0 c2x(first))
/* The records of Text2RichText, every line a paragraph. */
r = zephlink('Text2RichText', sample, 'direct', , , 'PARADELIM_ANYLINE')
fails = fails + expect('as Text2RichText', r c2x(substr(first, 5)), 0 c2x(direct))

/* Normalised forms: a byte-order mark goes, CR LF becomes LF, no last line end is added. */
call writeFile 'crlf.txt', 'EFBBBF'x || 'one' || '0d0a'x || 'two'
r = zephlink('File2RichText', 'crlf.txt', 'v', , , 1)
fails = fails + expect('import crlf', zephlink('RichText2File', v, 'crlf-out.txt'), 0)
fails = fails + expect('normalised', c2x(readFile('crlf-out.txt')), c2x('one' || LF || 'two' || LF))
/* Export options: a line length, CR LF. */
call writeFile 'long.txt', 'alpha beta gamma delta epsilon'
r = zephlink('File2RichText', 'long.txt', 'v', , , 1)
fails = fails + expect('wrapped', zephlink('RichText2File', v, 'w.txt', '_TEXTEXP', '12 crlf'), 0)
fails = fails + expect('wrapped text', readFile('w.txt'), 'alpha beta' || '0d0a'x || 'gamma delta' || '0d0a'x || 'epsilon' || '0d0a'x)
/* Import option BLANKLINE: lines join into paragraphs with line breaks; the text stays. */
call writeFile 'para.txt', 'one' || LF || 'two' || LF || LF || 'three' || LF
r = zephlink('File2RichText', 'para.txt', 'v', '_TEXTIMP', 'blankline', 1)
fails = fails + expect('blank-line paragraphs', zephlink('RichText2File', v, 'para-out.txt'), 0)
fails = fails + expect('blank-line text', c2x(readFile('para-out.txt')), c2x('one' || LF || 'two' || LF || LF || 'three' || LF))
r = zephlink('Text2RichText', 'one' || LF || 'two' || LF || LF || 'three' || LF, 'direct')
fails = fails + expect('blank-line records', c2x(substr(v, 5)), c2x(direct))

/* A value made with Stem2RichText: its text goes out and comes back (styles stay behind). */
s.0 = 3
s.1 = 'P_DEF'; s.1.2 = 'JUSTIFY_CENTER'
s.2 = 'P_REF'
s.3 = 'P_TEXT'; s.3.2 = 'TEXT_BOLD'; s.3.4 = 14; s.3.5 = 'A centred title, ' || 'C3A9'x
fails = fails + expect('stem value', zephlink('Stem2RichText', 's', 'body', 'RICH_VAR'), 0)
fails = fails + expect('stem export', zephlink('RichText2File', body, 'stem.txt'), 0)
fails = fails + expect('stem text', readFile('stem.txt'), s.3.5 || LF)
fails = fails + expect('stem import', zephlink('File2RichText', 'stem.txt', 'back', , , 1), 0)
fails = fails + expect('stem elements', zephlink('RichText2Stem', back, 'r', 'RICH_VAR'), 0)
found = ''
do i = 1 to r.0
  if r.i == 'P_TEXT' then found = found || r.i.5
end
fails = fails + expect('stem text back', found, s.3.5)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

writeFile: procedure
  parse arg name, bytes
  call stream name, 'c', 'open write replace'
  call charout name, bytes
  call stream name, 'c', 'close'
  return

readFile: procedure
  parse arg name
  bytes = charin(name, 1, chars(name))
  call stream name, 'c', 'close'
  return bytes
