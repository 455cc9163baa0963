/* Two korvante runs against one ACL manager database never work at once:
   two runs started together over a server of 200 databases leave every ACL
   as it was and every database with one definition, the run that finds the
   manager database in use says so and ends with exit code 6; and a run
   whose manager database is locked (under another spelling of its name)
   does nothing. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
fails = 0
call zephlink 'NotesInit', 'Q'
SRV = 'CN=Srv1/O=Acme:MANAGER'
ACL = '[Staff] | -Default-:READER | 'SRV' | Sales:EDITOR NODELETE [Staff] | Ann Lee/Acme:AUTHOR'
COUNT = 200

fails = fails + expect('make', aclcase('make', 'srv'), '')
call zephlink 'DatabaseOpen', 'srv/ACLDEMO.NSF', 'mgr'
call zephlink 'DatabaseClose', mgr
replicas = c2x(mgr.2.1)
do n = 1 to COUNT
  path = 'srv/db'right(n, 3, '0')'.nsf'
  fails = fails + expect('create' n, zephlink('DatabaseCreate', path), 0)
  call zephlink 'DatabaseOpen', path, 'db'
  /* Databases made in one second by two processes may share a replica ID. */
  do while wordpos(c2x(db.2.1), replicas) > 0
    db.2.1 = d2c((c2d(left(db.2.1, 1)) + 1) // 256) || substr(db.2.1, 2)
    fails = fails + expect('replica' n, zephlink('DatabaseReplicaInfoSet', db, 'db.2'), 0)
  end
  replicas = replicas c2x(db.2.1)
  call zephlink 'DatabaseClose', db
  call aclcase 'setacl', path, ACL
end
wanted = aclcase('acl', 'srv/db001.nsf')

/* Both at once. */
home = directory()
call lineout 'both.sh', 'cd srv && export NOTES_DATA='home'/srv'
call lineout 'both.sh', '(korvante >../one.out; echo $? >../one.rc) &'
call lineout 'both.sh', '(korvante >../two.out; echo $? >../two.rc) &'
call lineout 'both.sh', 'wait'
call lineout 'both.sh'
address system 'sh both.sh'
codes = linein('one.rc') linein('two.rc')
fails = fails + expect('exit codes', wordpos('0', codes) > 0 & (codes == '0 0' | wordpos('6', codes) > 0), 1)
do r = 1 to 2
  if word(codes, r) \== 6 then iterate
  out = charin(word('one.out two.out', r), 1, 1000)
  fails = fails + expect('refusal' r, out,,
    'Error 6:  ACL manager database in use by another run: 'home'/srv/ACLDEMO.NSF' || '0A'x)
end

/* Every ACL as it was, every database defined once with all its entries. */
changed = 0
do n = 1 to COUNT
  if aclcase('acl', 'srv/db'right(n, 3, '0')'.nsf') \== wanted then changed = changed + 1
end
fails = fails + expect('ACLs changed', changed, 0)
databases = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "Database"')
/* COUNT databases, the manager database and the directory (names.nsf). */
fails = fails + expect('definitions', countstr('0A'x, databases), COUNT + 2)
twice = 0
do n = 1 to COUNT
  if countstr('Filename:TYPE_TEXT:FIELD_SUMMARY=db'right(n, 3, '0')'.nsf ;', databases) \= 1 then twice = twice + 1
end
fails = fails + expect('defined more or less than once', twice, 0)
entries = aclcase('documents', 'srv/ACLDEMO.NSF', 'SELECT Form = "ACLEntry"')
fails = fails + expect('entry documents', countstr('DatabaseName:TYPE_TEXT:FIELD_SUMMARY=db', entries), 4 * COUNT)

/* A run finds its manager database locked, under another spelling: nothing
   happens (the ACL it would put back stays changed). */
call aclcase 'setacl', 'srv/db007.nsf', '| -Default-:EDITOR | 'SRV
trace off                                 /* its non-zero rc is no failure */
address system 'cd srv && NOTES_DATA='home'/srv flock -o ACLDEMO.NSF korvante acldemo.xyz' with output stem out.
locked = rc
trace normal
fails = fails + expect('locked exit', locked, 6)
fails = fails + expect('locked output', out.0 out.1,,
  '1 Error 6:  ACL manager database in use by another run: 'home'/srv/ACLDEMO.NSF')
fails = fails + expect('locked ACL unchanged', aclcase('acl', 'srv/db007.nsf'), '| -Default-:EDITOR | 'SRV)
/* Once the lock is gone, the next run puts the ACL back. */
out = aclcase('run', 'srv', 'acldemo 9000')
fails = fails + expect('after exit', word(out, 1), 0)
fails = fails + expect('after ACL', aclcase('acl', 'srv/db007.nsf'), wanted)

call zephlink 'NotesTerm'
if fails > 0 then exit 1
say 'ok'
exit 0
