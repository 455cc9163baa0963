/* The server console of the Notes runtime: commands sent to a server and its
 * answer. The runtime answers for the local server (NOTES.INI ServerName) the
 * commands of docs/guide/07-utilities.md: SHOW SERVER, SHOW DIRECTORY, SHOW
 * TIME and HELP, words abbreviated down to their shortest unambiguous form.
 * An unknown command is answered with the console's own error text. */
#ifndef NOTESRT_API_CONSOLE_H
#define NOTESRT_API_CONSOLE_H

#include "notes_types.h"

/* Runs command (case ignored, blanks between words free) on serverName ("" or
 * null: the local server) and returns its answer in a memory block,
 * *retResponse: the text with a NUL after it; lines end in "\n". The caller
 * frees the block with OSMemFree. Returns 0 (also for an unknown command);
 * ERR_NOT_INITIALIZED before NotesInit; ERR_BAD_PARAMETER for a null command
 * or retResponse; ERR_CONSOLE_NOT_LOCAL for any server that is not the local
 * one (or when NOTES.INI names no server); ERR_MEMORY. *retResponse is
 * NULLHANDLE on failure. */
NOTESAPI STATUS NSFRemoteConsole(const char *serverName, const char *command, DHANDLE *retResponse);

#endif
