// UserInfo and RemoteConsole: the ID the session runs under (identity.h) and
// the server console (console.h), whose answer arrives in a Notes memory
// block that is copied and freed here.
#include <cstring>
#include <string>

#include "notes/api/console.h"
#include "notes/api/identity.h"
#include "notes/api/memory.h"
#include "package/admin/operation_support.h"
#include "package/admin/utility_operations.h"
#include "package/core/session.h"

namespace talvorin {

using namespace admin;

namespace {

// The text of a response block: up to its first NUL, never beyond its size.
// Unlocks and frees the block.
std::string takeResponse(DHANDLE handle) {
  std::string text;
  DWORD size = 0;
  if (const char *bytes = static_cast<const char *>(OSLock(handle))) {
    if (OSMemGetSize(handle, &size) == NOERROR) {
      const void *end = std::memchr(bytes, '\0', size);
      text.assign(bytes, end ? static_cast<const char *>(end) - bytes : size);
    }
    OSUnlock(handle);
  }
  OSMemFree(handle);
  return text;
}

int16_t runUserInfo(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 1)) return finish(kTooFewArguments, result);
  char name[MAXUSERNAME + 1] = "";
  LICENSEID license = {};
  STATUS status = SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr);
  reportNotesStatus(status);
  if (callErrorCode() == 0) {
    status = SECKFMUserInfo(KFM_ui_GetUserInfo, nullptr, &license);
    reportNotesStatus(status);
  }
  if (const int32_t code = callErrorCode()) return finish(code, result);
  // These two report a variable that cannot be set as a bad argument.
  if (given(argc, argv, 1) && setArgNamedVar(argv[1], name, std::strlen(name)) != 0)
    return finish(kBadArgumentBase + 1, result);
  if (given(argc, argv, 2) &&
      setArgNamedVar(argv[2], reinterpret_cast<const char *>(license.ID), sizeof license.ID) != 0)
    return finish(kBadArgumentBase + 2, result);
  return finish(0, result);
}

int16_t runRemoteConsole(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 3)) return finish(kTooFewArguments, result);
  if (const int32_t code = requireNotesInit()) return finish(code, result);
  const std::optional<std::string> server = argumentText(argc, argv, 1);
  if (!server) return finish(kBadArgumentBase + 1, result);
  const std::optional<std::string> command = argumentText(argc, argv, 2);
  if (!command) return finish(kBadArgumentBase + 2, result);
  DHANDLE response = NULLHANDLE;
  if (const int32_t code = reported(NSFRemoteConsole(server->c_str(), command->c_str(), &response)))
    return finish(code, result);
  const std::string text = takeResponse(response);
  if (given(argc, argv, 3)) return finish(setNamedVariable(argv, 3, text), result);
  return finish(0, result);
}

}  // namespace

int16_t opUserInfo(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runUserInfo);
}

int16_t opRemoteConsole(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runRemoteConsole);
}

}  // namespace talvorin
