/* korvante on a server whose databases have no definitions: each is recorded
   in the manager database as a Database document, one ACLEntry document per
   ACL entry and one Role document per role, with the fields, types and flags
   of the manager database's forms. The manager database itself, first in
   the server's list, is recorded like the others (and so is the directory,
   names.nsf, which talvorin-setup makes) and stays open for the
   databases after it. A second run finds nothing to change. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
S = 'FIELD_SUMMARY'
NAMES = 'FIELD_NAMES FIELD_SUMMARY'

fails = fails + expect('make', aclcase('make', 'srv'), '')
alphaAcl = 'Buyers Sellers | -Default-:READER NOCREATE | CN=Ann Lee/O=Acme:EDITOR NODELETE Buyers Sellers',
           '| CN=Srv1/O=Acme:MANAGER Buyers'
fails = fails + expect('alpha', aclcase('database', 'srv/alpha.nsf', alphaAcl, 'Alpha'), '')
fails = fails + expect('zoo', aclcase('database', 'srv/zoo.nsf', '| -Default-:MANAGER', 'Zoo'), '')
fails = fails + expect('mid', aclcase('database', 'srv/mid.nsf', '| -Default-:READER | CN=Srv1/O=Acme:MANAGER', 'Mid'), '')
midUid = aclcase('define', 'srv/ACLDEMO.NSF', 'srv/mid.nsf', 'Other', '| -Default-:READER | CN=Srv1/O=Acme:MANAGER')
call zephlink 'DatabaseOpen', 'srv/zoo.nsf', 'zoo'
zoo.2.2 = 'REPLFLG_DISABLE REPLFLG_PRIORITY_HI'
zoo.2.3 = 90
fails = fails + expect('zoo replication', zephlink('DatabaseReplicaInfoSet', zoo, 'zoo.2'), 0)
call zephlink 'DatabaseClose', zoo
beforeAlpha = aclcase('acl', 'srv/alpha.nsf')
beforeZoo = aclcase('acl', 'srv/zoo.nsf')
fails = fails + expect('alpha ACL made', beforeAlpha, alphaAcl)

out = aclcase('run', 'srv')
fails = fails + expect('exit code', word(out, 1), 0)
/* The run in order: start, the list, each database, the manager closed last. */
order = '1000 registered Notes APIs rc: 0~1000 Current ID File:user.id~8000 Using ID File:  server.id',
     || '~8000 on Server:  Srv1~1000 reading database information on server~1000 Found 5 databases on server',
     || '~1000 opening ACLDEMO.NSF~2000 ACLDEMO.NSF not found, adding it~4000 creating: ACLDEMO.NSF',
     || '~1000 opening ALPHA.NSF~2000 ALPHA.NSF not found, adding it~4000 creating: ALPHA.NSF',
     || '~1000 closing ALPHA.NSF~1000 opening MID.NSF~1000 MID.NSF found 1 times, checking ACL and server',
     || '~2000 adding server Srv1 to database document~1000 closing MID.NSF',
     || '~1000 opening NAMES.NSF~2000 NAMES.NSF not found, adding it~4000 creating: NAMES.NSF',
     || '~1000 closing NAMES.NSF~1000 opening ZOO.NSF~2000 ZOO.NSF not found, adding it',
     || '~4000 creating: ZOO.NSF~2000 ACL       -Default-   :ACL_LEVEL_MANAGER~1000 closing ZOO.NSF',
     || '~1000 closing ACLDEMO.NSF'
fails = fails + inOrder('first run', out, order)
fails = fails + expect('manager closed once', countLines(out, '1000 closing ACLDEMO.NSF'), 1)
last = lineAt(out, aclcase('find', out, '1000 closing ACLDEMO.NSF') + 1)
fails = fails + expect('then the end', left(last, 37), 'ACLMAN.8000 terminating ACL manager (')
/* The ACL and role lines of alpha.nsf come between its creating and closing lines. */
from = aclcase('find', out, '4000 creating: ALPHA.NSF')
to = aclcase('find', out, '1000 closing ALPHA.NSF')
lines = '2000 ACL       -Default-   :ACL_LEVEL_READER~2000 ACL       CN=Ann Lee/O=Acme   :ACL_LEVEL_EDITOR',
     || '~2000 ACL       CN=Srv1/O=Acme   :ACL_LEVEL_MANAGER~2000 Role      Buyers~2000 Role      Sellers'
