/* Identities of the Notes runtime: ID files (docs/formats/id-file.md) and the
 * ID the running runtime works under. An ID file holds a canonical name, its
 * type, a license identifier, the certifier's name, an expiration, a key pair
 * whose private key is sealed under the password (when it has one), and the
 * certificate chain that registration (registration.h) signed for it up to an
 * organization certifier; it is created mode 0600. ID files of the earlier
 * format (a name and a password hash, no key) still open, as uncertified IDs,
 * and are never rewritten. NotesInit loads the ID that NOTES.INI KeyFileName
 * names (relative paths are relative to the data directory) and verifies its
 * chain: a forged, edited, expired or foreign-certified ID stops the start
 * with its status. When KeyFileName names none it creates "user.id" for the
 * login user (a flat name, no password, uncertified) and names it. The loaded
 * ID stays the session's until NotesTerm, whatever KeyFileName says
 * meanwhile. Thread-safe. */
#ifndef NOTESRT_API_IDENTITY_H
#define NOTESRT_API_IDENTITY_H

#include "names.h"
#include "notes_types.h"
#include "timedate.h"

/* ID types. */
#define KFM_IDFILE_TYPE_FLAT 0    /* a flat (non-hierarchical) user or server */
#define KFM_IDFILE_TYPE_STD 1     /* a hierarchical user or server */
#define KFM_IDFILE_TYPE_ORG 2     /* an organization certifier */
#define KFM_IDFILE_TYPE_ORGUNIT 3 /* an organizational unit certifier */
#define KFM_IDFILE_TYPE_DERIVED 4 /* an ID derived from another */

typedef struct {
  BYTE ID[8];
} LICENSEID;

/* The user-information function of SECKFMUserInfo. */
#define KFM_ui_GetUserInfo 1

/* Answers for the ID the runtime runs under: its canonical name into retName
 * (MAXUSERNAME + 1 bytes, NUL-terminated; null: not wanted) and its license
 * identifier into *retLicense (null: not wanted). Returns 0;
 * ERR_NOT_INITIALIZED before NotesInit; ERR_BAD_PARAMETER for a function other
 * than KFM_ui_GetUserInfo. */
NOTESAPI STATUS SECKFMUserInfo(WORD function, char *retName, LICENSEID *retLicense);

/* How far the ID the runtime runs under is vouched for, and whether this
 * server vouches for any. *retCertified (null: not wanted) is TRUE when the ID
 * holds a certificate chain that was verified when it was taken into use, up
 * to an organization certifier that this server trusts (the organization at
 * the root of the server ID's chain; any organization when the server has no
 * certifier); FALSE for an ID file of the earlier format, which holds no
 * certificate. retOrganization (MAXUSERNAME + 1 bytes, null: not wanted)
 * receives the canonical name of that organization certifier ("O=Acme"), ""
 * when not certified. *retServerHasCertifier (null: not wanted) is TRUE when
 * the ID that NOTES.INI ServerKeyFileName named at NotesInit is certified, or
 * names a file that exists but cannot be verified (then nothing is trusted):
 * through this server's server paths an uncertified ID then gets no more than
 * -Default- access, whatever name it claims. Returns 0; ERR_NOT_INITIALIZED
 * before NotesInit. Thread-safe. */
NOTESAPI STATUS SECKFMGetCertification(BOOL *retCertified, char *retOrganization, BOOL *retServerHasCertifier);

/* What an ID file tells without its password. */
typedef struct {
  WORD Type;                    /* KFM_IDFILE_TYPE_ */
  char Name[MAXUSERNAME];       /* canonical */
  char Certifier[MAXUSERNAME];  /* canonical; "" for a self-certified ID */
  LICENSEID License;
  TIMEDATE Created;
  TIMEDATE Expiration;          /* both words all ones: the ID does not expire */
  BOOL HasPassword;
} ID_FILE_INFO;

/* Creates the ID file path (relative: to the data directory once NotesInit
 * has run, else to the current directory) for name (stored canonical), of
 * type (KFM_IDFILE_TYPE_), naming certifier (null or "": itself) as its
 * certifier. Only an organization certifier (KFM_IDFILE_TYPE_ORG naming
 * itself) is certified here, by itself; any other ID made here holds no
 * certificate and is uncertified (REGNewServer and REGNewWorkstation make
 * certified ones). With
 * password (null or "": none), expiring at *expiration (null or the wildcard:
 * never). A fresh license identifier is drawn. The file is written whole or
 * not at all, mode 0600, never over an existing file. Returns 0;
 * ERR_ID_BAD_NAME (name or certifier empty, longer than 255 characters in
 * canonical form, or holding a line end); ERR_BAD_PARAMETER (null path, type
 * beyond 4, an expiration that is a time without a date); ERR_ID_EXISTS;
 * ERR_ID_WRITE. A password costs the hash's full work (a fraction of a second). */
NOTESAPI STATUS IDCreateFile(const char *path, WORD type, const char *name, const char *certifier,
                             const char *password, const TIMEDATE *expiration);

/* Reads what the ID file at path (relative as for IDCreateFile) tells into
 * *retInfo. Returns 0; ERR_BAD_PARAMETER for null arguments; ERR_ID_NOT_FOUND;
 * ERR_ID_DAMAGED for a file that is not an ID file or is damaged;
 * ERR_ID_NEWER_FORMAT. */
NOTESAPI STATUS IDReadFile(const char *path, ID_FILE_INFO *retInfo);

/* Checks password against the ID file at path: 0 when it is the ID's password
 * (an ID without password takes only null or ""); ERR_ID_WRONG_PASSWORD;
 * the statuses of IDReadFile. Each check costs the hash's full work. */
NOTESAPI STATUS IDCheckPassword(const char *path, const char *password);

#endif
