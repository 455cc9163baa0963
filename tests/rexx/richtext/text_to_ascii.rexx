/* RichText2ASCII and Text2ASCII: one table of cases, each run through both
   (Text2ASCII of the text, RichText2ASCII of Text2RichText of it), at line
   lengths 0, 1, 20 and 80, with and without a delimiter, with both flag
   values (1: tabs expanded to multiples of 8; 0: kept), on ASCII, accented
   and CJK text; then the defaults, the readers' edges and the size limits. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
lf = '0a'x; crlf = '0d0a'x; tab = '09'x

ascii = 'Wrap me at twenty characters, please.' || tab || 'ok'
short = 'ab c'
accented = 'Crème brûlée à la française'
cjk = '日本語のテキスト'
cjkWords = '日本語 テキスト です'
c = 0
/* text, line length, delimiter, flag, wanted */
call case ascii, 0, '', 1, 'Wrap me at twenty characters, please.' || copies(' ', 3) || 'ok' || lf
call case ascii, 0, '', 0, 'Wrap me at twenty characters, please.' || tab || 'ok' || lf
call case ascii, 20, '', 1, 'Wrap me at twenty' || lf || 'characters, please.' || lf || 'ok' || lf
call case ascii, 20, '|', 0, 'Wrap me at twenty|characters, please.|ok|'
call case ascii, 80, crlf, 1, 'Wrap me at twenty characters, please.' || copies(' ', 3) || 'ok' || crlf
call case ascii, 80, '', 0, 'Wrap me at twenty characters, please.' || tab || 'ok' || lf
call case short, 1, '', 1, 'a' || lf || 'b' || lf || 'c' || lf
call case short, 1, '|', 0, 'a|b|c|'
call case 'a' || tab || 'b', 1, '|', 1, 'a|b|'
call case 'a' || tab || 'b', 1, '|', 0, 'a|b|'
/* Characters, not bytes: "Crème brûlée à la" is 17 characters in 21 bytes. */
call case accented, 20, '', 1, 'Crème brûlée à la' || lf || 'française' || lf
call case accented, 0, '|', 0, accented || '|'
call case accented, 80, '', 1, accented || lf
call case 'à é', 1, crlf, 0, 'à' || crlf || 'é' || crlf
call case cjk, 20, '', 1, cjk || lf
call case cjk, 1, '|', 0, '日|本|語|の|テ|キ|ス|ト|'
call case cjk, 0, '', 0, cjk || lf
call case cjk, 80, '|', 1, cjk || '|'
call case cjkWords, 4, '', 1, '日本語' || lf || 'テキスト' || lf || 'です' || lf
/* Paragraphs and lines; a line end at the very end ends the last line. */
call case 'one' || lf || lf || 'two' || lf, 0, '|', 1, 'one||two|'
call case 'one' || crlf || 'two', 20, crlf, 1, 'one' || crlf || 'two' || crlf

do i = 1 to c
  what = c2x(text.i) len.i '<'delim.i'>' flag.i
  rc = zephlink('Text2ASCII', text.i, 'v', delim.i, len.i, flag.i)
  fails = fails + expect('Text2ASCII' what, rc c2x(v), '0' c2x(want.i))
  call zephlink 'Text2RichText', text.i, 'rich'
  rc = zephlink('RichText2ASCII', rich, 'v', delim.i, len.i, flag.i)
  fails = fails + expect('RichText2ASCII' what, rc c2x(v), '0' c2x(want.i))
end

/* Defaults: no delimiter (LF), line length 80, flag 1. */
long = 'The first line of a paragraph that is long enough to wrap at eighty characters,' ||,
       ' with a tab' || tab || 'in it.'
wrapped = 'The first line of a paragraph that is long enough to wrap at eighty characters,' || lf ||,
          'with a tab' || copies(' ', 6) || 'in it.' || lf
fails = fails + expect('Text2ASCII defaults', zephlink('Text2ASCII', long, 'v') c2x(v), '0' c2x(wrapped))
call zephlink 'Text2RichText', long, 'rich'
fails = fails + expect('RichText2ASCII defaults', zephlink('RichText2ASCII', rich, 'v') c2x(v), '0' c2x(wrapped))

/* RichText2ASCII: flag 7 counts as 1; a length without digits reads as 0;
   an empty value gives the empty value; a length beyond 16 bits wraps nothing. */
call zephlink 'Text2RichText', 'a' || tab || 'b c', 'rich'
fails = fails + expect('flag 7', zephlink('RichText2ASCII', rich, 'v', '', 0, 7) v, '0 a' || copies(' ', 7) || 'b c' || lf)
fails = fails + expect('no digits', zephlink('RichText2ASCII', rich, 'v', '', 'none', 0) v, '0 a' || tab || 'b c' || lf)
fails = fails + expect('beyond 16 bits', zephlink('RichText2ASCII', rich, 'v', '', 65537, 0) v, '0 a' || tab || 'b c' || lf)
v = 'untouched'
fails = fails + expect('empty rich text', zephlink('RichText2ASCII', '', 'v') '<'v'>', '0 <>')
fails = fails + expect('RichText2ASCII too few', zephlink('RichText2ASCII', rich), 100000)
/* Bytes that are no records give no text. */
fails = fails + expect('not records', zephlink('RichText2ASCII', 'plain words', 'v') '<'v'>', '0 <>')

/* Text2ASCII: a negative length wraps nothing; limits of a text value. */
fails = fails + expect('negative length', zephlink('Text2ASCII', 'a b c', 'v', '', -5) v, '0 a b c' || lf)
v = 'untouched'
fails = fails + expect('empty text', zephlink('Text2ASCII', '', 'v') '<'v'>', '0 <>')
v = 'untouched'
rc = zephlink('Text2ASCII', copies('x', 65530), 'v')
fails = fails + expect('65530 bytes', rc zephlink_last_error.3, '300001 Data too large for NOTES')
rc = zephlink('Text2ASCII', copies('x', 64307), 'v')
fails = fails + expect('64307 bytes', rc zephlink_last_error.3, '71601 Text data too large - can not exceed 64306')
fails = fails + expect('untouched by refusals', v, 'untouched')
fails = fails + expect('64306 bytes', zephlink('Text2ASCII', copies('x', 64306), 'v', , 0) length(v), '0 64307')
fails = fails + expect('Text2ASCII too few', zephlink('Text2ASCII', 'x'), 100000)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

case:
  c = c + 1
  parse arg text.c, len.c, delim.c, flag.c, want.c
  return
