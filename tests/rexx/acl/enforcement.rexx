/* Enforcement of the ACL through the local server's path, in a data
   directory made by talvorin-setup (server Srv1, ID CN=Ann Lee/O=Acme): for
   each access level and flag the call it forbids is refused with its Notes
   status and text, and the database is unchanged (nsfinspect shows it the
   same before and after). Notes are read and written by talvorin-test-notes,
   the rest through ZEPHLINK. The local path of the same database is never
   checked. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
PREVIOUS = 'Previous function terminated with a non-zero return code.'
NOACCESS = 6432; NO_READ = 6433; NO_CREATE = 6434; NO_EDIT = 6435; NO_DELETE = 6436
NO_DESIGN = 6437; NO_ACL = 6438; NO_SETTINGS = 6439; NO_DBDELETE = 6440   /* PKG_SECURE + 0x20 ... */
NOTE_CLASS_FORM = 4
data = value('NOTES_DATA', , 'ENVIRONMENT')
address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"' data '>' data'/setup.out'
fails = fails + expect('setup', rc, 0)
fails = fails + expect('init', zephlink('NotesInit', 'Q'), 0)
call zephlink 'UserInfo', 'me'
fails = fails + expect('the ID', me, 'CN=Ann Lee/O=Acme')
server = 'Srv1!!shared.nsf'

/* The database, made and filled by its local path. Admin stays Manager
   whatever Ann is given. */
fails = fails + expect('create', zephlink('DatabaseCreate', 'shared.nsf'), 0)
fails = fails + expect('open local', zephlink('DatabaseOpen', 'shared.nsf', 'local'), 0)
admin.0 = 1; admin.1.1 = 'Admin/Acme'; admin.1.2 = 'ACL_LEVEL_MANAGER'; admin.1.5 = '0'; admin.1.6 = 'ADD'
fails = fails + expect('admin', zephlink('DatabaseACLSet', local, '', 'admin'), 0)
other = newNote('CN=Bob/O=Acme')

/* No Access: the database cannot be opened. */
call access 'ACL_LEVEL_NOACCESS'
before = state()
r = zephlink('DatabaseOpen', server, 'srv')
fails = fails + expect('no access: open', r, NOACCESS)
fails = fails + notesLines('no access', NOACCESS, 'You are not authorized to access that database', 'DATABASEOPEN')
fails = fails + expect('no access: no ID', symbol('srv'), 'LIT')
fails = fails + expect('no access: read', attempt('read' server other), NOACCESS)
fails = fails + expect('no access: nothing changed', state(), before)

/* Depositor: documents may be created, not read. */
call access 'ACL_LEVEL_DEPOSITOR'
before = state()
fails = fails + expect('depositor: read', attempt('read' server other), NO_READ)
fails = fails + expect('depositor: read text', lastError, 'You are not authorized to read documents in this',
                       'database (Depositor access)')
fails = fails + expect('depositor: nothing changed', state(), before)
fails = fails + expect('depositor: create', attempt('create' server 1), 0)

/* Reader: documents may be read, not saved or deleted. */
call access 'ACL_LEVEL_READER'
own = newNote(me)
before = state()
fails = fails + expect('reader: read', attempt('read' server own), 0)
fails = fails + expect('reader: read gives the note', output, 'Note 1')
fails = fails + expect('reader: update', attempt('update' server own 'changed'), NO_EDIT)
fails = fails + expect('reader: create', attempt('create' server 1), NO_CREATE)
fails = fails + expect('reader: delete', attempt('delete' server own), NO_DELETE)
fails = fails + expect('reader: nothing changed', state(), before)

/* Author: creates documents, edits and deletes those its author items name. */
call access 'ACL_LEVEL_AUTHOR'
before = state()
fails = fails + expect('author: update other', attempt('update' server other 'changed'), NO_EDIT)
fails = fails + expect('author: delete other', attempt('delete' server other), NO_DELETE)
fails = fails + expect('author: nothing changed', state(), before)
fails = fails + expect('author: update own', attempt('update' server own 'changed'), 0)
fails = fails + expect('author: create', attempt('create' server 1), 0)
call access 'ACL_LEVEL_AUTHOR', 'ACL_FLAG_NOCREATE'
own = newNote(me)
before = state()
fails = fails + expect('author, no create: create', attempt('create' server 1), NO_CREATE)
fails = fails + expect('author, no create: nothing changed', state(), before)
fails = fails + expect('author, no create: update own', attempt('update' server own 'changed'), 0)
call access 'ACL_LEVEL_AUTHOR', , 'ACL_FLAG_NODELETE'
before = state()
fails = fails + expect('author, no delete: delete own', attempt('delete' server own), NO_DELETE)
fails = fails + expect('author, no delete: nothing changed', state(), before)
call access 'ACL_LEVEL_AUTHOR'
fails = fails + expect('author: delete own', attempt('delete' server own), 0)

/* Editor: every document, no design. */
call access 'ACL_LEVEL_EDITOR', , 'ACL_FLAG_NODELETE'
before = state()
fails = fails + expect('editor, no delete: delete other', attempt('delete' server other), NO_DELETE)
fails = fails + expect('editor: create design', attempt('create' server 1 NOTE_CLASS_FORM), NO_DESIGN)
fails = fails + expect('editor: nothing changed', state(), before)
fails = fails + expect('editor: update other', attempt('update' server other 'changed'), 0)
call access 'ACL_LEVEL_EDITOR', 'ACL_FLAG_NOCREATE'
before = state()
fails = fails + expect('editor, no create: create', attempt('create' server 1), NO_CREATE)
fails = fails + expect('editor, no create: nothing changed', state(), before)

