// The C entries of notes/api/formula.h: NSFFormulaCompile, NSFFormulaDecompile,
// NSFFormulaGetSize. They move results into memory handles and catch every
// exception at this boundary; the language itself is in the other files here.
#include "notes/api/formula.h"

#include <cstring>
#include <new>
#include <string>

#include "notes/api/memory.h"
#include "notes/api/status.h"
#include "notes/formula/compiled_form.h"
#include "notes/formula/compiler.h"
#include "notes/formula/decompiler.h"

namespace {

constexpr WORD kCompiledFormulaBlock = 0x0501;
constexpr WORD kFormulaTextBlock = 0x0502;

// A new handle holding bytes (and, when withNul, one NUL after them).
STATUS toHandle(WORD blockType, const void *bytes, std::size_t length, bool withNul, DHANDLE *retHandle) {
  DHANDLE handle = NULLHANDLE;
  const STATUS status = OSMemAlloc(blockType, static_cast<DWORD>(length + (withNul ? 1 : 0)), &handle);
  if (status != NOERROR) return status;
  void *p = OSLock(handle);
  if (p == nullptr) {
    // The handle has not reached the caller yet, so it must be freed here or the block would leak.
    OSMemFree(handle);
    return ERR_MEMORY;
  }
  // An empty result may come with a null data pointer, which memcpy must not be given even for
  // zero bytes.
  if (length > 0) std::memcpy(p, bytes, length);
  OSUnlock(handle);
  *retHandle = handle;
  return NOERROR;
}

// Lets callers pass null for outputs they do not want. Calls name T explicitly because a literal 0
// would otherwise deduce int and conflict with the pointer's type.
template <class T>
void put(T *target, T value) {
  if (target != nullptr) *target = value;
}

}  // namespace

NOTESAPI STATUS NSFFormulaCompile(const char *formulaText, WORD formulaTextLength, DHANDLE *retFormula,
                                  WORD *retFormulaLength, STATUS *retCompileError, WORD *retErrorOffset,
                                  WORD *retErrorLength) {
  // Cleared before any check, so that early returns leave defined values too.
  put<WORD>(retFormulaLength, 0);
  put<STATUS>(retCompileError, NOERROR);
  put<WORD>(retErrorOffset, 0);
  put<WORD>(retErrorLength, 0);
  if (retFormula == nullptr) return ERR_BAD_PARAMETER;
  *retFormula = NULLHANDLE;
  // Null text is accepted with length 0 and compiled as an empty formula.
  if (formulaText == nullptr && formulaTextLength != 0) return ERR_BAD_PARAMETER;
  try {
    const notesrt::formula::CompileOutcome outcome =
        notesrt::formula::compileFormula(std::string_view(formulaText == nullptr ? "" : formulaText, formulaTextLength));
    if (outcome.error != NOERROR) {
      // The specific error and its place go to the optional outputs, while the return value only
      // says that compilation failed.
      put<STATUS>(retCompileError, outcome.error);
      put<WORD>(retErrorOffset, static_cast<WORD>(outcome.errorOffset));
      put<WORD>(retErrorLength, static_cast<WORD>(outcome.errorLength));
      return ERR_FORMULA_COMPILATION;
    }
    const STATUS status = toHandle(kCompiledFormulaBlock, outcome.bytes.data(), outcome.bytes.size(), false, retFormula);
    if (status != NOERROR) return status;
    put<WORD>(retFormulaLength, static_cast<WORD>(outcome.bytes.size()));
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS NSFFormulaDecompile(const void *formula, WORD formulaLength, BOOL selectionFormula, DHANDLE *retText,
                                    WORD *retTextLength) {
  put<WORD>(retTextLength, 0);
  if (retText == nullptr) return ERR_BAD_PARAMETER;
  *retText = NULLHANDLE;
  if (formula == nullptr) return ERR_BAD_PARAMETER;
  try {
    std::string text;
    const STATUS status = notesrt::formula::decompileFormula(formula, formulaLength, selectionFormula != 0, text);
    if (status != NOERROR) return status;
    // Tested before allocation, so oversized text leaves the handle null.
    if (text.size() > MAXFORMULASIZE) return ERR_FORMULA_TOO_LARGE;
    const STATUS stored = toHandle(kFormulaTextBlock, text.data(), text.size(), true, retText);
    if (stored != NOERROR) return stored;
    // The extra byte requested for the NUL is not counted.
    put<WORD>(retTextLength, static_cast<WORD>(text.size()));
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

NOTESAPI STATUS NSFFormulaGetSize(const void *formula, WORD bufferLength, WORD *retFormulaLength) {
  if (retFormulaLength == nullptr) return ERR_BAD_PARAMETER;
  *retFormulaLength = 0;
  const std::size_t stated = notesrt::formula::statedFormulaLength(formula, bufferLength);
  // A form must at least cover its own header. On failure the output stays 0.
  if (stated < notesrt::formula::kHeaderSize) return ERR_FORMULA_BAD_FORM;
  *retFormulaLength = static_cast<WORD>(stated);
  return NOERROR;
}
