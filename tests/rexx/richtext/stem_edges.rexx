/* RichText2Stem and Stem2RichText on streams made record by record: the
   elements a stream gives (paragraph records make none; a table and a picture
   at both levels; values with and without names), the records a stem gives
   (paragraphs opened by P_REF, the header's pitch-and-family byte, a
   picture's destination size), the two value forms, empty values and
   malformed bytes. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'

text = wrec('FF85', '0100000A'x || 'Hello')
cell = brec('A4', '0101'x || le2(10) || le2(10) || le2(5000) || '55'x || copies('00'x, 7))
table = brec('A3', le2(0) || le2(100) || le2(100) || '00000000'x || le2(1)) || cell || pref(1) || text,
        || cell || wrec('FF85', '0100000A'x || 'two') || brec('A5', '00000000'x)
graphic = lrec('99', le2(200) || le2(100) || copies('00'x, 12) || le2(1) || '00000000'x)
bitmap = lrec('95', copies('00'x, 16) || le2(64) || le2(32) || '00000000'x)

/* Which elements a stream gives: the names in stem order. */
call names 'definition, reference, text', 'BASIC', pdef() || pref(1) || text, 'P_DEF P_REF P_TEXT'
call names 'paragraph records', 'BASIC', pref(1) || par() || pref(1) || text, 'P_REF P_REF P_TEXT'
call names 'paragraph break, no reference after it', 'BASIC', pref(1) || text || par() || text,,
           'P_REF P_TEXT UNKNOWN P_TEXT'
fails = fails + expect('kept paragraph', r.3.1, par())
call names 'paragraph before the first reference', 'BASIC', par() || pref(1) || text, 'UNKNOWN P_REF P_TEXT'
call names 'table, basic', 'BASIC', pref(1) || table || par() || pref(1) || text, 'P_REF TABLE P_REF P_TEXT'
fails = fails + expect('table bytes', r.2.1, table)
call names 'table, advanced', 'ADVANCED', pref(1) || table || par() || pref(1) || text,,
           'P_REF TABLEBEGIN TABLECELL P_REF P_TEXT TABLECELL P_TEXT TABLEEND P_REF P_TEXT'
nested = brec('A3', copies('00'x, 12)) || cell || table || brec('A5', '00000000'x)
call names 'nested table, basic', 'BASIC', pref(1) || nested || text, 'P_REF TABLE P_TEXT'
fails = fails + expect('nested table bytes', r.2.1, nested)
call names 'table cell alone, basic', 'BASIC', pref(1) || cell || text, 'P_REF TABLECELL P_TEXT'
call names 'picture at the end, basic', 'BASIC', pref(1) || text || graphic || bitmap, 'P_REF P_TEXT PICTURE'
fails = fails + expect('picture bytes', r.3.1, graphic || bitmap)
call names 'picture at the end, advanced', 'ADVANCED', pref(1) || text || graphic || bitmap, 'P_REF P_TEXT PICTURE'
fails = fails + expect('picture details', r.3.2 r.3.3 r.3.4 r.3.5 r.3.6, 'BITMAP 64 32 200 100')
call names 'picture closed by a paragraph', 'BASIC', pref(1) || graphic || par() || pref(1) || text,,
           'P_REF PICTURE P_REF P_TEXT'
fails = fails + expect('picture without a header', r.2.1, graphic)
call names 'malformed rest', 'BASIC', pref(1) || '85FF4000'x || 'short', 'P_REF UNKNOWN'
fails = fails + expect('malformed rest bytes', r.2.1, '85FF4000'x || 'short')
call names 'zero length', 'BASIC', pref(1) || '85FF0000'x || text, 'P_REF UNKNOWN'
call names 'one byte', 'ADVANCED', '81'x, 'UNKNOWN'
/* A formula hotspot whose compiled formula is damaged: every element is
   written, the formula tail is empty, the result is the runtime's status. */
damaged = wrec('FFA9', le2(3) || reverse(d2c(1, 4)) || le2(6) || 'garbag') || brec('AA', '')
rc = zephlink('RichText2Stem', damaged, 'r', 'RICH_VAR', 'ADVANCED')
fails = fails + expect('damaged formula', (rc > 0 & rc < 65536) r.0 r.1 r.1.3 r.2, '1 2 HOTSPOTBEGIN  HOTSPOTEND')

