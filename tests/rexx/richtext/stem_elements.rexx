/* Every element of the rich-text stem layout built with Stem2RichText and read
   back with RichText2Stem, at the level or levels it exists at, with its tails:
   first with every tail given, then with the tails left out that have a
   default (the defaults come back). A row: levels, element, tails set,
   tails wanted after the read; tails are "k=value" joined by "!", a value
   "x:..." is hexadecimal. Each element follows a P_REF, so that the basic
   level's order check lets a text run through. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'

table = 'A30E'x || copies('00'x, 12) || 'A412'x || '0100'x || copies('00'x, 14) || '83040100'x,
        || '85FF0C000100000A'x || 'cell' || 'A506'x || '00000000'x
graphic = '9900'x || reverse(d2c(28, 4)) || reverse(d2c(200, 2)) || reverse(d2c(100, 2)) || copies('00'x, 12),
          || '0100'x || '00000000'x
bitmap = '9500'x || reverse(d2c(30, 4)) || copies('00'x, 16) || '4000'x || '2000'x || '00000000'x
n = 0
/* Every tail given. */
call row 'BA', 'P_DEF', '1=3!2=justify_center!3=1.5!4=2!5=1!6=720!7=100!8=360!9.0=2!9.1=-720!9.2=2880!10=PAR_KEEP_TOGETHER par_hide_read',,
         '1=3!2=JUSTIFY_CENTER!3=1.5!4=2!5=1!6=720!7=100!8=360!9.0=2!9.1=4294966576!9.2=2880!10=PAR_HIDE_READ PAR_KEEP_TOGETHER'
call row 'BA', 'P_REF', '1=7', '1=7'
call row 'BA', 'P_TEXT', '1=FACE_TYPEWRITER!2=TEXT_BOLD text_italic!3=17!4=14!5=Grüße, odd',,
         '1=FACE_TYPEWRITER!2=TEXT_BOLD TEXT_ITALIC!3=17!4=14!5=Grüße, odd'
call row 'BA', 'HEADER', '1=FAMILY_SWISS!2=PITCH_FIXED!3=Arial!4=5!5=TEXT_UNDERLINE!6=COLOR_RED!7=9!8=Page 1',,
         '1=FAMILY_SWISS!2=PITCH_FIXED!3=Arial!4=5!5=TEXT_UNDERLINE!6=COLOR_RED!7=9!8=Page 1'
call row 'BA', 'DOCLINK', '1=x:0102030405060708!2=x:1112131415161718!3=x:2122232425262728!4=x:3132333435363738!5=x:4142434445464748!6=see also',,
         '1=x:0102030405060708!2=x:1112131415161718!3=x:2122232425262728!4=x:3132333435363738!5=x:4142434445464748!6=see also'
call row 'BA', 'LINK2', '1=3!2=the link', '1=3!2=the link'
call row 'BA', 'FONTTABLE', '0=2!1.1=5!1.2=FAMILY_ROMAN!1.3=PITCH_VARIABLE!1.4=Times!2.1=7!2.2=FAMILY_MODERN!2.3=PITCH_FIXED!2.4=Courier',,
         '0=2!1.1=5!1.2=FAMILY_ROMAN!1.3=PITCH_VARIABLE!1.4=Times!2.1=7!2.2=FAMILY_MODERN!2.3=PITCH_FIXED!2.4=Courier'
call row 'BA', 'STYLENAME', '1=2!2=Heading 1', '1=2!2=Heading 1'
call row 'BA', 'UNKNOWN', '1=x:70040900', '1=x:70040900'
call row 'BA', 'UNKNOWN', '1=x:700309', '1=x:700309'
call row 'B', 'TABLE', '1=x:'c2x(table), '1=x:'c2x(table)
call row 'B', 'PICTURE', '1=x:'c2x(graphic || bitmap), '1=x:'c2x(graphic || bitmap)
call row 'A', 'PICTURE', '1=x:'c2x(graphic || bitmap), '1=x:'c2x(graphic || bitmap)'!2=BITMAP!3=64!4=32!5=200!6=100'
call row 'A', 'TABLEBEGIN', '1=10!2=20!3=30!4=FIT_TO_WINDOW', '1=10!2=20!3=30!4=FIT_TO_WINDOW'
call row 'A', 'TABLECELL', '1=2!2=3!3=40!4=50!5=6000!6=1!7=2!8=3!9=0', '1=2!2=3!3=40!4=50!5=6000!6=1!7=2!8=3!9=0'
call row 'A', 'TABLEEND', '', ''
call row 'A', 'HOTSPOTBEGIN', '1=POPUP!2=BEGIN BOX!3=popup text', '1=POPUP!2=BEGIN BOX!3=popup text'
call row 'A', 'HOTSPOTBEGIN', '1=BUTTON!2=BEGIN!3=FIELD Total := Amount * 2', '1=BUTTON!2=BEGIN!3=FIELD Total := Amount * 2'
call row 'A', 'HOTSPOTBEGIN', '1=HOTREGION!2=BEGIN FORMULA!3=@If(Total > 10; "big"; "small")',,
         '1=HOTREGION!2=BEGIN FORMULA!3=@If(Total > 10; "big"; "small")'
