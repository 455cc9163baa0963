/* What Stem2RichText and RichText2Stem refuse, with the exact lines of
   ZEPHLINK_LAST_ERROR: the basic level's order check, element names it does
   not know (or keeps for the advanced level), builder limits, tails that do
   not parse or are missing, a hotspot formula that does not compile, and the
   argument codes. A refused stem writes nothing into the output variable. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
improper = ':  Improper order of RichText CDs'
PREVIOUS = 'Previous function terminated with a non-zero return code.'
with = 'Error occured with stem: '

call refuse 'text first', 'B', 'P_TEXT', 101, 'P_TEXT'improper, with's.1'
call refuse 'definition after a text', 'B', 'P_DEF|P_REF|P_TEXT|P_REF|P_DEF', 101,,
            'P_DEF'improper, 'UNKNOWN: was expected', with's.5'
call refuse 'nothing after a header', 'B', 'HEADER|P_REF', 101, 'P_REF'improper, with's.2'
call refuse 'table begin at the basic level', 'B', 'TABLEBEGIN', 101, 'TABLEBEGIN:  Invalid Name'
call refuse 'unknown name', 'A', 'P_REF|Paragraph', 101, 'Paragraph:  Invalid Name'
call refuse 'default font face', 'B', 'FONTTABLE', 101, 'FontTable FaceNumbers must be greater than 5'
call refuse 'doclink value of 7 bytes', 'B', 'DOCLINK 1=12345678!2=12345678!3=1234567!4=12345678!5=12345678', 101,,
            with's.1.3'
call refuse 'face 0 is no name', 'B', 'P_REF|P_TEXT 1=0', 1, '0', 'Error getting RichText FACE Flags', with's.2.1'
call refuse 'unknown colour', 'B', 'P_REF|P_TEXT 3=COLOR_PINK', 1, 'COLOR_PINK', 'Error getting RichText COLOR Flags',,
            with's.2.3'
call refuse 'point size 73', 'B', 'P_REF|P_TEXT 4=73', 101, 'Font sizes must be between 2 and 72'
call refuse 'spacing 3', 'B', 'P_DEF 3=3', 101, 'Valid LineSpacing values are: 1.0, 1.5, 2.0'
call refuse 'tab count 21', 'B', 'P_DEF 9.0=21', 101, 'TAB number has to be in the range of: 1 - 20'
call refuse 'header text of 256', 'B', 'HEADER 8='copies('h', 256), 101, "Header's text may not be longer than 255 characters"
call refuse 'style name required', 'B', 'STYLENAME', 2, 's.1.1', 'REXX Variable is not set, default not allowed.'
call refuse 'hotspot type required', 'A', 'HOTSPOTBEGIN 2=BEGIN', 2, 's.1.1', 'REXX Variable is not set, default not allowed.'
call refuse 'hotspot formula', 'A', 'HOTSPOTBEGIN 1=BUTTON!2=BEGIN!3=@If(1; 2', 1281, 'Notes rc=1281',,
            'Error text from Notes:Formula compilation error', 'Notes Subsystem=PKG_FORMULA',,
            'Notes error occured on the LOCAL system',,
            '*FORMULA COMPILATION Error, 3rd paramater to DatabaseSearch error code=1286',,
            '*Error begins at column8', '*Formula Token in error: <>', 'No formula to compile.'
call refuse 'element missing', 'B', 'P_REF|-', 2, 's.2', 'REXX Variable is not set, default not allowed.'

/* The arguments. */
drop s.; s.0 = 1; s.1 = 'P_REF'
r = zephlink('Stem2RichText', 's')
fails = fails + lines('too few', 100000, 'Not enough parameters to the function', 'STEM2RICHTEXT', PREVIOUS)
fails = fails + expect('no stem', zephlink('Stem2RichText', '', 'v'), 300001)
fails = fails + expect('no variable', zephlink('Stem2RichText', 's', ' '), 300002)
r = zephlink('Stem2RichText', 's', 'v', 'RICH_VARS')
fails = fails + lines('bad form', 300003, 'Bad Parameter: 3', 'RICH_VARS', 'Error getting RichText VARTYPE Flags',,
                      'STEM2RICHTEXT', PREVIOUS)
r = zephlink('Stem2RichText', 's', 'v', , 'EXPERT')
fails = fails + lines('bad level', 300004, 'Bad Parameter: 4', 'EXPERT', 'Error getting RichText CONVERSION Flags',,
                      'STEM2RICHTEXT', PREVIOUS)
fails = fails + expect('bad list name', zephlink('Stem2RichText', 's', '1v'), 300002)
fails = fails + expect('read too few', zephlink('RichText2Stem', '8102'x), 100000)
fails = fails + expect('read no value', zephlink('RichText2Stem', '', 'r', 'RICH_VAR'), 300001)
drop x.
r = zephlink('RichText2Stem', 'x', 'r')
fails = fails + lines('read unset list', 300001, 'Bad Parameter: 1', 'x.1', 'REXX Variable is not set, default not allowed.',,
                      'RICHTEXT2STEM', PREVIOUS)
fails = fails + expect('read no stem', zephlink('RichText2Stem', '8102'x, '', 'RICH_VAR'), 300002)
fails = fails + expect('read bad form', zephlink('RichText2Stem', '8102'x, 'r', 'RICH'), 300003)
fails = fails + expect('read bad level', zephlink('RichText2Stem', '8102'x, 'r', 'RICH_VAR', 'BASIC ADVANCED2'), 300004)
fails = fails + expect('read bad stem name', zephlink('RichText2Stem', '8102'x, '1r', 'RICH_VAR'), 8)
exit fails > 0

/* refuse label, level, elements, result, line...: elements are joined by
   "|", each a name ("-": left unset) and then its tails "k=v" joined by "!". Checks the result,
   that the output variable is untouched, and every line of the error stem. */
refuse:
  parse arg label, level, list, code
  drop s.
  do i = 1 while list \== ''
    parse var list item '|' list
    parse var item name tails
    if name \== '-' then s.i = name
    do while tails \== ''
      parse var tails k '=' val '!' tails
      s.i.k = val
    end
  end
  s.0 = i - 1
  v = 'untouched'
  r = zephlink('Stem2RichText', 's', 'v', 'RICH_VAR', word('BASIC ADVANCED', pos(level, 'BA')))
  bad = expect(label 'output untouched', v, 'untouched')
  call value 'want.0', arg() - 3 + 2
  want.1 = code
  do a = 5 to arg(); j = a - 3; want.j = arg(a); end
  j = want.0 - 1; want.j = 'STEM2RICHTEXT'
  j = want.0; want.j = PREVIOUS
  bad = bad + expect(label 'result', r, code)
  bad = bad + expect(label 'line count', zephlink_last_error.0, want.0)
  do j = 1 to max(want.0, zephlink_last_error.0)
    bad = bad + expect(label 'line' j, value('zephlink_last_error.'j), value('want.'j))
  end
  fails = fails + (bad > 0)
  return

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
