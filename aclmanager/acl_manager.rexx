/* The ACL manager, carried inside korvante: keeps the access control lists of
   the databases on this server in line with the definitions kept in the ACL
   manager database, and records there what it learns (new databases, the
   servers that hold them). All Notes work goes through ZEPHLINK; every step
   is logged as a numbered line on standard output (docs/guide/09-acl-manager.md).
   Command line: [manager database [log level [DRYRUN]]]. A dry run reads
   everything and changes nothing: it logs every change as a real run would,
   and makes none (no ACL stored, no document written or deleted, no NOTES.INI
   value kept; the manager database's views are not read, as reading them
   brings their indexes up to date in the file). */
parse upper arg ACLManagerDb LogLevel RunMode .
if ACLManagerDb = '' then ACLManagerDb = 'ACLDEMO'
if LogLevel = '' | \datatype(LogLevel, 'N') then LogLevel = 0
DryRun = RunMode == 'DRYRUN'

version = '1.03b'
MainViewName = '$ByReplica'
EntryViewName = '$EntriesByUniqueId'
ServerName = 'not defined'
CommonGlobals = 'SIGL DbId. DbId GlobalHelpStem. ACLManDbId. ACLManDbId ' ||,
                'DocStem. DocStem QRMIndex QRMError LogLevel ZEPHLINK_last_error.'
/* The run's own: the dry-run switch, the dry run's copy of the definitions'
   Database documents, the progress line (on standard error), and the
   canonical forms of the entry names met (entryName). */
CommonGlobals = CommonGlobals 'DryRun DryDefinitions. Progress. ExpandedNames.'
drop ExpandedNames.
drop DbId. GlobalHelpStem. ACLManDbId. DocStem. ZEPHLINK_last_error.
drop CurrentACL. DefinedACL. listDatabaseDb. DbDoc. uniqueIdsMade. EntryView. EntryPos.
drop DryDefinitions. Progress.
/* korvante says whether standard error is a terminal: only then is progress shown. */
Progress.show = value('KORVANTE_PROGRESS', , 'ENVIRONMENT') == '1'
Progress.width = 0
DbId = ''
ACLManDbId = ''
QRMIndex = 0
QRMError = ''
keyFileSwitched = 0
/* An interruption (SIGINT) ends the run at once, from the very start: every
   change the procedure makes is one store, and a definition it records counts
   only once it is complete, so what it leaves is as it was or as it should be. */
signal on halt name Halted
/* The HALT is taken among the variables of the routine it meets; a helper
   that exposes none of the run's finds the log level here. */
call value 'KORVANTE_LOGLEVEL', LogLevel, 'ENVIRONMENT'

rc = 0
if rxfuncquery('ZEPHLINK') <> 0 then rc = rxfuncadd('ZEPHLINK', 'TALVORIN', 'ZEPHLINK')
call log 1000, 'registered Notes APIs rc:' rc

QRMError = 'NotesInit'
call zephlink 'NotesInit', 'QUIET'
if result <> 0 then signal ErrorExit
call log 8000, 'ACL MANAGER VERSION 'version' ('date()'; 'time()')'
if DryRun then call log 8000, 'dry run: changes are logged, none is made'

call FindServerName
call log 8000, 'on Server: ' ServerName

ACLManagerDb = managerFileName(ACLManagerDb)
QRMError = 'Main, DatabaseOpen'
call zephlink 'DatabaseOpen', ACLManagerDb, 'ACLManDbId'
if result <> 0 then do
  call log 8000, 'ACL Manager Database not found, please check commandline'
  signal term
end

if DryRun then do
  EntryView.0 = -1
  call readDryDefinitions
end
else call readEntryView EntryViewName

call log 1000, 'reading database information on server'
QRMError = 'Main, DatabaseFind'
call zephlink 'Databasefind', '', 'DatabasesOnServer', 'FILE_DBANY FILE_RECURSE'
if result <> 0 then do
  call log 9000, 'Main, DatabaseFind'
  signal ErrorExit
end
call log 1000, 'Found 'DatabasesOnServer.0' databases on server'

do dbNr = 1 to DatabasesOnServer.0
  call showProgress dbNr - 1, DatabasesOnServer.0
  ListedName = DatabasesOnServer.dbNr
  FileName = translate(ListedName)
  call log 1000, 'opening 'FileName
  CloseDB = FileName \== ACLManagerDb
  drop DbId.
  if CloseDB then do
    call zephlink 'DatabaseOpen', ListedName, 'DbId'
    if result <> 0 then do
      call log 8500, 'ACL-Error: could not open db 'FileName', skipping it'
      ZEPHLINK_last_error.0 = 0
      iterate
    end
  end
  else call useManagerDatabase

  CreateDatabase = 0
  drop listDatabaseDb.
  listDatabaseDb.0 = 0
  n = readDefinedACLsForDB(MainViewName)
  if n >= 0 then call getCurrentACL FileName
  select
    when n < 0 then call log 8500, 'definitions of 'FileName' not readable, skipping it'
    when symbol('CurrentACL.2.0') \== 'VAR' then nop   /* unreadable: neither compared nor recorded */
    when n = 0 then CreateDatabase = 1
    otherwise
      call log 1000, FileName' found 'n' times, checking ACL and server'
      CreateDatabase = checkDefinitions(n)
  end
  if CreateDatabase then do
    call log 2000, FileName' not found, adding it'
    call CreateDBEntries ServerName, FileName, ListedName
  end

  if CloseDB then do
    call log 1000, 'closing 'FileName
    QRMError = 'Main, DatabaseClose'
    call zephlink 'DatabaseClose', DbId
    if result <> 0 then signal ErrorExit
  end
end
call showProgress DatabasesOnServer.0, DatabasesOnServer.0, 'done'

call log 1000, 'closing 'ACLManagerDb
QRMError = 'Main, DatabaseClose'
call zephlink 'DatabaseClose', ACLManDbId
if result <> 0 then signal ErrorExit

term:
/* The run is done: an interruption from here on changes nothing. */
call on halt name HaltedAtEnd
call log 8000, 'terminating ACL manager ('date()'; 'time()')'
QRMError = 'NotesTerm'
call zephlink 'NotesTerm'
if result <> 0 then signal ErrorExit
exit 0

/* The ends of a run that stops before it is done: exit 1 after a failure the
   procedure cannot go on from, exit 5 after an interruption (HALT). Either may
   be reached from inside a routine; KeyFileName, when it names the server's ID
   still, is set back (in FindServerName, the only routine that switches it,
   keyFileSwitched and UserIDFile are exposed). */
ErrorExit:
stopCode = 1
signal stopRun

Halted:
stopCode = 5
/* In a helper that sees none of the run's variables: the log level from the
   environment, and no last failure to show (showError sees the run's
   variables only where they are exposed). */
if symbol('LogLevel') \== 'VAR' then LogLevel = value('KORVANTE_LOGLEVEL', , 'ENVIRONMENT')
call log 8000, 'ACL manager interrupted, ending before the run is done'

stopRun:
if symbol('CommonGlobals') == 'VAR' then call showError
if keyFileSwitched == 1 then do
  /* The session may be down between the NotesTerm and the NotesInit of the
     switch: it is started again (under the server's ID, which was found
     readable) to write NOTES.INI. */
  call zephlink 'EnvironmentVariableSet', 'KeyFileName', UserIDFile
  if result <> 0 then do
    ZEPHLINK_last_error.0 = 0
    call zephlink 'NotesInit', 'QUIET'
    if result = 0 then call zephlink 'EnvironmentVariableSet', 'KeyFileName', UserIDFile
  end
  if result = 0 then keyFileSwitched = 0
  else say 'ACL manager ended before KeyFileName was set back to' UserIDFile
  ZEPHLINK_last_error.0 = 0
