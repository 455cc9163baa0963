// The evaluator: runs decoded postfix code on a value stack, statement by
// statement, against an EvalContext. Bounds every list, text and the total
// work, so any formula ends; the decoder has already checked the code, so
// the loop trusts operand counts and ids. No exception leaves evaluate().
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "notes/api/status.h"
#include "notes/formula/compiled_form.h"
#include "notes/formula/evaluate.h"
#include "notes/formula/functions.h"
#include "notes/formula/operators.h"
#include "notes/formula/time_support.h"

namespace notesrt::formula {

TIMEDATE EvalContext::now() const {
  TIMEDATE t;
  OSCurrentTIMEDATE(&t);
  return t;
}

void EvalContext::assignField(std::string_view, const Value &) {}

namespace {

struct LimitExceeded {};

// Clears a result on a failure path; a clear that cannot allocate leaves it as is.
void clearQuietly(FormulaResult &result) noexcept {
  try {
    result = FormulaResult();
  } catch (...) {
  }
}

class Evaluation final : public FunctionCall, public WorkMeter {
 public:
  Evaluation(const DecodedFormula &formula, EvalContext &context)
      : formula_(formula), context_(context), variables_(formula.variableSlots) {
    stack_.reserve(formula.stackDepth);
  }

  EvalContext &context() override { return context_; }

  bool fieldAvailable(std::string_view name) override {
    if (assigned(name) != nullptr) return true;
    Value ignored;
    return context_.item(name, ignored);
  }

  void charge(std::size_t units) override {
    if (units > remaining_) throw LimitExceeded{};
    remaining_ -= units;
  }

  void run(FormulaResult &result) {
    const std::vector<Instruction> &code = formula_.code;
    for (std::size_t i = 0; i < code.size(); ++i) {
      charge(1);
      if (code[i].op == Op::Field && i + 2 < code.size() && fieldAgainstConstant(code[i], code[i + 1], code[i + 2])) {
        i += 2;
        continue;
      }
      step(code[i], result);
    }
    if (result.hasSelect) result.selected = selectTruth_;
    else result.selected = result.value.isTrue();
  }

 private:
  // The limits of a value on the stack.
  static void checkLimits(const Value &v) {
    if (v.size() > kMaxListElements || v.textBytes() > kMaxValueTextBytes) throw LimitExceeded{};
  }

  void push(Value v) {
    checkLimits(v);
    stack_.push_back(std::move(v));
  }

  Value pop() {
    Value v = std::move(stack_.back());
    stack_.pop_back();
    return v;
  }

  const Value *assigned(std::string_view name) const {
    for (const auto &[fieldName, value] : fields_)
      if (equalNoCase(fieldName, name)) return &value;
    return nullptr;
  }

  Value fieldValue(const std::string &name) {
    if (const Value *v = assigned(name)) return *v;
    Value v;
    if (!context_.item(name, v)) return Value();
    charge(v.size());
    return v;
  }

  void assignField(const std::string &name, Value v) {
    context_.assignField(name, v);
    for (auto &[fieldName, value] : fields_) {
      if (equalNoCase(fieldName, name)) {
        value = std::move(v);
        return;
      }
    }
    fields_.emplace_back(name, std::move(v));
  }

  // A field compared with a text or number constant (Form = "Order",
  // Amount > 900): the value the three instructions push, with the same work
  // charged, through the operator's comparison with a constant, which does
  // not make the constant a value of its own. False, and nothing done, for
  // any other instructions.
  bool fieldAgainstConstant(const Instruction &field, const Instruction &constant, const Instruction &compare) {
    if (constant.op != Op::Text && constant.op != Op::Number) return false;
    const BinaryOperator *row = binaryOperator(compare.op);
    if (row == nullptr || row->againstConstant == nullptr) return false;
    Value left = fieldValue(field.text);
    checkLimits(left);  // as its push would
    charge(1);  // the constant
    charge(1);  // the comparison
    if (left.isError()) {
      push(std::move(left));
    } else {
      const ValueKind kind = constant.op == Op::Text ? ValueKind::Text : ValueKind::Number;
      push(row->againstConstant(left, kind, constant.text, constant.number, *this));
    }
    return true;
  }

  void call(const Instruction &ins) {
    const FunctionRow &row = *functionById(ins.id);
    arguments.clear();
    const std::size_t first = stack_.size() - ins.argumentCount;
    for (std::size_t i = first; i < stack_.size(); ++i) arguments.push_back(std::move(stack_[i]));
    stack_.resize(first);
    if (!(row.flags & kTakesErrors)) {
      for (Value &a : arguments) {
        if (a.isError()) {
          push(std::move(a));
          return;
        }
      }
    }
    push(row.impl(*this));
  }

