/* Round trips of rich text through stems, as a property over a table of
   streams made record by record (every element kind, nested tables, tables
   with text, formula hotspots, document links, font tables, styles, UTF-8
   text, pictures, odd records) and over streams made by Text2RichText:
   Stem2RichText(RichText2Stem(x)) is x byte for byte at the level the stream
   was made for. Then a stem-made value (one large enough for several items)
   written with DocWrite and read back with DocRead gives the same stem. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'

font = '0100000A'x
text = wrec('FF85', font || 'Hello')
utf8 = wrec('FF85', '04030C0E'x || 'Grüße, 東京, ✓')
cell = brec('A4', '0101'x || le2(10) || le2(10) || le2(5000) || '55'x || copies('00'x, 7))
tbegin = brec('A3', le2(0) || le2(100) || le2(100) || '00000000'x || le2(1))
tend = brec('A5', '00000000'x)
table = tbegin || cell || par() || pref(1) || text || cell || par() || pref(1) || utf8 || tend
nested = tbegin || cell || par() || pref(1) || table || cell || par() || pref(1) || text || tend
graphic = lrec('99', le2(200) || le2(100) || copies('00'x, 12) || le2(1) || '00000000'x)
bitmap = lrec('95', copies('00'x, 16) || le2(64) || le2(32) || '00000000'x)
fonts = wrec('FF8B', le2(2) || '05'x || '12'x || left('Times', 32, '00'x) || '07'x || '31'x || left('Courier', 32, '00'x))
style = brec('A6', '00000000'x || le2(2) || left('Heading 1', 36, '00'x))
ids = ''
do k = 1 to 5; ids = ids || copies(d2c(k), 8); end
doclink = wrec('FF92', ids || 'see also')
link = wrec('FF91', le2(3) || 'the link')
header = wrec('FF8E', '21'x || left('Arial', 32, '00'x) || '05040209'x || '0000'x || 'Page 1')
hotspot = wrec('FFA9', le2(1) || reverse(d2c(5, 4)) || le2(10) || 'popup text') || text || brec('AA', '')
dde = wrec('FFA1', left('srv', 32, '00'x) || left('topic', 100, '00'x) || left('item', 64, '00'x),
           || reverse(d2c(5, 4)) || left('doc', 80, '00'x) || le2(1) || le2(1)) || wrec('FFA2', '00000000'x)
ole = wrec('FFA7', le2(2) || reverse(d2c(3, 4)) || le2(4) || copies('00'x, 6) || 'Sheet1' || '00'x),
      || wrec('FFA8', '00000000'x)
button = wrec('FFAB', le2(4) || le2(100) || le2(20) || le2(1) || '0001040A'x || 'Press')
odd = '700309'x || '00'x

start = pdef() || pref(1)
call roundTrip 'paragraphs', 'BA', start || text || par() || pref(1) || utf8
call roundTrip 'fonts and styles', 'BA', fonts || style || pdef() || pdef(2, 3, 1, 2, 0, -720) || pref(2) || text
call roundTrip 'header last', 'BA', start || text || header
call roundTrip 'document link', 'BA', start || text || doclink || text
call roundTrip 'link', 'BA', start || link || text
call roundTrip 'table with text', 'BA', start || text || table || par() || pref(1) || text
call roundTrip 'nested tables', 'BA', start || nested || par() || pref(1) || text
call roundTrip 'hotspot', 'BA', start || hotspot
call roundTrip 'dde and ole', 'BA', start || text || dde || ole || text
call roundTrip 'button hotspot', 'A', start || wrec('FFA9', le2(2) || reverse(d2c(1, 4)) || le2(0)) || button || brec('AA', '')
call roundTrip 'picture then text', 'BA', start || graphic || bitmap || par() || pref(1) || text
call roundTrip 'picture at the end', 'BA', start || text || graphic || bitmap
call roundTrip 'odd unknown record', 'BA', start || odd || text
/* Formula hotspots: the compiled formula comes from Stem2RichText itself. */
drop s.
s.0 = 5; s.1 = 'P_REF'; s.2 = 'HOTSPOTBEGIN'; s.2.1 = 'BUTTON'; s.2.2 = 'BEGIN'
s.2.3 = '@If(Total > 10; "big"; "small")'; s.3 = 'BUTTON'; s.3.2 = 80; s.3.3 = 20; s.3.4 = 1; s.3.9 = 'Go'
s.4 = 'HOTSPOTEND'; s.5 = 'P_TEXT'
fails = fails + expect('formula hotspot made', zephlink('Stem2RichText', 's', 'f', 'RICH_VAR', 'ADVANCED'), 0)
call roundTrip 'formula hotspot', 'A', f
/* Streams made by Text2RichText, at the basic level. */
call roundTrip 'Text2RichText paragraphs', 'B', made('First paragraph.'||'0d0a0d0a'x||'Second, ünïcode.', '0d0a'x)
call roundTrip 'Text2RichText one line', 'B', made('one line', '')
call roundTrip 'Text2RichText styled', 'B', made('a'||'0a0a'x||'b', '0a'x, 'DEFAULT_BOLD_FONT_ID', , 14, 'COLOR_RED', 'TEXT_ITALIC', , 'Body')

