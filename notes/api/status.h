/* Statuses of the Notes runtime and their texts.
 * A STATUS holds the error number in its low 14 bits: the package in bits 8 to 13
 * and the code within the package in bits 0 to 7; bit 14 marks an error that
 * happened on a remote system. Every status the runtime returns has an English
 * text that OSLoadString gives. Numbers other callers rely on are fixed here. */
#ifndef NOTESRT_API_STATUS_H
#define NOTESRT_API_STATUS_H

#include "notes_types.h"

#define STS_REMOTE 0x4000
#define ERR_MASK 0x3FFF
#define PKG_MASK 0x3F00
#define ERR(status) ((STATUS)((status) & ERR_MASK))

/* Package bases (status AND PKG_MASK). */
#define PKG_MAIN 0x0000
#define PKG_OS 0x0100
#define PKG_NSF 0x0200
#define PKG_NIF 0x0300
#define PKG_MISC 0x0400
#define PKG_FORMULA 0x0500
#define PKG_ODS 0x0600
#define PKG_SERVER 0x0900
#define PKG_NETWORK 0x0A00
#define PKG_BSAFE 0x1700
#define PKG_SECURE 0x1900

/* Runtime and operating system (PKG_OS). */
#define ERR_MEMORY (PKG_OS + 1)          /* insufficient memory */
#define ERR_BAD_HANDLE (PKG_OS + 2)      /* invalid or freed memory handle */
#define ERR_HANDLE_LOCKED (PKG_OS + 3)   /* handle still locked at free */
#define ERR_NOT_INITIALIZED (PKG_OS + 4) /* the runtime has not been started */
#define ERR_ALREADY_INITIALIZED (PKG_OS + 5)
#define ERR_TOO_MANY_HANDLES (PKG_OS + 6)
#define ERR_BAD_SIZE (PKG_OS + 7)        /* size of 0 or beyond the limit */
#define ERR_NOTES_INI (PKG_OS + 8)       /* NOTES.INI cannot be read or written */
#define ERR_DATA_DIRECTORY (PKG_OS + 9)  /* data directory cannot be made or reached */
#define ERR_BAD_PARAMETER (PKG_OS + 10)

/* Databases, notes, objects and ID tables (PKG_NSF). */
#define ERR_BAD_DBHANDLE (PKG_NSF + 1)      /* invalid, closed or foreign database handle */
#define ERR_NOT_NSF (PKG_NSF + 2)           /* the file is not a database */
#define ERR_FILE_NOT_FOUND (PKG_NSF + 3)    /* no file or directory of that name */
#define ERR_DAMAGED_DB (PKG_NSF + 4)        /* a database file that is truncated or damaged */
#define ERR_DB_BUSY (PKG_NSF + 5)           /* held by another process beyond the busy wait */
#define ERR_FILE_EXISTS (PKG_NSF + 6)       /* create without force over an existing file */
#define ERR_IS_DIRECTORY (PKG_NSF + 7)      /* a database call given a directory path */
#define ERR_PATH_TOO_LONG (PKG_NSF + 8)     /* path beyond MAXPATH - 1, or a component beyond 255 */
#define ERR_ACCESS_DENIED (PKG_NSF + 9)     /* the operating system refuses access */
#define ERR_DB_READONLY (PKG_NSF + 10)      /* a change to a file that may only be read */
#define ERR_SERVER_NOT_LOCAL (PKG_NSF + 11) /* SERVER!!path with a server that is not this one */
#define ERR_NEWER_FORMAT (PKG_NSF + 12)     /* a file written by a newer runtime */
#define ERR_DIRECTORY_HANDLE (PKG_NSF + 13) /* a database call given a directory handle */
#define ERR_NOT_DIRECTORY (PKG_NSF + 14)    /* a directory call given a database */
#define ERR_REPLICA_NOT_FOUND (PKG_NSF + 15)
#define ERR_DBINFO_TOO_LONG (PKG_NSF + 16)  /* the four information fields exceed 127 bytes */
#define ERR_DBINFO_BAD_TEXT (PKG_NSF + 17)  /* an information field holding a line end */
#define ERR_BAD_DBCLASS (PKG_NSF + 18)
#define ERR_DB_IO (PKG_NSF + 19)            /* the file cannot be read or written */
#define ERR_DISK_FULL (PKG_NSF + 20)
#define ERR_DB_IN_USE (PKG_NSF + 21)        /* delete or replace of a database some process holds open */
#define ERR_INVALID_NOTE (PKG_NSF + 22)     /* no note of that NOTEID or UNID */
#define ERR_BAD_NOTEHANDLE (PKG_NSF + 23)   /* invalid, closed or foreign note handle */
#define ERR_CONFLICT (PKG_NSF + 24)         /* the note was saved by someone else since it was opened */
#define ERR_DUPLICATE_UNID (PKG_NSF + 25)   /* another note of the database has that UNID */
#define ERR_OBJECT_NOT_FOUND (PKG_NSF + 26)
#define ERR_BAD_IDTABLE (PKG_NSF + 27)      /* a handle that is no ID table */
#define ERR_BAD_ITEM_NAME (PKG_NSF + 28)    /* item name empty or longer than 255 bytes */
#define ERR_SEARCH_FORMULA (PKG_NSF + 29)   /* a search formula handle that holds no compiled formula */
#define ERR_SEARCH_FLAGS (PKG_NSF + 30)     /* search options that do not fit the handle */

