/* A value made by Text2RichText, written into a document with DocWrite and
   read back with DocRead, is the same value, byte for byte, also when it is
   stored as several items (beyond 45000 bytes); RichText2ASCII of what was
   read gives the original text, and wrapped as asked. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
lf = '0a'x
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'rich.nsf'
fails = fails + expect('open', zephlink('DatabaseOpen', 'rich.nsf', 'db'), 0)

short = 'Grüße aus Köln, 東京 und Paris.' || lf || lf || 'Second paragraph.' || lf
long = ''
do i = 1 to 1500
  long = long || 'Line' i 'of a longer text: several words to wrap, and ünïcödé too.' || lf
  if i // 100 = 0 then long = long || lf
end
do t = 1 to 2
  text = word('short long', t)
  text = value(text)
  fails = fails + expect(t 'convert', zephlink('Text2RichText', text, 'rich'), 0)
  drop s. d.
  s.2.0 = 1; s.2.1.1 = 'Body'; s.2.1.2 = 'TYPE_RICHTEXT'; s.2.1.3 = rich
  fails = fails + expect(t 'write', zephlink('DocWrite', db, 's', 'NEW'), 0)
  fails = fails + expect(t 'read', zephlink('DocRead', db, s.1, 'd'), 0)
  fails = fails + expect(t 'entry', d.2.0 d.2.1.1 d.2.1.2, '1 Body TYPE_RICHTEXT')
  fails = fails + expect(t 'same value', d.2.1.3 == rich, 1)
  fails = fails + expect(t 'text back', zephlink('RichText2ASCII', d.2.1.3, 'plain', , 0) (plain == text), '0 1')
  /* Wrapped at 40: no line longer than 40 characters (not bytes), the same words. */
  fails = fails + expect(t 'wrapped', zephlink('RichText2ASCII', d.2.1.3, 'w', '|', 40), 0)
  longest = 0; words = ''
  do while w \== ''
    parse var w line '|' w
    longest = max(longest, characters(line))
    words = words line
  end
  fails = fails + expect(t 'line length', longest <= 40, 1)
  fails = fails + expect(t 'same words', space(words) == space(translate(text, ' ', lf)), 1)
end
/* The long value is stored as several items of whole records. */
fails = fails + expect('long value size', length(rich) > 90000, 1)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* UTF-8 characters: the bytes that do not continue a character. */
characters: procedure
  parse arg s
  n = 0
  do k = 1 to length(s)
    if bitand(substr(s, k, 1), 'C0'x) \== '80'x then n = n + 1
  end
  return n
