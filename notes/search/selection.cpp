// Loading a compiled formula from a memory handle (checked against the
// length its header states) and deciding selection for one stored note.
#include "notes/search/selection.h"

#include "notes/api/formula.h"
#include "notes/api/memory.h"
#include "notes/api/status.h"

namespace notesrt::search {

STATUS loadFormulaHandle(DHANDLE formula, formula::CompiledFormula &out) noexcept {
  DWORD size = 0;
  if (formula == NULLHANDLE || OSMemGetSize(formula, &size) != NOERROR) return ERR_SEARCH_FORMULA;
  const void *bytes = OSLock(formula);
  if (bytes == nullptr) return ERR_SEARCH_FORMULA;
  WORD stated = 0;
  // The size parameter is a WORD, so a larger block is capped first; a plain cast would turn 70000
  // bytes into 4464 and make a good formula look too short.
  STATUS status = NSFFormulaGetSize(bytes, static_cast<WORD>(size > 0xFFFF ? 0xFFFF : size), &stated);
  if (status == NOERROR && stated > size) status = ERR_SEARCH_FORMULA;
  // Loading must happen before OSUnlock, while bytes is valid. Failures after the lock are kept in
  // status instead of returning, so that the unlock below is reached.
  if (status == NOERROR) status = out.load(bytes, stated);
  OSUnlock(formula);
  return status;
}

STATUS selects(const formula::CompiledFormula &formula, const store::NoteRecord &note, const DatabaseFacts &facts,
               bool *selected) noexcept {
  *selected = false;
  // Only borrows note and facts, which is enough as the context ends with this call.
  StoredNoteContext context(note, facts);
  formula::FormulaResult result;
  const STATUS status = formula.evaluate(context, result);
  // *selected is still false here, so one note that exceeds a limit is passed over and the
  // caller's search can go on.
  if (status == ERR_FORMULA_LIMIT) return NOERROR;
  if (status != NOERROR) return status;
  *selected = result.selected;
  return NOERROR;
}

}  // namespace notesrt::search