/* Items, text lists and file attachments (PKG_NSF, item.h). */
#define ERR_BAD_BLOCKID (PKG_NSF + 72)             /* an item or value block that is not (or no longer) there */
#define ERR_DUPLICATE_ITEMS (PKG_NSF + 73)         /* several items of one name, saved without UPDATE_DUPLICATES */
#define ERR_NEW_ITEM_NAMES (PKG_NSF + 74)          /* UPDATE_NAME_KEY_WARNING and a name new to the database */
#define ERR_NOT_FILE_ATTACHMENT (PKG_NSF + 75)     /* the item is not a file attachment */
#define ERR_ATTACHMENT_DAMAGED (PKG_NSF + 76)      /* the object does not give back the file recorded */
#define ERR_ATTACHMENT_TOO_LARGE (PKG_NSF + 77)    /* a file of 4 GB or more */
#define ERR_COMPRESSION_UNAVAILABLE (PKG_NSF + 78) /* zlib cannot be loaded to expand an attachment */
#define ERR_BAD_LIST (PKG_NSF + 79)                /* a text list that does not fit its length */
#define ERR_LIST_ENTRY (PKG_NSF + 80)              /* a list entry number beyond the entries */
#define ERR_LIST_FULL (PKG_NSF + 81)               /* no room in the list's block, or beyond 65535 */
#define ERR_FILE_IO (PKG_NSF + 82)                 /* a file on disk cannot be read or written */

/* Views and their collections (PKG_NIF, view.h). */
#define ERR_BAD_COLLECTION (PKG_NIF + 1)      /* invalid, closed or foreign collection handle */
#define ERR_NOT_A_VIEW (PKG_NIF + 2)          /* the note is no view note */
#define ERR_VIEW_DESIGN (PKG_NIF + 3)         /* design items that do not make a view */
#define ERR_NO_VIEW_INDEX (PKG_NIF + 4)       /* no index yet, and OPEN_DO_NOT_CREATE */
#define ERR_BAD_KEY (PKG_NIF + 5)             /* a key buffer that is not well formed */
#define ERR_BAD_NAVIGATOR (PKG_NIF + 6)       /* a navigator the runtime does not know */
#define ERR_BAD_POSITION (PKG_NIF + 7)        /* a position that names no entry of the collection */
#define ERR_VIEW_OTHER_DATABASE (PKG_NIF + 8) /* view and documents in different files */

/* Names, NOTES.INI variables and network paths (PKG_MISC). */
#define ERR_NAME_TOO_LONG (PKG_MISC + 0x60)       /* a converted name does not fit the caller's buffer */
#define ERR_NETPATH_TOO_LONG (PKG_MISC + 0x61)    /* a network path, or one of its parts, does not fit */
#define ERR_NETPATH_INVALID (PKG_MISC + 0x62)     /* more than three parts joined by "!!" */
#define ERR_ENV_NAME_INVALID (PKG_MISC + 0x63)    /* a NOTES.INI variable name that cannot be written */
#define ERR_ENV_VALUE_INVALID (PKG_MISC + 0x64)   /* a value with a line end, or longer than MAXENVVALUE */
#define ERR_CONSOLE_NOT_LOCAL (PKG_MISC + 0x65)   /* a console command for a server that is not this one */
#define ERR_DIRECTORY_ENTRY_EXISTS (PKG_MISC + 0x66) /* the directory holds a document of that form and name */

