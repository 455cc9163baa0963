// LNObject: a TYPE_OBJECT item (a file attachment or another object) with its
// object descriptor, the file name recorded for it, and what a new object is
// attached from (a file path, or raw object data). The document object
// (ln_doc.h) attaches, finds, extracts and detaches them. Worker process only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notes/api/item.h"
#include "package/documents/ln_field.h"

namespace talvorin {

class LNObject : public LNField {
 public:
  // A new object to attach: all-zero descriptor (a file), compression 1
  // (COMPRESS_HUFF), item name "$FILE" when name is empty.
  LNObject(std::string_view name, uint16_t flags);
  // An object read from an item: its value (after the type word) holds the
  // descriptor; a file object also gives the whole FILE_OBJECT and file name.
  // A value too short for them leaves the missing parts zero.
  LNObject(std::string_view name, uint16_t flags, std::string value);
  // A probe for LNLList::find that matches by object identifier alone.
  static LNObject probe(DWORD objectId);

  // Accepts a probe object whose identifier is 0 or equal to this one's,
  // whose object type is 0 or agrees in the low 14 bits, and whose file name
  // is absent or byte-wise equal.
  bool equals(const LNListElement &probe) const override;

  const FILE_OBJECT &descriptor() const { return descriptor_; }
  WORD objectType() const { return descriptor_.Header.ObjectType; }
  DWORD objectId() const { return descriptor_.Header.ObjectID; }
  bool isFile() const { return (objectType() & OBJECT_KIND_MASK) == OBJECT_FILE; }
  // Keeps bits 14 and 15 of the type as they were.
  void setObjectType(WORD type);
  WORD compression() const { return descriptor_.Compression; }
  void setCompression(WORD compression) { descriptor_.Compression = compression; }

  // The file name recorded with a file attachment (absent for other objects
  // and new ones).
  const std::optional<std::string> &fileName() const { return fileName_; }
  // The path of the file a new file object is attached from ("" when none).
  const std::string &attachPath() const { return attachPath_; }
  void setAttachPath(std::string path) { attachPath_ = std::move(path); }
  // The bytes a new object of another kind is written from.
  const std::string &objectData() const { return objectData_; }
  void setObjectData(std::string data) { objectData_ = std::move(data); }

  // The file size for a file object, the object data's length otherwise.
  uint64_t size() const;

 private:
  LNObject() = default;

  FILE_OBJECT descriptor_{};
  std::optional<std::string> fileName_;
  std::string attachPath_;
  std::string objectData_;
};

}  // namespace talvorin
