/* Text2RichText: the records of the defaults, every paragraph-delimiter
   flag on a text with blank lines, single line ends and CR LF (and the text
   coming back through RichText2ASCII), the font built byte by byte from
   names and numbers, point sizes at and beyond the limits, a style name, a
   text of 90,001 bytes in three pieces, an empty text, the variable name
   limit and the order in which the arguments are examined. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
lf = '0a'x; cr = '0d'x; crlf = cr || lf

/* Defaults: font 0x0A000001, empty line delimiter, PARADELIM_BLANKLINE. */
wanted = '82FF4600'x || '0100'x || copies('00'x, 64) || '8102'x || '83040100'x ||,
         '85FF0D00'x || '0100000A'x || 'Hello' || '00'x
fails = fails + expect('defaults', zephlink('Text2RichText', 'Hello', 'r'), 0)
fails = fails + expect('default records', c2x(r), c2x(wanted))
fails = fails + expect('explicit defaults',,
                       zephlink('Text2RichText', 'Hello', 'r2', '', 'default_font_id', 'PARADELIM_BLANKLINE'), 0)
fails = fails + expect('explicit defaults records', c2x(r2), c2x(wanted))

/* Paragraphs: [text of a paragraph's runs], a line break inside one as |. */
text = 'one' || lf || 'two' || lf || lf || '  three' || lf || 'four:' || crlf || 'five' || lf || ' ' || lf || 'six'
back = 'one' || lf || 'two' || lf || lf || '  three' || lf || 'four:' || lf || 'five' || lf || ' ' || lf || 'six' || lf
c = 0
c = c + 1; case.c = 'PARADELIM_BLANKLINE';     want.c = '[one|two][][  three|four:|five| |six]'
c = c + 1; case.c = 'PARADELIM_INDENTEDLINE';  want.c = '[one|two|][  three|four:|five][ |six]'
c = c + 1; case.c = 'PARADELIM_ANYBLANKLINE';  want.c = '[one|two][][  three|four:|five][ ][six]'
c = c + 1; case.c = 'PARADELIM_ANYLINE';       want.c = '[one][two][][  three][four:][five][ ][six]'
c = c + 1; case.c = 'PARADELIM_COLON';         want.c = '[one|two||  three|four:][five| |six]'
c = c + 1; case.c = 'paradelim_colon  PARADELIM_BLANKLINE'; want.c = '[one|two][][  three|four:][five| |six]'
do i = 1 to c
  fails = fails + expect(case.i, zephlink('Text2RichText', text, 'r', , , case.i), 0)
  fails = fails + expect(case.i 'paragraphs', paragraphs(r), want.i)
  fails = fails + expect(case.i 'back', zephlink('RichText2ASCII', r, 't', , 0) c2x(t), '0' c2x(back))
end
/* A given delimiter alone ends lines: the lone LF stays in the text. */
fails = fails + expect('CR LF delimiter',,
                       zephlink('Text2RichText', 'a' || crlf || 'b' || lf || 'c' || crlf || crlf || 'd', 'r', crlf), 0)
fails = fails + expect('CR LF paragraphs', paragraphs(r), '[a|b' || lf || 'c][][d]')

/* The font: face, attributes, colour, size bytes of the text run. */
c = 0
c = c + 1; args.c = 'DEFAULT_BOLD_FONT_ID';                 font.c = '0101000A'
c = c + 1; args.c = ' foreign_font_id ';                    font.c = '0400000A'
c = c + 1; args.c = ',,,COLOR_RED';                         font.c = '0100020A'
c = c + 1; args.c = ',,,2';                                 font.c = '0100020A'
c = c + 1; args.c = ',,,COLOR_DARK_YELLOW';                 font.c = '01000C0A'
c = c + 1; args.c = ',,,COLOR_BLACK';                       font.c = '0100000A'
c = c + 1; args.c = ',,,,TEXT_BOLD text_italic';            font.c = '0103000A'
c = c + 1; args.c = ',,,,,FACE_TYPEWRITER';                 font.c = '0400000A'
c = c + 1; args.c = ',,,,,4';                               font.c = '0400000A'
c = c + 1; args.c = ',,,,,FACE_ROMAN';                      font.c = '0000000A'
c = c + 1; args.c = ',,2';                                  font.c = '01000002'
c = c + 1; args.c = ',,72';                                 font.c = '01000048'
c = c + 1; args.c = 'DEFAULT_BOLD_FONT_ID,,12,COLOR_BLUE,TEXT_UNDERLINE,FACE_SWISS'; font.c = '0104040C'
do i = 1 to c
  parse var args.i a4 ',' a5 ',' a6 ',' a7 ',' a8 ',' a9
  fails = fails + expect('font' args.i, zephlink('Text2RichText', 'x', 'r', , a4, a5, a6, a7, a8, a9), 0)
  fails = fails + expect('font bytes' args.i, fontOf(r), font.i)
