// LNFormula: a Notes formula as the package holds it for one call, a field
// object (no name, TYPE_TEXT) that keeps the formula text and owns the
// compiled form Notes made of it. DatabaseSearch compiles its selection
// formula with it; the rich-text stem conversions use it for hotspot
// formulas. Worker process only; objects live within one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "notes/api/notes_types.h"
#include "package/documents/ln_field.h"

namespace talvorin {

inline constexpr int32_t kFormulaNotCompiled = 71301;  // "No formula to compile."

// Methods returning int32_t return 0 or a status: 70000 before NotesInit,
// 71301 with its text, or the error number of a failing Notes call after
// reportNotesStatus. Copying is disabled: the object owns its compiled form.
class LNFormula : public LNField {
 public:
  // No text, no compiled form.
  LNFormula();
  // Keeps the text and compiles it (compile()); compileStatus() tells how.
  LNFormula(const char *text, size_t length);
  // Turns length bytes of a compiled formula (at least the length its form
  // states) back into text, then compiles that text, so that the object owns
  // a compiled form of its own. A Notes failure is reported and leaves the
  // object without text.
  struct FromCompiled {};
  LNFormula(FromCompiled, const void *compiled, size_t length);
  // Frees the compiled form while the Notes runtime runs.
  ~LNFormula() override;
  LNFormula(const LNFormula &) = delete;
  LNFormula &operator=(const LNFormula &) = delete;

  // Compiles text (keeping a copy) and replaces any compiled form. A formula
  // that does not compile gives 1281 after the Notes texts and three more:
  // the compile error code, the 0-based offset where the error begins, and
  // the token in error; the held compiled form is then unchanged.
  int32_t compile(const char *text, size_t length);
  // Compiles the text held again.
  int32_t compile();
  int32_t compileStatus() const { return compileStatus_; }

  // A copy of the compiled form.
  int32_t compiledBytes(std::string *bytes) const;
  // The text Notes makes of the compiled form (it replaces the text held).
  int32_t text(std::string *text);

  bool hasText() const { return hasText_; }
  const std::string &heldText() const { return text_; }
  // The compiled form's memory handle (owned by the object), or NULLHANDLE.
  DHANDLE handle() const { return handle_; }
  WORD compiledLength() const { return compiledLength_; }

 private:
  void release();

  std::string text_;
  bool hasText_ = false;
  DHANDLE handle_ = NULLHANDLE;
  WORD compiledLength_ = 0;
  int32_t compileStatus_ = 0;
};

}  // namespace talvorin
