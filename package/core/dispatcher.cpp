// dispatchCall: name check, table lookup, the NotesInit gate, the handler, and
// the publication of the outcome. The texts that name the operation come
// before the text that refers to them ("The previous entry ...").
#include "package/core/dispatcher.h"

#include <cctype>
#include <cstring>
#include <string>

#include "package/core/error_context.h"
#include "package/core/operation_table.h"
#include "package/core/session.h"
#include "package/core/variable_pool_link.h"

namespace talvorin {

namespace {

constexpr size_t kMaxNameLength = 65529;

std::string normalisedName(const RXSTRING &argument) {
  std::string name(argument.strptr, strnlen(argument.strptr, argument.strlength));
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

int dispatchCall(int16_t argc, RXSTRING *argv, RXSTRING *result) {
  result->strlength = 0;
  int ending = 0;
  if (argc <= 0) {
    setResultCode(100000, result);
  } else if (argv[0].strptr == nullptr || argv[0].strlength == 0 || argv[0].strlength >= kMaxNameLength) {
    addErrorText("Function name missing or too large to be valid");
    setResultCode(70002, result);
  } else {
    const std::string name = normalisedName(argv[0]);
    const OperationHandler handler = findOperation(name.c_str());
    if (handler == nullptr) {
      addErrorText(name.c_str());
      addErrorText("The previous entry is not a valid function name");
      setResultCode(70002, result);
    } else if (!notesInitDone() && name != "NOTESINIT") {
      addErrorText("Must use NotesInit before any other function");
      setResultCode(70000, result);
    } else {
      const int16_t status = handler(argc, argv, result);
      if (status != 0 || result->strlength != 1 || result->strptr[0] != '0') {
        addErrorText(name.c_str());
        addErrorText("Previous function terminated with a non-zero return code.");
      } else if (name != "NOTESTERM" && errorTextCount() == 0 && callErrorCode() == 0) {
        // Only a held-back set that fails could still make this call report
        // anything: the relay may carry the sets with the answer and publish
        // such a failure itself (NOTESTERM's worker ends after its answer).
        VariablePoolLink *link = variablePoolLink();
        if (link != nullptr && link->holdSetsForAnswer()) return 0;
      }
    }
    if (name == "NOTESTERM") ending = 1;
  }
  publishLastError(result);
  return ending;
}

}  // namespace talvorin
