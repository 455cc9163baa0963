/* change_acls.rexx: every tenth database of make_server.rexx gets one entry
   more (Auditors, Reader): after korvante recorded them, these differ. */
call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
call zephlink 'NotesInit', 'QUIET'
call zephlink 'DatabaseFind', '', 'files', 'FILE_DBANY FILE_RECURSE'
changed = 0
do f = 1 to files.0
  if left(files.f, 4) \== 'dept' | f // 10 \= 0 then iterate
  call zephlink 'DatabaseOpen', files.f, 'db'
  acl.0 = 1
  acl.1.1 = 'Auditors'
  acl.1.2 = 'ACL_LEVEL_READER'
  acl.1.5 = copies('0', 80)
  acl.1.6 = 'ADD'
  if zephlink('DatabaseACLSet', db, , 'acl') = 0 then changed = changed + 1
  call zephlink 'DatabaseClose', db
end
call zephlink 'NotesTerm'
say changed
exit 0
