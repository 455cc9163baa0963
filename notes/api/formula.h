/* Formulas of the Notes runtime: compiling formula text to its compiled form
 * and turning a compiled form back into text. The language is described in
 * docs/formats/formula-language.md. Evaluating a compiled formula against a
 * note is internal to the runtime (C++: notes/formula/evaluate.h), used by
 * searches and views. Callable before NotesInit and from any thread. */
#ifndef NOTESRT_API_FORMULA_H
#define NOTESRT_API_FORMULA_H

#include "notes_types.h"

/* Largest compiled form and largest formula text, in bytes. */
#define MAXFORMULASIZE 65535

/* Compiles formulaTextLength bytes of formulaText (not NUL-terminated; may
 * hold NULs only inside text constants).
 * Success: NOERROR; *retFormula receives a new memory handle (memory.h) whose
 * block holds exactly the compiled form, *retFormulaLength its length; the
 * caller frees it with OSMemFree. *retCompileError is 0.
 * A formula that does not compile: ERR_FORMULA_COMPILATION; *retFormula is
 * NULLHANDLE, *retCompileError the specific ERR_FORMULA_... code of status.h,
 * *retErrorOffset the 0-based byte offset of the token in error and
 * *retErrorLength its length (offset = formulaTextLength, length 0, when the
 * formula ends too early).
 * Other failures: ERR_BAD_PARAMETER (a required pointer is null: formulaText
 * may be null only with length 0), ERR_MEMORY, ERR_TOO_MANY_HANDLES.
 * Every ret pointer except retFormula may be null when not wanted. */
NOTESAPI STATUS NSFFormulaCompile(const char *formulaText, WORD formulaTextLength, DHANDLE *retFormula,
                                  WORD *retFormulaLength, STATUS *retCompileError, WORD *retErrorOffset,
                                  WORD *retErrorLength);

/* The canonical text of the compiled form in formulaLength bytes at formula
 * (at least the length its header states; bytes beyond are ignored, so a
 * padded copy works). selectionFormula: when the formula has no SELECT, its
 * last expression is written as a SELECT statement.
 * Success: NOERROR; *retText receives a new memory handle whose block holds
 * the text followed by one NUL, *retTextLength the text's length without
 * the NUL; the caller frees it with OSMemFree. Compiling the text with the
 * switch off gives the same bytes as the formula decompiled.
 * Failures: ERR_FORMULA_BAD_FORM (the bytes are no compiled formula of this
 * version; never a crash), ERR_FORMULA_TOO_LARGE (text beyond 65535 bytes),
 * ERR_BAD_PARAMETER, ERR_MEMORY, ERR_TOO_MANY_HANDLES; *retText is then
 * NULLHANDLE. */
NOTESAPI STATUS NSFFormulaDecompile(const void *formula, WORD formulaLength, BOOL selectionFormula,
                                    DHANDLE *retText, WORD *retTextLength);

/* The length the compiled form at formula states in its header, read from
 * at most bufferLength bytes: NOERROR, or ERR_FORMULA_BAD_FORM when they
 * hold no header of a compiled form. */
NOTESAPI STATUS NSFFormulaGetSize(const void *formula, WORD bufferLength, WORD *retFormulaLength);

#endif
