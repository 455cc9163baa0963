// Evaluating compiled formulas against a note: the runtime's internal C++
// interface (not part of the C API of notes/api/formula.h, which compiles and
// decompiles). The evaluator reads the note only through EvalContext, so the
// storage layer, a view index or a test can each supply the note its own way.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notes/api/notes_types.h"
#include "notes/api/timedate.h"
#include "notes/formula/value.h"

namespace notesrt::formula {

// A note's universal ID: the database part and the note part.
struct UniversalNoteId {
  TIMEDATE file{};
  TIMEDATE note{};
};

// Thrown by an EvalContext that cannot read the note (a storage failure);
// the evaluation then ends with status. No other exception may leave a
// context, apart from std::bad_alloc.
struct ContextFailure {
  STATUS status;
};

// The note a formula runs against, and its surroundings. One evaluation calls
// the context from the evaluating thread only; the context outlives the call.
class EvalContext {
 public:
  virtual ~EvalContext() = default;

  // The item named name (any letter case): true with *value set to its value
  // as text, text list, number, number list, time, time list or range;
  // false when the note has no such item (the formula then sees "").
  virtual bool item(std::string_view name, Value &value) const = 0;

  virtual DWORD noteId() const = 0;                 // @NoteID
  virtual UniversalNoteId universalId() const = 0;  // @DocumentUniqueID
  virtual TIMEDATE created() const = 0;             // @Created
  virtual TIMEDATE modified() const = 0;            // @Modified
  virtual bool isResponse() const = 0;              // @IsResponseDoc
  virtual std::string databaseTitle() const = 0;    // @DbTitle
  virtual std::string databasePath() const = 0;     // @DbName (file part)
  virtual std::string databaseServer() const { return std::string(); }  // @DbName (server part)
  virtual std::string userName() const = 0;         // @UserName, canonical
  // The time @Now, @Today, @Yesterday and @Tomorrow see; by default the clock.
  virtual TIMEDATE now() const;

  // FIELD name := value ran. The default ignores it (a search never writes);
  // a context that saves notes records it. Later reads of the field within
  // the same evaluation see the new value whatever the context does.
  virtual void assignField(std::string_view name, const Value &value);
};

// Outcome of one evaluation.
struct FormulaResult {
  // The value of the last expression or SELECT statement that ran; "" when
  // the formula has none (only assignments and REM).
  Value value;
  // Whether the note is selected: the truth of the last SELECT when the
  // formula has one, else of value (a number with a non-zero element).
  bool selected = false;
  bool hasSelect = false;
};

struct DecodedFormula;

// The items an evaluation may read. When `computed` is false, no evaluation
// reads an item (nor asks whether one exists) by any name other than those in
// `names` (spelled as in the formula; matched without regard to case), and
// the response state (@IsResponseDoc) is asked only when `response` is true.
// When `computed` is true, a name is found only while the formula runs
// (@IsAvailable or @IsUnavailable of a value that is no field name), so every
// item may be read.
struct ItemReferences {
  bool computed = false;
  bool response = false;
  std::vector<std::string> names;
};

// A compiled formula checked once and ready to run against many notes.
// Movable, not copyable. Thread-safe for concurrent evaluate calls.
class CompiledFormula {
 public:
  CompiledFormula();
  ~CompiledFormula();
  CompiledFormula(CompiledFormula &&) noexcept;
  CompiledFormula &operator=(CompiledFormula &&) noexcept;
  CompiledFormula(const CompiledFormula &) = delete;
  CompiledFormula &operator=(const CompiledFormula &) = delete;

  // Takes the bytes NSFFormulaCompile made (length at least what their header
  // states). NOERROR; ERR_FORMULA_BAD_FORM for bytes that are no compiled
  // formula of this version (never a crash, whatever the bytes); ERR_MEMORY.
  // On failure the object holds no formula.
  STATUS load(const void *bytes, std::size_t length) noexcept;
  bool loaded() const { return decoded_ != nullptr; }

  // Runs the formula against context into *result. NOERROR also when the
  // formula's value is an @Error value (see result->value). ERR_FORMULA_BAD_FORM
  // when nothing is loaded; ERR_FORMULA_LIMIT when a list, a text or the work
  // of the evaluation passes its bound; the status of a ContextFailure;
  // ERR_MEMORY. Never throws.
  STATUS evaluate(EvalContext &context, FormulaResult &result) const noexcept;

  // What the loaded formula reads of a note (nothing when none is loaded).
  // Throws std::bad_alloc only.
  ItemReferences itemReferences() const;

 private:
  std::unique_ptr<DecodedFormula> decoded_;
};

// Work units (elements touched) one evaluation may spend.
inline constexpr std::size_t kWorkBudget = 50'000'000;

// load and evaluate in one call.
STATUS evaluateFormula(const void *bytes, std::size_t length, EvalContext &context, FormulaResult &result) noexcept;

}  // namespace notesrt::formula
