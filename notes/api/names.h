/* Names of the Notes runtime: distinguished names in their two forms, and the
 * Soundex code of a text. A hierarchical name is canonical with its labels
 * ("CN=John Smith/OU=Sales/O=Acme/C=US") and abbreviated without them
 * ("John Smith/Sales/Acme/US"); a name of one component without a label is a
 * flat name. The rules are docs/guide/07-utilities.md's. No call needs NotesInit;
 * every call is thread-safe and reads nothing but its arguments. */
#ifndef NOTESRT_API_NAMES_H
#define NOTESRT_API_NAMES_H

#include "notes_types.h"

#define MAXUSERNAME 256 /* bytes of a name buffer: 255 characters and the NUL */

/* Converts inName to its abbreviated form into outName (outSize bytes; the
 * text is NUL-terminated) and its length into *outLength (may be null).
 * templateName (canonical or abbreviated; null or "" for none): when inName
 * lies in exactly the organization path of the template, only its common name
 * is kept ("CN=Ann/O=Acme" under "CN=Me/O=Acme" gives "Ann"). A null inName
 * counts as "". flags must be 0. Returns 0; ERR_BAD_PARAMETER for a null
 * outName, outSize 0 or flags not 0; ERR_NAME_TOO_LONG when the result does not
 * fit (outName then holds ""). Never cuts a name. */
NOTESAPI STATUS DNAbbreviate(DWORD flags, const char *templateName, const char *inName, char *outName,
                             WORD outSize, WORD *outLength);

/* Converts inName to its canonical form, as DNAbbreviate does the other way.
 * Components without a label take it by place: the first CN, the last O, a
 * last one of two characters C (with O before it) when the organization path
 * has two or more parts, the others OU; a leading "/" means no common name
 * ("/Sales/Acme" is "OU=Sales/O=Acme"); a leading "*" stays unlabelled. A flat
 * name stays flat unless a hierarchical template gives it its organization
 * path ("Ann" under "CN=Me/O=Acme" gives "CN=Ann/O=Acme"). Labels come out in
 * upper case, blanks around components and labels are removed, empty
 * components are dropped. Results and statuses as DNAbbreviate's. */
NOTESAPI STATUS DNCanonicalize(DWORD flags, const char *templateName, const char *inName, char *outName,
                               WORD outSize, WORD *outLength);

/* Whether the two names are the same name: equal canonical forms without
 * regard to case. Null counts as "". */
NOTESAPI BOOL DNEqual(const char *name1, const char *name2);

#define SOUNDEX_CODE_SIZE 5 /* a letter, three digits and the NUL */

/* Writes the Soundex code of the textLength bytes at text into retCode
 * (SOUNDEX_CODE_SIZE bytes, NUL-terminated): the first ASCII letter in upper
 * case and three digits (b f p v 1; c g j k q s x z 2; d t 3; l 4; m n 5; r 6),
 * letters of one code next to each other or separated only by h or w counted
 * once, vowels and y separating, every other byte ignored, zeros filling up:
 * "Robert" R163, "Ashcraft" A261, "Lee" L000. A text without letters (or a
 * null text) gives "". Returns 0, or ERR_BAD_PARAMETER for a null retCode. */
NOTESAPI STATUS OSSoundex(const char *text, WORD textLength, char *retCode);

#endif
