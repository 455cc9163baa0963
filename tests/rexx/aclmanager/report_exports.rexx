/* talvorin-aclreport's exports of a fixture server: the JSON (parsed back by
   jq) and the CSV (read back here) hold every database with its title,
   replica ID and every ACL entry with level, flags and roles as
   DatabaseACLGet gives them; the standing of each database follows
   korvante's rules (in line, in line with another server's definition, no
   definition); a definition changed afterwards is found to differ, in the
   JSON and in the definitions CSV; the tool writes nothing into the data
   directory. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRV = 'CN=Srv1/O=Acme:MANAGER'
fails = fails + expect('make', aclcase('make', 'srv'), '')
ACL = '[Orders] [Reports] | -Default-:READER NOCREATE | 'SRV' | Sales:EDITOR NODELETE [Orders] [Reports]'
call aclcase 'database', 'srv/inline.nsf', ACL, 'Sales, "East" & co'
salesId = aclcase('define', 'srv/ACLDEMO.NSF', 'srv/inline.nsf', 'Srv1', ACL)
call aclcase 'database', 'srv/other.nsf', '| -Default-:AUTHOR | 'SRV
call aclcase 'define', 'srv/ACLDEMO.NSF', 'srv/other.nsf', 'Other', '| -Default-:AUTHOR | 'SRV
call aclcase 'database', 'srv/sub/none.nsf', '| -Default-:NOACCESS NOCREATE NODELETE | 'SRV' | Team "A", B:DEPOSITOR'
/* A title with a tab, a backslash and a byte that is no UTF-8: the JSON stays
   valid (jq reads it), the byte becomes U+FFFD. */
BYTES = 'Tab'||'09'x||'Back\slash'||'FF'x
call aclcase 'database', 'srv/bytes.nsf', '| -Default-:READER | 'SRV, BYTES
home = directory()
tool = 'cd srv && NOTES_DATA='home'/srv talvorin-aclreport'

before = checksums('srv')
address system tool '--json report.json --csv report.csv --definitions-csv definitions.csv >out.txt 2>&1'
fails = fails + expect('tool exit code', rc, 0)
address system 'cd srv && rm report.json report.csv definitions.csv out.txt'
fails = fails + expect('the tool writes nothing else', checksums('srv'), before)
address system tool '--json report.json --csv report.csv --definitions-csv definitions.csv'

/* Every database and entry, as DatabaseACLGet gives them. */
call zephlink 'DatabaseFind', 'srv', 'files', 'FILE_DBANY FILE_RECURSE'
wanted.0 = 0
databases = ''
standings = ''
count.0 = 0
do f = 1 to files.0
  call zephlink 'DatabaseOpen', files.f, 'db'
  call zephlink 'DatabaseACLGet', db, 'roles', 'acl'
  call zephlink 'DatabaseClose', db
  path = substr(files.f, length('srv/') + 1)
  replica = c2x(reverse(db.2.1))
  if db.1 == BYTES then db.1 = 'Tab'||'09'x||'Back\slash'||'EFBFBD'x
  databases = databases || path'|'db.1'|'left(replica, 8)':'right(replica, 8) || '0A'x
  /* Every database but the two with definitions (the manager database and
     names.nsf among them) has none yet. */
  select
    when path == 'inline.nsf' then standing = 'in-line true'
    when path == 'other.nsf' then standing = 'in-line false'
    otherwise standing = 'no-definition false'
  end
  standings = standings || path standing || '0A'x
  if word(standing, 1) == 'in-line' then count.0 = count.0 + 1
  do i = 1 to acl.0
    name = acl.i.1
    if name == '' then name = '-Default-'
    flags = ''
    if acl.i.3 == 'NOCREATE' then flags = 'NOCREATE'
    if acl.i.4 == 'NODELETE' then flags = space(flags 'NODELETE')
    held = ''
    do s = 1 to 80
      if substr(acl.i.5, s, 1) == '1' then held = held roles.s
    end
    call add path'|'name'|'substr(acl.i.2, 11)'|'flags'|'strip(held)
  end
end
fromAcls = sorted()
fails = fails + expect('fixture: databases', files.0 >= 4, 1)

/* The JSON, parsed back. */
address system "jq -r '.databases[] | .path as $p | .entries[] | [$p, .name, .level, (.flags | join("" "")), (.roles | join("" ""))] | join(""|"")' srv/report.json",
               with output stem lines.
fails = fails + expect('jq', rc, 0)
wanted.0 = 0
do i = 1 to lines.0
  call add lines.i
end
fails = fails + expect('JSON entries', sorted(), fromAcls)
address system "jq -r '.databases[] | [.path, .title, .replicaId] | join(""|"")' srv/report.json" with output stem lines.
fails = fails + expect('JSON databases', joinLines(), databases)
address system "jq -r '.databases[] | .path + "" "" + .status + "" "" + (.serverListed | tostring)' srv/report.json",
               with output stem lines.
