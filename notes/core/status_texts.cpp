// The texts of the runtime's statuses, one row per error number, sorted by
// number. OSLoadString looks them up; a status the runtime returns must have
// a row here (a unit test checks the ones status.h names).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "notes/api/status.h"

namespace {

// Turns a status number into an English message in the caller's buffer. A constant table, ordered
// by number, pairs numbers with texts, and a compile-time check keeps the order on which the
// binary search in OSLoadString relies. A call reduces the code with ERR, searches the table,
// falls back to a text showing the number when there is no row, then copies as much as the buffer
// takes and closes it with a NUL. Nothing here changes at run time, so threads need no lock, and
// messages can be had before NotesInit and after NotesTerm.
struct StatusText {
  // The sort key. It is compared with the result of ERR(code), not with the code as passed in, so
  // a row has to hold the number in that reduced form or the search will not match it.
  STATUS number;
  // A string literal, so it lives as long as the process and is never freed. It must not be null,
  // because the lookup measures it with strlen. The text is copied as it stands and not used as a
  // format: a percent sign in it would reach the caller unchanged.
  const char *text;
};

// A new row goes where its number belongs, not beside the rows it resembles in subject; in the
// wrong place it stops the build at the assertion below. The array is constexpr because that
// assertion reads it during compilation, which also means that it needs no start-up code and can
// be used by static constructors. The texts are plain ASCII, so cutting one at a byte, as
// OSLoadString does for a short buffer, cannot split a character.
constexpr StatusText kStatusTexts[] = {
    {ERR_MEMORY, "Insufficient memory"},
    {ERR_BAD_HANDLE, "Invalid or freed memory handle"},
    {ERR_HANDLE_LOCKED, "Memory handle is still locked"},
    {ERR_NOT_INITIALIZED, "The Notes runtime has not been started"},
    {ERR_ALREADY_INITIALIZED, "The Notes runtime has already been started"},
    {ERR_TOO_MANY_HANDLES, "Too many memory handles are in use"},
    {ERR_BAD_SIZE, "Invalid memory size requested"},
    {ERR_NOTES_INI, "NOTES.INI cannot be found, read or written"},
    {ERR_DATA_DIRECTORY, "The Notes data directory cannot be made or reached"},
    {ERR_BAD_PARAMETER, "Invalid parameter"},
    {ERR_BAD_DBHANDLE, "Invalid database handle: not open, already closed, or not a database handle"},
    {ERR_NOT_NSF, "File is not a database"},
    {ERR_FILE_NOT_FOUND, "File does not exist"},
    {ERR_DAMAGED_DB, "Database is damaged (truncated or corrupt) and cannot be used; it was left unchanged"},
    {ERR_DB_BUSY, "Database is busy: another process kept it locked too long; try again"},
    {ERR_FILE_EXISTS, "File already exists"},
    {ERR_IS_DIRECTORY, "The path names a directory, not a database"},
    {ERR_PATH_TOO_LONG, "Path name is too long"},
    {ERR_ACCESS_DENIED, "Access to the file or directory is denied"},
    {ERR_DB_READONLY, "Database can only be read: the file may not be written"},
    {ERR_SERVER_NOT_LOCAL, "Unable to reach the server: only databases of the local server can be opened"},
    {ERR_NEWER_FORMAT, "Database was written by a newer version of the Notes runtime"},
    {ERR_DIRECTORY_HANDLE, "The handle names a directory; this call needs a database"},
    {ERR_NOT_DIRECTORY, "The path or handle does not name a directory"},
    {ERR_REPLICA_NOT_FOUND, "No database with that replica ID was found"},
    {ERR_DBINFO_TOO_LONG, "Database information is too long: title and the other fields together may have at most 127 characters"},
    {ERR_DBINFO_BAD_TEXT, "Database information may not contain line ends"},
    {ERR_BAD_DBCLASS, "Unknown database class"},
    {ERR_DB_IO, "Error reading or writing the database file"},
    {ERR_DISK_FULL, "Disk is full"},
    {ERR_DB_IN_USE, "Database is open, in this or another process; close it first"},
    {ERR_INVALID_NOTE, "Invalid or nonexistent document"},
    {ERR_BAD_NOTEHANDLE, "Invalid note handle: not open, already closed, or not a note handle"},
    {ERR_CONFLICT, "Someone else modified this document since it was opened"},
    {ERR_DUPLICATE_UNID, "Another document in the database has the same universal ID"},
    {ERR_OBJECT_NOT_FOUND, "Object does not exist in the database"},
    {ERR_BAD_IDTABLE, "Invalid ID table handle"},
    {ERR_BAD_ITEM_NAME, "Invalid item name: it must have 1 to 255 characters"},
    {ERR_SEARCH_FORMULA, "The selection formula of a search is not a memory handle holding a compiled formula"},
    {ERR_SEARCH_FLAGS, "Search options do not fit the handle: file-type searches need a directory handle"},
    {ERR_ITEM_NOT_FOUND, "Note item not found"},
    {ERR_NOTE_DELETED, "Document has been deleted"},
    {ERR_NO_MODIFIED_NOTES, "No documents have been modified since the specified time."},
    {ERR_BAD_BLOCKID, "Invalid item block: the item was deleted, its note closed, or it belongs to another note"},
    {ERR_DUPLICATE_ITEMS, "The document has several items of one name; save it with UPDATE_DUPLICATES to keep them"},
    {ERR_NEW_ITEM_NAMES, "The document holds an item name not yet used in this database (UPDATE_NAME_KEY_WARNING)"},
    {ERR_NOT_FILE_ATTACHMENT, "The item is not a file attachment"},
    {ERR_ATTACHMENT_DAMAGED, "The attachment's data is damaged: it does not give back the file recorded"},
    {ERR_ATTACHMENT_TOO_LARGE, "The file is too large to attach: attachments must be smaller than 4 GB"},
    {ERR_COMPRESSION_UNAVAILABLE, "The attachment is compressed and the compression library (zlib) cannot be loaded"},
    {ERR_BAD_LIST, "Invalid list: its entries do not fit its length"},
    {ERR_LIST_ENTRY, "List entry number is beyond the entries of the list"},
    {ERR_LIST_FULL, "No room left in the list: its block is full or it would exceed 65535 bytes or entries"},
    {ERR_FILE_IO, "Error reading or writing the file"},
    {ERR_BAD_COLLECTION, "Invalid collection handle: not open, already closed, or not a collection handle"},
    {ERR_NOT_A_VIEW, "The note is not a view"},
    {ERR_VIEW_DESIGN, "The view's design is not valid: a column option that is no option, or a formula that does not compile"},
    {ERR_NO_VIEW_INDEX, "The view has no index yet, and it was not to be created"},
    {ERR_BAD_KEY, "Invalid key: its lengths do not add up, or it has more values than the view has sorted columns"},
    {ERR_BAD_NAVIGATOR, "Invalid navigator for reading view entries"},
    {ERR_BAD_POSITION, "The position names no entry of this collection"},
    {ERR_VIEW_OTHER_DATABASE, "The view and its documents must be in the same database"},
    {ERR_NOT_FOUND, "Entry not found in index"},
    {ERR_NO_SUCH_PRIVILEGE, "No such privilege name has been defined"},
    {ERR_TD_INVALID, "Invalid time/date value"},
    {ERR_TD_WILDCARD, "The time/date is a wildcard or lacks the date or time needed"},
    {ERR_TD_OUT_OF_RANGE, "Time/date is outside the years 1 to 9999"},
    {ERR_TD_BUFFER_TOO_SMALL, "Buffer too small for the time/date text"},
    {ERR_TD_BAD_FORMAT, "Invalid time/date text format"},
    {ERR_TD_NO_TEXT, "No time or date in the text"},
    {ERR_TD_NOT_TIMEDATE, "Unable to interpret the text as a time or date"},
    {ERR_TD_BAD_DATE, "Invalid date: the day, month or year is out of range"},
    {ERR_TD_BAD_TIME, "Invalid time: the hour, minute or second is out of range"},
    {ERR_TD_BAD_ZONE, "Unknown time zone in the time/date text"},
    {ERR_TD_EXTRA_TEXT, "Unexpected characters after the time/date in the text"},
    {ERR_NAME_TOO_LONG, "The converted name is too long for its buffer"},
    {ERR_NETPATH_TOO_LONG, "The network path or one of its parts is too long"},
    {ERR_NETPATH_INVALID, "Invalid network path: use file, server!!file or port!!server!!file"},
    {ERR_ENV_NAME_INVALID, "Invalid NOTES.INI variable name"},
    {ERR_ENV_VALUE_INVALID, "Invalid NOTES.INI variable value: too long, or holding a line end"},
    {ERR_CONSOLE_NOT_LOCAL, "Unable to reach the server console: only the local server (ServerName in NOTES.INI) answers"},
    {ERR_DIRECTORY_ENTRY_EXISTS, "The directory already holds a document of that kind and name"},
    {ERR_FORMULA_COMPILATION, "Formula compilation error"},
    {ERR_FORMULA_UNKNOWN_FUNCTION, "No @function of that name exists"},
    {ERR_FORMULA_ARGUMENT_COUNT, "Wrong number of arguments for @function"},
    {ERR_FORMULA_MISSING_OPERAND, "Formula: an operand is missing"},
    {ERR_FORMULA_MISSING_OPERATOR, "Formula: an operator or semicolon is missing"},
    {ERR_FORMULA_MISSING_PAREN, "Formula: a closing parenthesis is missing"},
    {ERR_FORMULA_UNTERMINATED, "Formula: a text or time constant is not terminated"},
    {ERR_FORMULA_BAD_CHARACTER, "Formula: invalid character"},
    {ERR_FORMULA_BAD_NUMBER, "Formula: invalid number constant"},
    {ERR_FORMULA_BAD_TIME, "Formula: invalid time or date constant"},
    {ERR_FORMULA_BAD_ASSIGNMENT, "Formula: := needs a field or variable name on its left"},
    {ERR_FORMULA_MISPLACED_KEYWORD, "Formula: SELECT, FIELD and REM may only begin a statement"},
    {ERR_FORMULA_REM_TEXT, "Formula: REM must be followed by a text constant"},
    {ERR_FORMULA_FIELD_NAME_ARGUMENT, "Formula: this @function needs a field name as its argument"},
    {ERR_FORMULA_TOO_DEEP, "Formula is nested too deeply"},
    {ERR_FORMULA_TOO_LARGE, "Formula is too large"},
    {ERR_FORMULA_EMPTY, "Formula is empty"},
    {ERR_FORMULA_BAD_FORM, "Compiled formula is damaged or of an unknown version"},
    {ERR_FORMULA_LIMIT, "Formula evaluation exceeds the limit on list size, text size or work"},
    {ERR_FORMULA_CONTEXT, "The document could not be read for the formula"},
    {ERR_FT_NOT_INDEXED, "The database is not full-text indexed"},
    {ERR_FT_QUERY_SYNTAX, "The full-text query is not understandable"},
    {ERR_FT_STOP_FILE, "The stop-word file cannot be found or read"},
    {ERR_FT_BAD_SEARCH, "Invalid full-text search handle"},
    {ERR_FT_NEEDS_PSW, "SENTENCE and PARAGRAPH need a full-text index made with sentence and paragraph breaks (FT_INDEX_PSW)"},
    {ERR_FT_TOO_MANY_TERMS, "A wildcard of the full-text query matches too many words; make it longer"},
    {ERR_ID_NOT_FOUND, "The ID file cannot be found or read"},
    {ERR_ID_DAMAGED, "The file is not an ID file, or the ID file is damaged"},
    {ERR_ID_EXISTS, "An ID file of that name already exists"},
    {ERR_ID_WRITE, "The ID file cannot be written"},
    {ERR_ID_WRONG_PASSWORD, "Wrong password (passwords are case sensitive)"},
    {ERR_ID_BAD_NAME, "Invalid name for an ID: empty, too long or holding a line end"},
    {ERR_ID_NEWER_FORMAT, "The ID file was written by a newer version of the runtime"},
    {ERR_ID_CERT_INVALID, "The ID's certificate is not valid: it does not match the ID, or its signature does not verify"},
    {ERR_ID_EXPIRED, "The ID's certificate has expired"},
    {ERR_ID_UNTRUSTED, "The ID is certified by an organization this server does not trust"},
    {ERR_ID_NOT_CERTIFIER, "The ID file is not a certified organization or organizational unit certifier"},
    {ERR_ID_PASSWORD_SHORT, "The password is shorter than the minimum password length"},
    {ERR_REG_NEEDS_CERTIFIER, "A hierarchical ID or an organizational unit certifier can only be registered with a certifier"},
    {ERR_REG_SELF_CERTIFIED, "An organization certifier certifies itself: register it without a certifier"},
    {ERR_REG_BAD_CONTEXT, "Invalid certifier context handle"},
    {ERR_REG_MISSING_VALUE, "A name or ID file path that the registration needs is missing"},
    {ERR_ACL_BAD_HANDLE, "Invalid access control list handle: not an ACL, or already freed"},
    {ERR_ACL_ENTRY_NOT_FOUND, "Name not found in the access control list"},
    {ERR_ACL_ENTRY_EXISTS, "The access control list already has an entry of that name"},
    {ERR_ACL_BAD_NAME, "Invalid access control list entry name: it must have 1 to 255 characters and no control characters"},
    {ERR_ACL_BAD_LEVEL, "Invalid access level: levels run from No Access (0) to Manager (6)"},
    {ERR_ACL_DEFAULT_ENTRY, "The -Default- entry of an access control list cannot be deleted or renamed"},
    {ERR_ACL_BAD_ROLE_NAME, "Invalid role name: at most 16 characters (brackets around it not counted), no brackets or control characters inside"},
    {ERR_ACL_BAD_ROLE_SLOT, "Invalid role number: roles are numbered 0 to 79"},
    {ERR_ACL_DUPLICATE_ROLE, "Two roles of the access control list have the same name; the list was not stored"},
    {ERR_ACL_NO_MANAGER, "The access control list gives no entry Manager access (the -Default- entry counts); it was not stored"},
    {ERR_NOACCESS, "You are not authorized to access that database"},
    {ERR_NOT_AUTHORIZED_READ, "You are not authorized to read documents in this database (Depositor access)"},
    {ERR_NOT_AUTHORIZED_CREATE, "You are not authorized to create documents in this database"},
    {ERR_NOT_AUTHORIZED_EDIT, "You are not authorized to edit this document: it needs Editor access, or Author access with your name in an author item"},
    {ERR_NOT_AUTHORIZED_DELETE, "You are not authorized to delete this document"},
    {ERR_NOT_AUTHORIZED_DESIGN, "You are not authorized to change the design of this database: it needs Designer access"},
    {ERR_NOT_AUTHORIZED_ACL, "You are not authorized to change the access control list of this database: it needs Manager access"},
    {ERR_NOT_AUTHORIZED_SETTINGS, "You are not authorized to change the information or replication settings of this database: they need Manager access"},
    {ERR_NOT_AUTHORIZED_DBDELETE, "You are not authorized to delete this database: it needs Manager access"},
};

// Without this order the binary search could pass over a row that exists and report a known status
// as unknown, with no other sign of trouble. The check fails only where a row's number is lower
// than that of the row before it. Two neighbours with the same number pass, and the lookup then
// gives the text of the first, so a repeated number has to be noticed by whoever adds it.
static_assert(std::is_sorted(std::begin(kStatusTexts), std::end(kStatusTexts),
                             [](const StatusText &a, const StatusText &b) { return a.number < b.number; }));

}  // namespace

