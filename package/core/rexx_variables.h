// REXX variable access for the operations: set and fetch one variable of the
// calling REXX program, name rules, readers (argument or variable to number,
// text or bytes), setters and argument copies. The road to the pool is the
// link of variable_pool_link.h; texts go to the error context.
// Worker process only; single thread, no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/core/rexx_saa.h"
#include "package/core/variable_pool_link.h"

namespace talvorin {

// ---------------------------------------------------------------------------
// Limits and statuses

inline constexpr size_t kMaxVariableNameLength = 250;
// Callers build names in buffers of this size (250 characters, NUL, one spare).
inline constexpr size_t kVariableNameBufferSize = 252;
// Arguments and values longer than this are refused by argCopy and the readers.
inline constexpr size_t kMaxArgumentCopyLength = 65529;
// formatDouble writes at most this many bytes, NUL included.
inline constexpr size_t kFormatDoubleBufferSize = 36;

// Fetch statuses (results of fetchRexxVar). Any other value is the OR of the
// variable-pool flags below, 0x02 removed.
inline constexpr uint32_t kFetchOk = 0;
inline constexpr uint32_t kFetchNotSet = 1;   // the pool then returns the name as value
inline constexpr uint32_t kBadVariableName = 8;  // name invalid or longer than 250 (set too)
// A request that never reached the variable pool (no link installed, or the
// relay could not carry it). Never an OR of pool flags, since 0x02 is removed.
inline constexpr uint32_t kTransferFailed = 59;

// Variable-pool flags as the interpreter returns them.
inline constexpr uint32_t kPoolNewVariable = 0x01;
inline constexpr uint32_t kPoolLastVariable = 0x02;
inline constexpr uint32_t kPoolTruncated = 0x04;
inline constexpr uint32_t kPoolBadName = 0x08;
inline constexpr uint32_t kPoolOutOfMemory = 0x10;
inline constexpr uint32_t kPoolBadFunction = 0x80;

// Read statuses (results of every reader).
inline constexpr int kReadOk = 0;
inline constexpr int kReadFailed = 1;          // any other error
inline constexpr int kReadNoValue = 2;         // not set or empty, and no default allowed
inline constexpr int kReadTooLarge = 3;        // value too large, or it could not be copied
inline constexpr int kReadDefaultTooLarge = 4; // default longer than the field (fixed readers)

// ---------------------------------------------------------------------------
// Primitives

// Sets the variable name (nameLength bytes; an embedded NUL ends the name) to
// value (valueLength bytes; value may be null only when valueLength is 0).
// Returns 0; kBadVariableName (8) when the name is null, longer than 250 or not a
// valid name (no text); kTransferFailed (59) when the request could not be
// carried (no text); otherwise the pool's flags without 0x01 and 0x02, after
// adding the name and "SET REXX VAR:Error setting previous rexx variable".
uint32_t setRexxVar(const char *name, size_t nameLength, const char *value, size_t valueLength);
// The same with a NUL-terminated name.
uint32_t setRexxVar(const char *name, const char *value, size_t valueLength);

// Sends the sets the link holds back. A set that failed there adds its name
// and "SET REXX VAR:Error setting previous rexx variable" and records 200000
// (the failing argument is no longer known) as the call's error code.
// publishLastError calls it first, so a late failure still fails the call.
void flushRexxVariables();

// Fetches the variable named by the NUL-terminated name into *value (emptied
// first; it then owns the copy, possibly empty, and releases it when destroyed
// or reset). Returns the fetch status: 0; kFetchNotSet (1, *value then holds
// what the pool returned, the variable's name); 8 when the name is longer than
// 250 (no text) or invalid (adds the name and "GET REXX VAR:Invalid variable
// name"); 59 when the request could not be carried (no text); otherwise the
// pool flags without 0x02, after adding the name, "SET REXX VAR:Error setting
// previous rexx variable" and one text per flag 0x04, 0x08, 0x10, 0x80.
uint32_t fetchRexxVar(const char *name, FetchedValue *value);
// The same with a counted name or an argument: the name is copied and its
// leading and trailing blanks removed first (the argument is not changed).
uint32_t fetchRexxVar(const char *name, size_t nameLength, FetchedValue *value);
uint32_t fetchRexxVar(const RXSTRING &name, FetchedValue *value);

// Tells the link that the variables named will be fetched soon, so that it
// can fetch them together (one relay round trip instead of one each). Names
// that fetchRexxVar would refuse are left out (they fail when fetched). Only
// speed changes: every later fetchRexxVar answers as it would without it.
void prefetchRexxVariables(const std::vector<std::string> &names);

// ---------------------------------------------------------------------------
// Names

// Whether name (length bytes, or up to an embedded NUL) is a valid variable
// name: first character a letter, "!", "?" or "_"; every further one a letter,
// a digit, "!", ".", "?" or "_". The length limit is not checked here.
bool isValidVariableName(const char *name, size_t length);

// Writes stem "." n into buffer (kVariableNameBufferSize bytes; it may already
// hold the stem) and returns 0. Returns 1 when the stem is null, empty or
// longer than 250 (adds the stem, if present, and "Previous variable name is
// too long"), or when the finished name is longer than 250 (adds the finished
// name and the same text); the buffer is then unchanged. The stem is stemLength
// bytes, cut at an embedded NUL.
int stemElementName(char *buffer, const char *stem, size_t stemLength, uint32_t n);
int stemElementName(char *buffer, const char *stem, uint32_t n);  // NUL-terminated stem
// The stem is an argument; its leading and trailing blanks are removed in place first.
int stemElementName(char *buffer, RXSTRING &stem, uint32_t n);

// Cuts name right after its last dot (the dot stays) and returns 0; returns 1
// and leaves name unchanged when it holds no dot.
int stemPrefix(char *name);

// Removes leading and trailing blanks (0x20 only) in place. The argument form
// keeps its pointer, moves the bytes and updates the length; a null pointer is
// left alone.
void trimBlanks(char *text);
void trimBlanks(RXSTRING &argument);

// ---------------------------------------------------------------------------
// Readers
//
// Every reader reads a value: an argument (pass kFetchOk as fetch status), or
// a fetched value with its fetch status. A value is present when the status is
// 0 and it is not empty; it is then converted. Otherwise, when the status is 0
// or 1 and defaultAllowed, the output is the default. Otherwise the result is
// kReadNoValue (status 0 or 1) or kReadFailed. The output is written only when
// the result is kReadOk. On failure the reader adds one text:
//   2 "REXX Variable is not set, default not allowed."
//   3 "String value in previouse rexx variable is too large."
//   else "Error Getting previous variable from Rexx"
// Values longer than kMaxArgumentCopyLength are too large (3), except for
// readBytes, which has no limit.
//
// Numbers (no reader reports a malformed number):
//   readLong: white space, optional sign, digits up to the first non-digit;
//     no digits gives 0; beyond the range gives 2147483647 / -2147483648.
//   readULong: the same; a "-" negates modulo 2^32; beyond the range 4294967295.
//   readUShort: the same without range check; the low 16 bits are kept.
//   readDouble: white space, optional sign, digits, optional fraction and
//     exponent; anything else gives 0; beyond the range gives +-DBL_MAX.

int readLong(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, int32_t defaultValue,
             int32_t *out);
int readULong(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
              uint32_t defaultValue, uint32_t *out);
int readUShort(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
               uint16_t defaultValue, uint16_t *out);
int readDouble(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed, double defaultValue,
               double *out);

// *out receives a copy of the value's bytes (out.c_str() is the NUL-terminated
// text), or of the NUL-terminated defaultText (empty when defaultText is null).
int readString(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
               const char *defaultText, std::string *out);

// *out receives a plain copy of the value's bytes (no size limit), or of the
// default's defaultLength bytes (defaultBytes may be null only when
// defaultLength is 0). Texts: 2 the not-set text, any other failure (also a
// copy that cannot be allocated, 3) "Error Getting previous variable from Rexx".
int readBytes(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
              const char *defaultBytes, size_t defaultLength, std::string *out);

// Fills field (fieldSize bytes) with the value's bytes, zero-filled behind
// them; a value longer than the field gives 3. The default's bytes are copied
// the same way. A default longer than the field gives kReadDefaultTooLarge (4)
// with "Size of default buffer larger than target max size", before anything else.
int readFixed(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
              const char *defaultBytes, size_t defaultLength, void *field, size_t fieldSize);

// A parse conversion: turns text (NUL-terminated) into *value; returns 0, or
// the read status to report. It may add texts of its own (flag-list parsers do).
using ParseConversion = std::function<int(const char *text, int32_t *value)>;

// Reads the value as text (a missing value as "") and hands it to convert,
// whose non-zero result is the read status. When defaultAllowed and the text is
// empty, the default is taken and convert is not called; when no default is
// allowed an empty or unset value reaches convert as "".
int readConverted(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
                  int32_t defaultValue, const ParseConversion &convert, int32_t *out);
// The same, adding no text of its own (convert may still add its texts).
int readConvertedSilent(const RXSTRING &value, uint32_t fetchStatus, bool defaultAllowed,
                        int32_t defaultValue, const ParseConversion &convert, int32_t *out);

// Variable readers: fetch the variable named by the NUL-terminated name and
// read it as the matching reader does. A fetch status of 8 ends the reader with
// kReadFailed and no further text. On any other failure the reader adds the
// name and then the text of the read status (the matching reader's own text is
// not added as well). The fetched value is released before returning.
int varLong(const char *name, bool defaultAllowed, int32_t defaultValue, int32_t *out);
int varULong(const char *name, bool defaultAllowed, uint32_t defaultValue, uint32_t *out);
int varUShort(const char *name, bool defaultAllowed, uint16_t defaultValue, uint16_t *out);
int varDouble(const char *name, bool defaultAllowed, double defaultValue, double *out);
int varString(const char *name, bool defaultAllowed, const char *defaultText, std::string *out);
int varBytes(const char *name, bool defaultAllowed, const char *defaultBytes, size_t defaultLength,
             std::string *out);
// Returns 0 at once when fieldSize is 0; returns 4 with "Size of default buffer
// larger than target max size" before fetching when the allowed default is
// longer than the field.
int varFixed(const char *name, bool defaultAllowed, const char *defaultBytes, size_t defaultLength,
             void *field, size_t fieldSize);
int varConverted(const char *name, bool defaultAllowed, int32_t defaultValue,
                 const ParseConversion &convert, int32_t *out);

// ---------------------------------------------------------------------------
// Setters
//
// Each returns 0 or the setRexxVar result (or the render result); on failure
// each adds the name and then "Previous variable name is too long", whatever
// the cause. A failing setter leaves the variable as it was.

uint32_t setVarBytes(const char *name, const char *bytes, size_t length);
uint32_t setVarText(const char *name, const char *text);  // NUL-terminated; null sets ""
uint32_t setVarLong(const char *name, int32_t value);     // signed decimal
uint32_t setVarULong(const char *name, uint32_t value);   // unsigned decimal
uint32_t setVarDouble(const char *name, double value);    // as formatDouble writes it

// A render conversion: writes the text form of value into *text; returns 0, or
// non-zero on failure (flag renderers return -1 when out of memory).
using RenderConversion = std::function<int(int32_t value, std::string *text)>;
// Renders value and sets the text; when the render fails nothing is set and its
// result is returned (as a uint32_t, so -1 reads as 0xFFFFFFFF).
uint32_t setVarRendered(const char *name, int32_t value, const RenderConversion &render);

// The same, the name given by an argument (copied as it is; no trimming).
uint32_t setVarBytes(const RXSTRING &name, const char *bytes, size_t length);
uint32_t setVarText(const RXSTRING &name, const char *text);
uint32_t setVarLong(const RXSTRING &name, int32_t value);
uint32_t setVarULong(const RXSTRING &name, uint32_t value);
uint32_t setVarDouble(const RXSTRING &name, double value);
uint32_t setVarRendered(const RXSTRING &name, int32_t value, const RenderConversion &render);

// Sets the result variable named by an operation's argument: removes the
// argument's leading and trailing blanks in place and calls setRexxVar with the
// value bytes; returns its result and adds no text of its own. The operation
// turns a failure into its result code 200000 + the argument's position.
uint32_t setArgNamedVar(RXSTRING &nameArgument, const char *value, size_t length);

// ---------------------------------------------------------------------------
// Argument copies

// A copy of the argument's bytes (c_str() NUL-terminated); nullopt when the
// argument's pointer is null (or the copy cannot be allocated).
std::optional<std::string> argToCString(const RXSTRING &argument);

// *out := a copy of the argument's bytes (empty for a null pointer); returns 0.
// Returns 1 when the length exceeds 65529 ("REXX data is too large to
// process"), -1 when memory cannot be allocated ("Memory Allocation Error");
// *out is then unchanged.
int argCopy(std::string *out, const RXSTRING &argument);

// Copies the argument's bytes into field and zero-fills the rest (a value that
// fills the field exactly has no NUL); returns 0. Returns 1 with "Parameter
// value was too long for datatype" when the argument is longer than fieldSize
// (field unchanged).
int argToField(const RXSTRING &argument, void *field, size_t fieldSize);
// The same into a buffer of maxLength + 1 bytes: the bytes, zeros up to
// maxLength, and a NUL at buffer[maxLength], so the text is always terminated.
int argToFieldTerminated(const RXSTRING &argument, char *buffer, size_t maxLength);

// ---------------------------------------------------------------------------
// Numbers as text

// Writes value rounded to 15 significant digits into buffer
// (kFormatDoubleBufferSize bytes): "0" for zero; plain notation when the
// absolute value is at least 0.1 and has at most 14 digits before the point
// (trailing zeros and a final point dropped: 2, 0.5, 123.25); otherwise one
// digit, the other digits after a point (trailing zeros and a bare point
// dropped), "e", the exponent's sign and at least two exponent digits (5e-02,
// 1e+20). Negative values begin with "-". Infinities and NaN give "inf",
// "-inf" and "nan".
void formatDouble(char *buffer, double value);

}  // namespace talvorin