do while lines \== ''
  parse var lines line '~' lines
  at = aclcase('find', out, line)
  fails = fails + expect('alpha line <'line'>', at > from & at < to, 1)
end
fails = fails + expect('alpha lines', to - from - 1, 5)

/* The Database documents. */
alpha = replica('srv/alpha.nsf')
zooReplica = replica('srv/zoo.nsf')
docs = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "Database"')
/* alpha, mid, zoo, the manager database and the directory. */
fails = fails + expect('database documents', countOf(docs), 5)
fails = fails + expect('mid servers', fieldValue(docs, 'UniqueId', midUid, 'Server'), 'Other,Srv1')
fails = fails + expect('mid server list', pos('Server:TYPE_TEXT_LIST:', documentOf(docs, 'UniqueId', midUid)) > 0, 1)
alphaUid = fieldValue(docs, 'Filename', 'alpha.nsf', 'UniqueId')
zooUid = fieldValue(docs, 'Filename', 'zoo.nsf', 'UniqueId')
fails = fails + uniqueIdForm('alpha', alphaUid, alpha)
fails = fails + uniqueIdForm('zoo', zooUid, zooReplica)
fails = fails + expect('alpha document', documentOf(docs, 'Filename', 'alpha.nsf'),,
  'Form:TYPE_TEXT:'S'=Database ; Title:TYPE_TEXT:'S'=Alpha ; ReplicaId:TYPE_TEXT:'S'='alpha,
  '; Priority:TYPE_TEXT:'S'=Medium ; PurgeInterval:TYPE_NUMBER:'S'=0 ; Filename:TYPE_TEXT:'S'=alpha.nsf',
  '; Server:TYPE_TEXT:'S'=Srv1 ; UniqueId:TYPE_TEXT:'S'='alphaUid,
  '; ReplFlags:TYPE_TEXT:'S'=REPLFLG_PRIORITY_MED')
fails = fails + expect('zoo document', documentOf(docs, 'Filename', 'zoo.nsf'),,
  'Form:TYPE_TEXT:'S'=Database ; Title:TYPE_TEXT:'S'=Zoo ; ReplicaId:TYPE_TEXT:'S'='zooReplica,
  '; Priority:TYPE_TEXT:'S'=High ; PurgeInterval:TYPE_NUMBER:'S'=90 ; Filename:TYPE_TEXT:'S'=zoo.nsf',
  '; Server:TYPE_TEXT:'S'=Srv1 ; UniqueId:TYPE_TEXT:'S'='zooUid,
  '; ReplFlags:TYPE_TEXT_LIST:'S'=REPLFLG_DISABLE,REPLFLG_PRIORITY_HI')
fails = fails + expect('manager recorded', fieldValue(docs, 'Filename', 'ACLDEMO.NSF', 'Title'), 'ACL Manager')

/* One ACLEntry document per entry, one Role document per role. */
head = '$REF:TYPE_DOCREF_LIST:'S'=->'alphaUid' ; DatabaseName:TYPE_TEXT:'S'=alpha.nsf'
tail = 'UniqueID:TYPE_TEXT:'S'='alphaUid
entries = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "ACLEntry" & DatabaseName = "alpha.nsf"')
fails = fails + expect('alpha entries', entries,,
  entryDoc('-Default-', 'READER', 'NO', 'YES') || entryDoc('CN=Ann Lee/O=Acme', 'EDITOR', 'YES', 'NO') ||,
  entryDoc('CN=Srv1/O=Acme', 'MANAGER', 'YES', 'YES'))
