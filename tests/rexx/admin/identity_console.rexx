/* UserInfo and RemoteConsole through the whole chain, in a data directory
   made by talvorin-setup: the ID files' modes and bytes (no password in
   them), the session's user, the local server's console, and any other
   server refused with a Notes status. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
data = value('NOTES_DATA', , 'ENVIRONMENT')
password = 'Tr0ub4dor & 3 horses'
call lineout data'/pw.txt', password
call lineout data'/pw.txt'
address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"',
               '--certifier-password-file' data'/pw.txt' data '>' data'/setup.out'
fails = fails + expect('setup', rc, 0)
address system 'rm' data'/pw.txt'

files = 'cert.id server.id user.id'
do while files <> ''
  parse var files file files
  address system 'stat -c %a' data'/'file with output stem mode.
  fails = fails + expect(file 'mode', mode.1, 600)
  bytes = charin(data'/'file, 1, chars(data'/'file))
  call stream data'/'file, 'c', 'close'
  fails = fails + expect(file 'holds no password', pos(password, bytes), 0)
  fails = fails + expect(file 'holds no password in hex', pos(c2x(password), translate(bytes)), 0)
  fails = fails + expect(file 'is an ID file', left(bytes, 12), 'TALVORIN ID ')
end

fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)

fails = fails + expect('userinfo', zephlink('UserInfo', 'user', 'license'), 0)
fails = fails + expect('user name', user, 'CN=Ann Lee/O=Acme')
fails = fails + expect('license length', length(license), 8)
drop user license
fails = fails + expect('userinfo, no variables', zephlink('UserInfo', '', ''), 0)
fails = fails + expect('userinfo sets nothing', symbol('USER') symbol('LICENSE'), 'LIT LIT')
fails = fails + expect('userinfo bad name variable', zephlink('UserInfo', '1u', 'license'), 300001)
fails = fails + expect('userinfo bad license variable', zephlink('UserInfo', 'user', '2l'), 300002)
fails = fails + expect('server name', zephlink('EnvironmentVariableGet', 'ServerName', 'server'), 0)
fails = fails + expect('server name value', server, 'CN=Srv1/O=Acme')

/* The local server answers by any of its names. */
names = 'CN=Srv1/O=Acme|Srv1/Acme|srv1||'
do while names <> ''
  parse var names name '|' names
  fails = fails + expect('console' name, zephlink('RemoteConsole', name, 'SHOW SERVER', 'answer'), 0)
  parse var answer . 'Server name:' shown '0a'x
  fails = fails + expect('console' name 'answer', strip(shown), 'Srv1/Acme')
end
fails = fails + expect('show time', zephlink('RemoteConsole', 'Srv1', 'sh ti', 'answer'), 0)
fails = fails + expect('show time answer', left(answer, 14), 'Current time: ')
fails = fails + expect('help', zephlink('RemoteConsole', 'Srv1', 'HELP', 'answer'), 0)
fails = fails + expect('help lists show directory', pos('SHOW DIRECTORY', answer) > 0, 1)
call lineout data'/ledger.nsf', 'not really a database'
call lineout data'/ledger.nsf'
fails = fails + expect('show directory', zephlink('RemoteConsole', 'Srv1', 'show directory', 'answer'), 0)
fails = fails + expect('show directory lists', pos('ledger.nsf', answer) > 0, 1)
fails = fails + expect('unknown command', zephlink('RemoteConsole', 'Srv1', 'show foo', 'answer'), 0)
fails = fails + expect('unknown command answer', answer,,
                       'Unknown command: show foo. Type HELP for the commands of this console.'||'0a'x)
fails = fails + expect('no response variable', zephlink('RemoteConsole', 'Srv1', 'HELP', ''), 0)
fails = fails + expect('bad response variable', zephlink('RemoteConsole', 'Srv1', 'HELP', '1x'), 200003)
fails = fails + expect('too few', zephlink('RemoteConsole', 'Srv1', 'HELP'), 100000)

/* Any other server: a Notes status, nothing set. */
answer = 'unchanged'
r = zephlink('RemoteConsole', 'Other/Acme', 'SHOW SERVER', 'answer')
fails = fails + expect('other server', r, 1125)
fails = fails + expect('other server rc', zephlink_last_error.2, 'Notes rc=1125')
fails = fails + expect('other server text', zephlink_last_error.3, 'Error text from Notes:Unable to reach',
                       'the server console: only the local server (ServerName in NOTES.INI) answers')
fails = fails + expect('other server subsystem', zephlink_last_error.4, 'Notes Subsystem=PKG_MISC')
fails = fails + expect('other server sets nothing', answer, 'unchanged')

/* The session keeps its ID until the next NotesInit. */
fails = fails + expect('switch id', zephlink('EnvironmentVariableSet', 'KeyFileName', 'server.id'), 0)
fails = fails + expect('same user', zephlink('UserInfo', 'user'), 0)
fails = fails + expect('same user name', user, 'CN=Ann Lee/O=Acme')
fails = fails + expect('term', zephlink('NotesTerm'), 0)
fails = fails + expect('init again', zephlink('NotesInit', 'Q'), 0)
fails = fails + expect('server user', zephlink('UserInfo', 'user'), 0)
fails = fails + expect('server user name', user, 'CN=Srv1/O=Acme')

fails = fails + expect('term', zephlink('NotesTerm'), 0)
if fails > 0 then exit 1
say 'ok'
exit 0
