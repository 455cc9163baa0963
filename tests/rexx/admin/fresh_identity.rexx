/* A fresh data directory works without setup: NotesInit makes user.id for
   the login user (mode 0600), names it in NOTES.INI, and UserInfo answers
   from it; the next start keeps the same ID. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
data = value('NOTES_DATA', , 'ENVIRONMENT')
fails = fails + expect('no ID before', stream(data'/user.id', 'c', 'query exists'), '')

fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('KeyFileName', zephlink('EnvironmentVariableGet', 'KeyFileName', 'key'), 0)
fails = fails + expect('KeyFileName value', key, 'user.id')
address system 'stat -c %a' data'/user.id' with output stem mode.
fails = fails + expect('mode', mode.1, 600)
address system 'id -un' with output stem login.
fails = fails + expect('userinfo', zephlink('UserInfo', 'user', 'license'), 0)
fails = fails + expect('login user', user, login.1)
fails = fails + expect('license', length(license), 8)
first = license
fails = fails + expect('term', zephlink('NotesTerm'), 0)

fails = fails + expect('init again', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('userinfo again', zephlink('UserInfo', , 'license'), 0)
fails = fails + expect('same ID', c2x(license), c2x(first))
fails = fails + expect('term', zephlink('NotesTerm'), 0)
if fails > 0 then exit 1
say 'ok'
exit 0