/* Values with and without names. */
call names 'colours', 'BASIC', pref(1) || wrec('FF85', '0100000A'x) || wrec('FF85', '0100110A'x), 'P_REF P_TEXT P_TEXT'
fails = fails + expect('colour 0 and 17', r.2.3 r.3.3, 'COLOR_BLACK 17')
call names 'tab and spacing', 'BASIC', pdef(1, 0, 1, 0, 2, -720), 'P_DEF'
fails = fails + expect('tab -720', r.1.9.0 r.1.9.1, '1 4294966576')
fails = fails + expect('spacing 1, 0, 2', r.1.3 r.1.4 r.1.5, '1.5 1 2')

/* Values: RICH_VAR_LIST is the default form, in X.1; empty values. */
drop x.; x.0 = 1; x.1 = pref(1) || text
fails = fails + expect('list form', zephlink('RichText2Stem', 'x', 'r'), 0)
fails = fails + expect('list form elements', r.0 r.1 r.2, '2 P_REF P_TEXT')
x.1 = ''
fails = fails + expect('empty value', zephlink('RichText2Stem', 'x', 'r') r.0, '0 0')
drop s.; s.0 = 2; s.1 = 'P_REF'; s.2 = 'P_TEXT'; s.2.5 = 'Hello'; s.2.4 = 10; s.2.1 = 1
fails = fails + expect('list output', zephlink('Stem2RichText', 's', 'v'), 0)
fails = fails + expect('list output tails', v.0 (v.1 == pref(1) || text), '1 1')
drop s. w
fails = fails + expect('no elements', zephlink('Stem2RichText', 's', 'w', 'RICH_VAR'), 0)
fails = fails + expect('no elements value', length(w), 0)

/* The records a stem gives. */
drop s.; call stem 'P_DEF P_REF P_TEXT P_REF P_TEXT'
fails = fails + expect('paragraphs', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR'), 0)
fails = fails + expect('paragraph records', kinds(v), 'FF82 83 FF85 81 83 FF85')
drop s.; call stem 'P_DEF STYLENAME P_REF P_TEXT'; s.2.1 = 1; s.2.2 = 'Body'
fails = fails + expect('style after its definition', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR'), 0)
drop s.; call stem 'HEADER'; s.1.1 = 'FAMILY_SWISS'; s.1.2 = 'PITCH_FIXED'
fails = fails + expect('header', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR'), 0)
fails = fails + expect('pitch and family', c2x(substr(v, 5, 1)), '21')
/* A picture's destination size: tails 5 and 6 at the advanced level; the
   picture as it was when they are what it states. */
plain = lrec('99', le2(0) || le2(0) || copies('00'x, 12) || le2(0) || '00000000'x)
drop s.; call stem 'PICTURE'; s.1.1 = plain || bitmap; s.1.5 = 200; s.1.6 = 100
fails = fails + expect('resized', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR', 'ADVANCED'), 0)
fails = fails + expect('resized record', c2x(substr(v, 7, 4)) c2x(substr(v, 23, 2)), 'C8006400 0100')
fails = fails + expect('resized read', zephlink('RichText2Stem', v, 'r', 'RICH_VAR', 'ADVANCED') r.1.5 r.1.6, '0 200 100')
s.1.5 = 0; s.1.6 = 0
fails = fails + expect('as stated', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR', 'ADVANCED') (v == plain || bitmap), '0 1')
fails = fails + expect('basic keeps the bytes', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR') (v == plain || bitmap), '0 1')
drop s.; call stem 'UNKNOWN P_REF P_TEXT'; s.1.1 = '700309'x
fails = fails + expect('odd unknown', zephlink('Stem2RichText', 's', 'v', 'RICH_VAR'), 0)
fails = fails + expect('odd unknown padded', c2x(left(v, 6)), '700309008304')
exit fails > 0

/* names label, level, stream, wanted: RichText2Stem of the stream into r. */
names:
  parse arg label, level, stream, wanted
  drop r.
  fails = fails + expect(label, zephlink('RichText2Stem', stream, 'r', 'RICH_VAR', level), 0)
  got = ''
  do i = 1 to r.0; got = got r.i; end
  fails = fails + expect(label 'elements', strip(got), wanted)
  return

stem: procedure expose s.
  s.0 = words(arg(1))
  do i = 1 to s.0; s.i = word(arg(1), i); end
  return

/* The kinds of a stream's records, in hexadecimal (the byte form's low byte). */
kinds: procedure
  parse arg v
  out = ''
  do while v \== ''
    w = c2d(reverse(left(v, 2)))
    select
      when w < 256 then do; k = d2x(w); n = c2d(reverse(substr(v, 3, 4))); end
      when w >= 65280 then do; k = d2x(w); n = c2d(reverse(substr(v, 3, 2))); end
      otherwise k = d2x(w // 256); n = w % 256
    end
    out = out k
    v = substr(v, n + n // 2 + 1)
  end
  return strip(out)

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
