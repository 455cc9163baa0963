// Fuzz target: formula text through the compiler, and compiled forms through
// the decompiler. Properties: no crash or leak; a formula that compiles
// decompiles, and its text compiles again to the very same bytes; bytes that
// are no compiled form are refused with a status.
#include <cstdint>
#include <cstring>
#include <string>

#include "notes/api/formula.h"
#include "notes/api/memory.h"
#include "notes/api/status.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The compiled bytes of text, or "" when it does not compile.
std::string compiled(const char *text, size_t length, STATUS *status) {
  DHANDLE handle = NULLHANDLE;
  WORD size = 0;
  *status = NSFFormulaCompile(text, static_cast<WORD>(length), &handle, &size, nullptr, nullptr, nullptr);
  if (*status != NOERROR) {
    FUZZ_REQUIRE(handle == NULLHANDLE);
    return "";
  }
  const char *bytes = static_cast<const char *>(OSLock(handle));
  std::string form(bytes, size);
  OSUnlock(handle);
  OSMemFree(handle);
  return form;
}

std::string decompiled(const std::string &form, bool selection, STATUS *status) {
  DHANDLE handle = NULLHANDLE;
  WORD length = 0;
  *status = NSFFormulaDecompile(form.data(), static_cast<WORD>(form.size()), selection, &handle, &length);
  if (*status != NOERROR) return "";
  const char *text = static_cast<const char *>(OSLock(handle));
  std::string result(text, length);
  OSUnlock(handle);
  OSMemFree(handle);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > MAXFORMULASIZE) return 0;
  const char *text = reinterpret_cast<const char *>(data);
  if (data[0] == 0xFF) {
    // A compiled form of the caller's making: only statuses may come back.
    STATUS status = NOERROR;
    decompiled(std::string(text + 1, size - 1), (size & 1) != 0, &status);
    return 0;
  }
  STATUS status = NOERROR;
  const std::string form = compiled(text, size, &status);
  if (status != NOERROR) return 0;
  const std::string canonical = decompiled(form, false, &status);
  FUZZ_REQUIRE(status == NOERROR || status == ERR_FORMULA_TOO_LARGE);
  if (status != NOERROR) return 0;
  STATUS again = NOERROR;
  const std::string second = compiled(canonical.data(), canonical.size(), &again);
  FUZZ_REQUIRE(again == NOERROR);
  FUZZ_REQUIRE(second == form);
  decompiled(form, true, &status);
  return 0;
}
