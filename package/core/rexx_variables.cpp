// setRexxVar and fetchRexxVar, the variable-name rules, stem element names and
// blank trimming. The requests travel through the installed variable-pool link
// (the relay in the worker); the readers and setters build on these two
// primitives in rexx_readers.cpp and rexx_setters.cpp.
#include "package/core/rexx_variables.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "package/core/error_context.h"

namespace talvorin {

namespace {

constexpr const char *kSetFailedText = "SET REXX VAR:Error setting previous rexx variable";
constexpr const char *kBadVariableNameText = "GET REXX VAR:Invalid variable name";
constexpr const char *kNameTooLongText = "Previous variable name is too long";

// Texts added for the flags of a failed fetch, in the order they are added.
struct FlagText {
  uint32_t flag;
  const char *text;
};
constexpr FlagText kFetchFlagTexts[] = {
    {kPoolTruncated, "GET REXX VAR:Truncation occurred durring a fetch"},
    {kPoolBadName, "GET REXX VAR:Invalid variable name"},
    {kPoolOutOfMemory, "GET REXX VAR:Out of memory"},
    {kPoolBadFunction, "GET REXX VAR:Invalid function code"},
};

// Character classes of variable names.
enum : uint8_t { kNotInName = 0, kInName = 1, kStartsName = 2 };

// Builds the class table at compile time, indexed by unsigned byte value. Characters that may
// begin a name carry both bits; digits and the dot carry only kInName, so "A.1" passes while "1A"
// and ".A" fail on their first character.
constexpr std::array<uint8_t, 256> makeNameClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kInName | kStartsName;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kInName | kStartsName;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kInName;
  for (unsigned char c : {'!', '?', '_'}) classes[c] = kInName | kStartsName;
  classes[static_cast<unsigned char>('.')] = kInName;
  return classes;
}
constexpr std::array<uint8_t, 256> kNameClasses = makeNameClasses();

// Length of the name: its given length, cut at an embedded NUL.
size_t effectiveLength(const char *text, size_t length) { return strnlen(text, length); }

void addCountedText(const char *text, size_t length) {
  try {
    addErrorText(std::string(text, length).c_str());
  } catch (const std::bad_alloc &) {
    // The error text is lost; the status still reports the failure.
  }
}

// The text between leading and trailing blanks.
std::string trimmedCopy(const char *text, size_t length) {
  size_t first = 0;
  while (first < length && text[first] == ' ') ++first;
  // Stopping at first keeps the length from going negative: for text of blanks only, both
  // positions meet at the end and the copy is empty.
  size_t last = length;
  while (last > first && text[last - 1] == ' ') --last;
  return std::string(text + first, last - first);
}

}  // namespace

bool isValidVariableName(const char *name, size_t length) {
  if (name == nullptr) return false;
  length = effectiveLength(name, length);
  // The empty check must come first, since name[0] may not be read when the length is 0.
  if (length == 0 || (kNameClasses[static_cast<unsigned char>(name[0])] & kStartsName) == 0) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((kNameClasses[static_cast<unsigned char>(name[i])] & kInName) == 0) return false;
  }
  return true;
}

// The length limit applies to the length as given, before the cut at an embedded NUL: a count of
// 300 is refused even when a NUL follows the fifth character.
uint32_t setRexxVar(const char *name, size_t nameLength, const char *value, size_t valueLength) {
  if (name == nullptr || nameLength > kMaxVariableNameLength || !isValidVariableName(name, nameLength))
    return kBadVariableName;
  // The pool sees exactly the characters that were checked.
  nameLength = effectiveLength(name, nameLength);
  if (value == nullptr) valueLength = 0;
  VariablePoolLink *link = variablePoolLink();
  // The link takes 32-bit lengths; without this check the cast below would silently shorten a
  // larger value.
  if (link == nullptr || valueLength > std::numeric_limits<uint32_t>::max()) return kTransferFailed;
  const PoolOutcome outcome = link->setVariable(name, static_cast<uint32_t>(nameLength),
                                                value == nullptr ? "" : value,
                                                static_cast<uint32_t>(valueLength));
  if (outcome.transferStatus != 0) return kTransferFailed;
  // Creating a new variable is no failure for a set, so that flag is dropped with 0x02: a return
  // of 0x01 becomes 0, while 0x11 becomes 0x10 and is reported.
  const uint32_t status = outcome.poolReturn & ~(kPoolNewVariable | kPoolLastVariable);
  if (status != 0) {
    addCountedText(name, nameLength);
    addErrorText(kSetFailedText);
  }
  return status;
}

void flushRexxVariables() {
  VariablePoolLink *link = variablePoolLink();
  if (link == nullptr) return;
  std::string failedName;
  // A set held back by the link can fail long after setRexxVar returned, so the link hands back
  // the name for the error text.
  const PoolOutcome outcome = link->flushSets(&failedName);
  const uint32_t status = outcome.poolReturn & ~(kPoolNewVariable | kPoolLastVariable);
  // Unlike in setRexxVar, a failed transfer is also reported with texts here, as no caller
  // receives a status.
  if (outcome.transferStatus == 0 && status == 0) return;
  addCountedText(failedName.data(), failedName.size());
  addErrorText(kSetFailedText);
  setErrorCode(200000);
}

uint32_t setRexxVar(const char *name, const char *value, size_t valueLength) {
  if (name == nullptr) return kBadVariableName;
  return setRexxVar(name, std::strlen(name), value, valueLength);
}

