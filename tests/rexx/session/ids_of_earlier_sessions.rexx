/* A database ID kept from an earlier session names no database of a later
   one: after NotesTerm and NotesInit, even when the new session opens a
   database first as the earlier one did, the old ID is refused (71002 by
   the database operations, 300001 "Gave a bad database handle" by DocWrite)
   and nothing is written anywhere with it. Over several sessions, too. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
NOT_OPEN = 71002
BAD_DB_ARGUMENT = 300001

call zephlink 'NotesInit', 'Q'
call zephlink 'DatabaseCreate', 'first.nsf'
call zephlink 'DatabaseCreate', 'second.nsf'
fails = fails + expect('open first', zephlink('DatabaseOpen', 'first.nsf', 'old'), 0)
call zephlink 'NotesTerm'

do session = 1 to 3
  call zephlink 'NotesInit', 'Q'
  fails = fails + expect('open second' session, zephlink('DatabaseOpen', 'second.nsf', 'db'), 0)
  fails = fails + expect('new ID differs' session, db \== old, 1)
  s.2.0 = 1; s.2.1.1 = 'Subject'; s.2.1.2 = 'TYPE_TEXT'; s.2.1.3 = 'astray'
  fails = fails + expect('write with old ID' session, zephlink('DocWrite', old, 's'), BAD_DB_ARGUMENT)
  fails = fails + expect('search with old ID' session, zephlink('DatabaseSearch', old, 'ids', '@All'), NOT_OPEN)
  fails = fails + expect('search second' session, zephlink('DatabaseSearch', db, 'ids', '@All'), 0)
  fails = fails + expect('nothing written' session, ids.0, 0)
  old = db
  call zephlink 'NotesTerm'
end
if fails > 0 then exit 1
say 'ok'
exit 0