fails = fails + expect('JSON standings', joinLines(), standings)
address system "jq -r '.summary | [.databases, .inLine, .differ, .withoutDefinition, .definitions] | map(tostring) | join("" "")' srv/report.json",
               with output stem lines.
fails = fails + expect('JSON summary', lines.1, files.0 count.0 0 files.0 - count.0 2)

/* The CSV, read back. */
wanted.0 = 0
file = 'srv/report.csv'
header = linein(file)
fails = fails + expect('CSV header', strip(header, 'T', '0D'x), 'path,title,replica_id,entry,level,flags,roles,status')
do while lines(file) > 0
  line = linein(file)
  if line == '' then iterate
  call csvFields line
  call add field.1'|'field.4'|'field.5'|'translate(field.6, ' ', ';')'|'translate(field.7, ' ', ';')
  key = field.1
  titles.key = field.2
end
call stream file, 'c', 'close'
fails = fails + expect('CSV entries', sorted(), fromAcls)
fails = fails + expect('CSV title quoted and read back', titleOf('inline.nsf'), 'Sales, "East" & co')

/* A definition changed afterwards: its Sales entry now AUTHOR. */
call changeLevel 'srv/ACLDEMO.NSF', salesId, 'Sales', 'AUTHOR'
address system tool '--json report.json --definitions-csv definitions.csv'
address system "jq -r '.databases[] | select(.path == ""inline.nsf"") | .status, (.differences[] | [.kind, .entry, .defined, .current] | join("" ""))' srv/report.json",
               with output stem lines.
fails = fails + expect('changed definition: differs', joinLines(), 'differs' || '0A'x || 'level Sales AUTHOR EDITOR' || '0A'x)
address system "jq -r '.definitions[] | select(.uniqueId == """salesId""") | .database + "" "" + (.differences | length | tostring)' srv/report.json",
               with output stem lines.
fails = fails + expect('changed definition in the definitions', lines.1, 'inline.nsf 1')
found = 0
file = 'srv/definitions.csv'
do while lines(file) > 0
  call csvFields linein(file)
  if field.1 == salesId & field.7 == 'Sales' then found = expect('definitions CSV difference', field.11 field.8,,
                                                               'Sales: level EDITOR, defined AUTHOR AUTHOR') + 1
end
fails = fails + expect('definitions CSV row', found, 1)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0

titleOf:
  key = arg(1)
  return titles.key

add:
  n = wanted.0 + 1
  wanted.n = arg(1)
  wanted.0 = n
  return

/* wanted.1 to wanted.0 sorted, one per line. */
sorted:
  do i = 2 to wanted.0
    line = wanted.i
    do j = i - 1 to 1 by -1 while wanted.j >> line
      k = j + 1
      wanted.k = wanted.j
    end
    k = j + 1
    wanted.k = line
  end
  text = ''
  do i = 1 to wanted.0
    text = text || wanted.i || '0A'x
  end
  return text

joinLines:
  text = ''
  do i = 1 to lines.0
    text = text || lines.i || '0A'x
  end
  return text

/* The fields of one CSV line (quoted fields with doubled quotes) into field.1 ... */
csvFields: procedure expose field.
  parse arg line
  line = strip(line, 'T', '0D'x)
  drop field.
  n = 0
  do until line == '' & done
    n = n + 1
    done = 1
    if left(line, 1) == '"' then do
      value = ''
      line = substr(line, 2)
      do forever
        at = pos('"', line)
        value = value || left(line, at - 1)
        line = substr(line, at + 1)
        if left(line, 1) \== '"' then leave
        value = value'"'
        line = substr(line, 2)
      end
      if left(line, 1) == ',' then do
        line = substr(line, 2)
        done = 0
      end
    end
    else do
      at = pos(',', line)
      if at = 0 then do
        value = line
        line = ''
      end
      else do
        value = left(line, at - 1)
        line = substr(line, at + 1)
        done = 0
      end
    end
    field.n = value
  end
  field.0 = n
  return

/* The level of one ACLEntry document of a definition. */
changeLevel: procedure
  parse arg manager, uniqueId, group, level
  call zephlink 'DatabaseOpen', manager, 'mgr'
  call zephlink 'DatabaseSearch', mgr, 'found', 'SELECT Form = "ACLEntry" & UniqueID = "'uniqueId'" & Group = "'group'"'
  doc.1 = found.1
  doc.2.0 = 1
  doc.2.1.1 = 'AccessType'
  doc.2.1.2 = 'TYPE_TEXT'
  doc.2.1.3 = level
  doc.2.1.4 = 'FIELD_SUMMARY'
  doc.2.1.5 = 'UPDATE'
  if zephlink('DocWrite', mgr, 'doc', 'UPDATE') <> 0 then say 'changeLevel: DocWrite failed'
  call zephlink 'DatabaseClose', mgr
  return

checksums: procedure
  address system 'cd' arg(1) '&& find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum',
                 with output stem sums.
  text = ''
  do i = 1 to sums.0
    text = text || sums.i || '0A'x
  end
  return text