// Returns the number of bytes written without the closing NUL, not the full length of the message,
// so a result of bufferLength - 1 may mean that the text was cut. The module handle is ignored:
// the texts come from the table above whichever handle is passed. A status without a row is no
// failure; it gives a made-up text and its length. The caller owns the buffer, which must have
// room for bufferLength bytes.
NOTESAPI WORD OSLoadString(DHANDLE /*hModule*/, STATUS code, char *buffer, WORD bufferLength) {
  // With no room even for the NUL nothing is written. This test also protects the subtraction
  // below: for a bufferLength of 0, bufferLength - 1u would wrap round to a huge limit and the
  // whole text would be copied.
  if (buffer == nullptr || bufferLength == 0) return 0;
  // Everything below uses the reduced number, the search as well as the text for an unknown
  // status, so the number a caller reads there can differ from the code it passed.
  const STATUS number = ERR(code);
  // Finds the first row whose number is not below the one wanted. That is the matching row if
  // there is one, otherwise the next higher row, or the end of the table when the number is above
  // them all. The comparison takes a row and a bare number, so no dummy StatusText has to be built
  // for the search.
  const auto row = std::lower_bound(std::begin(kStatusTexts), std::end(kStatusTexts), number,
                                    [](const StatusText &entry, STATUS n) { return entry.number < n; });
  // Large enough for the fallback: its fixed part has 21 characters, a 32-bit number adds at most
  // 10 digits and the NUL one more, 32 bytes in all. It is declared outside the branch that fills
  // it because text may still point to it at the copy below.
  char unknown[48];
  const char *text = unknown;
  // The end test must come first, since the end position is no row and may not be read. The number
  // must then be compared as well: a number that falls between two rows lands on the higher one,
  // and without the comparison the caller would get the message of a different error.
  if (row != std::end(kStatusTexts) && row->number == number) text = row->text;
  else std::snprintf(unknown, sizeof unknown, "Unknown Notes status %u", static_cast<unsigned>(number));
  // One byte is kept back for the NUL. For "Disk is full", 12 characters, a buffer of 8 gives
  // min(12, 7) = 7, so the caller gets "Disk is" and a result of 7; a buffer of 13 or more takes
  // it whole. A buffer of 1 gets just the NUL and the result 0. The type is spelled out because
  // the two arguments have different types, from which std::min could not deduce one.
  const size_t length = std::min<size_t>(std::strlen(text), bufferLength - 1u);
  std::memcpy(buffer, text, length);
  // The copy above leaves out the source's own NUL, so the text is closed here, cut or not. The
  // index is at most bufferLength - 1, the last byte of the buffer.
  buffer[length] = '\0';
  // The cast loses nothing: the length is below bufferLength, which is itself a WORD.
  return static_cast<WORD>(length);
}
