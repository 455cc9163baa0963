// LNFormula over the runtime's formula calls: compiling with the texts that
// tell a REXX programmer where a formula went wrong, decompiling, and the
// compiled form held in a Notes memory handle freed with the object.
#include "package/databases/ln_formula.h"

#include <cstring>

#include "notes/api/formula.h"
#include "notes/api/memory.h"
#include "notes/api/note.h"
#include "notes/api/status.h"
#include "package/core/error_context.h"
#include "package/core/session.h"

namespace talvorin {

namespace {

constexpr const char *kNotCompiledText = "No formula to compile.";

int32_t notCompiled() {
  setErrorCode(kFormulaNotCompiled);
  addErrorText(kNotCompiledText);
  return kFormulaNotCompiled;
}

// The text of a memory handle that holds a NUL-terminated text of length bytes.
std::string textOf(DHANDLE handle, WORD length) {
  const char *bytes = static_cast<const char *>(OSLock(handle));
  std::string text = bytes != nullptr ? std::string(bytes, length) : std::string();
  OSUnlock(handle);
  return text;
}

}  // namespace

LNFormula::LNFormula() : LNField("", TYPE_TEXT, 0) {}

LNFormula::LNFormula(const char *text, size_t length) : LNFormula() { compile(text, length); }

LNFormula::LNFormula(FromCompiled, const void *compiled, size_t length) : LNFormula() {
  if (requireNotesInit() != 0) return;
  // Only the length the compiled form states is the formula; a caller's
  // buffer may hold more.
  WORD stated = 0;
  STATUS status = NSFFormulaGetSize(compiled, static_cast<WORD>(length > 0xFFFF ? 0xFFFF : length), &stated);
  DHANDLE textHandle = NULLHANDLE;
  WORD textLength = 0;
  if (status == NOERROR) status = NSFFormulaDecompile(compiled, stated, 0, &textHandle, &textLength);
  if (status != NOERROR) {
    reportNotesStatus(status);
    compileStatus_ = status;
    return;
  }
  const std::string text = textOf(textHandle, textLength);
  OSMemFree(textHandle);
  compile(text.data(), text.size());
}

LNFormula::~LNFormula() { release(); }

void LNFormula::release() {
  if (handle_ != NULLHANDLE && notesLayerReady()) OSMemFree(handle_);
  handle_ = NULLHANDLE;
  compiledLength_ = 0;
}

int32_t LNFormula::compile(const char *text, size_t length) {
  if (const int32_t refused = requireNotesInit(); refused != 0) return compileStatus_ = refused;
  text_.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
  hasText_ = true;
  return compile();
}

int32_t LNFormula::compile() {
  if (const int32_t refused = requireNotesInit(); refused != 0) return compileStatus_ = refused;
  DHANDLE formula = NULLHANDLE;
  WORD formulaLength = 0, errorOffset = 0, errorLength = 0;
  STATUS compileError = NOERROR;
  // A text Notes cannot take whole is refused, never compiled cut short.
  STATUS status = text_.size() > MAXFORMULASIZE
                      ? ERR_FORMULA_TOO_LARGE
                      : NSFFormulaCompile(text_.data(), static_cast<WORD>(text_.size()), &formula, &formulaLength,
                                          &compileError, &errorOffset, &errorLength);
  if (status != NOERROR) {
    reportNotesStatus(status);
    if (status == ERR_FORMULA_COMPILATION) {
      addErrorText(("*FORMULA COMPILATION Error, 3rd paramater to DatabaseSearch error code=" +
                    std::to_string(compileError))
                       .c_str());
      addErrorText(("*Error begins at column" + std::to_string(errorOffset)).c_str());
      // The token: the text from the error's offset, cut after its length.
      const size_t from = errorOffset < text_.size() ? errorOffset : text_.size();
      addErrorText(("*Formula Token in error: <" + text_.substr(from, errorLength) + ">").c_str());
    }
    if (formula != NULLHANDLE) OSMemFree(formula);
    return compileStatus_ = status;
  }
  release();
  handle_ = formula;
  compiledLength_ = formulaLength;
  return compileStatus_ = 0;
}

int32_t LNFormula::compiledBytes(std::string *bytes) const {
  if (handle_ == NULLHANDLE) return notCompiled();
  const char *compiled = static_cast<const char *>(OSLock(handle_));
  if (compiled == nullptr) return notCompiled();
  bytes->assign(compiled, compiledLength_);
  OSUnlock(handle_);
  return 0;
}

int32_t LNFormula::text(std::string *text) {
  if (handle_ == NULLHANDLE) return notCompiled();
  const void *compiled = OSLock(handle_);
  DHANDLE textHandle = NULLHANDLE;
  WORD textLength = 0;
  STATUS status = compiled != nullptr ? NSFFormulaDecompile(compiled, compiledLength_, 0, &textHandle, &textLength)
                                      : ERR_BAD_HANDLE;
  OSUnlock(handle_);
  if (status != NOERROR) {
    reportNotesStatus(status);
    return status;
  }
  text_ = textOf(textHandle, textLength);
  hasText_ = true;
  OSMemFree(textHandle);
  *text = text_;
  return 0;
}

}  // namespace talvorin
