/* DatabaseSearch: documents written with DocWrite and selected by formulas
   over texts, lists, numbers and dates and with @functions; classes; a
   since-time; DatabaseSearchByUNID; and the failures: the compile texts of
   300003 and each argument's code. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'orders.nsf'
call zephlink 'DatabaseOpen', 'orders.nsf', 'db'
call zephlink 'DatabaseInfoSet', db, 'Orders'

call order 'a', 'Order', 250, '01/01/2000', 'red', 'blue'
call order 'b', 'Order', 1200, '01/15/2001', 'green'
call order 'c', 'Invoice', 90.5, '02/10/2000', 'Blue'
call order 'd', 'order', 5000, '06/01/2001', 'yellow', 'RED'
call newNote 'DOC_CLASS_FORM'
call textField 'Subject', 'f'
call textField 'Form', 'Order'
call save 'f'

/* formula | the subjects of the documents found, in note ID order */
n = 0
n = n + 1; case.n = '|abcd'
n = n + 1; case.n = 'SELECT @All|abcd'
n = n + 1; case.n = 'SELECT Form = "Order"|abd'
n = n + 1; case.n = 'SELECT Form = "Order" & Amount > 1000|bd'
n = n + 1; case.n = 'Amount < 100|c'
n = n + 1; case.n = 'SELECT Colours = "red"|ad'
n = n + 1; case.n = 'SELECT Colours *= "blue" : "green"|abc'
n = n + 1; case.n = 'SELECT @Elements(Colours) = 2|ad'
n = n + 1; case.n = 'SELECT @IsMember("yellow"; Colours)|d'
n = n + 1; case.n = 'SELECT Due < [01/01/2001]|ac'
n = n + 1; case.n = 'SELECT @Year(Due) = 2001 & @Month(Due) = 6|d'
n = n + 1; case.n = 'SELECT @Adjust(Due; 0; 0; 1; 0; 0; 0) > [12/31/2000]|bd'
n = n + 1; case.n = 'SELECT @Contains(@Uppercase(Subject); "C") | @Begins(Form; "Inv")|c'
n = n + 1; case.n = 'SELECT @IsUnavailable(Missing) & @DbTitle = "Orders"|abcd'
n = n + 1; case.n = 'x := Amount * 2; SELECT x > 2400|d'
n = n + 1; case.n = 'SELECT 1 / 0|'
do k = 1 to n
  bar = lastpos('|', case.k)
  formula = left(case.k, bar - 1)
  fails = fails + expect('search' formula, found(formula), substr(case.k, bar + 1))
end
/* Classes: forms only, and documents and forms together. */
fails = fails + expect('forms', found('SELECT @All', 'DOC_CLASS_FORM'), 'f')
fails = fails + expect('both classes', found('SELECT Form = "Order"', 'doc_class_document  DOC_CLASS_FORM'), 'abdf')
fails = fails + expect('every class', found('', 'DOC_CLASS_ALL'), 'abcdf')

/* Since a time: only what changed after it. */
call zephlink 'DocRead', db, id.d, 'r'
since = r.3
drop u.
u.1 = id.b; u.2.0 = 1
u.2.1.1 = 'Amount'; u.2.1.2 = 'TYPE_NUMBER'; u.2.1.3 = 7000; u.2.1.5 = 'UPDATE'
fails = fails + expect('change b', zephlink('DocWrite', db, 'u', 'UPDATE'), 0)
fails = fails + expect('since', found('', , since), 'b')
fails = fails + expect('since and formula', found('SELECT Amount > 5000', , since), 'b')
fails = fails + expect('since, not selected', found('SELECT Amount < 5000', , since), '')

/* DatabaseSearchByUNID: the note ID of the document with a UNID. */
call zephlink 'DocRead', db, id.c, 'r'
drop n
fails = fails + expect('by unid', zephlink('DatabaseSearchByUNID', db, r.7.1, r.7.2, 'n'), 0)
fails = fails + expect('by unid id', c2x(n), c2x(id.c))
r = zephlink('DatabaseSearchByUNID', db, r.7.1, copies('00'x, 8), 'n')
fails = fails + expect('unknown unid', r, 534)
fails = fails + expect('unknown unid text', zephlink_last_error.2, 'Notes rc=534')
r = zephlink('DatabaseSearchByUNID', '0000'x, r.7.1, r.7.2, 'n')
fails = fails + lines('unid closed id', '71003', 'UNKNOWN REXX ERROR', 'Must Open the Database before using this function',,
                      'Invalid Database ID, function aborted', 'DATABASESEARCHBYUNID', PREVIOUS)