end

/* Refusals: the code and texts, and the variable left alone. */
c = 0
c = c + 1; args.c = ',,,0';                     code.c = '300007 0/Error getting RichText COLOR Flags/Error Getting previous variable from Rexx'
c = c + 1; args.c = ',,,COLOR_PINK';            code.c = '300007 COLOR_PINK/Error getting RichText COLOR Flags/Error Getting previous variable from Rexx'
c = c + 1; args.c = ',,,,,0';                   code.c = '300009 0/Error getting RichText FACE Flags/Error Getting previous variable from Rexx'
c = c + 1; args.c = ',,,,TEXT_HUGE';            code.c = '300008 TEXT_HUGE/Error getting RichText ATTRIB Flags/Error Getting previous variable from Rexx'
c = c + 1; args.c = 'NO_SUCH_FONT';             code.c = '300004 NO_SUCH_FONT/Error, unknown FONTID value/Error Getting previous variable from Rexx'
c = c + 1; args.c = ',PARADELIM_NONE';          code.c = '300005 PARADELIM_NONE/Error getting PARADELIM_FLAGS/Error Getting previous variable from Rexx'
c = c + 1; args.c = ',,1';                      code.c = '71408 LNRich: Font size must be between 2 and 72'
c = c + 1; args.c = ',,73';                     code.c = '71408 LNRich: Font size must be between 2 and 72'
/* Examined in the order 2, 4, 5, 6, 7, 8, 9: the first failure is reported. */
c = c + 1; args.c = 'NO_SUCH_FONT,PARADELIM_NONE,1,0'; code.c = '300004 NO_SUCH_FONT/Error, unknown FONTID value/Error Getting previous variable from Rexx'
c = c + 1; args.c = ',,,0,TEXT_HUGE,0';         code.c = '300007 0/Error getting RichText COLOR Flags/Error Getting previous variable from Rexx'
do i = 1 to c
  parse var args.i a4 ',' a5 ',' a6 ',' a7 ',' a8 ',' a9
  r = 'untouched'
  rc = zephlink('Text2RichText', 'x', 'r', , a4, a5, a6, a7, a8, a9)
  fails = fails + expect('refused' args.i, rc texts(), code.i)
  fails = fails + expect('refused leaves' args.i, r, 'untouched')
end

/* A style name: its record names paragraph definition 1. */
fails = fails + expect('style', zephlink('Text2RichText', 'x', 'r', , , , , , , , 'Body Text'), 0)
fails = fails + expect('style kinds', kinds(r), 'DEF STYLE P REF T')
fails = fails + expect('style record', c2x(substr(r, 71, 44)), c2x('A62C'x || '00000000'x || '0100'x || left('Body Text', 36, '00'x)))
rc = zephlink('Text2RichText', 'x', 'r', , , , , , , , copies('s', 36))
fails = fails + expect('style name too long', rc texts(), '71407 LNRich: Internal ConvertItemToComposite error')

/* 90,001 bytes: pieces of 45000, 45000 and 1 bytes, each converted on its own. */
long = copies('x', 90001)
fails = fails + expect('three pieces', zephlink('Text2RichText', long, 'r'), 0)
fails = fails + expect('three pieces kinds', countOf('DEF', kinds(r)), 3)
fails = fails + expect('three pieces paragraphs', paragraphs(r) == '['copies('x', 45000)']['copies('x', 45000)'][x]', 1)
/* With lines the pieces end at line ends, and the text comes back whole. */
lines = copies(copies('y', 98) || lf, 909) || copies('z', 10)
fails = fails + expect('lines length', length(lines), 90001)
fails = fails + expect('lines', zephlink('Text2RichText', lines, 'r'), 0)
fails = fails + expect('lines pieces', countOf('DEF', kinds(r)), 3)
fails = fails + expect('lines back', zephlink('RichText2ASCII', r, 't', , 0) (t == lines || lf), '0 1')

