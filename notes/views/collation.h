// How view entries are ordered: texts folded for case and accents (ASCII and
// the Latin letters of U+00C0 to U+017F), and the byte keys whose plain byte
// order is the collection order, column by column. What a column holds and
// how entries are stored are view_design.h's and view_index.h's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "notes/formula/value.h"

namespace notesrt::views {

// text with upper-case letters made lower case (foldCase) and accented Latin
// letters made plain (foldAccents: e-acute to e, sharp s to ss, AE ligature
// to AE). Other characters, and bytes that are no UTF-8, stay as they are.
std::string foldText(std::string_view text, bool foldCase, bool foldAccents);

// How one sorted column orders and groups its values.
struct ColumnOrder {
  bool descending = false;
  bool caseSensitive = false;    // values that differ in case are different
  bool accentSensitive = false;  // values that differ in accents are different
};

// The kind of a sort element; keys order numbers before times before texts.
enum class ElementKind : uint8_t { Number = 0x10, Time = 0x20, Text = 0x30 };

// One value of a column as the key sees it: a number, a time-date (the lower
// end of a range) or a text (an error value counts as the empty text).
struct Element {
  ElementKind kind = ElementKind::Text;
  double number = 0;
  TIMEDATE time{};
  std::string text;
};

// Element `index` of value (0 for the first).
Element elementOf(const formula::Value &value, std::size_t index);

// Appends the key bytes of element for a column ordered as order says.
// Equal bytes mean equal values under the column's sensitivity; byte order is
// the column's order. The bytes of one element never begin another's, so
// keys of several columns concatenate. Texts order by their folded form,
// then (when the column is sensitive) by the form that keeps what it is
// sensitive to.
void appendElementKey(std::string &key, const Element &element, const ColumnOrder &order);

// The bytes a partial text key shares with every text of the column that
// begins with text (folded): the element's key bytes up to its end marker.
std::string partialTextKey(std::string_view text, const ColumnOrder &order);

// Markers after the columns of a key: a category entry ends its prefix with
// kCategoryMark, a document entry ends its columns with kDocumentMark and its
// NOTEID (4 bytes, big-endian). Both sort before any element.
inline constexpr char kCategoryMark = '\x00';
inline constexpr char kDocumentMark = '\x01';
void appendDocumentEnd(std::string &key, uint32_t noteId);

// The first key after every key that begins with prefix; empty when there is
// none (prefix of 0xFF bytes only).
std::string prefixEnd(std::string_view prefix);

}  // namespace notesrt::views
