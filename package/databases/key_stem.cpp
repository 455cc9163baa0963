// Reading a key stem value by value through the value forms of the document
// operations (item_values.h), and appending each value to the key buffer:
// the existing values move four bytes on for the new value's descriptor.
#include "package/databases/key_stem.h"

#include <memory>

#include "notes/api/note.h"
#include "package/core/error_context.h"
#include "package/core/rexx_variables.h"
#include "package/documents/item_values.h"

namespace talvorin {

namespace {

constexpr size_t kMaxKeyValues = (kMaxKeyBufferSize - 4) / (4 + 2);

// How key.i.2 is read for each data type.
enum class KeyReader { ValueForm, PlainBytes };
struct KeyType {
  uint16_t type;
  KeyReader reader;
};
constexpr KeyType kKeyTypes[] = {
    {TYPE_TEXT, KeyReader::ValueForm},       {TYPE_TEXT_LIST, KeyReader::ValueForm},
    {TYPE_NUMBER, KeyReader::ValueForm},     {TYPE_NUMBER_RANGE, KeyReader::ValueForm},
    {TYPE_TIME, KeyReader::ValueForm},       {TYPE_TIME_RANGE, KeyReader::ValueForm},
    {TYPE_NOTEREF_LIST, KeyReader::ValueForm}, {TYPE_COMPOSITE, KeyReader::PlainBytes},
    {TYPE_USERID, KeyReader::PlainBytes},
};

const KeyType *keyTypeOf(uint16_t type) {
  for (const KeyType &entry : kKeyTypes)
    if (entry.type == type) return &entry;
  return nullptr;
}

void putWord(std::string &out, size_t at, size_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

int32_t failed(const std::string &variable) {
  addErrorText(variable.c_str());
  return kKeyStemBad;
}

// The data type and data (without the type word) of key.i.2.
int32_t readValue(const std::string &variable, uint16_t type, uint16_t *dataType, std::string *data) {
  const KeyType *keyType = keyTypeOf(type);
  if (keyType == nullptr) {
    addErrorText("Unsupported data type for Key Stem.");
    return kKeyStemBad;
  }
  *dataType = type;
  if (keyType->reader == KeyReader::PlainBytes)
    return varBytes(variable.c_str(), true, "", 0, data) == 0 ? 0 : kKeyStemBad;
  std::unique_ptr<LNField> field;
  if (readItemValue(variable.c_str(), type, "", &field) != 0 || field->synchronize() != 0) return kKeyStemBad;
  *dataType = field->type();
  const std::string *value = field->valueCount() > 0 ? field->value(1) : nullptr;
  *data = value != nullptr ? *value : std::string();
  return 0;
}

}  // namespace

int32_t readKeyStem(const std::string &stem, SearchKey *key) {
  *key = SearchKey{};
  uint32_t count = 0;
  const std::string countName = stem + ".0";
  if (varULong(countName.c_str(), false, 0, &count) != 0) return failed(countName);
  // Every value takes at least its descriptor and type word: a larger count
  // (a negative one reads as 4294967295 and up) can never fit the key buffer.
  if (count > kMaxKeyValues) {
    setErrorCode(kKeyTooLarge);
    addErrorText("Key Search data too large.");
    addErrorText(countName.c_str());
    return kKeyTooLarge;
  }
  // ITEM_TABLE: the whole length, the number of values; then the descriptors
  // (name length 0, value length), then the values (type word, data).
  std::string buffer(4, '\0');
  for (uint32_t i = 1; i <= count; ++i) {
    const std::string prefix = stem + "." + std::to_string(i);
    const std::string typeName = prefix + ".1", valueName = prefix + ".2";
    std::string typeText;
    int32_t type = 0;
    if (varString(typeName.c_str(), false, nullptr, &typeText) != 0 ||
        parseItemType(typeText.c_str(), &type) != 0)
      return failed(typeName);
    uint16_t dataType = 0;
    std::string data;
    if (readValue(valueName, static_cast<uint16_t>(type), &dataType, &data) != 0) return failed(valueName);
    if (buffer.size() + 4 + 2 + data.size() > kMaxKeyBufferSize) {
      setErrorCode(kKeyTooLarge);
      addErrorText("Key Search data too large.");
      addErrorText(valueName.c_str());
      return kKeyTooLarge;
    }
    const size_t descriptors = 4 + 4 * (i - 1);
    std::string descriptor(4, '\0');
    putWord(descriptor, 2, 2 + data.size());
    buffer.insert(descriptors, descriptor);
    std::string value(2, '\0');
    putWord(value, 0, dataType);
    buffer += value + data;
  }
  putWord(buffer, 0, buffer.size());
  putWord(buffer, 2, count);
  key->buffer = count > 0 ? buffer : std::string();
  key->values = static_cast<uint16_t>(count);
  return 0;
}

}  // namespace talvorin