/* ID files and the current identity (PKG_BSAFE). */
#define ERR_ID_NOT_FOUND (PKG_BSAFE + 1)    /* no ID file at that path */
#define ERR_ID_DAMAGED (PKG_BSAFE + 2)      /* the file is not an ID file, or is damaged */
#define ERR_ID_EXISTS (PKG_BSAFE + 3)       /* an ID file is not created over an existing file */
#define ERR_ID_WRITE (PKG_BSAFE + 4)        /* the ID file cannot be written */
#define ERR_ID_WRONG_PASSWORD (PKG_BSAFE + 5)
#define ERR_ID_BAD_NAME (PKG_BSAFE + 6)     /* empty, too long or holding a line end */
#define ERR_ID_NEWER_FORMAT (PKG_BSAFE + 7) /* an ID file written by a newer runtime */
#define ERR_ID_CERT_INVALID (PKG_BSAFE + 8)     /* a certificate that does not match its ID or whose signature fails */
#define ERR_ID_EXPIRED (PKG_BSAFE + 9)          /* a certificate of the ID's chain has expired */
#define ERR_ID_UNTRUSTED (PKG_BSAFE + 10)       /* certified by an organization this server does not trust */
#define ERR_ID_NOT_CERTIFIER (PKG_BSAFE + 11)   /* not a certified organization or unit certifier */
#define ERR_ID_PASSWORD_SHORT (PKG_BSAFE + 12)  /* shorter than the minimum password length */
#define ERR_REG_NEEDS_CERTIFIER (PKG_BSAFE + 13) /* a hierarchical ID or unit registered without certifier */
#define ERR_REG_SELF_CERTIFIED (PKG_BSAFE + 14) /* an organization certifier registered with a certifier */
#define ERR_REG_BAD_CONTEXT (PKG_BSAFE + 15)    /* not a certifier context handle, or freed */
#define ERR_REG_MISSING_VALUE (PKG_BSAFE + 16)  /* a name or ID file path the registration needs is missing */

/* Access control lists and their enforcement (PKG_SECURE, acl.h). */
#define ERR_ACL_BAD_HANDLE (PKG_SECURE + 1)         /* a memory handle that holds no ACL */
#define ERR_ACL_ENTRY_NOT_FOUND (PKG_SECURE + 2)    /* no entry of that name */
#define ERR_ACL_ENTRY_EXISTS (PKG_SECURE + 3)       /* an entry of that name is there already */
#define ERR_ACL_BAD_NAME (PKG_SECURE + 4)           /* an entry name that is empty, too long or holds control characters */
#define ERR_ACL_BAD_LEVEL (PKG_SECURE + 5)          /* an access level above ACL_LEVEL_MANAGER */
#define ERR_ACL_DEFAULT_ENTRY (PKG_SECURE + 6)      /* deleting or renaming the -Default- entry */
#define ERR_ACL_BAD_ROLE_NAME (PKG_SECURE + 7)      /* a role name beyond 16 characters or holding brackets */
#define ERR_ACL_BAD_ROLE_SLOT (PKG_SECURE + 8)      /* a role number beyond 79 */
#define ERR_ACL_DUPLICATE_ROLE (PKG_SECURE + 9)     /* two role slots of one name, at store */
#define ERR_ACL_NO_MANAGER (PKG_SECURE + 10)        /* no entry of Manager level, at store */
#define ERR_NOACCESS (PKG_SECURE + 0x20)            /* the current ID has No Access to the database */
#define ERR_NOT_AUTHORIZED_READ (PKG_SECURE + 0x21)     /* Depositor access: documents cannot be read */
#define ERR_NOT_AUTHORIZED_CREATE (PKG_SECURE + 0x22)   /* no right to create documents */
#define ERR_NOT_AUTHORIZED_EDIT (PKG_SECURE + 0x23)     /* no right to change this document */
#define ERR_NOT_AUTHORIZED_DELETE (PKG_SECURE + 0x24)   /* no right to delete this document */
#define ERR_NOT_AUTHORIZED_DESIGN (PKG_SECURE + 0x25)   /* design notes need Designer access */
#define ERR_NOT_AUTHORIZED_ACL (PKG_SECURE + 0x26)      /* the ACL needs Manager access */
#define ERR_NOT_AUTHORIZED_SETTINGS (PKG_SECURE + 0x27) /* information and replication settings need Manager access */
#define ERR_NOT_AUTHORIZED_DBDELETE (PKG_SECURE + 0x28) /* deleting the database needs Manager access */

/* Numbers the package's operations rely on. */
#define ERR_ITEM_NOT_FOUND (PKG_NSF + 34)       /* 546 */
#define ERR_NOTE_DELETED (PKG_NSF + 37)         /* 549 */
#define ERR_NO_MODIFIED_NOTES (PKG_NSF + 60)    /* 572 */
#define ERR_NOT_FOUND (PKG_MISC + 4)            /* 1028 */
#define ERR_NO_SUCH_PRIVILEGE (PKG_MISC + 36)   /* 1060 */
#define ERR_FORMULA_COMPILATION (PKG_FORMULA + 1) /* 1281 */

/* Formula language (PKG_FORMULA). NSFFormulaCompile returns
 * ERR_FORMULA_COMPILATION and gives one of the compile codes below as the
 * compile error; decompiling and evaluating return the last three directly. */
