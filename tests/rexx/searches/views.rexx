/* DatabaseView and DatabaseSearchByView over views and documents written
   with DocWrite: sorted order, a categorized view that gives each document
   once and no category entry, key lookups (exact, partial, without regard to
   case and accents, by category on a categorized column) with position and
   count, the view following documents
   added, changed and deleted after its last use and the open options, and
   the failures (300006, 71007, 71008, bad keys and options, unknown views). */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
ARING = 'C385'x || 'nna'
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'people.nsf'
call zephlink 'DatabaseOpen', 'people.nsf', 'db'

call person 'Anna', 'East'
call person 'anna', 'West'
call person 'Annabel', 'East'
call person 'Bob', 'North'
call person 'bob', 'East'
call person 'Carl', 'West'
call person ARING, 'North'
call view 'Names|by name', 'SELECT Form = "Person"', 'Name', 'SORT_ASCENDING', 'Region', ''
call view 'Regions', 'SELECT Form = "Person"', 'Region', 'CATEGORIZED', 'Name', 'SORT_ASCENDING'
call view 'Later', '', 'Name', 'SORT_DESCENDING'

/* Sorted order: values that differ only in case or accents by age. */
fails = fails + expect('sorted', shown('Names'), 'Anna anna' ARING 'Annabel Bob bob Carl')
fails = fails + expect('by alias', shown(' BY NAME '), 'Anna anna' ARING 'Annabel Bob bob Carl')
/* Categorized: every document once, no category entry. */
fails = fails + expect('categorized', shown('Regions'), 'Anna Annabel bob' ARING 'Bob anna Carl')
top = 0
do k = 1 to s.0; top = top + (bitand(right(s.k, 1), '80'x) == '80'x); end
fails = fails + expect('no category entries', s.0 top, '7 0')

/* Key lookups on the sorted column: position in the stem and count. */
fails = fails + expect('default options', lookUp('Names', 'anna', ''), '1 3')
fails = fails + expect('exact, no case', lookUp('Names', 'anna', 'FIND_CASE_INSENSITIVE'), '1 2')
fails = fails + expect('exact, case', lookUp('Names', 'anna', 'FIND_ACCENT_INSENSITIVE'), '2 1')
fails = fails + expect('exact, no accents', lookUp('Names', 'Anna', 'FIND_ACCENT_INSENSITIVE'), '1 2')
fails = fails + expect('partial, case', lookUp('Names', 'Anna', 'FIND_PARTIAL'), '1 2')
fails = fails + expect('no case no accents', lookUp('Names', 'ANNA', 'find_case_insensitive FIND_ACCENT_INSENSITIVE'),,
                       '1 3')
fails = fails + expect('later match', lookUp('Names', 'BOB', 'FIND_CASE_INSENSITIVE'), '5 2')
fails = fails + expect('last', lookUp('Names', 'car', ''), '7 1')
fails = fails + expect('no match', lookUp('Names', 'Zed', ''), '0 0')
fails = fails + expect('no match stem', s.0, 7)
/* On the categorized column, and on both columns. */
fails = fails + expect('category key', lookUp('Regions', 'east', 'FIND_CASE_INSENSITIVE'), '1 3')
drop key.
key.0 = 2; key.1.1 = 'TYPE_TEXT'; key.1.2 = 'WEST'; key.2.1 = 'TYPE_TEXT'; key.2.2 = 'c'
fails = fails + expect('two keys', zephlink('DatabaseView', db, 'Regions', 's', '', 'key', 'pos', 'count'), 0)
fails = fails + expect('two keys position', pos count, '7 1')
/* A categorized column is matched by the category, which shows its first
   document's value: Anna, with anna and Aring-nna below it. */
call view 'Initials', 'SELECT Form = "Person"', 'Name', 'CATEGORIZED'
fails = fails + expect('category shown', lookUp('Initials', 'Anna', 'FIND_ACCENT_INSENSITIVE'), '1 3')
fails = fails + expect('category not shown', lookUp('Initials', 'anna', 'FIND_ACCENT_INSENSITIVE'), '0 0')
/* A key given as a one-entry text list. */
drop key.
key.0 = 1; key.1.1 = 'TYPE_TEXT_LIST'; key.1.2.0 = 1; key.1.2.1 = 'carl'
fails = fails + expect('list key', zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'pos', 'count'), 0)
fails = fails + expect('list key position', pos count, '7 1')
/* Without a key a count variable is set to 0. */
count = 'unset'
fails = fails + expect('count without key', zephlink('DatabaseView', db, 'Names', 's', '', '', '', 'count'), 0)
fails = fails + expect('count 0', count, 0)

