/* acl_definitions.rexx: writes ACL definitions into the ACL manager database,
   for korvante to apply. A definition is one Database document (which
   database, on which servers) with one ACLEntry document per entry and one
   Role document per role; docs/guide/09-acl-manager.md describes the fields.
   Usage: regina acl_definitions.rexx [manager database] [server]
     manager database  default ACLDEMO.NSF (made by share/talvorin/acldemo.rexx)
     server            the name korvante knows this server by; default the
                       common name of NOTES.INI ServerName
   Edit the definitions below to suit your databases. */
parse arg managerDb server .
if managerDb = '' then managerDb = 'ACLDEMO.NSF'

call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NotesInit', 'QUIET') <> 0 then call failed 'NotesInit'
if server = '' then do
  if zephlink('EnvironmentVariableGet', 'ServerName', 'serverName') <> 0 then do
    say 'No ServerName in NOTES.INI: give the server name as the second argument'
    call zephlink 'NotesTerm'
    exit 1
  end
  server = commonName(serverName)
end
else serverName = server
if zephlink('DatabaseOpen', managerDb, 'manager') <> 0 then call failed 'DatabaseOpen' managerDb

/* --- The definitions -------------------------------------------------------
   define FILE              starts the definition of a database on this server
   entry NAME, LEVEL [, 'NOCREATE'] [, 'NODELETE']
                            an ACL entry; LEVEL is NOACCESS, DEPOSITOR, READER,
                            AUTHOR, EDITOR, DESIGNER or MANAGER. Every definition
                            needs a "-Default-" entry and a MANAGER entry, or
                            korvante never applies it.
   role NAME, GROUPS [, SLOT]  a role and the entries that hold it (GROUPS
                            separated by commas); without SLOT korvante gives
                            the role the lowest free role slot and writes the
                            number back. */
if define('sales.nsf') then do
  call entry '-Default-', 'READER'
  call entry serverName, 'MANAGER'
  call entry 'LocalDomainAdmins', 'MANAGER'
  call entry 'Sales Team', 'EDITOR', 'NODELETE'
  call role '[Orders]', 'Sales Team'
  call role '[Reports]', 'Sales Team, LocalDomainAdmins'
end
if define('hr.nsf') then do
  call entry '-Default-', 'NOACCESS', 'NOCREATE', 'NODELETE'
  call entry serverName, 'MANAGER'
  call entry 'HR Staff', 'EDITOR'
  call role '[Payroll]', 'HR Staff', 1
end
/* --------------------------------------------------------------------------- */

call zephlink 'DatabaseClose', manager
call zephlink 'NotesTerm'
exit 0

/* define file: writes the Database document of a new definition and keeps its
   UNID and unique ID for the entries and roles that follow. 0 when the file
   cannot be opened or has a definition already (change or delete that one). */
define: procedure expose manager server current.
  parse arg file
  if zephlink('DatabaseOpen', file, 'db') <> 0 then do
    say 'define' file': cannot open it, skipped'
    return 0
  end
  call zephlink 'DatabaseClose', db
  replicaId = replicaText(db.2.1)
  key.0 = 1
  key.1.1 = 'TYPE_TEXT'
  key.1.2 = replicaId
  if zephlink('DatabaseSearchByView', manager, '$ByReplica', 'key', 'found') = 0 then do
    say 'define' file': has a definition already, skipped'
    return 0
  end
  uniqueId = replicaId'-'date('B')'-'time('S')
  priority = 'Medium'
  if wordpos('REPLFLG_PRIORITY_HI', db.2.2) > 0 then priority = 'High'
  if wordpos('REPLFLG_PRIORITY_LOW', db.2.2) > 0 then priority = 'Low'
  doc.2.0 = 0
  call field 'Form', 'TYPE_TEXT', 'Database'
  call field 'Title', 'TYPE_TEXT', db.1
  call field 'ReplicaId', 'TYPE_TEXT', replicaId
  call field 'Priority', 'TYPE_TEXT', priority
  call field 'PurgeInterval', 'TYPE_NUMBER', db.2.3
  call field 'Filename', 'TYPE_TEXT', file
  call field 'Server', 'TYPE_TEXT', server
  call field 'UniqueId', 'TYPE_TEXT', uniqueId
  k = field('ReplFlags', 'TYPE_TEXT_LIST')
  doc.2.k.3.0 = words(db.2.2)
  do w = 1 to words(db.2.2)
    doc.2.k.3.w = word(db.2.2, w)
  end
  if zephlink('DocWrite', manager, 'doc', 'NEW') <> 0 then call failed 'DocWrite of the Database document for' file
  current.1 = file        /* the definition being written: file, unique ID, UNID */
  current.2 = uniqueId
  current.3 = doc.7.1
  current.4 = doc.7.2
  say 'defined' file '('uniqueId')'
  return 1

