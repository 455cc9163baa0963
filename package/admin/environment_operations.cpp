// EnvironmentVariableGet and EnvironmentVariableSet: NOTES.INI variables
// through the runtime (environment.h). Names lose the blanks around them;
// values are passed as they are.
#include <string>

#include "notes/api/environment.h"
#include "package/admin/operation_support.h"
#include "package/admin/utility_operations.h"

namespace talvorin {

using namespace admin;

namespace {

constexpr int kNameArgument = 1;
constexpr int kValueArgument = 2;  // EnvironmentVariableSet
constexpr int kResultArgument = 2; // EnvironmentVariableGet
constexpr int32_t kNotSet = 1;

// The variable name of argument 1 without blanks around it; nullopt when
// omitted, blank or too large.
std::optional<std::string> variableName(int16_t argc, RXSTRING *argv) {
  if (!given(argc, argv, kNameArgument)) return std::nullopt;
  std::optional<std::string> name = argumentText(argc, argv, kNameArgument);
  if (!name) return std::nullopt;
  const size_t first = name->find_first_not_of(' ');
  return name->substr(first, name->find_last_not_of(' ') - first + 1);
}

int16_t runEnvironmentVariableGet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  const std::optional<std::string> name = variableName(argc, argv);
  if (!name) return finish(kBadArgumentBase + kNameArgument, result);
  // The buffer holds any value the runtime writes, so a value read and set
  // back is never cut.
  char value[MAXENVVALUE + 1];
  if (!OSGetEnvironmentString(name->c_str(), value, sizeof value)) return finish(kNotSet, result);
  return finish(setNamedVariable(argv, kResultArgument, std::string(value)), result);
}

int16_t runEnvironmentVariableSet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  if (!haveArguments(argc, 2)) return finish(kTooFewArguments, result);
  const std::optional<std::string> name = variableName(argc, argv);
  if (!name) return finish(kBadArgumentBase + kNameArgument, result);
  std::optional<std::string> value;
  if (kValueArgument < argc && argv[kValueArgument].strptr != nullptr && argv[kValueArgument].strlength != 0) {
    value = argumentText(argc, argv, kValueArgument);
    if (!value) return finish(kBadArgumentBase + kValueArgument, result);
  }
  // A write that fails is reported: a lost setting must not look like success.
  return finish(reported(OSSetEnvironmentVariable(name->c_str(), value ? value->c_str() : nullptr)), result);
}

}  // namespace

int16_t opEnvironmentVariableGet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runEnvironmentVariableGet);
}

int16_t opEnvironmentVariableSet(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  return guarded(argc, argv, result, runEnvironmentVariableSet);
}

}  // namespace talvorin
