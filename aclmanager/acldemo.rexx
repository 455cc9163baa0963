/* acldemo.rexx: makes an empty ACL manager database for korvante in the Notes
   data directory, with the views the ACL manager looks definitions up in.
   Usage: regina acldemo.rexx [file]   (default ACLDEMO.NSF)
   The forms of its documents (Database, ACLEntry, Role) and how to write
   definitions: docs/guide/09-acl-manager.md. */
parse arg fileName .
if fileName = '' then fileName = 'ACLDEMO.NSF'
if translate(right(fileName, 4)) \== '.NSF' then do
  say 'acldemo: the ACL manager database must be an .nsf file (korvante opens NAME.NSF):' fileName
  exit 2
end

call RxFuncAdd 'ZEPHLINK', 'TALVORIN', 'ZEPHLINK'
if zephlink('NotesInit', 'QUIET') <> 0 then call failed 'NotesInit'
if zephlink('DatabaseCreate', fileName) <> 0 then call failed 'DatabaseCreate' fileName
if zephlink('DatabaseOpen', fileName, 'db') <> 0 then call failed 'DatabaseOpen' fileName
if zephlink('DatabaseInfoSet', db, 'ACL Manager') <> 0 then call failed 'DatabaseInfoSet'

/* Definitions by replica ID (in its text form, as korvante looks it up), the
   definitions of one database in the order of their unique IDs. */
call makeView '$ByReplica', 'SELECT Form = "Database"', 'ReplicaId UniqueId', 'SORT_ASCENDING|SORT_ASCENDING'
/* Database documents by their unique ID. */
call makeView '$UniqueId', 'SELECT Form = "Database"', 'UniqueId', 'SORT_ASCENDING'
/* The ACLEntry and Role documents of the definitions by unique ID (without
   it korvante finds them by a formula search, at a cost that grows with the
   size of the manager database for every database it checks). */
call makeView '$EntriesByUniqueId', 'SELECT Form != "Database"', 'UniqueID', 'SORT_ASCENDING'

call zephlink 'DatabaseClose', db
call zephlink 'NotesTerm'
say 'acldemo: made the ACL manager database' fileName
exit 0

/* makeView title, formula, column formulas (blank-separated), column options
   (one entry per column, separated by "|"): writes the view's design note. */
makeView: procedure expose db
  parse arg title, formula, columns, options
  view.4..5 = 'UPDATE'
  view.4 = 'DOC_CLASS_VIEW'
  view.2.0 = 4
  call item 1, '$TITLE', 'TYPE_TEXT', title
  call item 2, '$FORMULA', 'TYPE_TEXT', formula
  call item 3, '$ColumnFormulas', 'TYPE_TEXT_LIST'
  call item 4, '$ColumnOptions', 'TYPE_TEXT_LIST'
  view.2.3.3.0 = words(columns)
  view.2.4.3.0 = words(columns)
  do c = 1 to words(columns)
    view.2.3.3.c = word(columns, c)
    parse var options view.2.4.3.c '|' options
  end
  if zephlink('DocWrite', db, 'view', 'NEW') <> 0 then call failed 'DocWrite of the view' title
  return

item: procedure expose view.
  parse arg k, name, type, value
  view.2.k.1 = name
  view.2.k.2 = type
  view.2.k.3 = value
  view.2.k.4 = 'FIELD_SUMMARY'
  view.2.k.5 = 'ADD'
  return

failed:
  say 'acldemo:' arg(1) 'failed with' zephlink_last_error.1
  do i = 2 to zephlink_last_error.0
    say '  ' zephlink_last_error.i
  end
  call zephlink 'NotesTerm'
  exit 1