/* DatabaseSearchByView: the first match and the count; 1028 sets nothing. */
call textKey 'BOB'
drop found n
fails = fails + expect('by view', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found', 'n'), 0)
fails = fails + expect('by view first', c2x(found) n, c2x(idOf('Bob')) 2)
call textKey 'bob'
fails = fails + expect('by view case', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found', 'n', 'FIND_PARTIAL'),,
                       0)
fails = fails + expect('by view case first', c2x(found) n, c2x(idOf('bob')) 1)
call textKey 'Zed'
drop found n
fails = fails + expect('by view none', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found', 'n'), 1028)
fails = fails + expect('by view none sets nothing', symbol('found') symbol('n'), 'LIT LIT')
fails = fails + expect('by view none text', zephlink_last_error.0 zephlink_last_error.2, '3 DATABASESEARCHBYVIEW')

/* Documents added, changed and deleted after the view's last use. */
call person 'Aaron', 'East'
drop u.
u.1 = idOf('Carl'); u.2.0 = 1
u.2.1.1 = 'Name'; u.2.1.2 = 'TYPE_TEXT'; u.2.1.3 = 'Al'; u.2.1.5 = 'UPDATE'
fails = fails + expect('change', zephlink('DocWrite', db, 'u', 'UPDATE'), 0)
fails = fails + expect('delete', zephlink('DocDelete', db, idOf('bob')), 0)
/* The index as it was: Carl (now Al) still where Carl stood, bob still there. */
fails = fails + expect('not updated', shown('Names', 'OPEN_NOUPDATE'), 'Anna anna' ARING 'Annabel Bob bob Carl')
hex = c2x(u.1); who.hex = 'Al'
fails = fails + expect('updated', shown('Names'), 'Aaron Al Anna anna' ARING 'Annabel Bob')
fails = fails + expect('rebuilt', shown('Names', 'OPEN_REBUILD_INDEX'), 'Aaron Al Anna anna' ARING 'Annabel Bob')
fails = fails + expect('categories updated', shown('Regions'), 'Aaron Anna Annabel' ARING 'Bob Al anna')
/* Descending: equal values (without regard to case and accents) still by age. */
fails = fails + expect('descending', shown('Later'), 'Bob Annabel Anna anna' ARING 'Al Aaron')
call view 'Fresh', '', 'Name', 'SORT_ASCENDING'
fails = fails + expect('do not create', zephlink('DatabaseView', db, 'Fresh', 's', 'OPEN_DO_NOT_CREATE'), 772)
fails = fails + expect('created', shown('Fresh'), 'Aaron Al Anna anna' ARING 'Annabel Bob')
fails = fails + expect('do not create, made', shown('Fresh', 'OPEN_DO_NOT_CREATE'), 'Aaron Al Anna anna' ARING 'Annabel Bob')

/* Key arguments that do not go together. */
call textKey 'anna'
r = zephlink('DatabaseView', db, 'Names', 's', '', 'key')
fails = fails + lines('key without position', '300006', 'Bad Parameter: 6', 'DATABASEVIEW', PREVIOUS)
r = zephlink('DatabaseView', db, 'Names', 's', '', '', 'pos')
fails = fails + lines('position without key', '71007', 'UNKNOWN REXX ERROR',,
                      'Bad parameters, Key Search needs key data and key index non NULL.', 'DATABASEVIEW', PREVIOUS)
drop key.
key.0 = 0
fails = fails + expect('empty key, position', zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'pos'), 71007)
fails = fails + expect('empty key, no position', zephlink('DatabaseView', db, 'Names', 's', '', 'key'), 300006)
fails = fails + expect('empty key by view', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found'), 71007)
/* Keys that are too large or not keys. */
call textKey copies('x', 60001)
r = zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'pos')
fails = fails + lines('key too large', '71008', 'UNKNOWN REXX ERROR', 'Key Search data too large.', 'key.1.2',,
                      'DATABASEVIEW', PREVIOUS)
fails = fails + expect('key too large by view', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found'), 71008)
call textKey copies('x', 59990)
fails = fails + expect('key just fits', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found'), 1028)
drop key.
key.0 = 1; key.1.1 = 'TYPE_BOGUS'; key.1.2 = 'x'
r = zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'pos')
fails = fails + lines('bad key type', '300005', 'Bad Parameter: 5', 'TYPE_BOGUS', 'Error getting FIELD_TYPE_FLAGS',,
                      'key.1.1', 'DATABASEVIEW', PREVIOUS)
key.1.1 = 'TYPE_ERROR'
r = zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found')
fails = fails + lines('unsupported key type', '300003', 'Bad Parameter: 3', 'Unsupported data type for Key Stem.',,
                      'key.1.2', 'DATABASESEARCHBYVIEW', PREVIOUS)
drop key.
fails = fails + expect('key count unset', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'found'), 300003)
fails = fails + expect('key count unset text', zephlink_last_error.3, 'key.0')
/* Unknown views and options. */
r = zephlink('DatabaseView', db, 'Nope', 's')
fails = fails + lines('unknown view', '1028', 'Error locating view: Nope', 'Notes rc=1028',,
                      'Error text from Notes:Entry not found in index', 'Notes Subsystem=PKG_MISC',,
                      'Notes error occured on the LOCAL system', 'DATABASEVIEW', PREVIOUS)
r = zephlink('DatabaseView', db, 'Names', 's', 'OPEN_SOMETIMES')
fails = fails + lines('bad open options', '300004', 'Bad Parameter: 4', 'OPEN_SOMETIMES', 'Error getting View Index Flags.',,
                      'DATABASEVIEW', PREVIOUS)
call textKey 'anna'
r = zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'pos', '', 'FIND_ALL')
fails = fails + lines('bad find options', '300008', 'Bad Parameter: 8', 'FIND_ALL', 'Error getting View Search Flags.',,
                      'DATABASEVIEW', PREVIOUS)