call row 'A', 'HOTSPOTEND', '', ''
call row 'A', 'BUTTON', '1=EDITABLE!2=100!3=20!4=1!5=FACE_ROMAN!6=TEXT_BOLD!7=COLOR_BLUE!8=10!9=Press',,
         '1=EDITABLE!2=100!3=20!4=1!5=FACE_ROMAN!6=TEXT_BOLD!7=COLOR_BLUE!8=10!9=Press'
call row 'A', 'DDEBEGIN', '1=srv!2=topic!3=item!4=EMBEDDED AUTOLINK!5=doc!6=5!7=TEXT',,
         '1=srv!2=topic!3=item!4=AUTOLINK EMBEDDED!5=doc!6=1!7=TEXT'
call row 'A', 'DDEEND', '', ''
call row 'A', 'OLEBEGIN', '1=2!2=OBJECT LINK!3=RTF!4=Sheet1', '1=2!2=LINK OBJECT!3=RTF!4=Sheet1'
call row 'A', 'OLEEND', '', ''
/* Tails left out: the defaults. */
call row 'BA', 'P_DEF', '', '1=1!2=JUSTIFY_LEFT!3=1!4=1!5=1!6=1440!7=0!8=1440!9.0=0!10=PAR_NONE'
call row 'BA', 'P_DEF', '9.0=3', '9.0=3!9.1=1440!9.2=2160!9.3=2880'
call row 'BA', 'P_REF', '', '1=1'
call row 'BA', 'P_TEXT', '', '1=FACE_SWISS!2=TEXT_PLAIN!3=COLOR_BLACK!4=12!5='
call row 'BA', 'HEADER', '', '1=FAMILY_UNKNOWN!2=PITCH_DEFAULT!3=Helv!4=FACE_SWISS!5=TEXT_PLAIN!6=COLOR_BLACK!7=12!8='
call row 'BA', 'DOCLINK', '1=12345678!2=12345678!3=12345678!4=12345678!5=12345678', '6='
call row 'BA', 'LINK2', '', '1=1!2='
call row 'BA', 'FONTTABLE', '1.1=6', '0=1!1.1=6!1.2=FAMILY_UNKNOWN!1.3=PITCH_DEFAULT!1.4='
call row 'A', 'TABLEBEGIN', '1=0!2=0!3=0', '4=CONSTANT'
call row 'A', 'HOTSPOTBEGIN', '1=POPUP!2=BEGIN', '3='
call row 'A', 'BUTTON', '2=1!3=1!4=1', '1=!5=FACE_SWISS!6=TEXT_PLAIN!7=COLOR_BLACK!8=12!9='
call row 'A', 'DDEBEGIN', '6=0', '1=!2=!3=!4=!5=!6=0!7='
call row 'A', 'OLEBEGIN', '1=1!2=OBJECT', '3=!4='
/* Element names in any letter case. */
call row 'BA', 'p_text', '5=lower', '5=lower'
say n 'rows'
exit fails > 0

/* row levels, element, set, wanted: builds P_REF and the element at each
   level, reads the stream back and checks the element's name and tails. */
row:
  parse arg levels, element, set, wanted
  do l = 1 to length(levels)
    level = word('BASIC ADVANCED', pos(substr(levels, l, 1), 'BA'))
    n = n + 1
    label = n level element
    drop s. r. v
    s.0 = 2; s.1 = 'P_REF'; s.2 = element
    call settails '2', set
    fails = fails + expect(label 'build', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR', level), 0)
    if symbol('v') \= 'VAR' then iterate
    fails = fails + expect(label 'read', zephlink('RichText2Stem', v, 'r', 'RICH_VAR', level), 0)
    fails = fails + expect(label 'count', r.0, 2)
    fails = fails + expect(label 'name', r.2, translate(element))
    rest = wanted
    do while rest \== ''
      parse var rest pair '!' rest
      parse var pair k '=' want
      if left(want, 2) == 'x:' then want = x2c(substr(want, 3))
      got = value('r.2.'k)
      if symbol('r.2.'k) \= 'VAR' then got = '(not set)'
      fails = fails + expect(label 'tail' k, got, want)
    end
  end
  return

settails:
  parse arg i, rest
  do while rest \== ''
    parse var rest pair '!' rest
    parse var pair k '=' val
    if left(val, 2) == 'x:' then val = x2c(substr(val, 3))
    call value 's.'i'.'k, val
  end
  return
