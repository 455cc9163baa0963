/* A data type is one name of FIELD_TYPE_FLAGS: DocWrite's S.2.i.2 and the
   key stems' key.i.1 refuse two or more names, as they refuse a name that is
   not in the table, instead of OR-ing their values into another type
   (TYPE_TEXT TYPE_NUMBER would be TYPE_USERID). One name in any case with
   blanks around it is still a type. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'types.nsf'
call zephlink 'DatabaseOpen', 'types.nsf', 'db'

drop w.
w.2.0 = 2
w.2.1.1 = 'Form'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'Person'
w.2.2.1 = 'Name'; w.2.2.2 = ' type_text '; w.2.2.3 = 'Anna'
fails = fails + expect('one name with blanks', zephlink('DocWrite', db, 'w'), 0)
id = w.1
call zephlink 'DocRead', db, id, 'before'
fails = fails + expect('one name read back', before.2.2.1 before.2.2.2 before.2.2.3, 'Name TYPE_TEXT Anna')
notes = noteCount()

/* Two names, a name twice, a tab between: refused in both modes. */
types = 'TYPE_TEXT TYPE_NUMBER|TYPE_TEXT  type_text|TYPE_TIME' || '09'x || 'TYPE_TEXT| TYPE_NUMBER TYPE_BOGUS'
do while types \== ''
  parse var types type '|' types
  do m = 1 to 2
    mode = word('NEW UPDATE', m)
    drop w.
    w.1 = id
    w.2.0 = 2
    w.2.1.1 = 'Name'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'changed'; w.2.1.5 = 'UPDATE'
    w.2.2.1 = 'Age'; w.2.2.2 = type; w.2.2.3 = '41'; w.2.2.5 = 'UPDATE'
    r = zephlink('DocWrite', db, 'w', mode)
    fails = fails + lines(mode '<'type'>', '300002', 'Bad Parameter: 2', type, 'Data type must be one name',,
                          'Error getting FIELD_TYPE_FLAGS', 'w.2.2.2', 'Error Getting previous variable from Rexx',,
                          'DOCWRITE', PREVIOUS)
  end
end
fails = fails + expect('refused writes made no note', noteCount(), notes)
call zephlink 'DocRead', db, id, 'after'
fails = fails + expect('refused update changed nothing', after.2.0 after.2.2.3, '2 Anna')

/* Key stems of the view searches. */
drop w.
w.4 = 'DOC_CLASS_VIEW'; w.4..5 = 'UPDATE'
w.2.0 = 4
w.2.1.1 = '$TITLE'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'Names'
w.2.2.1 = '$FORMULA'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = 'SELECT Form = "Person"'
w.2.3.1 = '$ColumnFormulas'; w.2.3.2 = 'TYPE_TEXT_LIST'; w.2.3.3.0 = 1; w.2.3.3.1 = 'Name'
w.2.4.1 = '$ColumnOptions'; w.2.4.2 = 'TYPE_TEXT_LIST'; w.2.4.3.0 = 1; w.2.4.3.1 = 'SORT_ASCENDING'
fails = fails + expect('view', zephlink('DocWrite', db, 'w'), 0)
drop key.
key.0 = 1; key.1.1 = '  Type_Text '; key.1.2 = 'Anna'
fails = fails + expect('key of one name', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found', 'n'), 0)
fails = fails + expect('key of one name found', found n, id 1)
key.1.1 = 'TYPE_TEXT TYPE_NUMBER'
r = zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'pos')
fails = fails + lines('view key', '300005', 'Bad Parameter: 5', 'TYPE_TEXT TYPE_NUMBER', 'Data type must be one name',,
                      'Error getting FIELD_TYPE_FLAGS', 'key.1.1', 'DATABASEVIEW', PREVIOUS)
r = zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found')
fails = fails + lines('by view key', '300003', 'Bad Parameter: 3', 'TYPE_TEXT TYPE_NUMBER',,
                      'Data type must be one name', 'Error getting FIELD_TYPE_FLAGS', 'key.1.1',,
                      'DATABASESEARCHBYVIEW', PREVIOUS)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* Notes in the database: every note DatabaseDeletions examines. */
noteCount: procedure expose db
  call zephlink 'DatabaseDeletions', db, 'examined'
  return examined

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
