/* EXPECT: the shared check of the end-to-end tests (regina finds external
   routines by their upper-cased name, hence the file name).
   fails = fails + expect(what, actual, wanted)
   Returns 0 when actual == wanted; otherwise prints a FAIL line and returns 1. */
parse arg what, actual, wanted
if actual == wanted then return 0
say 'FAIL' what': got <'actual'> (length' length(actual)'), wanted <'wanted'> (length' length(wanted)')'
return 1
