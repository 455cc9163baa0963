// The key stem of the view searches (key.0 values; key.i.1 the data type as
// one FIELD_TYPE_FLAGS name, key.i.2 the value in its REXX form) and the search
// key buffer built from it: the ITEM_TABLE layout the Notes key lookup takes.
// DatabaseView and DatabaseSearchByView use it. Worker process only.
#pragma once

#include <cstdint>
#include <string>

namespace talvorin {

inline constexpr int32_t kKeyTooLarge = 71008;  // "Key Search data too large."
inline constexpr size_t kMaxKeyBufferSize = 60000;
// The key stem is not a key (the operation turns this into its Bad Parameter code).
inline constexpr int32_t kKeyStemBad = -1;

// An empty buffer stands for no key (key.0 is 0).
struct SearchKey {
  std::string buffer;
  uint16_t values = 0;
  bool empty() const { return values == 0; }
};

// Reads the key stem named stem into *key. Returns 0; kKeyStemBad after the
// readers' texts and the name of the variable that failed (a key.0 that is
// not set, a type that is no name of the table or several names, a type
// without a key reader, a value its reader refuses: "Unsupported data type
// for Key Stem." for a type without one); 71008 with "Key Search data too
// large." and the variable's name when the buffer would pass 60000 bytes, and
// for a key.0 of more values than 60000 bytes can hold (9999), before any
// value is read.
int32_t readKeyStem(const std::string &stem, SearchKey *key);

}  // namespace talvorin
