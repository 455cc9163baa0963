// LNField: one item of a note as the package holds it (name, Notes data type,
// item flags, one raw value per Notes item of that name), the base of the
// typed field classes (ln_text.h, ln_range_field.h, ln_object.h) and of LNRich.
// Worker process only; fields live within one call. How a field's value looks
// in REXX is item_values.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "package/documents/ln_llist.h"

namespace talvorin {

// The key an item name is found under in a document's name indexes: ASCII
// letters folded, as LNField::equals and the runtime compare item names.
std::string foldedItemName(std::string_view name);

// Status codes of the field classes. Each failure adds its message to the
// error text list and records its code as the call's error code.
inline constexpr int32_t kFieldNameTooLong = 71201;   // "LNField Field name too long"
inline constexpr int32_t kFieldSetDataFailed = 71202; // "LNField Set Notes data failed"
inline constexpr int32_t kFieldGetDataFailed = 71203; // "LNField Get Notes data failed"

// Names set through setName are at most this long; names loaded from a note
// keep what Notes holds (up to 255 bytes) so that they can be found again.
inline constexpr size_t kMaxFieldNameLength = 32;

// Records code as the call's error code, adds text, returns code.
int32_t fieldFailure(int32_t code, const char *text);

// One raw value: the bytes of one Notes item value, without its type word.
class LNRawValue : public LNListElement {
 public:
  explicit LNRawValue(std::string bytes) : bytes(std::move(bytes)) {}
  std::string bytes;
};

// A generic field. Raw values are numbered from 1. Subclasses that keep a
// parsed form ("typed form") rebuild the raw values in synchronize(); every
// reader of raw values calls it first, so raw values are never stale when
// seen. Copying copies the name, type, flags and the (synchronized) raw values.
class LNField : public LNListElement {
 public:
  LNField() = default;
  // A field with a name taken as it is (any length), as loaded from a note.
  LNField(std::string_view name, uint16_t type, uint16_t flags);
  LNField(const LNField &other);
  LNField &operator=(const LNField &) = delete;
  ~LNField() override = default;

  // Equal when the other element is a field whose name equals this one's
  // without regard to ASCII letter case.
  bool equals(const LNListElement &probe) const override;

  // Writes a readable description (name, type, flags; subclasses add values).
  // No operation calls it; it is there for debugging.
  virtual void dump(std::ostream &out);

  const std::string &name() const { return name_; }
  // Replaces the name; 71201 "LNField Field name too long" (name unchanged)
  // when it is longer than 32 characters.
  int32_t setName(std::string_view name);

  uint16_t type() const { return type_; }
  void setType(uint16_t type) { type_ = type; }
  uint16_t flags() const { return flags_; }

  // Flag setters: replace the word, or OR one flag in. LNRich narrows them.
  virtual void setFlags(uint16_t flags) { flags_ = flags; }
  virtual void setSign() { flags_ |= 0x0001; }
  virtual void setSeal() { flags_ |= 0x0002; }
  virtual void setSummary() { flags_ |= 0x0004; }
  virtual void setReadWriters() { flags_ |= 0x0020; }
  virtual void setNames() { flags_ |= 0x0040; }
  virtual void setProtected() { flags_ |= 0x0200; }
  virtual void setReaders() { flags_ |= 0x0400; }

  // Rebuilds the raw values from the parsed form and leaves typed form.
  // 0, or the subclass's status (the field then stays in typed form and its
  // raw values must not be written). LNField itself has nothing to do.
  virtual int32_t synchronize() { return 0; }
  bool inTypedForm() const { return typed_; }

  // Raw values, after synchronize() when in typed form.
  uint32_t valueCount();
  // Length of value n; 0 when n is outside 1..count.
  size_t valueLength(uint32_t n);
  // Value n (owned by the field, valid until the values change); nullptr after
  // 71203 "LNField Get Notes data failed" when n is outside 1..count.
  const std::string *value(uint32_t n);
  // Replaces value n, or appends when n is count + 1; any other n gives 71202
  // "LNField Set Notes data failed". Leaves typed form.
  int32_t setValue(std::string bytes, uint32_t n);
  void appendValue(std::string bytes);
  // Drops every raw value (the typed form flag is not changed).
  void clearValues() { values_.removeAll(); }

 protected:
  // For subclasses: enter or leave typed form.
  void setTypedForm(bool typed) { typed_ = typed; }
  // Raw value n without synchronizing (nullptr when out of range).
  const std::string *rawValue(uint32_t n);
  uint32_t rawValueCount() const { return values_.count(); }

 private:
  std::string name_;
  uint16_t type_ = 0;
  uint16_t flags_ = 0;
  LNLList values_;  // of LNRawValue
  bool typed_ = false;
};

}  // namespace talvorin
