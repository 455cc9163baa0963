// LNField: names, flags and the list of raw values of a field, and the dump
// shared by every field class. The typed subclasses keep their parsed lists
// and rebuild raw values through synchronize().
#include "package/documents/ln_field.h"

#include <strings.h>

#include "package/core/error_context.h"

namespace talvorin {

namespace {

// Pairs one exact type word with the whole line that dump prints for it, newline included.
struct TypeDumpName {
  uint16_t type;
  const char *line;
};

constexpr TypeDumpName kTypeDumpNames[] = {
    {0x0500, "TYPE_TEXT\n"},         {0x0501, "TYPE_TEXT_LIST\n"},  {0x0300, "TYPE_NUMBER\n"},
    {0x0301, "TYPE_NUMBER_RANGE\n"}, {0x0400, "TYPE_TIME\n"},       {0x0401, "TYPE_TIME_RANGE\n"},
    {0x0001, "TYPE_COMPOSITE\n"},    {0x0002, "TYPE_COLLATION\n"},  {0x0004, "TYPE_NOTEREF_LIST\n"},
    {0x0005, "TYPE_TYPE_VIEW_FORMAT\n"}, {0x0007, "TYPE_NOTELINK_LIST\n"},
    {0x0006, "TYPE_TYPE_FORMULA\n"}, {0x0700, "TYPE_USERID\n"},
};

struct FlagDumpName {
  uint16_t flag;
  const char *text;
};

// Table order is print order: flags 0x0005 come out as " ITEM_SUMMARY ITEM_SIGN". Bits without an
// entry here print nothing.
constexpr FlagDumpName kFlagDumpNames[] = {
    {0x0004, " ITEM_SUMMARY"},   {0x0001, " ITEM_SIGN"},  {0x0002, " ITEM_SEAL"},
    {0x0020, " ITEM_READWRITERS"}, {0x0040, " ITEM_NAMES"}, {0x0200, " ITEM_PROTECTED"},
    {0x0400, " ITEM_READERS"},
};

}  // namespace

int32_t fieldFailure(int32_t code, const char *text) {
  setErrorCode(code);
  addErrorText(text);
  return code;
}

LNField::LNField(std::string_view name, uint16_t type, uint16_t flags)
    : name_(name), type_(type), flags_(flags) {}

LNField::LNField(const LNField &other) : LNListElement(other), name_(other.name_), type_(other.type_) {
  // synchronize() is not const and rawValue() moves the list cursor, so copying changes the source
  // even though it is passed as const.
  LNField &source = const_cast<LNField &>(other);
  source.synchronize();
  // Read only after synchronize(), which is virtual and may be overridden to alter the flags along
  // with the raw values.
  flags_ = source.flags_;
  for (uint32_t n = 1; n <= source.rawValueCount(); ++n) appendValue(*source.rawValue(n));
}

std::string foldedItemName(std::string_view name) {
  std::string key(name);
  // Only the bytes A to Z change, whatever the locale: "SendTo" gives "sendto", and bytes above
  // 0x7F stay as they are.
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

bool LNField::equals(const LNListElement &probe) const {
  const auto *field = dynamic_cast<const LNField *>(&probe);
  // The sizes are compared first because strncasecmp looks at no more than name_.size() bytes;
  // without that test "Subject" would equal "SubjectLine".
  return field != nullptr && field->name_.size() == name_.size() &&
         strncasecmp(field->name_.data(), name_.data(), name_.size()) == 0;
}

void LNField::dump(std::ostream &out) {
  out << "Field Name : " << name_ << " \n      Type : ";
  const char *line = "TYPE_INVALID_OR_UNKNOWN\n";
  for (const TypeDumpName &entry : kTypeDumpNames) {
    if (entry.type == type_) line = entry.line;
  }
  out << line << "      Flags:";
  for (const FlagDumpName &entry : kFlagDumpNames) {
    if ((flags_ & entry.flag) != 0) out << entry.text;
  }
  out << "\n";
}

int32_t LNField::setName(std::string_view name) {
  if (name.size() > kMaxFieldNameLength) return fieldFailure(kFieldNameTooLong, "LNField Field name too long");
  name_ = name;
  return 0;
}

uint32_t LNField::valueCount() {
  if (typed_) synchronize();
  return values_.count();
}

// Returns 0 for an empty value as well as for a missing one, and records no error; value() is the
// call that tells the two apart.
size_t LNField::valueLength(uint32_t n) {
  if (typed_) synchronize();
  const std::string *bytes = rawValue(n);
  return bytes == nullptr ? 0 : bytes->size();
}

const std::string *LNField::value(uint32_t n) {
  if (typed_) synchronize();
  const std::string *bytes = rawValue(n);
  if (bytes == nullptr) fieldFailure(kFieldGetDataFailed, "LNField Get Notes data failed");
  return bytes;
}

int32_t LNField::setValue(std::string bytes, uint32_t n) {
  // With two values held, n = 3 appends, while 0 and 4 fail. On an empty field only n = 1 works.
  if (n == values_.count() + 1) {
    appendValue(std::move(bytes));
    return 0;
  }
  if (n == 0 || !values_.goTo(n)) return fieldFailure(kFieldSetDataFailed, "LNField Set Notes data failed");
  // Replaces the element under the cursor, so the goTo(n) above must have succeeded. The old
  // element is destroyed, and pointers that value() gave for it end here.
  values_.replaceCurrent(std::make_unique<LNRawValue>(std::move(bytes)));
  // Without this the next reader would call synchronize() and could rebuild the raw values over
  // the bytes just stored.
  typed_ = false;
  return 0;
}

void LNField::appendValue(std::string bytes) {
  values_.append(std::make_unique<LNRawValue>(std::move(bytes)));
  typed_ = false;
}

const std::string *LNField::rawValue(uint32_t n) {
  if (n == 0 || !values_.goTo(n)) return nullptr;
  // The cast relies on values_ holding nothing but LNRawValue, which is all that appendValue and
  // setValue put in.
  return &values_.currentAs<LNRawValue>()->bytes;
}

}  // namespace talvorin