/* Without line ends a piece ends between two characters, never inside one. */
accents = 'a' || copies('é', 45000)
fails = fails + expect('accents', zephlink('Text2RichText', accents, 'r'), 0)
fails = fails + expect('accents pieces', countOf('DEF', kinds(r)), 3)
call zephlink 'RichText2ASCII', r, 't', '|', 0
fails = fails + expect('accents back', space(translate(t, ' ', '|'), 0) == accents, 1)
split = 0
do while t \== ''
  parse var t line '|' t
  if line \== '' then if bitand(left(line, 1), 'C0'x) == '80'x then split = split + 1
end
fails = fails + expect('no piece begins inside a character', split, 0)

/* An empty text: result 0 and the empty value. */
r = 'untouched'
fails = fails + expect('empty text', zephlink('Text2RichText', '', 'r') '<'r'>', '0 <>')

/* The variable: fewer than 231 characters. */
name230 = 'V' || copies('A', 229)
fails = fails + expect('230 characters', zephlink('Text2RichText', 'x', name230), 0)
fails = fails + expect('230 characters set', length(value(name230)) > 0, 1)
fails = fails + expect('231 characters', zephlink('Text2RichText', 'x', name230 || 'B', , 'NO_SUCH_FONT'), 300002)
fails = fails + expect('too few', zephlink('Text2RichText', 'x'), 100000)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* The texts of ZEPHLINK_LAST_ERROR joined by "/", up to the operation's
   name that the call entry adds after them. */
texts: procedure expose zephlink_last_error.
  out = ''
  do k = 3 to zephlink_last_error.0 while zephlink_last_error.k \== 'TEXT2RICHTEXT'
    out = out || '/' || zephlink_last_error.k
  end
  return substr(out, 2)

/* Walks the records: kind and length of each, as the stream's headers say. */
records: procedure expose kindOf. atOf. lenOf.
  parse arg s
  n = 0; i = 1
  do while i + 1 <= length(s)
    w = c2d(reverse(substr(s, i, 2)))
    if w < 256 then do; kind = w; len = c2d(reverse(substr(s, i + 2, 4))); end
    else if w >= 65280 then do; kind = w; len = c2d(reverse(substr(s, i + 2, 2))); end
    else do; kind = w // 256; len = w % 256; end
    n = n + 1; kindOf.n = kind; atOf.n = i; lenOf.n = len
    i = i + len + len // 2
  end
  kindOf.0 = n
  return n

kinds: procedure
  parse arg s
  call records s
  out = ''
  do k = 1 to kindOf.0
    select
      when kindOf.k = 65410 then out = out 'DEF'
      when kindOf.k = 166 then out = out 'STYLE'
      when kindOf.k = 129 then out = out 'P'
      when kindOf.k = 131 then out = out 'REF'
      when kindOf.k = 65413 then out = out 'T'
      otherwise out = out kindOf.k
    end
  end
  return strip(out)

paragraphs: procedure
  parse arg s
  call records s
  out = ''
  do k = 1 to kindOf.0
    if kindOf.k = 129 then out = out || ']['
    if kindOf.k = 65413 then out = out || translate(substr(s, atOf.k + 8, lenOf.k - 8), '|', '00'x)
  end
  if out == '' then return ''
  return substr(out, 2) || ']'

/* The FONTID bytes of the first text run, in hex. */
fontOf: procedure
  parse arg s
  call records s
  do k = 1 to kindOf.0
    if kindOf.k = 65413 then return c2x(substr(s, atOf.k + 4, 4))
  end
  return ''

countOf: procedure
  parse arg word, list
  n = 0
  do k = 1 to words(list)
    if word(list, k) == word then n = n + 1
  end
  return n
