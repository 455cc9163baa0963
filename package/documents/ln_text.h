// LNText: a text or text-list field (TYPE_TEXT, TYPE_TEXT_LIST) with its
// entries parsed into a list of byte strings. The type follows the entries:
// TYPE_TEXT_LIST with more than one, TYPE_TEXT otherwise. Text lists are built
// and read through the Notes runtime's list calls (item.h).
// Worker process only; fields live within one call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package/documents/ln_field.h"

namespace talvorin {

inline constexpr int32_t kTextTooLarge = 71601;    // "Text data too large - can not exceed 64306"
inline constexpr int32_t kTextOutOfRange = 71602;  // "Text item out of range"
// The largest text value: one text of that many bytes, or a list whose
// 2 + sum(entry length + 2) stays within it.
inline constexpr size_t kMaxTextSize = 64306;

// Positions are 1-based. Every operation first parses the raw value (unless
// in typed form) and leaves the field in typed form; synchronize() writes the
// entries back as the Notes value. Failures add their text and record their
// code (ln_field.h).
class LNText : public LNField {
 public:
  // A field in typed form with no entries.
  LNText(std::string_view name, uint16_t type, uint16_t flags);
  // The parsed form of a loaded field (the copy parses on first use).
  explicit LNText(const LNField &field) : LNField(field) {}

  void dump(std::ostream &out) override;
  // The entries as the Notes value: TYPE_TEXT the first entry's bytes (empty
  // without one), TYPE_TEXT_LIST a Notes text list. 71601 when the value would
  // exceed 64306 bytes; a Notes status when the list calls fail.
  int32_t synchronize() override;

  // 0, or the Notes status when a stored list cannot be read.
  int32_t parse();

  uint32_t count();
  // Entry n into *text; 71602 when n is outside 1..count.
  int32_t entry(uint32_t n, std::string *text);
  // Appends; no size check here (synchronize checks).
  int32_t add(std::string_view text);
  // Insert after / before entry n; 71602 when the list is not empty and n
  // exceeds its count (n 0 inserts at the start).
  int32_t insertAfter(uint32_t n, std::string_view text);
  int32_t insertBefore(uint32_t n, std::string_view text);
  // Replaces entry n (n up to count) or appends (count + 1); 71602 beyond that;
  // 71601 when the value would exceed 64306 bytes.
  int32_t set(uint32_t n, std::string_view text);
  // Appends bytes to entry n; an n beyond the count behaves as set; 71601
  // when the value would exceed 64306 bytes.
  int32_t appendTo(uint32_t n, std::string_view text);
  // Removes entry n (nothing for an invalid n), or every entry.
  void remove(uint32_t n);
  void removeAll();

  // Size of the Notes value the entries make (one entry: its length; more:
  // 2 + sum(length + 2)).
  size_t size();

 private:
  static size_t sizeOf(const std::vector<std::string> &entries);
  void retype();

  std::vector<std::string> entries_;
};

}  // namespace talvorin
