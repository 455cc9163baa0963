// DNameAbbrev, DNameExpand and Soundex: a text argument handed to the
// runtime's name calls (names.h), the answer into the result variable.
#include <algorithm>
#include <string>

#include "notes/api/names.h"
#include "package/admin/operation_support.h"
#include "package/admin/utility_operations.h"

namespace talvorin {

using namespace admin;

namespace {

using NameConversion = STATUS (*)(DWORD, const char *, const char *, char *, WORD, WORD *);

// Argument numbers index argv directly; argv[0] is the operation's name, so the first real
// argument is 1.
constexpr int kTextArgument = 1;
constexpr int kResultArgument = 2;
constexpr int kTemplateArgument = 3;
constexpr size_t kLongestSoundexText = 0xFFFF;  // the length Notes takes is 16-bit

// Both name operations: the result variable is checked before any Notes call.
int16_t convertName(int16_t argc, RXSTRING *argv, RXSTRING *result, NameConversion convert, bool withTemplate) {
  // Two arguments are enough even for DNameAbbrev, because its template, argument 3, is optional.
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  if (!given(argc, argv, kResultArgument)) return finish(kBadArgumentBase + kResultArgument, result);
  // Only a failed copy is refused here, with 300001; a blank name goes on to the runtime, which
  // decides what to make of it.
  const std::optional<std::string> name = argumentText(argc, argv, kTextArgument);
  if (!name) return finish(kBadArgumentBase + kTextArgument, result);
  // Stays empty, and so reaches the runtime as a null pointer, when the template is blank or
  // omitted or when the operation takes none. DNameExpand therefore ignores a third argument.
  std::optional<std::string> templateName;
  if (withTemplate && given(argc, argv, kTemplateArgument)) {
    templateName = argumentText(argc, argv, kTemplateArgument);
    if (!templateName) return finish(kBadArgumentBase + kTemplateArgument, result);
  }
  char converted[MAXUSERNAME];
  WORD length = 0;
  STATUS status = convert(0, templateName ? templateName->c_str() : nullptr, name->c_str(), converted,
                          sizeof converted, &length);
  reportNotesStatus(status);
  // The result code is taken from the call's error state after the report, not from status
  // directly. When it is not 0, the result variable is left as it was.
  if (const int32_t code = callErrorCode()) return finish(code, result);
  // The length the runtime returned decides how much is copied, so converted needs no terminating
  // NUL.
  return finish(setNamedVariable(argv, kResultArgument, converted, length), result);
}

int16_t runDNameAbbrev(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return convertName(argc, argv, result, DNAbbreviate, true);
}

int16_t runDNameExpand(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return convertName(argc, argv, result, DNCanonicalize, false);
}

// An omitted text is the empty text: its code is "" (Notes finds no letter).
int16_t runSoundex(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  // The argument is used in place without a copy: OSSoundex gets an explicit length, so the text
  // need not end in a NUL.
  const RXSTRING &text = argv[kTextArgument];
  // Capping before the cast keeps long texts from wrapping: 65536 characters would become length
  // 0, but are cut to 65535 instead. A null pointer gives length 0 whatever strlength says.
  const WORD length = static_cast<WORD>(std::min<size_t>(text.strptr ? text.strlength : 0, kLongestSoundexText));
  char code[SOUNDEX_CODE_SIZE] = "";
  STATUS status = OSSoundex(text.strptr, length, code);
  reportNotesStatus(status);
  if (const int32_t failure = callErrorCode()) return finish(failure, result);
  // The result variable has no check of its own before the runtime call, unlike in convertName; a
  // name that cannot be set shows up here as 200002.
  return finish(setNamedVariable(argv, kResultArgument, code, std::char_traits<char>::length(code)), result);
}

}  // namespace

int16_t opDNameAbbrev(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runDNameAbbrev);
}

int16_t opDNameExpand(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runDNameExpand);
}

int16_t opSoundex(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runSoundex);
}

}  // namespace talvorin