#define ERR_FORMULA_UNKNOWN_FUNCTION (PKG_FORMULA + 2)  /* no @function of that name */
#define ERR_FORMULA_ARGUMENT_COUNT (PKG_FORMULA + 3)    /* wrong number of arguments */
#define ERR_FORMULA_MISSING_OPERAND (PKG_FORMULA + 4)   /* an operand was expected */
#define ERR_FORMULA_MISSING_OPERATOR (PKG_FORMULA + 5)  /* an operator or ';' was expected */
#define ERR_FORMULA_MISSING_PAREN (PKG_FORMULA + 6)     /* ')' was expected */
#define ERR_FORMULA_UNTERMINATED (PKG_FORMULA + 7)      /* text or time constant without its end */
#define ERR_FORMULA_BAD_CHARACTER (PKG_FORMULA + 8)     /* a character that begins no token */
#define ERR_FORMULA_BAD_NUMBER (PKG_FORMULA + 9)        /* malformed or out-of-range number */
#define ERR_FORMULA_BAD_TIME (PKG_FORMULA + 10)         /* [..] that is neither a time nor a keyword */
#define ERR_FORMULA_BAD_ASSIGNMENT (PKG_FORMULA + 11)   /* := without a name on its left */
#define ERR_FORMULA_MISPLACED_KEYWORD (PKG_FORMULA + 12) /* SELECT, FIELD or REM inside an expression */
#define ERR_FORMULA_REM_TEXT (PKG_FORMULA + 13)         /* REM without a text constant */
#define ERR_FORMULA_FIELD_NAME_ARGUMENT (PKG_FORMULA + 14) /* @IsAvailable without a field name */
#define ERR_FORMULA_TOO_DEEP (PKG_FORMULA + 15)         /* nested too deeply */
#define ERR_FORMULA_TOO_LARGE (PKG_FORMULA + 16)        /* compiled form or text beyond 65535 bytes */
#define ERR_FORMULA_EMPTY (PKG_FORMULA + 17)            /* no statement at all */
#define ERR_FORMULA_BAD_FORM (PKG_FORMULA + 18)         /* compiled form damaged or of another version */
#define ERR_FORMULA_LIMIT (PKG_FORMULA + 19)            /* list size, text size or work limit reached */
#define ERR_FORMULA_CONTEXT (PKG_FORMULA + 20)          /* the note could not be read */

/* Time-dates (PKG_MISC, 0x0440 to 0x045F): see timedate.h. */
#define ERR_TD_INVALID (PKG_MISC + 0x40)          /* words that are no TIMEDATE */
#define ERR_TD_WILDCARD (PKG_MISC + 0x41)         /* wildcard or value without what the call needs */
#define ERR_TD_OUT_OF_RANGE (PKG_MISC + 0x42)     /* beyond the years 1 to 9999 */
#define ERR_TD_BUFFER_TOO_SMALL (PKG_MISC + 0x43) /* text longer than the output buffer */
#define ERR_TD_BAD_FORMAT (PKG_MISC + 0x44)       /* a TFMT value out of range */
#define ERR_TD_NO_TEXT (PKG_MISC + 0x45)          /* empty text */
#define ERR_TD_NOT_TIMEDATE (PKG_MISC + 0x46)     /* text that is neither a date nor a time */
#define ERR_TD_BAD_DATE (PKG_MISC + 0x47)         /* day, month or year out of range in a text */
#define ERR_TD_BAD_TIME (PKG_MISC + 0x48)         /* hour, minute or second out of range in a text */
#define ERR_TD_BAD_ZONE (PKG_MISC + 0x49)         /* unknown time zone in a text */
#define ERR_TD_EXTRA_TEXT (PKG_MISC + 0x4A)       /* characters after the time-date in a text */

/* Full-text indexes and searches (PKG_FT, fulltext.h). */
#define PKG_FT 0x0F00
#define ERR_FT_NOT_INDEXED (PKG_FT + 1)    /* the database has no full-text index */
#define ERR_FT_QUERY_SYNTAX (PKG_FT + 2)   /* a query that does not parse (FTGetQueryError: where) */
#define ERR_FT_STOP_FILE (PKG_FT + 3)      /* the stop-word file cannot be found or read */
#define ERR_FT_BAD_SEARCH (PKG_FT + 4)     /* a handle that is no full-text search context */
#define ERR_FT_NEEDS_PSW (PKG_FT + 5)      /* SENTENCE or PARAGRAPH on an index without breaks */
#define ERR_FT_TOO_MANY_TERMS (PKG_FT + 6) /* a wildcard that matches too many words */

/* Writes the text of the error number of `code` (remote bit ignored) into
 * buffer, NUL-terminated and cut to bufferLength - 1 characters; returns the
 * text's length. An unknown number gives a text that names the number.
 * hModule is unused (0). Callable before NotesInit and from any thread. */
NOTESAPI WORD OSLoadString(DHANDLE hModule, STATUS code, char *buffer, WORD bufferLength);

#endif