  void step(const Instruction &ins, FormulaResult &result) {
    switch (ins.op) {
      case Op::Text: push(Value::text(ins.text)); return;
      case Op::Number: push(Value::number(ins.number)); return;
      case Op::Time: push(Value::timeList({ins.time})); return;
      case Op::Keyword: push(keywordValue(*keywordById(ins.id))); return;
      case Op::Field: push(fieldValue(ins.text)); return;
      case Op::Variable:
        if (variables_[ins.slot]) push(*variables_[ins.slot]);
        else push(fieldValue(ins.text));  // only hand-made code reads a variable before its assignment
        return;
      case Op::FieldName: push(Value::text(ins.text)); return;
      case Op::Negate:
      case Op::Not: {
        Value v = pop();
        if (v.isError()) push(std::move(v));
        else push(ins.op == Op::Negate ? negateValue(v, *this) : notValue(v, *this));
        return;
      }
      case Op::Call: call(ins); return;
      case Op::StatementExpression: result.value = pop(); return;
      case Op::StatementSelect:
        result.value = pop();
        result.hasSelect = true;
        selectTruth_ = result.value.isTrue();
        return;
      case Op::StatementAssign: variables_[ins.slot] = pop(); return;
      case Op::StatementField: assignField(ins.text, pop()); return;
      case Op::StatementRem: return;
      default: {
        Value right = pop();
        Value left = pop();
        if (left.isError()) push(std::move(left));
        else if (right.isError()) push(std::move(right));
        else push(binaryOperator(ins.op)->impl(left, right, *this));
        return;
      }
    }
  }

  const DecodedFormula &formula_;
  EvalContext &context_;
  std::vector<Value> stack_;
  std::vector<std::optional<Value>> variables_;
  std::vector<std::pair<std::string, Value>> fields_;
  std::size_t remaining_ = kWorkBudget;
  bool selectTruth_ = false;
};

}  // namespace

CompiledFormula::CompiledFormula() = default;
CompiledFormula::~CompiledFormula() = default;
CompiledFormula::CompiledFormula(CompiledFormula &&) noexcept = default;
CompiledFormula &CompiledFormula::operator=(CompiledFormula &&) noexcept = default;

STATUS CompiledFormula::load(const void *bytes, std::size_t length) noexcept {
  decoded_.reset();
  try {
    auto decoded = std::make_unique<DecodedFormula>();
    const STATUS status = decodeFormula(bytes, length, *decoded);
    if (status != NOERROR) return status;
    decoded_ = std::move(decoded);
    return NOERROR;
  } catch (...) {
    return ERR_MEMORY;
  }
}

STATUS CompiledFormula::evaluate(EvalContext &context, FormulaResult &result) const noexcept {
  try {
    result = FormulaResult();
    if (!decoded_) return ERR_FORMULA_BAD_FORM;
    Evaluation evaluation(*decoded_, context);
    evaluation.run(result);
    return NOERROR;
  } catch (const LimitExceeded &) {
    clearQuietly(result);
    return ERR_FORMULA_LIMIT;
  } catch (const ContextFailure &failure) {
    clearQuietly(result);
    return failure.status != NOERROR ? failure.status : ERR_FORMULA_CONTEXT;
  } catch (const std::bad_alloc &) {
    clearQuietly(result);
    return ERR_MEMORY;
  } catch (...) {
    clearQuietly(result);
    return ERR_FORMULA_CONTEXT;
  }
}

ItemReferences CompiledFormula::itemReferences() const {
  ItemReferences references;
  if (!decoded_) return references;
  const auto add = [&references](const std::string &name) {
    for (const std::string &known : references.names)
      if (equalNoCase(known, name)) return;
    references.names.push_back(name);
  };
  const std::vector<Instruction> &code = decoded_->code;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const Instruction &ins = code[i];
    switch (ins.op) {
      case Op::Field:
      case Op::Variable:  // read as a field while unassigned
        add(ins.text);
        break;
      case Op::Call: {
        const FunctionRow &row = *functionById(ins.id);
        if (&row == findFunction("@IsResponseDoc")) references.response = true;
        if (!(row.flags & kFieldNameArgument)) break;
        // The compiler gives such a call one FieldName right before it;
        // other code hands over a value that names the field only at run time.
        if (ins.argumentCount == 1 && i > 0 && code[i - 1].op == Op::FieldName) add(code[i - 1].text);
        else references.computed = true;
        break;
      }
      default:
        break;
    }
  }
  return references;
}

STATUS evaluateFormula(const void *bytes, std::size_t length, EvalContext &context, FormulaResult &result) noexcept {
  CompiledFormula formula;
  const STATUS status = formula.load(bytes, length);
  if (status != NOERROR) {
    clearQuietly(result);
    return status;
  }
  return formula.evaluate(context, result);
}

}  // namespace notesrt::formula