fails = fails + expect('by view find options', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'f', , 'X'), 300006)
fails = fails + expect('by view open options', zephlink('DatabaseSearchByView', db, 'Names', 'key', 'f', , , 'X'),,
                       300007)
fails = fails + expect('by view no variable', zephlink('DatabaseSearchByView', db, 'Names', 'key'), 200004)
fails = fails + expect('by view no key', zephlink('DatabaseSearchByView', db, 'Names', '', 'f'), 300003)
fails = fails + expect('by view no name', zephlink('DatabaseSearchByView', db, '', 'key', 'f'), 300002)
fails = fails + expect('view no name', zephlink('DatabaseView', db, '', 's'), 300002)
fails = fails + expect('view bad stem', zephlink('DatabaseView', db, 'Names', '1s'), 200003)
fails = fails + expect('view bad position', zephlink('DatabaseView', db, 'Names', 's', '', 'key', '1p'), 200006)
fails = fails + expect('view bad count', zephlink('DatabaseView', db, 'Names', 's', '', 'key', 'p', '1c'), 200007)
fails = fails + expect('view too few', zephlink('DatabaseView', db, 'Names'), 100000)
fails = fails + expect('view closed id', zephlink('DatabaseView', '0000'x, 'Names', 's'), 71002)
fails = fails + expect('view long id', zephlink('DatabaseView', db'x', 'Names', 's'), 300001)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* person name, region: a document; id.name remembers its note ID. */
person: procedure expose db id. who. zephlink_last_error.
  parse arg name, region
  drop w.
  w.2.0 = 3
  w.2.1.1 = 'Form'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = 'Person'
  w.2.2.1 = 'Name'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = name
  w.2.3.1 = 'Region'; w.2.3.2 = 'TYPE_TEXT'; w.2.3.3 = region
  if zephlink('DocWrite', db, 'w') \= 0 then say 'FAIL DocWrite' name zephlink_last_error.2
  id.name = w.1
  hex = c2x(w.1)
  who.hex = name
  return

/* view title, selection, formula1, options1, ...: a view note. */
view: procedure expose db zephlink_last_error.
  drop w.
  w.4 = 'DOC_CLASS_VIEW'; w.4..5 = 'UPDATE'
  w.2.0 = 4
  w.2.1.1 = '$TITLE'; w.2.1.2 = 'TYPE_TEXT'; w.2.1.3 = arg(1)
  w.2.2.1 = '$FORMULA'; w.2.2.2 = 'TYPE_TEXT'; w.2.2.3 = arg(2)
  w.2.3.1 = '$ColumnFormulas'; w.2.3.2 = 'TYPE_TEXT_LIST'
  w.2.4.1 = '$ColumnOptions'; w.2.4.2 = 'TYPE_TEXT_LIST'
  n = 0
  do k = 3 to arg() by 2
    n = n + 1
    w.2.3.3.n = arg(k)
    w.2.4.3.n = arg(k + 1)
  end
  w.2.3.3.0 = n; w.2.4.3.0 = n
  if zephlink('DocWrite', db, 'w') \= 0 then say 'FAIL DocWrite view' arg(1) zephlink_last_error.2
  return

/* shown view, options: the names of the documents DatabaseView gives. */
shown: procedure expose db who. s. zephlink_last_error.
  drop s.
  r = zephlink('DatabaseView', db, arg(1), 's', arg(2))
  if r \= 0 then return 'rc' r
  text = ''
  do k = 1 to s.0
    hex = c2x(s.k)
    text = text who.hex
  end
  return strip(text)

idOf: procedure expose id.
  name = arg(1)
  return id.name

textKey: procedure expose key.
  drop key.
  key.0 = 1; key.1.1 = 'TYPE_TEXT'; key.1.2 = arg(1)
  return

/* lookUp view, key, options: "position count" of a text key. */
lookUp: procedure expose db s. zephlink_last_error.
  call textKey arg(2)
  pos = 'unset'; count = 'unset'
  r = zephlink('DatabaseView', db, arg(1), 's', '', 'key', 'pos', 'count', arg(3))
  if r \= 0 then return 'rc' r
  return pos count

/* lines label, line1, line2, ...: ZEPHLINK_LAST_ERROR holds exactly these lines. */
lines: procedure expose zephlink_last_error.
  label = arg(1)
  bad = expect(label 'line 0', zephlink_last_error.0, arg() - 1)
  do i = 2 to arg()
    j = i - 1
    bad = bad + expect(label 'line' i - 1, zephlink_last_error.j, arg(i))
  end
  return bad > 0
