/* Start and end of the Notes runtime in a process, and where its data lives.
 * NotesInit finds NOTES.INI ($NOTES_INI; else notes.ini in $NOTES_DATA; else
 * ./notes.ini when present; else $HOME/notesdata/notes.ini), creates it (and its
 * directory) with defaults when missing, and takes the data directory from its
 * Directory= line (default: the directory holding NOTES.INI). */
#ifndef NOTESRT_API_RUNTIME_H
#define NOTESRT_API_RUNTIME_H

#include "notes_types.h"

/* Starts the runtime. 0, or ERR_ALREADY_INITIALIZED when it runs already,
 * ERR_NOTES_INI or ERR_DATA_DIRECTORY when NOTES.INI or the data directory
 * cannot be found, made or read, or a status of identity.h when the ID that
 * KeyFileName names cannot be loaded (or, naming none, made). A failed start
 * leaves nothing started: the next NotesInit may try again. */
NOTESAPI STATUS NotesInit(void);

/* Ends the runtime; ERR_NOT_INITIALIZED when it was not started. */
NOTESAPI STATUS NotesTerm(void);

/* Whether NotesInit has succeeded and NotesTerm has not run since. */
NOTESAPI BOOL NotesIsInitialized(void);

/* Database, note and collection handles follow one sequence in a process. A
 * process that takes the place of an earlier one (a new worker of the same REXX
 * program) passes it the earlier one's last handle, so that a handle kept from
 * the earlier process is refused instead of naming another database: the next
 * handles continue after it. OSGetHandleSequence gives the last handle given
 * out (0 while none has been); OSSetHandleSequence takes one before the first
 * handle is given out: 0, or ERR_BAD_PARAMETER after that or for a value that
 * no such handle has. Both work before NotesInit. */
NOTESAPI WORD OSGetHandleSequence(void);
NOTESAPI STATUS OSSetHandleSequence(WORD last);

#define MAXPATH 1024

/* Full path of NOTES.INI / of the data directory, NUL-terminated, into a
 * buffer of MAXPATH bytes. ERR_NOT_INITIALIZED before NotesInit (the buffer
 * then holds an empty string). */
NOTESAPI STATUS OSGetNotesIniPath(char *buffer);
NOTESAPI STATUS OSGetDataDirectory(char *buffer);

#endif