/* DocWrite and DocRead: the stem of a stem-made value of some 100 KB (three
   items) comes back the same. */
drop s.
n = 0
do p = 1 to 2000
  n = n + 1; s.n = 'P_REF'
  n = n + 1; s.n = 'P_TEXT'; s.n.1 = word('FACE_ROMAN FACE_SWISS FACE_TYPEWRITER', p // 3 + 1); s.n.4 = 8 + p // 5
  s.n.5 = 'Paragraph' p 'of the body, in font' p // 3'.'
end
s.0 = n
fails = fails + expect('body made', zephlink('Stem2RichText', 's', 'body', 'RICH_VAR'), 0)
fails = fails + expect('body size', length(body) > 90000, 1)
call zephlink 'DatabaseCreate', 'rich.nsf'
fails = fails + expect('open', zephlink('DatabaseOpen', 'rich.nsf', 'db'), 0)
drop d.
d.2.0 = 1; d.2.1.1 = 'Body'; d.2.1.2 = 'TYPE_RICHTEXT'; d.2.1.3 = body
fails = fails + expect('DocWrite', zephlink('DocWrite', db, 'd', 'NEW'), 0)
fails = fails + expect('DocRead', zephlink('DocRead', db, d.1, 'e'), 0)
fails = fails + expect('read type', e.2.1.2, 'TYPE_RICHTEXT')
fails = fails + expect('read value', e.2.1.3 == body, 1)
fails = fails + expect('stem again', zephlink('RichText2Stem', e.2.1.3, 'r', 'RICH_VAR'), 0)
same = (r.0 = s.0)
do i = 1 to s.0 while same
  same = r.i == s.i
  if s.i == 'P_TEXT' then same = same & r.i.1 == s.i.1 & r.i.4 == s.i.4 & r.i.5 == s.i.5
end
fails = fails + expect('same stem', same, 1)
call zephlink 'DatabaseClose', db
exit fails > 0

/* roundTrip label, levels, stream: for each level, the stream's stem builds
   the stream again, byte for byte. */
roundTrip:
  parse arg label, levels, stream
  do l = 1 to length(levels)
    level = word('BASIC ADVANCED', pos(substr(levels, l, 1), 'BA'))
    drop t. again
    fails = fails + expect(label level 'to stem', zephlink('RichText2Stem', stream, 't', 'RICH_VAR', level), 0)
    fails = fails + expect(label level 'to stream', zephlink('Stem2RichText', 't', 'again', 'RICH_VAR', level), 0)
    if symbol('again') \= 'VAR' then iterate
    if again \== stream then do
      say 'FAIL' label level 'differs: elements' t.0
      say '  got   ' c2x(again)
      say '  wanted' c2x(stream)
      fails = fails + 1
    end
  end
  return

/* made text, line delimiter, [Text2RichText's further arguments]: its stream. */
made:
  drop m
  args = "arg(1), 'm'"
  do a = 2 to arg(); args = args", arg("a")"; end
  interpret "rc = zephlink('Text2RichText'," args")"
  fails = fails + expect('Text2RichText' arg(1), rc, 0)
  if symbol('m') \= 'VAR' then return ''
  return m

le2: return reverse(d2c(arg(1) // 65536, 2))
pad: if length(arg(1)) // 2 then return arg(1) || '00'x; return arg(1)
wrec: return pad(reverse(x2c(arg(1))) || le2(4 + length(arg(2))) || arg(2))
brec: return pad(x2c(arg(1)) || d2c(2 + length(arg(2))) || arg(2))
lrec: return pad(reverse(x2c(right(arg(1), 4, '0'))) || reverse(d2c(6 + length(arg(2)), 4)) || arg(2))
pref: return brec('83', le2(arg(1)))
par: return brec('81', '')
/* pdef [id, justify, line spacing, before, after, tab 1]: a paragraph definition. */
pdef: procedure
  parse arg id, just, ls, sb, sa, tab
  if id == '' then id = 1
  if just == '' then just = 0; if ls == '' then ls = 0; if sb == '' then sb = 0; if sa == '' then sa = 0
  tabs = copies('00'x, 40)
  if tab \== '' then tabs = overlay(le2(tab + 65536), tabs)
  return wrec('FF82', le2(id) || le2(just) || le2(ls) || le2(sb) || le2(sa),
              || le2(1440) || le2(0) || le2(1440) || le2(tab \== '') || tabs || le2(0) || copies('00'x, 6))
