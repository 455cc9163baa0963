// LNObject: the descriptor of a TYPE_OBJECT item, read from its value, and the
// probe equality by which the document object finds attachments.
#include "package/documents/ln_object.h"

#include <algorithm>
#include <cstring>

namespace talvorin {

LNObject::LNObject(std::string_view name, uint16_t flags)
    : LNField(name.empty() ? std::string_view(ATTACHMENT_ITEM_NAME) : name, TYPE_OBJECT, flags) {
  descriptor_.Compression = COMPRESS_HUFF;
}

// Copies the header first, because isFile() decides from its object type whether the rest of the
// value is read as a FILE_OBJECT.
LNObject::LNObject(std::string_view name, uint16_t flags, std::string value) : LNField(name, TYPE_OBJECT, flags) {
  std::memcpy(&descriptor_.Header, value.data(), std::min(value.size(), sizeof descriptor_.Header));
  if (isFile()) {
    std::memcpy(&descriptor_, value.data(), std::min(value.size(), sizeof descriptor_));
    if (value.size() >= FILE_OBJECT_SIZE) {
      // The recorded length is capped by the bytes present: a name length of 20 with 12 bytes left
      // gives 12.
      const size_t length = std::min<size_t>(descriptor_.FileNameLength, value.size() - FILE_OBJECT_SIZE);
      fileName_ = value.substr(FILE_OBJECT_SIZE, length);
    } else {
      // An empty name, not an absent one: equals() treats the two differently in a probe.
      fileName_ = std::string();
    }
  }
  // Comes last because it moves value away, and the copies above still read from it.
  appendValue(std::move(value));
}

LNObject LNObject::probe(DWORD objectId) {
  LNObject probe;
  probe.descriptor_.Header.ObjectID = objectId;
  return probe;
}

// One-sided: zero or absent parts of other match anything, but those of this object do not. A
// probe with a file name therefore rejects an object that has none.
bool LNObject::equals(const LNListElement &other) const {
  const auto *probe = dynamic_cast<const LNObject *>(&other);
  if (probe == nullptr) return false;
  if (probe->objectId() != 0 && probe->objectId() != objectId()) return false;
  const WORD kind = probe->objectType() & OBJECT_KIND_MASK;
  if (kind != 0 && kind != (objectType() & OBJECT_KIND_MASK)) return false;
  return !probe->fileName_ || probe->fileName_ == fileName_;
}

void LNObject::setObjectType(WORD type) {
  // With type 0xC001 stored, passing 0x8002 gives 0xC002: the top two bits come from the old
  // value, the rest from the argument.
  descriptor_.Header.ObjectType =
      static_cast<WORD>((descriptor_.Header.ObjectType & ~OBJECT_KIND_MASK) | (type & OBJECT_KIND_MASK));
}

uint64_t LNObject::size() const { return isFile() ? descriptor_.FileSize : objectData_.size(); }

}  // namespace talvorin