roles = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "Role" & DatabaseName = "alpha.nsf"')
fails = fails + expect('alpha roles', roles,,
  'Form:TYPE_TEXT:'S'=Role ;' head '; RoleName:TYPE_TEXT:'S'=Buyers ; Group:TYPE_TEXT_LIST:'NAMES'=CN=Ann Lee/O=Acme,CN=Srv1/O=Acme',
  ';' tail '; RoleNr:TYPE_NUMBER:'S'=1' || '0A'x ||,
  'Form:TYPE_TEXT:'S'=Role ;' head '; RoleName:TYPE_TEXT:'S'=Sellers ; Group:TYPE_TEXT:'NAMES'=CN=Ann Lee/O=Acme',
  ';' tail '; RoleNr:TYPE_NUMBER:'S'=2' || '0A'x)
zooEntries = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form != "Database" & DatabaseName = "zoo.nsf"')
fails = fails + expect('zoo entries', countOf(zooEntries), 1)

/* The second run: nothing to change, nothing new, the ACLs as they were. */
all = aclcase('documents', 'srv/ACLDEMO.NSF', '')
again = aclcase('run', 'srv')
fails = fails + expect('second exit code', word(again, 1), 0)
do n = 1 to 3
  number = word('1100 2000 4000', n)
  fails = fails + expect('second run' number 'lines', aclcase('count', again, number), 0)
end
fails = fails + expect('second run checks alpha', aclcase('find', again, '1000 ALPHA.NSF found 1 times, checking ACL and server') > 0, 1)
fails = fails + expect('documents unchanged', aclcase('documents', 'srv/ACLDEMO.NSF', ''), all)
fails = fails + expect('alpha ACL unchanged', aclcase('acl', 'srv/alpha.nsf'), beforeAlpha)
fails = fails + expect('zoo ACL unchanged', aclcase('acl', 'srv/zoo.nsf'), beforeZoo)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

entryDoc: procedure expose S NAMES head tail
  parse arg group, level, create, delete
  return 'Form:TYPE_TEXT:'S'=ACLEntry ;' head '; Group:TYPE_TEXT:'NAMES'='group,
         '; AccessType:TYPE_TEXT:'S'='level ';' tail '; ACLdelete:TYPE_TEXT:'S'='delete,
         '; ACLcreate:TYPE_TEXT:'S'='create || '0A'x

/* The replica ID of a database in its text form. */
replica: procedure
  call zephlink 'DatabaseOpen', arg(1), 'db'
  call zephlink 'DatabaseClose', db
  digits = c2x(reverse(db.2.1))
  return left(digits, 8)':'right(digits, 8)

/* uniqueIdForm label, id, replica: the replica ID, today, a second of the day. */
uniqueIdForm: procedure
  parse arg label, id, replica
  parse var id start '-' day '-' second
  bad = expect(label 'unique ID replica', start, replica)
  bad = bad + expect(label 'unique ID day', day, date('B'))
  return bad + expect(label 'unique ID second', datatype(second, 'W') & second >= 0 & second < 86400, 1)

countOf: procedure
  return countstr('0A'x, arg(1))

/* The document line whose field has the value, and a value of that line. */
documentOf: procedure
  parse arg docs, name, value
  do while docs \== ''
    parse var docs line '0A'x docs
    pattern = ' 'name':'
    if pos(pattern, ' 'line) = 0 then iterate
    parse value ' 'line' ;' with (pattern) . '=' found ' ;'
    if found == value then return line
  end
  return '(none)'

fieldValue: procedure
  parse arg docs, name, value, wanted
  pattern = ' 'wanted':'
  parse value ' 'documentOf(docs, name, value)' ;' with (pattern) . '=' found ' ;'
  return found

lineAt: procedure
  parse arg out, n
  do n
    parse var out . '0A'x out
  end
  parse var out line '0A'x
  return line

countLines: procedure
  parse arg out, start
  count = 0
  do while out \== ''
    parse var out line '0A'x out
    if left(line, length(start) + 7) == 'ACLMAN.'start then count = count + 1
  end
  return count

/* inOrder label, out, lines: each line ("~" between) is in the output, after the one before. */
inOrder: procedure
  parse arg label, out, lines
  bad = 0
  at = 0
  do while lines \== ''
    parse var lines line '~' lines
    found = aclcase('find', out, line)
    bad = bad + expect(label '<'line'>', found > at, 1)
    if found > at then at = found
  end
  if bad > 0 then say 'output:' translate(out, '|', '0A'x)
  return bad > 0
