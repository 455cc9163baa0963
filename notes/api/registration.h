/* Registration: certifier contexts and the registration of certifiers,
 * servers and users (docs/guide/13-registration.md tables every value). A
 * registration makes a key pair, a certificate signed by the certifier of the
 * context (an organization certifier signs its own), the ID file (mode 0600,
 * never over an existing file) and the Certifier, Server or Person document
 * of the data directory's names.nsf, as the option bits ask. All calls need
 * NotesInit (ERR_NOT_INITIALIZED). Passwords are taken as texts or digests and
 * never stored, logged or put into a message. Thread-safe. */
#ifndef NOTESRT_API_REGISTRATION_H
#define NOTESRT_API_REGISTRATION_H

#include "notes_types.h"
#include "timedate.h"

/* The digest a certifier context is given instead of the password. */
#define REG_PASSWORD_DIGEST_SIZE 49
/* The message buffer of the registration calls: a sentence on failure, "" on success. */
#define REG_MESSAGE_SIZE 256

/* Registration option bits. */
#define REG_CREATE_ID_FILE_NOW 0x0001     /* make the key pair, certificate and ID file now */
#define REG_USA_REQUESTED 0x0002          /* accepted; every ID has the same key strength */
#define REG_CREATE_MAIL_FILE_NOW 0x0004   /* a user's Notes mail database, made now */
#define REG_CREATE_DIRECTORY_ENTRY 0x0008 /* write the directory document */
#define REG_OKAY_TO_MODIFY_ID 0x0010      /* accepted; an existing ID file is never modified */
#define REG_OKAY_TO_MODIFY_DIRECTORY 0x0020 /* replace a directory document of the same name */

/* Mail systems of a user. */
#define REG_MAILSYSTEM_NOTES 0
#define REG_MAILSYSTEM_CCMAIL 1
#define REG_MAILSYSTEM_VIMMAIL 2
#define REG_MAILSYSTEM_NONE 100

typedef WORD HCERTIFIER; /* a certifier context; 0 is none */

/* The digest of password (null: ""), into retDigest (REG_PASSWORD_DIGEST_SIZE
 * bytes). Returns 0; ERR_BAD_PARAMETER for a null retDigest. */
NOTESAPI STATUS SECHashPassword(const char *password, BYTE *retDigest);

/* Takes the certifier ID file certIdFile (relative: to the data directory)
 * into use: read, its chain verified (and trusted by this server, as at
 * NotesInit), of type ORG or ORGUNIT, and its private key unsealed with
 * digest (null: the ID has no password). Certificates issued through the
 * context expire at *expiration (null or the wildcard: never). logFile (null
 * or "": none) is appended one line per registration (time, kind, name, ID
 * file, status; never a password), made mode 0600 when missing. Returns 0
 * with the certifier's canonical name in retCertifierName (MAXUSERNAME + 1
 * bytes; may be null), the context in *retContext, in *retHierarchical TRUE
 * (may be null) and in *retFileVersion the ID file's version (may be null).
 * Statuses: ERR_BAD_PARAMETER, ERR_ID_NOT_FOUND, ERR_ID_DAMAGED,
 * ERR_ID_NOT_CERTIFIER, ERR_ID_WRONG_PASSWORD, ERR_ID_CERT_INVALID,
 * ERR_ID_EXPIRED, ERR_ID_UNTRUSTED, ERR_TOO_MANY_HANDLES. */
NOTESAPI STATUS SECKFMGetCertifierCtx(const char *certIdFile, const BYTE *digest, const char *logFile,
                                      const TIMEDATE *expiration, char *retCertifierName, HCERTIFIER *retContext,
                                      WORD *retHierarchical, WORD *retFileVersion);

/* Frees a context and wipes its key. 0; ERR_REG_BAD_CONTEXT. */
NOTESAPI STATUS SECKFMFreeCertifierCtx(HCERTIFIER context);

/* The three registrations. Texts may be null (not given). regServer: the
 * server whose directory receives the document, null, "" or this server
 * (another: ERR_SERVER_NOT_LOCAL). idFile is needed with REG_CREATE_ID_FILE_NOW
 * and is relative to the data directory. A password shorter than
 * minPasswordLength characters is refused (ERR_ID_PASSWORD_SHORT); an empty
 * one makes an ID without password. reserved texts must be null or "" and the
 * pointer arguments null. On failure retMessage (REG_MESSAGE_SIZE bytes, may
 * be null) says what failed in a sentence and nothing made stays behind.
 * Statuses besides those named: ERR_BAD_PARAMETER (a type the registration
 * does not make, a reserved value given), ERR_REG_BAD_CONTEXT,
 * ERR_REG_NEEDS_CERTIFIER, ERR_REG_SELF_CERTIFIED, ERR_REG_MISSING_VALUE,
 * ERR_ID_BAD_NAME, ERR_ID_EXISTS, ERR_ID_WRITE, ERR_DIRECTORY_ENTRY_EXISTS,
 * the directory's and the database's statuses. */

/* A certifier: idType KFM_IDFILE_TYPE_ORG (O=organization, /C=country when
 * given; certifies itself, context must be 0) or KFM_IDFILE_TYPE_ORGUNIT
 * (OU=orgUnit under the context's certifier). */
NOTESAPI STATUS REGNewCertifier(HCERTIFIER context, WORD idType, const char *regServer, const char *country,
                                const char *organization, const char *orgUnit, const char *password,
                                const char *idFile, const char *comment, const char *reserved1,
                                const char *reserved2, const char *reserved3, const char *reserved4, WORD flags,
                                WORD reserved5, WORD minPasswordLength, void *reserved6, char *retMessage);

/* A server: idType KFM_IDFILE_TYPE_STD (CN=serverName under the context's
 * certifier) or KFM_IDFILE_TYPE_FLAT (serverName alone; certified when a
 * context is given). */
NOTESAPI STATUS REGNewServer(HCERTIFIER context, WORD idType, const char *regServer, const char *serverName,
                             const char *domain, const char *password, const char *idFile, const char *administrator,
                             const char *network, const char *comment, const char *reserved1, const char *reserved2,
                             const char *reserved3, WORD flags, WORD minPasswordLength, void *reserved4,
                             char *retMessage);

/* A user: idType as for a server; the common name is firstName, middleInitial
 * and lastName joined by blanks (lastName required). With
 * REG_CREATE_MAIL_FILE_NOW and mail system REG_MAILSYSTEM_NOTES the mail
 * database mailFile is made on this server with the user as Manager and
 * -Default- at No Access. */
NOTESAPI STATUS REGNewWorkstation(HCERTIFIER context, WORD idType, const char *regServer, const char *lastName,
                                  const char *firstName, const char *middleInitial, const char *password,
                                  const char *idFile, const char *mailServer, const char *mailFile,
                                  const char *shortName, WORD mailSystem, const char *comment, const char *otherName,
                                  const char *reserved1, WORD flags, WORD minPasswordLength, void *reserved2,
                                  char *retMessage);

#endif
