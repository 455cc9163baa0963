// The in-memory EvalContext: a small list of items searched by name without
// regard to case, and the FIELD assignments recorded as they come.
// Nothing here touches storage.
#include "notes/formula/memory_context.h"

namespace notesrt::formula {

MemoryContext &MemoryContext::set(std::string name, Value value) {
  for (auto &[itemName, itemValue] : items_) {
    if (equalNoCase(itemName, name)) {
      itemValue = std::move(value);
      return *this;
    }
  }
  items_.emplace_back(std::move(name), std::move(value));
  return *this;
}

bool MemoryContext::item(std::string_view name, Value &value) const {
  for (const auto &[itemName, itemValue] : items_) {
    if (equalNoCase(itemName, name)) {
      value = itemValue;
      return true;
    }
  }
  return false;
}

void MemoryContext::assignField(std::string_view name, const Value &value) {
  assignments_.emplace_back(std::string(name), value);
}

}  // namespace notesrt::formula
