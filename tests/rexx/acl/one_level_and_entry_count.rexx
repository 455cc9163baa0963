/* DatabaseACLSet takes one access level per entry: two names (whose values
   would make another level together: Reader and Editor make Manager) are
   refused with 300003, whatever action the entry has, and nothing is
   stored; one name with blanks around it is taken. An entries count beyond
   what an ACL can hold (a negative one among them) is refused before any
   entry is read. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
zeros = copies('0', 80)
call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'levels.nsf'
fails = fails + expect('open', zephlink('DatabaseOpen', 'levels.nsf', 'db'), 0)
add.0 = 1
add.1.1 = 'Bob/Acme'; add.1.2 = 'ACL_LEVEL_READER'; add.1.5 = zeros; add.1.6 = 'ADD'
fails = fails + expect('add', zephlink('DatabaseACLSet', db, '', 'add'), 0)
before = storedAcl()

/* Two names: as an UPDATE and as an ADD, in another case and with a tab
   between them, and one name twice. */
level.1 = 'ACL_LEVEL_READER ACL_LEVEL_EDITOR'; action.1 = 'UPDATE'
level.2 = 'ACL_LEVEL_READER ACL_LEVEL_EDITOR'; action.2 = 'ADD'
level.3 = ' acl_level_author'||'09'x||'ACL_LEVEL_DEPOSITOR '; action.3 = 'UPDATE'
level.4 = 'ACL_LEVEL_EDITOR ACL_LEVEL_EDITOR'; action.4 = 'UPDATE'
do c = 1 to 4
  level = level.c; action = action.c
  name = 'Bob/Acme'
  if action == 'ADD' then name = 'Carol/Acme'
  set.0 = 1
  set.1.1 = name; set.1.2 = level; set.1.5 = zeros; set.1.6 = action
  r = zephlink('DatabaseACLSet', db, '', 'set')
  fails = fails + expect('two levels' c, r, 300003)
  fails = fails + expect('two levels' c 'texts', zephlink_last_error.3 '/' zephlink_last_error.4 '/',
                         zephlink_last_error.5 '/' zephlink_last_error.6 '/' zephlink_last_error.7,,
                         level '/ Access level must be one name / Error getting Access Level Flags / set.1.2 /',
                         'Error Getting previous variable from Rexx')
  fails = fails + expect('two levels' c 'stored nothing', storedAcl(), before)
end
set.1.1 = 'Bob/Acme'; set.1.2 = ' ACL_LEVEL_EDITOR '; set.1.6 = 'UPDATE'
fails = fails + expect('one level with blanks', zephlink('DatabaseACLSet', db, '', 'set'), 0)
call zephlink 'DatabaseACLGet', db, '', 'e'
do i = 1 to e.0
  if e.i.1 == 'CN=Bob/O=Acme' then fails = fails + expect('one level stored', e.i.2, 'ACL_LEVEL_EDITOR')
end
before = storedAcl()

/* Counts: every entry of the stem is set (an ignored one is read). */
do c = 1 to 3
  count = word('-1 65536 4294967295', c)
  drop many.
  many. = 'IGNORE'
  many.0 = count
  r = zephlink('DatabaseACLSet', db, '', 'many')
  fails = fails + expect('count' count, r zephlink_last_error.3 '/' zephlink_last_error.4,,
                         '300003 many.0 / Too many ACL entries specified')
  fails = fails + expect('count' count 'stored nothing', storedAcl(), before)
end
many.0 = 65535
fails = fails + expect('count within the limit', zephlink('DatabaseACLSet', db, '', 'many'), 0)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* storedAcl: everything a new DatabaseACLGet reads, as one text. */
storedAcl: procedure expose db
  if zephlink('DatabaseACLGet', db, 'now', 'nowE') <> 0 then return 'get failed'
  text = ''
  do k = 1 to now.0; text = text || now.k','; end
  do i = 1 to nowE.0
    do t = 1 to 5; text = text || nowE.i.t'|'; end
  end
  return text
