// The error context of the worker's current call: the text list, the
// collection switch and the call error code; the code table texts; the
// publication into ZEPHLINK_LAST_ERROR; and the texts of a failing Notes
// status. Setting the REXX variables is rexx_variables' work.
#include "package/core/error_context.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "notes/api/status.h"
#include "package/core/rexx_variables.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

struct ErrorContext {
  std::vector<std::string> texts;
  bool collecting = true;
  int32_t callErrorCode = 0;
};

ErrorContext &context() {
  static ErrorContext state;
  return state;
}

constexpr const char *kLastErrorStem = "ZEPHLINK_LAST_ERROR";
constexpr size_t kCodeTextSize = 100;
constexpr WORD kNotesTextSize = 500;

// Line-2 texts of the result codes above 65535, the first matching row wins.
// A row with a suffix base appends (code - base) in decimal.
struct CodeRow {
  int32_t low;
  int32_t high;
  const char *text;
  int32_t suffixBase;  // -1: no suffix
};
constexpr CodeRow kCodeTable[] = {
    {70000, 70000, "Must use NOTESINIT before any other Notes API function.", -1},
    {70001, 70001, "Notes already initialized, recommend using NotesTerm and then NotesInit", -1},
    {70002, 70002, "Invalid function, function not found in table", -1},
    {70003, 70003, "Notes Terminated, but DB_IDs were left open, API closed them", -1},
    {70004, 70004, "Internal Rexx error 1 adding db_ID to a list", -1},
    {70005, 70005, "Internal Rexx error 2 removing a db_ID from a list", -1},
    {70006, 70006, "Bad Buffer returned from LOTUS NOTES!!!", -1},
    {65536, 99999, "UNKNOWN REXX ERROR", -1},
    {100000, 199999, "Not enough parameters to the function", -1},
    {200000, 299999, "Error setting a REXX variable name specified in parameter: ", 200000},
    {300000, 399999, "Bad Parameter: ", 300000},
    {400000, 499999, "Memory error", -1},
    {500000, std::numeric_limits<int32_t>::max(), "UNKNOWN REXX ERROR", -1},
};

// Package names by the value of (status AND 0x3F00).
struct PackageName {
  uint16_t package;
  const char *name;
};
constexpr PackageName kPackageNames[] = {
    {0x0000, "PKG_MAIN"},      {0x0100, "PKG_OS"},         {0x0200, "PKG_NSF"},
    {0x0300, "PKG_NIF"},       {0x0400, "PKG_MISC"},       {0x0500, "PKG_FORMULA"},
    {0x0600, "PKG_ODS"},       {0x0700, "PKG_NEM"},        {0x0800, "PKG_CLIENT"},
    {0x0900, "PKG_SERVER"},    {0x0A00, "PKG_NETWORK"},    {0x0B00, "PKG_WMISC"},
    {0x0C00, "PKG_EDIT"},      {0x0D00, "PKG_VIEW"},       {0x0E00, "PKG_MAIL"},
    {0x1000, "PKG_DEBUG"},     {0x1100, "PKG_ROUTER"},     {0x1200, "PKG_NS"},
    {0x1300, "PKG_LOG"},       {0x1400, "PKG_XPC"},        {0x1600, "PKG_REPL"},
    {0x1700, "PKG_BSAFE"},     {0x1800, "PKG_DESK"},       {0x1900, "PKG_SECURE"},
    {0x1A00, "PKG_AGENT"},     {0x1B00, "PKG_COMPILER"},   {0x1C00, "PKG_NETDRV"},
    {0x2100, "PKG_OS2_BASE"},  {0x2200, "PKG_OS2_BASE2"},  {0x2300, "PKG_OS2_LANMAN"},
    {0x2400, "PKG_OS2_LANMAN2"}, {0x2500, "PKG_OS2_PMWIN"}, {0x2600, "PKG_OS2_PMGPI"},
    {0x2700, "PKG_OS2_PMGPI2"}, {0x2800, "PKG_OS2_PMSPL"}, {0x3200, "PKG_VIEW2"},
    {0x3300, "PKG_ADDIN"},     {0x3400, "PKG_EDIT2"},      {0x3500, "PKG_IXMETHOD"},
    {0x3600, "PKG_GRMISC"},    {0x3700, "PKG_ADDIN2"},     {0x3F00, "PKG_MASK"},
};

const char *packageName(uint16_t package) {
  for (const PackageName &entry : kPackageNames) {
    if (entry.package == package) return entry.name;
  }
  return "Unknown Subsystem";
}

// The result text as a signed decimal: optional sign, digits up to the first
// non-digit; an empty text is 0.
int64_t resultNumber(const RXSTRING *result) {
  if (result == nullptr || result->strptr == nullptr) return 0;
  const char *p = result->strptr;
  const char *end = p + result->strlength;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int64_t magnitude = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (magnitude <= std::numeric_limits<int32_t>::max()) magnitude = magnitude * 10 + (*p - '0');
  }
  return negative ? -magnitude : magnitude;
}

