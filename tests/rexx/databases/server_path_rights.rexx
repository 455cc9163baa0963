/* Creating, replacing and deleting a database through the local server's
   path (data directory made by talvorin-setup: server Srv1, ID CN=Ann
   Lee/O=Acme). Replacing an existing database (force) and deleting it need
   Manager access to it: below Manager both are refused with 6440 and the
   database, its documents and its ACL stay as they were. A new database may
   be made through the server path by any ID, which becomes its Manager. The
   other calls that reach a database through the server path are refused
   below the level they need, and change nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
NOACCESS = 6432; NO_CREATE = 6434; NO_ACL = 6438; NO_SETTINGS = 6439; NO_DBDELETE = 6440; EXISTS = 518
data = value('NOTES_DATA', , 'ENVIRONMENT')
address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"' data '>' data'/setup.out'
fails = fails + expect('setup', rc, 0)
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
call zephlink 'UserInfo', 'me'
server = 'Srv1!!shared.nsf'

/* The database, made and filled by its local path; Admin stays its Manager. */
fails = fails + expect('create', zephlink('DatabaseCreate', 'shared.nsf'), 0)
admin.0 = 1; admin.1.1 = 'Admin/Acme'; admin.1.2 = 'ACL_LEVEL_MANAGER'; admin.1.5 = '0'; admin.1.6 = 'ADD'
fails = fails + expect('admin', setAcl('admin'), 0)
address system 'talvorin-test-notes create shared.nsf 3'
fails = fails + expect('documents', rc, 0)

/* By path, below Manager: replace and delete refused, nothing changed. */
levels = 'ACL_LEVEL_NOACCESS ACL_LEVEL_READER ACL_LEVEL_EDITOR ACL_LEVEL_DESIGNER'
do i = 1 to words(levels)
  level = word(levels, i)
  call access level
  before = state()
  fails = fails + expect(level': replace', zephlink('DatabaseCreate', server, '', 1), NO_DBDELETE)
  fails = fails + expect(level': replace text', zephlink_last_error.3, 'Error text from Notes:You are not',
                         'authorized to delete this database: it needs Manager access')
  fails = fails + expect(level': replace as a template', zephlink('DatabaseCreate', server, 'DBCLASS_TEMPLATEFILE', 1),,
                         NO_DBDELETE)
  fails = fails + expect(level': delete', zephlink('DatabaseDelete', server), NO_DBDELETE)
  fails = fails + expect(level': create without force', zephlink('DatabaseCreate', server), EXISTS)
  fails = fails + expect(level': nothing changed', state(), before)
end

/* Compacting loses nothing: it needs only the right to open the database. */
call access 'ACL_LEVEL_NOACCESS'
fails = fails + expect('no access: compact', zephlink('DatabaseCompact', server), NOACCESS)
call access 'ACL_LEVEL_READER'
before = state()
fails = fails + expect('reader: compact', zephlink('DatabaseCompact', server), 0)
fails = fails + expect('reader: compact changed nothing', state(), before)

/* Through an ID of the server path, as Reader: the calls that change the
   database are refused. */
fails = fails + expect('reader: open', zephlink('DatabaseOpen', server, 'srv'), 0)
fails = fails + expect('another database', zephlink('DatabaseCreate', 'other.nsf'), 0)
address system 'talvorin-test-notes create other.nsf 1'
call zephlink 'DatabaseOpen', 'other.nsf', 'other'
before = state()
fails = fails + expect('reader: copy into', zephlink('DatabaseCopy', other, srv), NO_CREATE)
fails = fails + expect('reader: copy ACL into', zephlink('DatabaseCopyACL', other, srv), NO_ACL)
ign.0 = 0
fails = fails + expect('reader: store ACL', zephlink('DatabaseACLSet', srv, '', 'ign'), NO_ACL)
fails = fails + expect('reader: title', zephlink('DatabaseInfoSet', srv, 'New title'), NO_SETTINGS)
fails = fails + expect('reader: replica', zephlink('DatabaseReplicaInfoSet', srv, 'srv.2'), NO_SETTINGS)
fails = fails + expect('reader: nothing changed', state(), before)
fails = fails + expect('reader: copy out', zephlink('DatabaseCopy', srv, other), 0)
call zephlink 'DatabaseClose', other
call zephlink 'DatabaseClose', srv

/* Manager: the database is replaced by an empty one whose Manager is Ann. */
call access 'ACL_LEVEL_MANAGER'
fails = fails + expect('manager: replace', zephlink('DatabaseCreate', server, '', 1), 0)
address system 'nsfinspect notes shared.nsf' with output stem notes.
fails = fails + expect('manager: replaced, no documents', notes.0, 0)
call zephlink 'DatabaseOpen', 'shared.nsf', 'local'
call zephlink 'DatabaseACLGet', local, '', 'seen'
call zephlink 'DatabaseClose', local
fails = fails + expect('manager: the new ACL', seen.0 seen.2.1 seen.2.2, 2 me 'ACL_LEVEL_MANAGER')
fails = fails + expect('manager: delete', zephlink('DatabaseDelete', server), 0)
fails = fails + expect('manager: deleted', stream(data'/shared.nsf', 'c', 'query exists'), '')

/* A new database through the server path: any ID may make one. */
fails = fails + expect('new through the server', zephlink('DatabaseCreate', 'Srv1!!made/new.nsf'), 0)
fails = fails + expect('new: open', zephlink('DatabaseOpen', 'Srv1!!made/new.nsf', 'made'), 0)
call zephlink 'DatabaseACLGet', made, '', 'seen'
fails = fails + expect('new: its Manager', seen.2.1 seen.2.2, me 'ACL_LEVEL_MANAGER')
call zephlink 'DatabaseClose', made

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* setAcl stem: applies the entries stem to shared.nsf through its local path. */
setAcl: procedure expose admin. a.
  call zephlink 'DatabaseOpen', 'shared.nsf', 'local'
  r = zephlink('DatabaseACLSet', local, '', arg(1))
  call zephlink 'DatabaseClose', local
  return r

/* access level: Ann's entry, set through the local path. */
access: procedure expose me fails
  a.0 = 1; a.1.1 = me; a.1.2 = arg(1); a.1.5 = '0'; a.1.6 = 'UPDATE'
  fails = fails + expect('access' arg(1), setAcl('a'), 0)
  return

/* state: what nsfinspect shows of shared.nsf: notes, ACL, information. */
state: procedure
  text = ''
  do what = 1 to 3
    address system 'nsfinspect' word('notes acl info', what) 'shared.nsf' with output stem out.
    do i = 1 to out.0; text = text || out.i'|'; end
  end
  return text
