// NetPathParse and NetPathConstruct: network paths through the runtime
// (netpath.h). The file buffers hold the longest path NetPathParse accepts,
// so a part is never cut and both operations take paths of up to 100
// characters.
#include <cstring>
#include <string>

#include "notes/api/names.h"
#include "notes/api/netpath.h"
#include "package/admin/operation_support.h"
#include "package/admin/utility_operations.h"

namespace talvorin {

using namespace admin;

namespace {

constexpr size_t kLongestPath = 100;
// One byte more than the longest path, for the NUL: 101 bytes hold 100 characters.
constexpr WORD kPathBufferSize = kLongestPath + 1;
constexpr const char *kPathTooLongText = "Error, path is too long";

int16_t runNetPathParse(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 4)) return finish(kTooFewArguments, result);
  // Tested on the raw argument before it is copied, so this limit and its text apply first: 100
  // characters pass, 101 give 300001.
  if (argv[1].strlength > kLongestPath) {
    addErrorText(kPathTooLongText);
    return finish(kBadArgumentBase + 1, result);
  }
  const std::optional<std::string> path = argumentText(argc, argv, 1);
  if (!path) return finish(kBadArgumentBase + 1, result);
  char port[MAXPORTNAME], server[MAXUSERNAME], file[kPathBufferSize];
  if (const int32_t code = reported(OSPathNetParse(path->c_str(), port, sizeof port, server, sizeof server, file,
                                                   sizeof file)))
    return finish(code, result);
  const char *parts[] = {port, server, file};
  // Arguments 2, 3 and 4 name the variables for port, server and file, hence parts[n - 2]. A blank
  // argument means that the caller does not want that part.
  for (int n = 2; n <= 4; ++n) {
    if (!given(argc, argv, n)) continue;
    // A failure stops the loop with 200000 + n; variables set before it keep their new values. If
    // argument 3 fails, the code is 200003 and the port is already set.
    if (const int32_t code = setNamedVariable(argv, n, parts[n - 2], std::strlen(parts[n - 2])))
      return finish(code, result);
  }
  return finish(0, result);
}

int16_t runNetPathConstruct(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 4)) return finish(kTooFewArguments, result);
  std::optional<std::string> parts[3];
  for (int n = 1; n <= 3; ++n) {
    // Narrower than given(): a text of blanks only is not skipped here but passed on as it is.
    if (argv[n].strptr == nullptr || argv[n].strlength == 0) continue;  // passed as none
    parts[n - 1] = argumentText(argc, argv, n);
    if (!parts[n - 1]) return finish(kBadArgumentBase + n, result);
  }
  // Tells a missing part (null) from a present one. The pointers stay valid through the call
  // because parts outlives it.
  auto none = [](const std::optional<std::string> &part) { return part ? part->c_str() : nullptr; };
  char path[kPathBufferSize];
  if (const int32_t code = reported(OSPathNetConstruct(none(parts[0]), none(parts[1]), none(parts[2]), path,
                                                       sizeof path)))
    return finish(code, result);
  // Argument 4 is not checked beforehand, so a name that cannot be set is reported only now, as
  // 200004.
  return finish(setNamedVariable(argv, 4, path, std::strlen(path)), result);
}

}  // namespace

int16_t opNetPathParse(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runNetPathParse);
}

int16_t opNetPathConstruct(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runNetPathConstruct);
}

}  // namespace talvorin
