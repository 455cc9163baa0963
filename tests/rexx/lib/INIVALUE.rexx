/* INIVALUE: a NOTES.INI value of a test case's data directory, read from the
   file itself (the last line that sets it), "(none)" when unset.
   value = iniValue(caseDirectory, name) */
parse arg case, name
file = case'/notes.ini'
value = '(none)'
do while lines(file) > 0
  parse value linein(file) with key '=' rest
  if translate(key) == translate(name) then value = rest
end
call stream file, 'c', 'close'
return value