/* entry name, level [, flag] [, flag]: an ACLEntry document. */
entry: procedure expose manager current.
  parse arg name, level
  flags = translate(arg(3) arg(4))
  doc.2.0 = 0
  call field 'Form', 'TYPE_TEXT', 'ACLEntry'
  call reference
  call field 'DatabaseName', 'TYPE_TEXT', current.1
  call field 'Group', 'TYPE_TEXT', name, 'FIELD_SUMMARY FIELD_NAMES'
  call field 'AccessType', 'TYPE_TEXT', translate(level)
  call field 'UniqueID', 'TYPE_TEXT', current.2
  call field 'ACLdelete', 'TYPE_TEXT', word('YES NO', 1 + (wordpos('NODELETE', flags) > 0))
  call field 'ACLcreate', 'TYPE_TEXT', word('YES NO', 1 + (wordpos('NOCREATE', flags) > 0))
  if zephlink('DocWrite', manager, 'doc', 'NEW') <> 0 then call failed 'DocWrite of the entry' name
  return

/* role name, groups [, slot]: a Role document. */
role: procedure expose manager current.
  parse arg name, groups, slot
  doc.2.0 = 0
  call field 'Form', 'TYPE_TEXT', 'Role'
  call reference
  call field 'DatabaseName', 'TYPE_TEXT', current.1
  call field 'RoleName', 'TYPE_TEXT', name
  k = field('Group', 'TYPE_TEXT_LIST', '', 'FIELD_SUMMARY FIELD_NAMES')
  n = 0
  do while groups \= ''
    parse var groups group ',' groups
    n = n + 1
    doc.2.k.3.n = strip(group)
  end
  doc.2.k.3.0 = n
  call field 'UniqueID', 'TYPE_TEXT', current.2
  if slot \= '' then call field 'RoleNr', 'TYPE_NUMBER', slot
  if zephlink('DocWrite', manager, 'doc', 'NEW') <> 0 then call failed 'DocWrite of the role' name
  return

/* The $REF field of entries and roles: the definition's Database document. */
reference: procedure expose doc. current.
  k = field('$REF', 'TYPE_DOCREF_LIST')
  doc.2.k.3.0 = 1
  doc.2.k.3.1.1 = current.3
  doc.2.k.3.1.2 = current.4
  return

/* field name, type [, value] [, flags]: appends a field to the document stem
   doc., to be added; returns its position. */
field: procedure expose doc.
  parse arg name, type, value, flags
  if flags = '' then flags = 'FIELD_SUMMARY'
  k = doc.2.0 + 1
  doc.2.0 = k
  doc.2.k.1 = name
  doc.2.k.2 = type
  doc.2.k.3 = value
  doc.2.k.4 = flags
  doc.2.k.5 = 'ADD'
  return k

/* The text form of a replica ID, as the view $ByReplica holds it. */
replicaText: procedure
  digits = c2x(reverse(arg(1)))
  return left(digits, 8)':'substr(digits, 9, 8)

/* The common name of a hierarchical name (CN=Srv1/O=Acme gives Srv1). */
commonName: procedure
  parse arg name
  if translate(left(name, 3)) == 'CN=' then parse var name 4 name '/'
  return name

failed:
  say arg(1) 'failed with' zephlink_last_error.1
  do i = 2 to zephlink_last_error.0
    say '  ' zephlink_last_error.i
  end
  call zephlink 'NotesTerm'
  exit 1
