/* What DocWrite takes from the entries of its stem: a count beyond what a
   note can hold (a negative one among them) is refused with read status 3
   before any entry is read, in both modes; an entry whose type is only
   blanks is refused as an unset type is; and the item flags: an unset S.2.i.4
   gives the default, a set but empty one no flag, so that a document copied
   or updated through its DocRead stem keeps the flags it had. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'limits.nsf'
call zephlink 'DatabaseOpen', 'limits.nsf', 'db'

k.2.0 = 1
k.2.1.1 = 'Keep'; k.2.1.2 = 'TYPE_TEXT'; k.2.1.3 = 'original'
call zephlink 'DocWrite', db, 'k'
id = k.1
call zephlink 'DocRead', db, id, 'before'
notes = noteCount()

/* count: mode, the count, the expected code */
counts = 'NEW:-1:3 UPDATE:-1:3 UPDATE:-70000:3 UPDATE:65536:3 UPDATE:4294967295:3 UPDATE:65535:0'
do c = 1 to words(counts)
  parse value word(counts, c) with mode ':' count ':' code
  drop w.
  w. = 'IGNORE'             /* every tail set: each entry would be processed */
  w.1 = id; w.2.0 = count
  w.2.1.1 = 'Keep'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'changed'; w.2.1.4 = ''; w.2.1.5 = 'UPDATE'
  r = zephlink('DocWrite', db, 'w', mode)
  fails = fails + expect('count' count mode, r, code)
  if code == 3 then
    fails = fails + expect('count' count mode 'texts', zephlink_last_error.2 '/' zephlink_last_error.3 '/',
                           zephlink_last_error.4 '/' zephlink_last_error.5,,
                           'w.2.0 / A document can not hold more than 65535 fields /',
                           'Error Getting Number of Fields to process. / If not updating any fields, then set nnn.2.0=0.')
end
fails = fails + expect('refused counts made no note', noteCount(), notes)
/* Of the counts, only the one within the limit changed the document. */
call zephlink 'DocRead', db, id, 'after'
fails = fails + expect('within the limit written', after.2.1.3, 'changed')

/* A type of blanks: refused like an unset one, nothing saved. */
do kind = 1 to 3
  drop w.
  w.2.0 = 2
  w.2.1.1 = 'First'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'x'
  w.2.2.1 = 'Blank'; w.2.2.3 = 'y'
  select
    when kind == 1 then w.2.2.2 = '   '
    when kind == 2 then w.2.2.2 = '09 20'x
    otherwise nop       /* not set */
  end
  r = zephlink('DocWrite', db, 'w')
  fails = fails + expect('type' kind, r zephlink_last_error.3 '/' zephlink_last_error.4,,
                         '300002 w.2.2.2 / REXX Variable is not set, default not allowed.')
  fails = fails + expect('type' kind 'saved nothing', noteCount(), notes)
end

/* Item flags: unset, empty, blank and named, for a text and a rich text. */
drop w.
w.2.0 = 6
w.2.1.1 = 'Unset'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'a'
w.2.2.1 = 'Empty'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = 'b'; w.2.2.4 = ''
w.2.3.1 = 'Blank'; w.2.3.2 = 'TYPE_TEXT'; w.2.3.3 = 'c'; w.2.3.4 = '  '
w.2.4.1 = 'Named'; w.2.4.2 = 'TYPE_TEXT'; w.2.4.3 = 'd'; w.2.4.4 = 'field_sign'
w.2.5.1 = 'RichUnset'; w.2.5.2 = 'TYPE_RICHTEXT'; w.2.5.3 = '8102'x
w.2.6.1 = 'RichSummary'; w.2.6.2 = 'TYPE_RICHTEXT'; w.2.6.3 = '8102'x; w.2.6.4 = 'FIELD_SUMMARY'
fails = fails + expect('flags write', zephlink('DocWrite', db, 'w'), 0)
flagged = w.1
notes = notes + 1
call zephlink 'DocRead', db, flagged, 'r'
fails = fails + expect('flags read', flagsOf('r'), 'Unset=FIELD_SUMMARY Empty= Blank= Named=FIELD_SIGN',
                       'RichUnset= RichSummary=')
/* The DocRead stem copied NEW and the document updated through it in full:
   every field keeps its flags, the empty ones included. */
fails = fails + expect('copy', zephlink('DocWrite', db, 'r', 'NEW'), 0)
notes = notes + 1
call zephlink 'DocRead', db, r.1, 'copy'
fails = fails + expect('copy flags', flagsOf('copy'), flagsOf('r'))
call zephlink 'DocRead', db, flagged, 'u'
do i = 1 to u.2.0; u.2.i.5 = 'UPDATE'; end
fails = fails + expect('update', zephlink('DocWrite', db, 'u', 'UPDATE'), 0)
call zephlink 'DocRead', db, flagged, 'again'
fails = fails + expect('update flags', flagsOf('again'), flagsOf('r'))
/* A flag name that is not one still fails, after the variable's name. */
drop w.
w.2.0 = 1; w.2.1.1 = 'Bad'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'x'; w.2.1.4 = 'FIELD_LOUD'
r = zephlink('DocWrite', db, 'w')
fails = fails + expect('unknown flag', r zephlink_last_error.3 '/' zephlink_last_error.4 '/',
                       zephlink_last_error.5 '/' zephlink_last_error.6,,
                       '300002 FIELD_LOUD / Error getting FIELD_FLAGS / w.2.1.4 / Error Getting previous variable from Rexx')
fails = fails + expect('notes at the end', noteCount(), notes)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* Notes in the database: every note DatabaseDeletions examines. */
noteCount: procedure expose db
  call zephlink 'DatabaseDeletions', db, 'examined'
  return examined

/* flagsOf stem: "name=flags" of every entry of the stem, in order. */
flagsOf:
  parse arg flagsStem
  text = ''
  do flagsI = 1 to value(flagsStem'.2.0')
    text = text value(flagsStem'.2.'flagsI'.1')'='value(flagsStem'.2.'flagsI'.4')
  end
  return strip(text)