/* Editor and Designer cannot change the ACL, the information or the
   replication settings, nor delete the database. */
call access 'ACL_LEVEL_DESIGNER'
fails = fails + expect('designer: create design', attempt('create' server 1 NOTE_CLASS_FORM), 0)
fails = fails + expect('designer: open', zephlink('DatabaseOpen', server, 'srv'), 0)
before = state()
ign.0 = 0
r = zephlink('DatabaseACLSet', srv, '', 'ign')
fails = fails + expect('designer: store ACL', r, NO_ACL)
fails = fails + notesLines('designer: store ACL', NO_ACL, 'You are not authorized to change the access control',
                           'list of this database: it needs Manager access', 'DATABASEACLSET')
fails = fails + expect('designer: copy ACL', zephlink('DatabaseCopyACL', local, srv), NO_ACL)
fails = fails + expect('designer: title', zephlink('DatabaseInfoSet', srv, 'New title'), NO_SETTINGS)
fails = fails + expect('designer: replica', zephlink('DatabaseReplicaInfoSet', srv, 'srv.2'), NO_SETTINGS)
fails = fails + expect('designer: delete database', zephlink('DatabaseDelete', server), NO_DBDELETE)
fails = fails + expect('designer: nothing changed', state(), before)
fails = fails + expect('designer: the ACL can be read', zephlink('DatabaseACLGet', srv, '', 'seen'), 0)
fails = fails + expect('designer: what it reads', seen.0 seen.3.1, 3 'CN=Admin/O=Acme')
call zephlink 'DatabaseClose', srv

/* Manager: the ACL through the server path too. */
call access 'ACL_LEVEL_MANAGER'
fails = fails + expect('manager: open', zephlink('DatabaseOpen', server, 'srv'), 0)
fails = fails + expect('manager: store ACL', zephlink('DatabaseACLSet', srv, '', 'ign'), 0)
fails = fails + expect('manager: title', zephlink('DatabaseInfoSet', srv, 'Managed'), 0)
call zephlink 'DatabaseClose', srv

/* The local path is never checked. */
call access 'ACL_LEVEL_NOACCESS'
fails = fails + expect('local: open', zephlink('DatabaseOpen', 'shared.nsf', 'plain'), 0)
fails = fails + expect('local: title', zephlink('DatabaseInfoSet', plain, 'Local title'), 0)
fails = fails + expect('local: read', attempt('read shared.nsf' other), 0)
fails = fails + expect('local: create design', attempt('create shared.nsf 1' NOTE_CLASS_FORM), 0)
fails = fails + expect('local: delete', attempt('delete shared.nsf' other), 0)
call zephlink 'DatabaseClose', plain

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

/* access level, [create flag], [delete flag]: Ann's entry, set through the local path. */
access: procedure expose local me fails
  parse arg level, create, delete
  a.0 = 1; a.1.1 = me; a.1.2 = level; a.1.3 = create; a.1.4 = delete; a.1.5 = '0'; a.1.6 = 'UPDATE'
  fails = fails + expect('access' level create delete, zephlink('DatabaseACLSet', local, '', 'a'), 0)
  return

/* newNote author: a document made by the local path whose author item names author; its NOTEID. */
newNote: procedure
  address system 'talvorin-test-notes create shared.nsf 1 1 "'arg(1)'"' with output stem out.
  return out.1

/* attempt command: runs talvorin-test-notes; 0, or the status it reports.
   Sets output (its first line) and lastError (the status text). */
attempt:
  trace off  /* refusals end the command with rc 1: not worth a trace line */
  drop out. err.
  address system 'talvorin-test-notes' arg(1) with output stem out. error stem err.
  output = ''; lastError = ''
  if out.0 > 0 then output = out.1
  if rc == 0 then return 0
  if err.0 = 0 then return 'rc' rc
  parse var err.1 . ': ' . ': ' number lastError
  return number

/* state: what nsfinspect shows of the database's notes and ACL. */
state: procedure
  address system 'nsfinspect notes shared.nsf' with output stem notes.
  address system 'nsfinspect acl shared.nsf' with output stem acl.
  address system 'nsfinspect info shared.nsf' with output stem info.
  text = ''
  do i = 1 to notes.0; text = text || notes.i'|'; end
  do i = 1 to acl.0; text = text || acl.i'|'; end
  do i = 1 to info.0; text = text || info.i'|'; end
  return text

/* notesLines label, code, text, operation: the lines of a failing Notes status. */
notesLines: procedure expose zephlink_last_error.
  parse arg label, code, text, operation
  bad = expect(label 'line 0', zephlink_last_error.0, 7)
  bad = bad + expect(label 'code', zephlink_last_error.1, code)
  bad = bad + expect(label 'rc', zephlink_last_error.2, 'Notes rc='code)
  bad = bad + expect(label 'text', zephlink_last_error.3, 'Error text from Notes:'text)
  bad = bad + expect(label 'subsystem', zephlink_last_error.4, 'Notes Subsystem=PKG_SECURE')
  bad = bad + expect(label 'local', zephlink_last_error.5, 'Notes error occured on the LOCAL system')
  bad = bad + expect(label 'operation', zephlink_last_error.6, operation)
  bad = bad + expect(label 'previous', zephlink_last_error.7, 'Previous function terminated with a non-zero return code.')
  return bad > 0