fails = fails + expect('unid long first', zephlink('DatabaseSearchByUNID', db, copies('x', 9), r.7.2, 'n'), 300002)
fails = fails + expect('unid long second', zephlink('DatabaseSearchByUNID', db, r.7.1, copies('x', 9), 'n'), 300003)
fails = fails + expect('unid bad name', zephlink('DatabaseSearchByUNID', db, r.7.1, r.7.2, '1n'), 200004)
fails = fails + expect('unid too few', zephlink('DatabaseSearchByUNID', db, r.7.1, r.7.2), 100000)

/* A formula that does not compile: 300003 after the compile texts. */
r = zephlink('DatabaseSearch', db, 's', 'SELECT @Nope(1)')
fails = fails + lines('compile', '300003', 'Bad Parameter: 3', 'Notes rc=1281',,
                      'Error text from Notes:Formula compilation error', 'Notes Subsystem=PKG_FORMULA',,
                      'Notes error occured on the LOCAL system',,
                      '*FORMULA COMPILATION Error, 3rd paramater to DatabaseSearch error code=1282',,
                      '*Error begins at column7', '*Formula Token in error: <@Nope>', 'DATABASESEARCH', PREVIOUS)
r = zephlink('DatabaseSearch', db, 's', 'Amount > ')
fails = fails + expect('compile at the end', zephlink_last_error.8 '/' zephlink_last_error.9,,
                       '*Error begins at column9 / *Formula Token in error: <>')
/* The other arguments. */
r = zephlink('DatabaseSearch', db, copies('s', 231))
fails = fails + lines('long stem', '300002', 'Bad Parameter: 2', 'Variable name is too long', 'DATABASESEARCH', PREVIOUS)
fails = fails + expect('stem of 230', zephlink('DatabaseSearch', db, copies('s', 230)), 0)
r = zephlink('DatabaseSearch', db, 's', '', copies('x', 9))
fails = fails + lines('long since', '300004', 'Bad Parameter: 4', 'Parameter value was too long for datatype',,
                      'DATABASESEARCH', PREVIOUS)
r = zephlink('DatabaseSearch', db, 's', '', '', 'DOC_CLASS_MEMO')
fails = fails + lines('bad class', '300005', 'Bad Parameter: 5', 'DOC_CLASS_MEMO', 'Error getting DOC_CLASS_FLAGS',,
                      'DATABASESEARCH', PREVIOUS)
fails = fails + expect('long id', zephlink('DatabaseSearch', db'x', 's'), 300001)
fails = fails + expect('bad stem', zephlink('DatabaseSearch', db, '1s'), 200002)
fails = fails + expect('too few', zephlink('DatabaseSearch', db), 100000)
r = zephlink('DatabaseSearch', '0000'x, 's')
fails = fails + lines('closed id', '71002', 'UNKNOWN REXX ERROR', 'Must Open the Database before using this function',,
                      'DATABASESEARCH', PREVIOUS)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* order subject, form, amount, due, colour...: a new document. */
order: procedure expose db w. id. subject. zephlink_last_error.
  call newNote
  call textField 'Subject', arg(1)
  call textField 'Form', arg(2)
  n = w.2.0 + 1; w.2.0 = n; w.2.n.1 = 'Amount'; w.2.n.2 = 'TYPE_NUMBER'; w.2.n.3 = arg(3)
  call zephlink 'Text2TimeDate', arg(4), 'due'
  n = w.2.0 + 1; w.2.0 = n; w.2.n.1 = 'Due'; w.2.n.2 = 'TYPE_TIME'; w.2.n.3 = due
  n = w.2.0 + 1; w.2.0 = n; w.2.n.1 = 'Colours'; w.2.n.2 = 'TYPE_TEXT_LIST'; w.2.n.3.0 = arg() - 4
  do k = 5 to arg(); j = k - 4; w.2.n.3.j = arg(k); end
  call save arg(1)
  return

newNote: procedure expose w.
  drop w.
  w.2.0 = 0
  if arg(1) \= '' then do; w.4 = arg(1); w.4..5 = 'UPDATE'; end
  return

textField: procedure expose w.
  n = w.2.0 + 1; w.2.0 = n; w.2.n.1 = arg(1); w.2.n.2 = 'TYPE_TEXT'; w.2.n.3 = arg(2)
  return

/* save subject: writes the note; id.subject and subject.hex remember it. */
save: procedure expose db w. id. subject. zephlink_last_error.
  if zephlink('DocWrite', db, 'w') \= 0 then say 'FAIL DocWrite' arg(1) zephlink_last_error.2 zephlink_last_error.3
  interpret 'id.'arg(1) '= w.1'
  hex = c2x(w.1)
  subject.hex = arg(1)
  return

/* found formula, classes, since: the subjects DatabaseSearch finds, in order. */
found: procedure expose db subject.
  drop s.
  r = zephlink('DatabaseSearch', db, 's', arg(1), arg(3), arg(2))
  if r \= 0 then return 'rc' r
  text = ''
  do k = 1 to s.0
    hex = c2x(s.k)
    text = text || subject.hex
  end
  return text

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
