/* make_server.rexx N: N databases (in 10 folders) in the data directory of
   NOTES_DATA, each with an ACL of 8 entries drawn from a pool of 20 names and
   3 roles. The benchmark then lets korvante record them all as definitions
   and changes every tenth ACL, so that the report has all three standings. */
parse arg count .
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
call check zephlink('NotesInit', 'QUIET'), 'NotesInit'
do n = 1 to count
  file = 'dept'right(n // 10, 2, 0)'/db'right(n, 5, 0)'.nsf'
  call check zephlink('DatabaseCreate', file), 'DatabaseCreate' file
  call check zephlink('DatabaseOpen', file, 'db'), 'DatabaseOpen' file
  call check zephlink('DatabaseInfoSet', db, 'Database' n), 'DatabaseInfoSet'
  call setAcl db, n, 0
  call zephlink 'DatabaseClose', db
end
call zephlink 'NotesTerm'
exit 0

/* The ACL of database n; with changed = 1 a level and a role differ. */
setAcl: procedure
  parse arg db, n, changed
  call check zephlink('DatabaseACLGet', db, , 'old'), 'DatabaseACLGet'
  e = 0
  do i = 1 to old.0
    if old.i.1 == '' | translate(old.i.1) == '-DEFAULT-' then iterate
    e = e + 1
    acl.e.1 = old.i.1
    acl.e.6 = 'DELETE'
  end
  roles.0 = 3
  roles.1 = 'Readers'
  roles.2 = 'Writers'
  roles.3 = 'Admins'
  levels = 'READER AUTHOR EDITOR DESIGNER READER AUTHOR EDITOR'
  call entry '', 'ACL_LEVEL_READER', '000'
  call entry 'CN=Srv1/O=Acme', 'ACL_LEVEL_MANAGER', '001'
  do k = 1 to 6
    p = (n * 7 + k * 3) // 20 + 1
    call entry 'Group 'right(p, 2, 0), 'ACL_LEVEL_'word(levels, (n + k) // 7 + 1), (k // 2)(k // 3 = 0)'0'
  end
  acl.0 = e
  call check zephlink('DatabaseACLSet', db, 'roles', 'acl'), 'DatabaseACLSet'
  return

entry:
  e = e + 1
  acl.e.1 = arg(1)
  acl.e.2 = arg(2)
  acl.e.3 = 'ACL_FLAG_CREATE'
  acl.e.4 = 'ACL_FLAG_DELETE'
  acl.e.5 = left(arg(3), 80, '0')
  acl.e.6 = 'ADD'
  return

check:
  if arg(1) = 0 then return
  say 'make_server:' arg(2) 'failed with' arg(1)
  exit 1
