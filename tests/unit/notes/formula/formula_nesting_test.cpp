// Nesting limits and canonical text: a formula the compiler accepts must
// compile again, to the same bytes, from the text the decompiler gives it,
// however deep its signs and parentheses go; deeper ones are refused with
// ERR_FORMULA_TOO_DEEP, never accepted and then lost.
#include <gtest/gtest.h>

#include <string>

#include "notes/api/formula.h"
#include "notes/api/memory.h"
#include "notes/api/status.h"

namespace {

// The compiled bytes; *status NOERROR, or the specific compile error of a refusal.
std::string compile(const std::string &text, STATUS *status) {
  DHANDLE handle = NULLHANDLE;
  WORD size = 0;
  STATUS specific = NOERROR;
  *status = NSFFormulaCompile(text.data(), static_cast<WORD>(text.size()), &handle, &size, &specific, nullptr, nullptr);
  if (*status == ERR_FORMULA_COMPILATION) *status = specific;
  if (*status != NOERROR) return "";
  std::string bytes(static_cast<const char *>(OSLock(handle)), size);
  OSUnlock(handle);
  OSMemFree(handle);
  return bytes;
}

std::string decompile(const std::string &form) {
  DHANDLE handle = NULLHANDLE;
  WORD length = 0;
  if (NSFFormulaDecompile(form.data(), static_cast<WORD>(form.size()), 0, &handle, &length) != NOERROR) return "<none>";
  std::string text(static_cast<const char *>(OSLock(handle)), length);
  OSUnlock(handle);
  OSMemFree(handle);
  return text;
}

void expectRefusedOrRoundTrip(const std::string &formula) {
  STATUS status = NOERROR;
  const std::string form = compile(formula, &status);
  if (status != NOERROR) {
    EXPECT_EQ(status, ERR_FORMULA_TOO_DEEP) << formula;
    return;
  }
  const std::string text = decompile(form);
  STATUS again = NOERROR;
  EXPECT_EQ(compile(text, &again), form) << formula << " decompiled to " << text;
  EXPECT_EQ(again, NOERROR) << formula << " decompiled to " << text;
}

TEST(FormulaNesting, SignChainsOfEveryLengthCompileAgainFromTheirText) {
  for (const char *sign : {"-", "!", "-!", "+-"}) {
    std::string chain;
    for (int n = 1; n <= 130; ++n) {
      chain += sign;
      expectRefusedOrRoundTrip(chain + "F");
      expectRefusedOrRoundTrip(chain + "5");
      expectRefusedOrRoundTrip("(" + chain + "(F + 1))");
    }
  }
}

TEST(FormulaNesting, TheDeepestChainsAreRefused) {
  STATUS status = NOERROR;
  compile(std::string(200, '-') + "F", &status);
  EXPECT_EQ(status, ERR_FORMULA_TOO_DEEP);
}

}  // namespace