uint32_t fetchRexxVar(const char *name, FetchedValue *value) {
  // Emptied before any check, so no early return leaves the caller with the value of an earlier
  // fetch.
  value->reset();
  if (name == nullptr) return kBadVariableName;
  const size_t length = std::strlen(name);
  if (length > kMaxVariableNameLength) return kBadVariableName;
  if (!isValidVariableName(name, length)) {
    addErrorText(name);
    addErrorText(kBadVariableNameText);
    return kBadVariableName;
  }
  VariablePoolLink *link = variablePoolLink();
  if (link == nullptr) return kTransferFailed;
  const PoolOutcome outcome = link->fetchVariable(name, static_cast<uint32_t>(length), value);
  if (outcome.transferStatus != 0) {
    value->reset();
    return kTransferFailed;
  }
  // 0x01 stays in the result, unlike for sets, because it is kFetchNotSet: a return of 0x03
  // becomes 1.
  const uint32_t status = outcome.poolReturn & ~kPoolLastVariable;
  // An unset variable alone adds no text. With a return of 0x05 the name, the general text and the
  // truncation text are added, and 5 is returned.
  if ((status & ~kPoolNewVariable) != 0) {
    addErrorText(name);
    addErrorText(kSetFailedText);
    for (const FlagText &entry : kFetchFlagTexts) {
      if (status & entry.flag) addErrorText(entry.text);
    }
  }
  return status;
}

uint32_t fetchRexxVar(const char *name, size_t nameLength, FetchedValue *value) {
  if (name == nullptr) {
    value->reset();
    return kBadVariableName;
  }
  std::string copy;
  try {
    // Trimming comes before the length limit, so 250 characters with blanks around them are still
    // accepted. The NUL cut comes first, which lets c_str() below carry the whole copy.
    copy = trimmedCopy(name, effectiveLength(name, nameLength));
  } catch (const std::bad_alloc &) {
    value->reset();
    return kBadVariableName;
  }
  return fetchRexxVar(copy.c_str(), value);
}

uint32_t fetchRexxVar(const RXSTRING &name, FetchedValue *value) {
  return fetchRexxVar(name.strptr, name.strptr == nullptr ? 0 : name.strlength, value);
}

void prefetchRexxVariables(const std::vector<std::string> &names) {
  VariablePoolLink *link = variablePoolLink();
  if (link == nullptr) return;
  std::vector<std::string> valid;
  try {
    valid.reserve(names.size());
    // The filter has to look for NULs itself, since isValidVariableName stops at the first one and
    // would accept the part before it.
    for (const std::string &name : names) {
      if (name.size() <= kMaxVariableNameLength && name.find('\0') == std::string::npos &&
          isValidVariableName(name.data(), name.size()))
        valid.push_back(name);
    }
  } catch (const std::bad_alloc &) {
    return;  // a hint only: the fetches go one by one
  }
  if (!valid.empty()) link->prefetchVariables(valid);
}

int stemElementName(char *buffer, const char *stem, size_t stemLength, uint32_t n) {
  if (stem == nullptr) {
    addErrorText(kNameTooLongText);
    return 1;
  }
  stemLength = effectiveLength(stem, stemLength);
  if (stemLength == 0 || stemLength > kMaxVariableNameLength) {
    addCountedText(stem, stemLength);
    addErrorText(kNameTooLongText);
    return 1;
  }
  // Built aside first: a finished name may exceed the caller's buffer.
  char name[kMaxVariableNameLength + sizeof(".4294967295")];
  std::memcpy(name, stem, stemLength);
  // The array holds the longest stem, a dot, ten digits and the NUL, so the suffix is never
  // truncated and total is exact.
  const int suffix = std::snprintf(name + stemLength, sizeof name - stemLength, ".%u", n);
  const size_t total = stemLength + static_cast<size_t>(suffix);
  // A stem of 248 characters with n 7 gives exactly 250 and passes; with n 10 it gives 251 and is
  // refused.
  if (total > kMaxVariableNameLength) {
    addErrorText(name);
    addErrorText(kNameTooLongText);
    return 1;
  }
  // Written only after every check has passed, which keeps the buffer unchanged on failure and
  // allows stem to point into it. The extra byte is the NUL.
  std::memcpy(buffer, name, total + 1);
  return 0;
}

int stemElementName(char *buffer, const char *stem, uint32_t n) {
  return stemElementName(buffer, stem, stem == nullptr ? 0 : std::strlen(stem), n);
}

int stemElementName(char *buffer, RXSTRING &stem, uint32_t n) {
  trimBlanks(stem);
  return stemElementName(buffer, stem.strptr, stem.strptr == nullptr ? 0 : stem.strlength, n);
}

int stemPrefix(char *name) {
  char *dot = std::strrchr(name, '.');
  if (dot == nullptr) return 1;
  // Turns "LIST.3.NAME" into "LIST.3.". When the dot is the last character this only rewrites the
  // existing NUL.
  dot[1] = '\0';
  return 0;
}

void trimBlanks(char *text) {
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  size_t first = 0;
  while (first < length && text[first] == ' ') ++first;
  // The ranges may overlap, hence memmove. For "  ab " length is 4 and first is 2, so two bytes
  // move to the front and the NUL follows them.
  std::memmove(text, text + first, length - first);
  text[length - first] = '\0';
}

void trimBlanks(RXSTRING &argument) {
  if (argument.strptr == nullptr) return;
  size_t length = argument.strlength;
  while (length > 0 && argument.strptr[length - 1] == ' ') --length;
  size_t first = 0;
  while (first < length && argument.strptr[first] == ' ') ++first;
  std::memmove(argument.strptr, argument.strptr + first, length - first);
  // Only the length marks the new end: no NUL is written and old bytes remain behind it, so
  // callers must go by strlength.
  argument.strlength = length - first;
}

}  // namespace talvorin