// Sets ZEPHLINK_LAST_ERROR.line to the bytes; 0 on success.
uint32_t setLine(uint32_t line, const char *text, size_t length) {
  char name[kVariableNameBufferSize];
  if (stemElementName(name, kLastErrorStem, line) != 0) return 1;
  return setRexxVar(name, text, length);
}

uint32_t setLine(uint32_t line, const char *text) { return setLine(line, text, std::strlen(text)); }

}  // namespace

void setResultCode(int32_t code, RXSTRING *result) {
  if (result == nullptr || result->strptr == nullptr) return;
  const int length = std::snprintf(result->strptr, 12, "%d", code);
  result->strlength = static_cast<ULONG>(length);
}

void addErrorText(const char *text) {
  ErrorContext &state = context();
  if (!state.collecting) return;
  try {
    state.texts.emplace_back(text == nullptr ? "" : text);
  } catch (const std::bad_alloc &) {
    // Out of memory: the text is dropped; the result code still reports the failure.
  }
}

void setErrorCode(int32_t code) {
  ErrorContext &state = context();
  if (state.callErrorCode == 0) state.callErrorCode = code;
}

int32_t callErrorCode() { return context().callErrorCode; }

bool setErrorTextCollection(bool on) { return std::exchange(context().collecting, on); }

void resetErrorState() {
  ErrorContext &state = context();
  state.texts.clear();
  state.callErrorCode = 0;
}

void codeTableText(int32_t code, char *buffer) {
  buffer[0] = '\0';
  for (const CodeRow &row : kCodeTable) {
    if (code < row.low || code > row.high) continue;
    if (row.suffixBase < 0) {
      std::snprintf(buffer, kCodeTextSize, "%s", row.text);
    } else {
      std::snprintf(buffer, kCodeTextSize, "%s%d", row.text, code - row.suffixBase);
    }
    return;
  }
}

void publishLastError(RXSTRING *result) {
  ErrorContext &state = context();
  flushRexxVariables();  // a set held back by the relay may still fail
  int64_t number = resultNumber(result);
  // Nothing to report: the stem keeps what the previous call left in it. A
  // recorded error code counts as something to report even without texts.
  if (number == 0 && state.texts.empty() && state.callErrorCode == 0) return;
  if (number == 0 && state.callErrorCode != 0) {
    number = state.callErrorCode;
    setResultCode(state.callErrorCode, result);
  }
  // The error state belongs to this call only: it is taken now, so that
  // nothing of it (not even after a failed publication) reaches the next call,
  // and texts about setting the stem itself are not collected meanwhile.
  std::vector<std::string> texts = std::move(state.texts);
  resetErrorState();
  const bool collecting = setErrorTextCollection(false);

  uint32_t line = 2;
  bool published = false;
  const char *resultText = result != nullptr && result->strptr != nullptr ? result->strptr : "";
  const size_t resultLength = result != nullptr && result->strptr != nullptr ? result->strlength : 0;
  if (setLine(1, resultText, resultLength) == 0) {
    published = true;
    if (number > 65535) {
      char text[kCodeTextSize];
      codeTableText(static_cast<int32_t>(number), text);
      if (setLine(2, text) == 0) {
        line = 3;
      } else {
        published = false;
      }
    }
  }
  if (published) {
    for (const std::string &text : texts) setLine(line++, text.data(), text.size());
    char count[16];
    const int length = std::snprintf(count, sizeof count, "%u", line - 1);
    setLine(0, count, static_cast<size_t>(length));
  }
  setErrorTextCollection(collecting);
}

void reportNotesStatus(STATUS &status) {
  if (status == NOERROR) return;
  const STATUS error = ERR(status);
  setErrorCode(error);
  char text[kNotesTextSize + 64];
  std::snprintf(text, sizeof text, "Notes rc=%u", static_cast<unsigned>(error));
  addErrorText(text);
  if (notesLayerReady()) {
    char notesText[kNotesTextSize] = "";
    OSLoadString(NULLHANDLE, error, notesText, kNotesTextSize);
    notesText[kNotesTextSize - 1] = '\0';
    std::snprintf(text, sizeof text, "Error text from Notes:%s", notesText);
    addErrorText(text);
  }
  std::snprintf(text, sizeof text, "Notes Subsystem=%s", packageName(status & PKG_MASK));
  addErrorText(text);
  addErrorText((status & STS_REMOTE) ? "Notes error occured on a REMOTE system"
                                     : "Notes error occured on the LOCAL system");
  status = error;
}

int errorTextCount() { return static_cast<int>(context().texts.size()); }

const char *errorTextAt(int index) {
  const auto &texts = context().texts;
  if (index < 0 || static_cast<size_t>(index) >= texts.size()) return nullptr;
  return texts[static_cast<size_t>(index)].c_str();
}

}  // namespace talvorin
