/* demo.rexx: the ACL manager on a sample server. Sets up a server data
   directory (the current directory, which must be empty, named by NOTES_DATA),
   makes a few databases with different ACLs and an ACL manager database with
   two definitions, runs korvante twice and shows what changed: the first run
   applies the definitions and records the databases it did not know; the
   second finds nothing to change.
   Usage: regina demo.rexx PREFIX   (PREFIX: where TALVORIN is installed) */
parse arg prefix .
if prefix = '' then do
  say 'usage: regina demo.rexx PREFIX'
  exit 2
end
share = prefix'/share/talvorin'
data = value('NOTES_DATA', , 'ENVIRONMENT')
if data = '' then do
  say 'demo: set NOTES_DATA to the (empty) directory the demo may use'
  exit 2
end

call step 'Setting up the server Srv1 of the organization Acme in' data
address system 'talvorin-setup --organization Acme --server Srv1 --user "Ann Lee"' data '>/dev/null'
if rc <> 0 then call stop 'talvorin-setup failed'

call step 'Making the ACL manager database ACLDEMO.NSF'
address system 'regina' share'/acldemo.rexx'
if rc <> 0 then call stop 'acldemo.rexx failed'

call step 'Making three databases with different ACLs'
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
call check zephlink('NotesInit', 'QUIET'), 'NotesInit'
call check zephlink('DatabaseOpen', 'ACLDEMO.NSF', 'manager'), 'DatabaseOpen ACLDEMO.NSF'
call zephlink 'DatabaseClose', manager
call sampleDatabase 'sales.nsf', 'Sales', '-Default- EDITOR', 'CN=Ann Lee/O=Acme MANAGER'
call sampleDatabase 'hr.nsf', 'Human Resources', '-Default- READER', 'CN=Ann Lee/O=Acme MANAGER',,
                    'Payroll Clerks EDITOR'
call sampleDatabase 'projects/plans.nsf', 'Plans', '-Default- AUTHOR', 'CN=Srv1/O=Acme MANAGER',,
                    'Project Leads EDITOR [Leads]', 'Ann Lee/Acme EDITOR [Leads] [Budget]'
call zephlink 'NotesTerm'

call step 'Writing two definitions (sales.nsf, hr.nsf) with acl_definitions.rexx'
address system 'regina' share'/examples/acl_definitions.rexx'
if rc <> 0 then call stop 'acl_definitions.rexx failed'

call showState 'Before the first run'
call step 'First run: korvante ACLDEMO 2000 (changes and start/stop messages only)'
changes = korvante('ACLDEMO 2000')
call showState 'After the first run'
call step 'Second run: korvante ACLDEMO 2000'
again = korvante('ACLDEMO 2000')
say
say 'The first run reported' changes 'changes; the second run reported' again'.'
exit 0

/* sampleDatabase file, title, entry, ...: a database whose ACL holds exactly
   these entries ("name LEVEL [role] ..."; the roles are given names first). */
sampleDatabase: procedure expose manager.
  parse arg file, title
  call check zephlink('DatabaseCreate', file), 'DatabaseCreate' file
  call check zephlink('DatabaseOpen', file, 'db'), 'DatabaseOpen' file
  call check zephlink('DatabaseInfoSet', db, title), 'DatabaseInfoSet' file
  /* Two processes that make databases in one second may give them the same
     replica ID; these are no replicas of the manager database. */
  if db.2.1 == manager.2.1 then do
    db.2.1 = d2c((c2d(left(db.2.1, 1)) + 1) // 256) || substr(db.2.1, 2)
    call check zephlink('DatabaseReplicaInfoSet', db, 'db.2'), 'DatabaseReplicaInfoSet' file
  end
  call check zephlink('DatabaseACLGet', db, 'roles', 'old'), 'DatabaseACLGet' file
  e = 0
  do i = 1 to old.0
    if old.i.1 == '' | translate(old.i.1) == '-DEFAULT-' then iterate
    e = e + 1
    new.e.1 = old.i.1
    new.e.6 = 'DELETE'
  end
  slots = 0
  roleNames = ''
  do a = 3 to arg()
    words = arg(a)
    do w = 1 to words(words)
      r = word(words, w)
      if left(r, 1) \== '[' | wordpos(r, roleNames) > 0 then iterate
      slots = slots + 1
      roles.slots = r
      roleNames = roleNames r
    end
  end
  roles.0 = slots
  do a = 3 to arg()
    parse value arg(a) with text '[' +0 assigned
    level = word(text, words(text))
    name = subword(text, 1, words(text) - 1)
    if name == '-Default-' then name = ''
    bits = ''
    do s = 1 to slots
      bits = bits || (wordpos(roles.s, assigned) > 0)
    end
    e = e + 1
    new.e.1 = name
    new.e.2 = 'ACL_LEVEL_'level
    new.e.3 = 'ACL_FLAG_CREATE'
    new.e.4 = 'ACL_FLAG_DELETE'
    new.e.5 = left(bits, 80, '0')
    new.e.6 = 'ADD'
  end
  new.0 = e
  call check zephlink('DatabaseACLSet', db, 'roles', 'new'), 'DatabaseACLSet' file
  call zephlink 'DatabaseClose', db
  return

/* showState heading: the ACL of every database, and what the manager database holds. */
showState: procedure
  parse arg heading
  call step heading
  call check zephlink('NotesInit', 'QUIET'), 'NotesInit'
  call check zephlink('DatabaseFind', '', 'files'), 'DatabaseFind'
  do f = 1 to files.0
    call check zephlink('DatabaseOpen', files.f, 'db'), 'DatabaseOpen' files.f
    call check zephlink('DatabaseACLGet', db, 'roles', 'acl'), 'DatabaseACLGet' files.f
    say '  'files.f
    do i = 1 to acl.0
      held = ''
      do s = 1 to 80
        if substr(acl.i.5, s, 1) == '1' then held = held roles.s
      end
      name = acl.i.1
      if name == '' then name = '-Default-'
      flags = ''
      if acl.i.3 == 'NOCREATE' then flags = flags 'NOCREATE'
      if acl.i.4 == 'NODELETE' then flags = flags 'NODELETE'
      say '    'left(name, 22) left(substr(acl.i.2, 11), 9) space(flags strip(held))
    end
    if translate(files.f) == 'ACLDEMO.NSF' then do
      counts = ''
      do form = 1 to 3
        name = word('Database ACLEntry Role', form)
        call zephlink 'DatabaseSearch', db, 'found', 'SELECT Form = "'name'"'
        counts = counts', 'found.0 name
      end
      say '    holds' substr(counts, 3) 'documents'
    end
    call zephlink 'DatabaseClose', db
  end
  call zephlink 'NotesTerm'
  return

/* korvante arguments: runs it, shows its log, returns the number of lines
   that report a change (2000 definitions, 4000 ACL updates, 1100 differences). */
korvante: procedure
  address system 'korvante' arg(1) with output stem log.
  changes = 0
  do i = 1 to log.0
    say '  'log.i
    parse var log.i 'ACLMAN.' number .
    if wordpos(number, '1100 2000 4000') > 0 then changes = changes + 1
  end
  return changes

step:
  say
  say '==' arg(1)
  return

check:
  if arg(1) = 0 then return
  call stop arg(2) 'failed with' arg(1)

stop:
  say 'demo:' arg(1)
  do i = 2 to zephlink_last_error.0
    say '  ' zephlink_last_error.i
  end
  exit 1