end
call zephlink 'NotesTerm'
if result <> 0 then call showError
exit stopCode

HaltedAtEnd:
return

/* The manager database's file name from the command line: its extension (in
   the last part of the path) replaced by .NSF. */
managerFileName: procedure
  parse arg name
  last = max(lastpos('/', name), lastpos('\', name))
  dot = pos('.', name, last + 1)
  if dot > 0 then name = left(name, dot - 1)
  return name'.NSF'

/* The manager database met in the server's list: it is open already, so it is
   processed through its own ID (and so stays open). */
useManagerDatabase: procedure expose (CommonGlobals)
  DbId = ACLManDbId
  do t = 0 to 12
    if symbol('ACLManDbId.t') == 'VAR' then DbId.t = ACLManDbId.t
  end
  do t = 1 to 4
    DbId.2.t = ACLManDbId.2.t
  end
  return

/* The definitions of this database decide what happens to it. A definition
   that lists this server is its own: its ACL is applied when the current one
   differs. Without one, a definition with an identical ACL gets this server
   added. Returns 1 when neither exists, and a new definition is to be made. */
checkDefinitions: procedure expose (CommonGlobals) ServerName FileName CurrentACL. DefinedACL. listDatabaseDb. DbDoc.,
                                   EntryView. EntryPos. EntryViewName
  parse arg n
  own = 0
  do j = 1 to n
    if \ServerInList(ServerName, j) then iterate
    if own = 0 then own = j
    else call log 1000, 'definition 'listDatabaseDb.j.5' also lists 'ServerName', ignored'
  end
  if own > 0 then do
    if getDefinedACL(listDatabaseDb.own.5) then
      if \IdenticalACL() then call SetACL FileName
    return 0
  end
  do j = 1 to n
    if \getDefinedACL(listDatabaseDb.j.5) then iterate
    if IdenticalACL() then do
      call log 2000, 'adding server 'ServerName' to database document'
      call putServerIntoList ServerName, listDatabaseDb.j.5
      return 0
    end
  end
  return 1

/* Makes the session run under the server's ID and finds the server's name. */
FindServerName: procedure expose (CommonGlobals) ServerName keyFileSwitched UserIDFile
  QRMError = 'FindServerName'
  call zephlink 'EnvironmentVariableGet', 'ServerKeyFileName', 'ServerIDFile'
  if result > 1 then signal ErrorExit
  if result = 0 then do
    call zephlink 'EnvironmentVariableGet', 'KeyFileName', 'UserIDFile'
    if result <> 0 then signal ErrorExit
    if translate(ServerIDFile) \== translate(UserIDFile) then do
      /* NotesInit fails on an ID file it cannot read, and a failed NotesInit
         leaves no session to set KeyFileName back with: so the file is
         checked before KeyFileName is pointed at it. */
      if \idFileReadable(ServerIDFile) then do
        call log 9000, 'FindServerName, server ID file not readable: 'ServerIDFile
        signal ErrorExit
      end
      keyFileSwitched = 1
      call zephlink 'EnvironmentVariableSet', 'KeyFileName', ServerIDFile
      if result <> 0 then signal ErrorExit
      call zephlink 'NotesTerm'
      if result <> 0 then signal ErrorExit
      call zephlink 'NotesInit', 'QUIET'
      if result <> 0 then do
        call log 9000, 'FindServerName, NotesInit with 'ServerIDFile
        signal ErrorExit
      end
      call zephlink 'EnvironmentVariableSet', 'KeyFileName', UserIDFile
      if result <> 0 then signal ErrorExit
      keyFileSwitched = 0
    end
  end
  else do
    call zephlink 'EnvironmentVariableGet', 'KeyFileName', 'UserIDFile'
    if result <> 0 then signal ErrorExit
    ServerIDFile = UserIDFile
    if \DryRun then do
      call zephlink 'EnvironmentVariableSet', 'ServerKeyFileName', ServerIDFile
      if result <> 0 then signal ErrorExit
    end
  end
  call log 1000, 'Current ID File:'UserIDFile
  call log 8000, 'Using ID File:  'ServerIDFile
  call zephlink 'UserInfo', 'UserID'
  if result <> 0 then signal ErrorExit
  /* A hierarchical name is known by its common name; a flat one as it is. */
  if translate(left(UserID, 3)) == 'CN=' then parse var UserID 4 ServerName '/'
  else ServerName = UserID
  return

/* 1 when the ID file (a path relative to the data directory, or absolute)
   exists, is not empty and can be opened for reading; also 1 when the data
   directory cannot be learnt (NotesInit then tells). */
idFileReadable: procedure expose (CommonGlobals)
  parse arg path
  if left(path, 1) \== '/' then do
    directory = dataDirectory()
    if directory == '' then return 1
    path = directory'/'path
  end
  if stream(path, 'c', 'query exists') == '' then return 0
  if \datatype(stream(path, 'c', 'query size'), 'W') then return 0
  if stream(path, 'c', 'query size') = 0 then return 0
  readable = left(stream(path, 'c', 'open read'), 6) == 'READY:'
  call stream path, 'c', 'close'
  return readable

/* The data directory of the session: NOTES.INI's Directory when it is an
   absolute path, else what the server console says; '' when neither tells. */
dataDirectory: procedure expose (CommonGlobals)
  call zephlink 'EnvironmentVariableGet', 'Directory', 'directory'
  ZEPHLINK_last_error.0 = 0
  if result = 0 then if left(directory, 1) == '/' then return strip(directory, 'T', '/')
  call zephlink 'RemoteConsole', '', 'SHOW SERVER', 'answer'
  ZEPHLINK_last_error.0 = 0
  if result <> 0 then return ''
  do while answer \== ''
    parse var answer line '0A'x answer
    if left(line, 15) == 'Data directory:' then return strip(substr(line, 16))
  end
  return ''

/* The definitions recorded for the open database (found by its replica ID)
   into listDatabaseDb.: .j.1 replica ID, .j.2 file name, .j.3 title, .j.4.0
   and .j.4.k the servers, .j.5 the unique ID. Returns their number, or -1
   when they cannot be read (so that no second definition is made). A
   definition whose recording was cut short (its Database document still
   marked Incomplete) is not one: it is removed, and not counted. */
readDefinedACLsForDB: procedure expose (CommonGlobals) listDatabaseDb.
  parse arg viewName
  QRMError = 'readDefinedACLsForDB'
  SearchKey.0 = 1
  SearchKey.1.1 = 'TYPE_TEXT'
  SearchKey.1.2 = SwapReplId(DbId.2.1)
  select
    when DryRun then listed = dryDefinitionNotes(viewName, SearchKey.1.2)
    otherwise listed = viewDefinitionNotes(viewName)
  end
  if listed <= 0 then return listed
  cut = 0
  do p = indexSpot to indexSpot + hitNum - 1
    drop DocStem.
    call zephlink 'DocRead', ACLManDbId, found.p, 'DocStem'
    if result <> 0 then do
      call showError
      return -1
    end
    if isIncomplete() then do
      cut = cut + 1
      cut.cut = found.p
      cut.cut.1 = requiredItem('UniqueID')
      iterate
    end
    j = listDatabaseDb.0 + 1
    listDatabaseDb.j.1 = requiredItem('ReplicaID')
    listDatabaseDb.j.2 = requiredItem('Filename')
    listDatabaseDb.j.3 = requiredItem('Title')
    call requiredItem 'Server'
    do k = 0 to GlobalHelpStem.0
      listDatabaseDb.j.4.k = GlobalHelpStem.k
    end
    listDatabaseDb.j.5 = requiredItem('UniqueID')
    listDatabaseDb.0 = j
  end
  do i = 1 to cut
    call removeDefinition cut.i.1, cut.i
  end
  return listDatabaseDb.0

/* The note IDs of the definitions of the key (SearchKey.) in found.indexSpot
   to found.(indexSpot + hitNum - 1), in view order. Returns 1; 0 when there
   are none; -1 when the view cannot be read. The key lookup alone answers
   the usual cases (none, one); only several definitions need the view read
   whole, to take them in view order. */
viewDefinitionNotes: procedure expose (CommonGlobals) SearchKey. found. indexSpot hitNum
  parse arg viewName
  call zephlink 'DatabaseSearchByView', ACLManDbId, viewName, 'SearchKey', 'firstId', 'hitNum'
  if result = 1028 then if \viewMissing() then return 0
  if result <> 0 then do
    call showError
    return -1
  end
  if hitNum = 1 then do
    found.1 = firstId
    indexSpot = 1
    return 1
  end
  call zephlink 'DatabaseView', ACLManDbId, viewName, 'ViewStem', '', 'SearchKey', 'indexSpot', 'hitNum',,
                'FIND_CASE_INSENSITIVE'
  if result = 1028 then if \viewMissing() then return 0
  if result <> 0 then do
    call showError
    return -1
  end
  if hitNum = 0 | indexSpot = 0 then return 0
  do p = indexSpot to indexSpot + hitNum - 1
    found.p = ViewStem.p
  end
  return 1

/* The same from the dry run's copy of the Database documents (readDryDefinitions). */
dryDefinitionNotes: procedure expose (CommonGlobals) found. indexSpot hitNum
  parse arg viewName, replicaText
  if wordpos(translate(viewName), DryDefinitions.0) = 0 then return -1
  key = translate(replicaText)
  if symbol('DryDefinitions.1.key.0') \== 'VAR' then return 0
  hitNum = DryDefinitions.1.key.0
  indexSpot = 1
  do p = 1 to hitNum
    found.p = DryDefinitions.1.key.p
  end
  return hitNum > 0

/* The dry run reads no view of the manager database (reading one brings its
   index up to date, which writes to the file). It takes the Database
   documents by a formula search instead, once: DryDefinitions.0 the views the
   database has (their names in capitals); DryDefinitions.1.R.0 and .1.R.k the
   note IDs of the definitions of replica ID text R (in capitals) in the order
   of $ByReplica (by unique ID, without regard to letter case);
   DryDefinitions.2.U.0 and .2.U.k those of unique ID U, as $UniqueId has them;
   DryDefinitions.3.U.0 and .3.U.k the ACLEntry and Role documents of unique
   ID U (in capitals), as $EntriesByUniqueId has them: each definition's are
   checked again when used, as those from the view are. */
readDryDefinitions: procedure expose (CommonGlobals)
  DryDefinitions.0 = ''
  call zephlink 'DatabaseSearch', ACLManDbId, 'views', '', '', 'DOC_CLASS_VIEW'
  if result = 0 then
    do v = 1 to views.0
      drop DocStem.
      call zephlink 'DocRead', ACLManDbId, views.v, 'DocStem'
      if result <> 0 then iterate
      call getItemFromDocStem '$TITLE'
      if QRMIndex = 0 | GlobalHelpStem.0 = 0 then iterate
      names = translate(GlobalHelpStem.1, ' ', '|')
      DryDefinitions.0 = DryDefinitions.0 translate(names)
    end
  ZEPHLINK_last_error.0 = 0
  QRMError = 'readDryDefinitions, DatabaseSearch'
  call zephlink 'DatabaseSearch', ACLManDbId, 'found', 'SELECT Form = "Database"', '', 'Doc_CLASS_DATA'
  if result <> 0 then do
    call log 9000, 'readDryDefinitions, DatabaseSearch'
    call showError
    DryDefinitions.0 = ''
    return
  end
  do d = 1 to found.0
    drop DocStem.
    call zephlink 'DocRead', ACLManDbId, found.d, 'DocStem'
    if result <> 0 then do
      call showError
      iterate
    end
    call getItemFromDocStem 'ReplicaId'
    key = ''
    if GlobalHelpStem.0 > 0 then key = translate(strip(GlobalHelpStem.1))
    call getItemFromDocStem 'UniqueId'
    unique = ''
    if GlobalHelpStem.0 > 0 then unique = translate(strip(GlobalHelpStem.1))
    if symbol('DryDefinitions.1.key.0') \== 'VAR' then DryDefinitions.1.key.0 = 0
    n = DryDefinitions.1.key.0 + 1
    do at = n - 1 to 1 by -1 while DryDefinitions.1.key.at.1 >> unique
      next = at + 1
      DryDefinitions.1.key.next = DryDefinitions.1.key.at
      DryDefinitions.1.key.next.1 = DryDefinitions.1.key.at.1
    end
    at = at + 1
    DryDefinitions.1.key.at = found.d
    DryDefinitions.1.key.at.1 = unique
    DryDefinitions.1.key.0 = n
    if symbol('DryDefinitions.2.unique.0') \== 'VAR' then DryDefinitions.2.unique.0 = 0
    n = DryDefinitions.2.unique.0 + 1
    DryDefinitions.2.unique.n = found.d
    DryDefinitions.2.unique.0 = n
  end
  call zephlink 'DatabaseSearch', ACLManDbId, 'found', 'SELECT Form != "Database"', '', 'Doc_CLASS_DATA'
  if result <> 0 then do
    call log 9000, 'readDryDefinitions, DatabaseSearch'
    call showError
    return
  end
  do d = 1 to found.0
    drop DocStem.
    call zephlink 'DocRead', ACLManDbId, found.d, 'DocStem'
    if result <> 0 then do
      call showError
      iterate
    end
    call getItemFromDocStem 'UniqueID'
    unique = ''
    if GlobalHelpStem.0 > 0 then unique = translate(strip(GlobalHelpStem.1))
    if symbol('DryDefinitions.3.unique.0') \== 'VAR' then DryDefinitions.3.unique.0 = 0
    n = DryDefinitions.3.unique.0 + 1
    DryDefinitions.3.unique.n = found.d
    DryDefinitions.3.unique.0 = n
  end
  return

/* 1 when the Database document in DocStem carries the mark of a definition
   still being recorded: a field Incomplete of "YES". */
isIncomplete: procedure expose (CommonGlobals)
  call getItemFromDocStem 'Incomplete'
  if QRMIndex = 0 | GlobalHelpStem.0 = 0 then return 0
  return translate(strip(GlobalHelpStem.1)) == 'YES'

/* Removes a definition: its ACLEntry and Role documents first and its
   Database document (by note ID) last, so that a removal cut short leaves
   the mark, and the next run finishes it. 1 when it is gone. */
removeDefinition: procedure expose (CommonGlobals)
  parse arg uniqueId, noteId
  call log 2000, 'removing the incomplete definition 'uniqueId
  formula = 'SELECT Form != "Database" & UniqueID ="'formulaString(uniqueId)'"'
  call zephlink 'DatabaseSearch', ACLManDbId, 'DocId', formula, '', 'Doc_CLASS_DATA'
  if result <> 0 then do
    call log 9000, 'removeDefinition, DatabaseSearch'
    call showError
    return 0
  end
  do d = 1 to DocId.0
    if DryRun then result = 0
    else call zephlink 'DocDelete', ACLManDbId, DocId.d
    if result <> 0 then do
      call log 9000, 'removeDefinition, DocDelete'
      call showError
      return 0
    end
  end
  if DryRun then result = 0
  else call zephlink 'DocDelete', ACLManDbId, noteId
  if result <> 0 then do
    call log 9000, 'removeDefinition, DocDelete'
    call showError
    return 0
  end
  return 1

/* 1 when the view search that just failed with 1028 found no view (rather
   than no document for its key). */
viewMissing: procedure expose ZEPHLINK_last_error.
  if \datatype(ZEPHLINK_last_error.0, 'W') then return 0
  found = 0
  do k = 1 to ZEPHLINK_last_error.0 until found    /* left, not returned from: see getItemFromDocStem */
    found = left(ZEPHLINK_last_error.k, 21) == 'Error locating view: '
  end
  return found

/* The open database's ACL into CurrentACL. (left empty when it cannot be read).
   Entries are kept under their names in capitals (the ACL tells its entries
   apart without regard to letter case), .2.i and .2.key.1 as written. */
getCurrentACL: procedure expose (CommonGlobals) CurrentACL.
  parse arg fileName
  drop CurrentACL. ACLRoles. ACLGroups.
  call zephlink 'DatabaseACLGet', DbId, 'ACLRoles', 'ACLGroups'
  if result <> 0 then do
    call log 8500, 'ACL not readable on 'fileName
    ZEPHLINK_last_error.0 = 0
    return
  end
  /* The empty role slots (most of the 80) by the stem's default value. */
  CurrentACL. = ''
  CurrentACL.1.0 = ACLRoles.0
  used = ''
  do n = 1 to ACLRoles.0
    if ACLRoles.n \== '' then do
      R = ACLRoles.n
      CurrentACL.1.n = R
      CurrentACL.1.R.0 = 0
      used = used n
    end
  end
  CurrentACL.3 = used
  CurrentACL.2.0 = ACLGroups.0
  do i = 1 to ACLGroups.0
    /* entryName of a name read from the ACL, without the call. */
    G = strip(ACLGroups.i.1)
    if G == '' then G = '-Default-'
    else if translate(G) == '-DEFAULT-' then G = '-Default-'
    key = translate(G)
    CurrentACL.2.i = G
    CurrentACL.2.key.1 = G
    CurrentACL.2.key.2 = ACLGroups.i.2
    CurrentACL.2.key.3 = 'ACL_FLAG_'ACLGroups.i.3
    CurrentACL.2.key.4 = 'ACL_FLAG_'ACLGroups.i.4
    CurrentACL.2.key.5 = ACLGroups.i.5
    /* Only the slots the entry holds: its role string's "1" digits. */
    n = pos('1', CurrentACL.2.key.5)
    do while n > 0 & n <= CurrentACL.1.0
      R = CurrentACL.1.n
      if R \== '' then do
        k = CurrentACL.1.R.0 + 1
        CurrentACL.1.R.0 = k
        CurrentACL.1.R.k = G
      end
      n = pos('1', CurrentACL.2.key.5, n + 1)
    end
  end
  return

/* The ACL a definition describes, from its ACLEntry and Role documents, into
   DefinedACL.. Role documents with a slot number take their slots first; a
   role without one gets the lowest slot still free, written back into it.
   Returns 1, or 0 when the definition cannot be used (an ACLEntry without a
   name): then nothing is applied from it. */
getDefinedACL: procedure expose (CommonGlobals) DefinedACL. EntryView. EntryPos. EntryViewName
  parse arg uniqueId
  usable = -1
  if entryDocuments(uniqueId) then usable = readDefinition(uniqueId, 1)
  if usable < 0 then do
    formula = 'SELECT Form != "Database" & UniqueID ="'formulaString(uniqueId)'"'
    call zephlink 'DatabaseSearch', ACLManDbId, 'DocId', formula, '', 'Doc_CLASS_DATA'
    if result <> 0 then do
      call log 9000, 'getDefinedACL, DatabaseSearch'
      call showError
      DocId.0 = 0
    end
    usable = readDefinition(uniqueId, 0)
  end
  if usable = 0 then return 0
  do u = 1 to pending.0
    if \readDefinitionDocument(pending.u) then iterate
    call log 1000, 'new role'
    do n = 1 to 80 while DefinedACL.1.n \== ''
    end
    if n > 80 then do
      call log 8500, 'no free role slot for 'requiredItem('RoleName')', skipping it'
      iterate
    end
    call getItemFromDocStem 'RoleNr'
    k = QRMIndex
    if k = 0 then do
      k = DocStem.2.0 + 1
      DocStem.2.0 = k
      DocStem.2.k.1 = 'RoleNr'
      DocStem.2.k.4 = 'FIELD_SUMMARY'
    end
    DocStem.2.k.2 = 'TYPE_NUMBER'
    DocStem.2.k.3 = n
    DocStem.2.k.5 = 'UPDATE'
    if DryRun then result = 0
    else call zephlink 'DocWrite', ACLManDbId, 'DocStem', 'UPDATE'
    if result <> 0 then do
      call log 9000, 'getDefinedACL, DocWrite (update Doc in input db)'
      call showError
    end
    call defineRole n
  end
  /* Only the slots a role was put into (DefinedACL.3); every other slot is empty. */
  do w = 1 to words(DefinedACL.3)
    n = word(DefinedACL.3, w)
    R = DefinedACL.1.n
    if R == '' then iterate
    do k = 1 to DefinedACL.1.R.0
      key = translate(DefinedACL.1.R.k)
      if symbol('DefinedACL.2.key.5') == 'VAR' then DefinedACL.2.key.5 = overlay('1', DefinedACL.2.key.5, n)
    end
  end
  return 1

/* Reads the documents DocId. lists into DefinedACL. (the entries, and the
   roles that have a slot number; the Role documents without one into
   pending.). With check = 1 the list came from the view read at the start,
   and each document must still belong to the definition: -1 when one does
   not (or is gone), and the caller searches afresh. 0 when an ACLEntry has
   an empty Group: it would stand for the default entry, which a definition
   names only as "-Default-". Otherwise 1. */
readDefinition: procedure expose (CommonGlobals) DefinedACL. DocId. pending.
  parse arg uniqueId, check
  drop DefinedACL. pending.
  DefinedACL.1.0 = 80
  do n = 1 to 80
    DefinedACL.1.n = ''
  end
  DefinedACL.3 = ''
  DefinedACL.2.0 = 0
  pending.0 = 0
  entries = 0
  do d = 1 to DocId.0
    if check then do
      drop DocStem.
      call zephlink 'DocRead', ACLManDbId, DocId.d, 'DocStem'
      ZEPHLINK_last_error.0 = 0
      if result <> 0 then return -1
      call getItemFromDocStem 'UniqueID'
      if QRMIndex = 0 | GlobalHelpStem.0 = 0 then return -1
      if translate(strip(GlobalHelpStem.1)) \== translate(strip(uniqueId)) then return -1
    end
    else if \readDefinitionDocument(DocId.d) then iterate
    form = requiredItem('Form')
    if translate(strip(form)) == 'ACLENTRY' then do
      group = requiredItem('Group')
      if strip(group) == '' then do
        call log 8500, 'ACLEntry without Group in definition 'uniqueId', not using the definition'
        return 0
      end
      /* entryName, without the call when the name was made canonical before. */
      G = strip(group)
      key = c2x(G)
      if symbol('ExpandedNames.key') == 'VAR' then G = ExpandedNames.key
      else G = entryName(G, 1)
      key = translate(G)
      if symbol('DefinedACL.2.key.1') \== 'VAR' then do
        entries = entries + 1
        DefinedACL.2.entries = G
      end
      DefinedACL.2.key.1 = G
      DefinedACL.2.key.2 = 'ACL_LEVEL_'translate(strip(requiredItem('AccessType')))
      if translate(strip(requiredItem('ACLcreate'))) == 'YES' then DefinedACL.2.key.3 = 'ACL_FLAG_CREATE'
      else DefinedACL.2.key.3 = 'ACL_FLAG_NOCREATE'
      if translate(strip(requiredItem('ACLdelete'))) == 'YES' then DefinedACL.2.key.4 = 'ACL_FLAG_DELETE'
      else DefinedACL.2.key.4 = 'ACL_FLAG_NODELETE'
      DefinedACL.2.key.5 = copies('0', 80)
      iterate
    end
    n = roleSlotNumber()
    if n = 0 then do
      p = pending.0 + 1
      pending.0 = p
      pending.p = DocId.d
    end
    else call defineRole n
  end
  DefinedACL.2.0 = entries
  return 1

/* The entry and role documents of a definition from the view of them by
   unique ID, read once at the start (so that a run costs the same for every
   database, however many definitions there are): the key lookup gives the
   first document and the count, the view read at the start those after it.
   The documents after the first may have changed since the start: the
   reader checks that each still carries the unique ID. Fills DocId. as the
   formula search does; 0 when the view cannot answer (no such view, or a
   definition written during this run): then the caller searches by formula. */
entryDocuments: procedure expose (CommonGlobals) DocId. EntryView. EntryPos. EntryViewName
  parse arg uniqueId
  if DryRun then do
    key = translate(strip(uniqueId))
    DocId.0 = 0
    if symbol('DryDefinitions.3.key.0') == 'VAR' then
      do d = 0 to DryDefinitions.3.key.0
        DocId.d = DryDefinitions.3.key.d
      end
    return 1
  end
  if EntryView.0 < 0 then return 0
  key.0 = 1
  key.1.1 = 'TYPE_TEXT'
  key.1.2 = uniqueId
  call zephlink 'DatabaseSearchByView', ACLManDbId, EntryViewName, 'key', 'firstId', 'count'
  if result = 1028 then if \viewMissing() then do
    DocId.0 = 0
    return 1
  end
  ZEPHLINK_last_error.0 = 0
  if result <> 0 then return 0
  at = noteKey(firstId)
  if symbol('EntryPos.at') \== 'VAR' then return 0
  first = EntryPos.at
  if first + count - 1 > EntryView.0 then return 0
  do d = 1 to count
    p = first + d - 1
    DocId.d = EntryView.p
  end
  DocId.0 = count
  return 1

/* Reads the view of the entry and role documents by unique ID into
   EntryView. (EntryView.0 = -1 when the manager database has no such view)
   and the position of each document into EntryPos.. */
readEntryView: procedure expose (CommonGlobals) EntryView. EntryPos.
  parse arg viewName
  call zephlink 'DatabaseView', ACLManDbId, viewName, 'EntryView'
  if result <> 0 then do
    EntryView.0 = -1
    ZEPHLINK_last_error.0 = 0
    return
  end
  do p = 1 to EntryView.0
    at = noteKey(EntryView.p)
    EntryPos.at = p
  end
  return

/* A note ID (4 bytes, low byte first) as the tail of EntryPos.: its decimal
   number. Regina makes and finds elements under such tails in constant
   time, while under hexadecimal ones the time of each grows with the stem's
   size (110,000 entries of 10,000 definitions took two minutes to index). */
noteKey: procedure
  numeric digits 10
  if length(arg(1)) \== 4 then return 'X'c2x(arg(1))
  return c2d(reverse(arg(1)))

/* The role of the Role document in DocStem into slot n of DefinedACL.. */
defineRole: procedure expose (CommonGlobals) DefinedACL.
  parse arg n
  R = roleName(requiredItem('RoleName'))
  DefinedACL.1.n = R
  call requiredItem 'Group'
  if R == '' then return
  if wordpos(n, DefinedACL.3) = 0 then DefinedACL.3 = DefinedACL.3 n
  if symbol('DefinedACL.1.R.0') \== 'VAR' then DefinedACL.1.R.0 = 0
  do g = 1 to GlobalHelpStem.0
    if strip(GlobalHelpStem.g) == '' then iterate
    k = DefinedACL.1.R.0 + 1
    DefinedACL.1.R.0 = k
    name = strip(GlobalHelpStem.g)
    key = c2x(name)
    if symbol('ExpandedNames.key') == 'VAR' then DefinedACL.1.R.k = ExpandedNames.key
    else DefinedACL.1.R.k = entryName(name, 1)
  end
  return

/* The slot number (1 to 80) of the Role document in DocStem; 0 when it has
   none: no RoleNr field, an empty one, or one that names no slot. */
roleSlotNumber: procedure expose (CommonGlobals)
  call getItemFromDocStem 'RoleNr'
  if QRMIndex = 0 | GlobalHelpStem.0 = 0 then return 0
  n = strip(GlobalHelpStem.1)
  if \datatype(n, 'W') then return 0
  if n < 1 | n > 80 then return 0
  return n + 0

/* Reads a definition document into DocStem; 0 (after the log) when it fails. */
readDefinitionDocument: procedure expose (CommonGlobals)
  parse arg noteId
  drop DocStem.
  call zephlink 'DocRead', ACLManDbId, noteId, 'DocStem'
  if result = 0 then return 1
  call log 9000, 'getDefinedACL, DocRead'
  call showError
  return 0

/* The name under which the ACL manager knows an entry: the default entry is
   "-Default-", however it was written; other names as the ACL keeps them, in
   canonical form ("Ann Lee/Acme" is "CN=Ann Lee/O=Acme"). Names read from an
   ACL are canonical already; a name from a definition (canonical = 1) is
   made so; each name once a run (the canonical form of a name does not
   change while the session lasts), kept in ExpandedNames.. */
entryName: procedure expose ExpandedNames.
  parse arg name, canonical
  name = strip(name)
  if name == '' | translate(name) == '-DEFAULT-' then return '-Default-'
  if canonical \== 1 then return name
  key = c2x(name)
  if symbol('ExpandedNames.key') == 'VAR' then return ExpandedNames.key
  if zephlink('DNameExpand', name, 'expanded') \= 0 then return name
  ExpandedNames.key = expanded
  return expanded

/* A role name as the ACL keeps it: without blanks and brackets around it. */
roleName: procedure
  name = strip(arg(1))
  if left(name, 1) == '[' & right(name, 1) == ']' then name = strip(substr(name, 2, length(name) - 2))
  return name

/* A text as the inside of a formula string: backslash and quote escaped. */
formulaString: procedure
  parse arg text
  out = ''
  do while text \== ''
    parse var text char 2 text
    if char == '\' | char == '"' then out = out'\'
    out = out || char
  end
  return out

/* 1 when the current and the defined ACL are equal; otherwise 0, after
   logging the first difference. Entries are matched by name without regard
   to letter case, as the ACL matches them. */
IdenticalACL: procedure expose CurrentACL. DefinedACL. LogLevel Progress.
  if CurrentACL.2.0 \= DefinedACL.2.0 then do
    call log 1100, 'number of groups not equal'
    return 0
  end
  do i = 1 to CurrentACL.2.0
    G = CurrentACL.2.i
    key = translate(G)
    select
      when symbol('DefinedACL.2.key.1') \== 'VAR' then text = 'name of group not equal'
      when DefinedACL.2.key.2 \= CurrentACL.2.key.2 then text = 'level of 'G' not equal'
      when DefinedACL.2.key.3 \= CurrentACL.2.key.3 then text = 'create level of 'G' not equal'
      when DefinedACL.2.key.4 \= CurrentACL.2.key.4 then text = 'delete level of 'G' not equal'
      /* Role strings are 80 digits: compared as text, not as numbers. */
      when DefinedACL.2.key.5 \== CurrentACL.2.key.5 then text = 'role assignments of 'G' not equal'
      otherwise iterate
    end
    call log 1100, text
    return 0
  end
  /* The role slots: of 80 on both sides, only those that hold a role on
     either side (.3, the slots filled) can differ; the others are empty. */
  if CurrentACL.1.0 == 80 & symbol('CurrentACL.3') == 'VAR' & symbol('DefinedACL.3') == 'VAR' then do
    slots = CurrentACL.3 DefinedACL.3
    same = 1
    do w = 1 to words(slots) while same
      n = word(slots, w)
      same = DefinedACL.1.n = CurrentACL.1.n
    end
    return same
  end
  do n = 1 to CurrentACL.1.0
    if DefinedACL.1.n \= CurrentACL.1.n then return 0
  end
  return 1

/* 1 when definition j lists the server. */
ServerInList: procedure expose listDatabaseDb.
  parse arg server, j
  wanted = translate(strip(server))
  found = 0
  do k = 1 to listDatabaseDb.j.4.0 until found    /* left, not returned from: see getItemFromDocStem */
    found = translate(strip(listDatabaseDb.j.4.k)) == wanted
  end
  return found

/* Adds the server to the Server field of the definition's database document. */
putServerIntoList: procedure expose (CommonGlobals)
  parse arg server, uniqueId
  vstem.0 = 1
  vstem.1.1 = 'TYPE_TEXT'
  vstem.1.2 = uniqueId
  if DryRun then call dryDefinitionDocument uniqueId
  else call zephlink 'DatabaseSearchByView', ACLManDbId, '$UniqueId', 'vstem', 'DocId', 'hitnum'
  if result <> 0 then do
    call log 9000, 'putServerIntoList, DatabaseSearchByView'
    call showError
    return
  end
  if hitnum > 1 then call log 8500, 'input DB structure wrong, found 'hitnum' Documents'
  drop DocStem.
  call zephlink 'DocRead', ACLManDbId, DocId, 'DocStem'
  if result <> 0 then do
    call log 9000, 'putServerIntoList, DocRead'
    call showError
    return
  end
  call getItemFromDocStem 'Server'
  k = QRMIndex
  if k = 0 then do
    call log 11000, 'Did not find SERVER in Document'
    call log 11000, 'UNID :'uniqueId
    k = DocStem.2.0 + 1
    DocStem.2.0 = k
    DocStem.2.k.1 = 'Server'
    DocStem.2.k.4 = 'FIELD_SUMMARY'
    GlobalHelpStem.0 = 0
  end
  count = GlobalHelpStem.0
  do e = 1 to count
    DocStem.2.k.3.e = GlobalHelpStem.e
  end
  count = count + 1
  DocStem.2.k.3.count = server
  DocStem.2.k.3.0 = count
  DocStem.2.k.2 = 'TYPE_TEXT_LIST'
  DocStem.2.k.5 = 'UPDATE'
  if DryRun then result = 0
  else call zephlink 'DocWrite', ACLManDbId, 'DocStem', 'UPDATE'
  if result <> 0 then do
    call log 9000, 'putServerIntoList, DocWrite'
    call showError
  end
  return

/* The dry run's lookup of a Database document by unique ID, as the key
   search of $UniqueId answers it: DocId the first one and hitnum their
   number (exposed from the caller); result 0, or 1028 when there is none. */
dryDefinitionDocument: procedure expose (CommonGlobals) DocId hitnum
  unique = translate(strip(arg(1)))
  if wordpos('$UNIQUEID', DryDefinitions.0) = 0 then return 1028
  if symbol('DryDefinitions.2.unique.0') \== 'VAR' then return 1028
  DocId = DryDefinitions.2.unique.1
  hitnum = DryDefinitions.2.unique.0
  return 0

/* Replaces the open database's ACL by the defined one, in one store: the
   current entries go (the default entry is changed, not removed), the defined
   entries and role names come; when the store fails, the ACL stays as it was. */
SetACL: procedure expose (CommonGlobals) DefinedACL.
  parse arg fileName
  call log 4000, 'updating ACL of' fileName
  drop ACLGrp. ACLRoles. ACLGroups.
  hasManager = 0
  hasDefault = 0
  do i = 1 to DefinedACL.2.0
    key = translate(DefinedACL.2.i)
    ACLGrp.i.1 = DefinedACL.2.key.1
    if key == '-DEFAULT-' then do
      ACLGrp.i.1 = ''
      hasDefault = 1
    end
    ACLGrp.i.2 = DefinedACL.2.key.2
    ACLGrp.i.3 = DefinedACL.2.key.3
    ACLGrp.i.4 = DefinedACL.2.key.4
    ACLGrp.i.5 = DefinedACL.2.key.5
    ACLGrp.i.6 = 'ADD'
    if translate(DefinedACL.2.key.2) == 'ACL_LEVEL_MANAGER' then hasManager = 1
  end
  if \hasManager then do
    call log 8600, 'No MANAGER specified for 'fileName', not updating ACL'
    return
  end
  if \hasDefault then do
    call log 8600, 'No -Default- specified for 'fileName', not updating ACL'
    return
  end
  call zephlink 'DatabaseACLGet', DbId, 'ACLRoles', 'ACLGroups'
  if result <> 0 then do
    call log 9000, 'SetACL, DatabaseACLGet'
    call showError
    return
  end
  /* The entries stem: every current entry deleted, then the defined ones added. */
  e = 0
  do i = 1 to ACLGroups.0
    if entryName(ACLGroups.i.1) == '-Default-' then iterate
    e = e + 1
    ACLSet.e.1 = ACLGroups.i.1
    ACLSet.e.6 = 'DELETE'
  end
  do i = 1 to DefinedACL.2.0
    e = e + 1
    do t = 1 to 6
      ACLSet.e.t = ACLGrp.i.t
    end
  end
  ACLSet.0 = e
  ACLRoles.0 = DefinedACL.1.0
  do n = 1 to DefinedACL.1.0
    ACLRoles.n = DefinedACL.1.n
  end
  if DryRun then result = 0
  else call zephlink 'DatabaseACLSet', DbId, 'ACLRoles', 'ACLSet'
  if result <> 0 then do
    call log 9000, 'SetACL, DatabaseACLSet (set real ACL)'
    call log 9000, 'list of groups'
    do i = 1 to DefinedACL.2.0
      key = translate(DefinedACL.2.i)
      call log 9000, DefinedACL.2.key.1
    end
    call showError
    call log 9000, 'Not updating ACL - check for blanks at END of group names'
    return
  end
  call log 9000, 'changed ACL in 'fileName
  return

/* Records the open database as a new definition: its database document and
   one document per ACL entry and per role of its current ACL. The database
   document is written marked Incomplete and the mark removed once every
   other document is written, so that a recording cut short (an interruption,
   a failed write) is never taken for the database's definition; after a
   failed write the definition is removed at once. */
CreateDBEntries: procedure expose (CommonGlobals) CurrentACL. DbDoc. uniqueIdsMade.
  parse arg server, fileName, listedName
  call log 4000, 'creating: 'fileName
  if \createNewDatabaseEntry(server, listedName) then return
  written = 1
  do i = 1 to CurrentACL.2.0 while written
    G = CurrentACL.2.i
    key = translate(G)
    call log 2000, 'ACL       'G'   :'CurrentACL.2.key.2
    written = CreateNewACLEntry(G, CurrentACL.2.key.2, CurrentACL.2.key.3, CurrentACL.2.key.4)
  end
  do n = 1 to CurrentACL.1.0 while written
    R = CurrentACL.1.n
    if R == '' then iterate
    call log 2000, 'Role      'R
    written = CreateNewRoleEntry(R, n)
  end
  if written then if completeDefinition() then return
  call removeDefinition DbDoc.3, DbDoc.5
  return

/* Removes the Incomplete mark from the database document of the definition
   just recorded; 1 when done. */
completeDefinition: procedure expose (CommonGlobals) DbDoc.
  drop DocStem.
  DocStem.1 = DbDoc.5
  DocStem.2.0 = 1
  DocStem.2.1.1 = 'Incomplete'
  DocStem.2.1.2 = 'TYPE_TEXT'
  DocStem.2.1.5 = 'DELETE'
  if DryRun then result = 0
  else call zephlink 'DocWrite', ACLManDbId, 'DocStem', 'UPDATE'
  if result = 0 then return 1
  call log 9000, 'completeDefinition, DocWrite'
  call showError
  return 0

/* The database document of a new definition; 1 when it was written. Its
   UNID, unique ID and file name are kept in DbDoc. for the entry and role
   documents. */
createNewDatabaseEntry: procedure expose (CommonGlobals) DbDoc. uniqueIdsMade.
  parse arg server, fileName
  replicaText = SwapReplId(DbId.2.1)
  flags = DbId.2.2
  select
    when wordpos('REPLFLG_PRIORITY_HI', flags) > 0 then priority = 'High'
    when wordpos('REPLFLG_PRIORITY_MED', flags) > 0 then priority = 'Medium'
    when wordpos('REPLFLG_PRIORITY_LOW', flags) > 0 then priority = 'Low'
    otherwise priority = flags
  end
  uniqueId = newUniqueId(replicaText)
  drop DocStem.
  DocStem.2.0 = 0
  k = addItems('Form', 'TYPE_TEXT', 'Database', '',,
               'Title', 'TYPE_TEXT', DbId.1, '',,
               'ReplicaId', 'TYPE_TEXT', replicaText, '',,
               'Priority', 'TYPE_TEXT', priority, '',,
               'PurgeInterval', 'TYPE_NUMBER', DbId.2.3, '',,
               'Filename', 'TYPE_TEXT', fileName, '',,
               'Server', 'TYPE_TEXT', server, '',,
               'UniqueId', 'TYPE_TEXT', uniqueId, '',,
               'ReplFlags', 'TYPE_TEXT_LIST', '', '')
  DocStem.2.k.3.0 = words(flags)
  do w = 1 to words(flags)
    DocStem.2.k.3.w = word(flags, w)
  end
  call addItem 'Incomplete', 'TYPE_TEXT', 'YES'
  if DryRun then result = 0
  else call zephlink 'DocWrite', ACLManDbId, 'DocStem', 'NEW'
  if result <> 0 then do
    call log 9000, 'createNewDatabaseEntry, DocWrite'
    call showError
    return 0
  end
  DbDoc.1 = DocStem.7.1
  DbDoc.2 = DocStem.7.2
  DbDoc.3 = uniqueId
  DbDoc.4 = fileName
  DbDoc.5 = DocStem.1
  return 1

/* A unique ID no definition has yet: the replica ID, the day and the second,
   and a counter when that is taken already. The IDs made in this run are
   kept as tails of uniqueIdsMade. (a list searched word by word cost a run
   time that grew with the square of its databases). */
newUniqueId: procedure expose (CommonGlobals) uniqueIdsMade.
  parse arg replicaText
  base = replicaText'-'date('B')'-'time('S')
  candidate = base
  do counter = 2
    if symbol('uniqueIdsMade.candidate') \== 'VAR' then do
      key.0 = 1
      key.1.1 = 'TYPE_TEXT'
      key.1.2 = candidate
      if DryRun then call dryDefinitionDocument candidate
      else call zephlink 'DatabaseSearchByView', ACLManDbId, '$UniqueId', 'key', 'noteId'
      ZEPHLINK_last_error.0 = 0
      if result <> 0 then leave
    end
    candidate = base'-'counter
  end
  uniqueIdsMade.candidate = 1
  return candidate

CreateNewACLEntry: procedure expose (CommonGlobals) DbDoc.
  parse arg group, level, createFlag, deleteFlag
  drop DocStem.
  DocStem.2.0 = 0
  call addItems 'Form', 'TYPE_TEXT', 'ACLEntry', '',,
                '$REF', 'TYPE_DOCREF_LIST', '', '',,
                'DatabaseName', 'TYPE_TEXT', DbDoc.4, '',,
                'Group', 'TYPE_TEXT', group, 'FIELD_SUMMARY FIELD_NAMES',,
                'AccessType', 'TYPE_TEXT', substr(level, lastpos('_', level) + 1), '',,
                'UniqueID', 'TYPE_TEXT', DbDoc.3, '',,
                'ACLdelete', 'TYPE_TEXT', word('NO YES', 1 + (deleteFlag \== 'ACL_FLAG_NODELETE')), '',,
                'ACLcreate', 'TYPE_TEXT', word('NO YES', 1 + (createFlag \== 'ACL_FLAG_NOCREATE')), ''
  call referenceAt 2
  if DryRun then result = 0
  else call zephlink 'DocWrite', ACLManDbId, 'DocStem', 'NEW'
  if result = 0 then return 1
  call log 9000, 'CreateNewACLEntry, DocWrite'
  call showError
  return 0

CreateNewRoleEntry: procedure expose (CommonGlobals) DbDoc. CurrentACL.
  parse arg role, slot
  drop DocStem.
  DocStem.2.0 = 0
  call addItems 'Form', 'TYPE_TEXT', 'Role', '',,
                '$REF', 'TYPE_DOCREF_LIST', '', '',,
                'DatabaseName', 'TYPE_TEXT', DbDoc.4, '',,
                'RoleName', 'TYPE_TEXT', role, '',,
                'Group', 'TYPE_TEXT_LIST', '', 'FIELD_SUMMARY FIELD_NAMES',,
                'UniqueID', 'TYPE_TEXT', DbDoc.3, '',,
                'RoleNr', 'TYPE_NUMBER', slot, ''
  call referenceAt 2
  do e = 0 to CurrentACL.1.role.0
    DocStem.2.5.3.e = CurrentACL.1.role.e
  end
  if DryRun then result = 0
  else call zephlink 'DocWrite', ACLManDbId, 'DocStem', 'NEW'
  if result = 0 then return 1
  call log 9000, 'CreateNewRoleEntry, DocWrite'
  call showError
  return 0

/* Appends a field to DocStem, to be added; returns its position. */
addItem: procedure expose DocStem.
  parse arg name, type, value, flags
  if flags == '' then flags = 'FIELD_SUMMARY'
  k = DocStem.2.0 + 1
  DocStem.2.0 = k
  DocStem.2.k.1 = name
  DocStem.2.k.2 = type
  DocStem.2.k.3 = value
  DocStem.2.k.4 = flags
  DocStem.2.k.5 = 'ADD'
  return k

/* Appends fields to DocStem as addItem does, one for each four arguments
   (name, type, value, flags); returns the position of the last. */
addItems: procedure expose DocStem.
  k = DocStem.2.0
  do a = 1 to arg() by 4
    k = k + 1
    DocStem.2.k.1 = arg(a)
    DocStem.2.k.2 = arg(a + 1)
    DocStem.2.k.3 = arg(a + 2)
    if arg(a + 3) == '' then DocStem.2.k.4 = 'FIELD_SUMMARY'
    else DocStem.2.k.4 = arg(a + 3)
    DocStem.2.k.5 = 'ADD'
  end
  DocStem.2.0 = k
  return k

/* The $REF field at position k: a reference to the definition's database document. */
referenceAt: procedure expose DocStem. DbDoc.
  k = arg(1)
  DocStem.2.k.3.0 = 1
  DocStem.2.k.3.1.1 = DbDoc.1
  DocStem.2.k.3.1.2 = DbDoc.2
  return

/* The value of a field of a definition document; a definition that lacks it
   cannot be used, and the procedure ends. It runs among its caller's
   variables (every caller exposes the globals) and sets none of its own but
   QRMWanted. A text or number field found through the index of DocStem's
   field names is taken here, leaving what getItemFromDocStem leaves. */
requiredItem:
  QRMWanted = translate(arg(1))
  if DocStem.9N == DocStem.2.0 then if symbol('DocStem.9I.QRMWanted') == 'VAR' then do
    QRMIndex = DocStem.9I.QRMWanted
    if DocStem.2.QRMIndex.2 == 'TYPE_TEXT' | DocStem.2.QRMIndex.2 == 'TYPE_NUMBER' then
      if translate(DocStem.2.QRMIndex.1) == QRMWanted then do
        QRMError = 'OK'
        GlobalHelpStem.0 = 1
        GlobalHelpStem.1 = DocStem.2.QRMIndex.3
        return GlobalHelpStem.1
      end
  end
  call getItemFromDocStem arg(1)
  if QRMIndex = 0 then do
    call log 11000, 'Did not find 'arg(1)' in Document'
    signal ErrorExit
  end
  if GlobalHelpStem.0 = 0 then return ''
  return GlobalHelpStem.1

/* Finds the field of DocStem with this name (in any case): QRMIndex its
   position (0: none), QRMError "OK" or "Field not found", GlobalHelpStem.0
   the number of values and GlobalHelpStem.k the values (texts and numbers;
   other types give none). Elements of GlobalHelpStem. beyond its count are
   left as they were (every reader stops at the count): dropping the stem
   cost more than the rest of a look-up. */
getItemFromDocStem: procedure expose DocStem. QRMIndex QRMError GlobalHelpStem.
  GlobalHelpStem.0 = 0
  /* The first position of each field name (in capitals), made once per
     document, in tails DocRead and DocWrite leave alone: DocStem.9N the
     number of fields indexed, DocStem.9I.N the position of name N. Every
     DocRead here fills a dropped stem (the index goes with it); a stem that
     grew is indexed again. */
  if DocStem.9N \== DocStem.2.0 then do
    if \datatype(DocStem.2.0, 'W') then do
      QRMIndex = 0
      QRMError = 'Field not found'
      return 0
    end
    do k = DocStem.2.0 to 1 by -1
      at = translate(DocStem.2.k.1)
      DocStem.9I.at = k
    end
    DocStem.9N = DocStem.2.0
  end
  QRMIndex = 0
  QRMError = 'Field not found'
  wanted = translate(arg(1))
  /* The loop is left, not returned from: a RETURN from inside it kept some
     of Regina's memory for every look-up (a korvante run grew by about
     1 KiB a database). */
  if symbol('DocStem.9I.wanted') == 'VAR' then
    do k = DocStem.9I.wanted to DocStem.2.0
      if translate(DocStem.2.k.1) \== wanted then iterate
      type = DocStem.2.k.2
      if type == 'TYPE_NUMBER' | type == 'TYPE_TEXT' then do
        GlobalHelpStem.0 = 1
        GlobalHelpStem.1 = DocStem.2.k.3
      end
      else if type == 'TYPE_TEXT_LIST' then
        do e = 0 to DocStem.2.k.3.0
          GlobalHelpStem.e = DocStem.2.k.3.e
        end
      QRMError = 'OK'
      QRMIndex = k
      leave
    end
  return QRMIndex

/* The text form of a replica ID (8 bytes): its 16 hexadecimal digits, high
   half first, as two groups of 8 joined by ":". */
SwapReplId: procedure
  digits = c2x(reverse(arg(1)))
  return left(digits, 8)':'substr(digits, 9, 8)

/* Shows the failure in QRMError and the texts ZEPHLINK left, then clears them. */
showError: procedure expose (CommonGlobals)
  call clearProgress
  say QRMError || ' ' || ' : Errorline: ' || SIGL
  if datatype(ZEPHLINK_last_error.0, 'W') then
    do k = 1 to ZEPHLINK_last_error.0
      say 'ERROR: 'ZEPHLINK_last_error.k' (line: 'SIGL')'
    end
  ZEPHLINK_last_error.0 = 0
  return

log: procedure expose LogLevel Progress.
  parse arg number, text
  if number < LogLevel then return
  if Progress.width \== 0 then call clearProgress
  say 'ACLMAN.'number text
  return

/* The progress line on standard error, "korvante: D of N databases", when
   korvante found standard error to be a terminal; rewritten in place, and
   cleared before every line of the log (which may go to the same terminal).
   With a third argument the line is left standing, ended. */
showProgress: procedure expose Progress.
  parse arg done, total, final
  if \Progress.show then return
  text = 'korvante:' done 'of' total 'databases'
  if final \== '' then text = text final
  call charout '<stderr>', '0D'x || left(text, max(length(text), Progress.width))
  Progress.width = length(text)
  if final \== '' then do
    call lineout '<stderr>', ''
    Progress.width = 0
  end
  return

clearProgress: procedure expose Progress.
  if \datatype(Progress.width, 'W') then return
  if Progress.width = 0 then return
  call charout '<stderr>', '0D'x || copies(' ', Progress.width) || '0D'x
  Progress.width = 0
  return
