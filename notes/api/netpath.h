/* Network paths of the Notes runtime: "port!!server!!file", "server!!file" or
 * a plain "file", taken apart and put together; and whether a server name
 * names the local server (NOTES.INI ServerName). Parts are copied as they are
 * (no case change, no blanks removed): a path is text here, never opened. */
#ifndef NOTESRT_API_NETPATH_H
#define NOTESRT_API_NETPATH_H

#include "notes_types.h"

#define MAXPORTNAME 16 /* bytes of a port name buffer, NUL included */

/* Splits path at its "!!" separators into the port, server and file parts,
 * each into its buffer (retX: xSize bytes, NUL-terminated; a null buffer is
 * not wanted). A missing part is "". Returns 0; ERR_BAD_PARAMETER for a null
 * path; ERR_NETPATH_INVALID for more than three parts; ERR_NETPATH_TOO_LONG
 * when a wanted part does not fit its buffer (parts are never cut). On failure
 * every given buffer holds "". */
NOTESAPI STATUS OSPathNetParse(const char *path, char *retPort, WORD portSize, char *retServer,
                               WORD serverSize, char *retFile, WORD fileSize);

/* Builds the path of file on server through port into retPath (pathSize
 * bytes, NUL-terminated): "port!!server!!file", "server!!file" without a port,
 * and the file alone without a server (a port alone names nothing and is left
 * out). Null parts count as "". Returns 0; ERR_BAD_PARAMETER for a null
 * retPath or pathSize 0, or a part holding "!!" (or a "!" next to a
 * separator, which would move it when the path is taken apart); ERR_NETPATH_TOO_LONG when the
 * path does not fit (retPath then holds ""). */
NOTESAPI STATUS OSPathNetConstruct(const char *port, const char *server, const char *file, char *retPath,
                                   WORD pathSize);

/* Whether serverName names the local server. 1 when NOTES.INI has a
 * ServerName and serverName is null or "", or the same name (canonical forms
 * equal, case ignored: "Srv/Acme" and "CN=Srv/O=Acme"), or a lone common name
 * equal to the local server's ("srv"). 0 otherwise, and before NotesInit. */
NOTESAPI BOOL OSIsLocalServer(const char *serverName);

#endif
