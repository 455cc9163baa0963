// Finding, detaching and attaching again the attachments of one document:
// after every step findAttachment lands where a walk of the attachment list
// from the front would, and a detach removes the item a walk of the note's
// items of that name would find (the first object item of that object
// identifier), through attaching after a lookup, detaching in any order,
// attaching the same name again, reloading and reopening, objects that share
// an identifier, and an object item without a descriptor.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/documents/ln_doc.h"
#include "tests/unit/documents/document_fixture.h"

namespace talvorin {
namespace {

class AttachmentsTest : public testing::DocumentFixture {
 protected:
  // Attaches a new file of that name (its text is its name) under item name.
  void attach(LNDoc &doc, const std::string &item, const std::string &file) {
    const std::string path = directory_ + "/" + file;
    std::ofstream(path) << file;
    LNObject object(item, 0);
    object.setAttachPath(path);
    ASSERT_EQ(doc.attachFile(object), 0) << file;
  }
  // Attaches a raw object (kind 3) of that data under item name.
  void attachRaw(LNDoc &doc, const std::string &item, const std::string &data) {
    LNObject object(item, 0);
    object.setObjectType(3);
    object.setObjectData(data);
    ASSERT_EQ(doc.attachFile(object), 0) << data;
  }
  // The object identifier of the attachment whose file name is what ("raw"
  // for another object); 0 when none.
  static DWORD idOf(LNDoc &doc, const std::string &what) {
    for (uint32_t n = 1; n <= doc.attachmentCount(); ++n) {
      const LNObject *object = doc.attachment(n);
      if (object->fileName().value_or("raw") == what) return object->objectId();
    }
    return 0;
  }
  // Finds and detaches the attachment of that file name.
  static void detach(LNDoc &doc, const std::string &file) {
    const DWORD id = idOf(doc, file);
    ASSERT_NE(id, 0u) << file;
    ASSERT_NE(doc.findAttachment(id), 0u) << file;
    ASSERT_EQ(doc.deleteAttachment(), 0) << file;
    EXPECT_EQ(doc.findAttachment(id), 0u) << file;
  }
  // Every attachment is found at the first position of its identifier.
  static void expectFoundAsAWalkFinds(LNDoc &doc) {
    const uint32_t count = doc.attachmentCount();
    for (uint32_t n = 1; n <= count; ++n) {
      const DWORD id = doc.attachment(n)->objectId();
      uint32_t first = 1;
      while (doc.attachment(first)->objectId() != id) ++first;
      EXPECT_EQ(doc.findAttachment(id), first) << n;
    }
    if (count > 0) {
      EXPECT_EQ(doc.findAttachment(0), 1u);
    }
  }
  // Item name and file name ("raw" for another object) of the saved note's
  // object items, in item order.
  std::vector<std::string> savedObjects(NOTEID id) {
    std::vector<std::string> names;
    LNDoc doc(db_, id);
    for (uint32_t n = 1; n <= doc.attachmentCount(); ++n)
      names.push_back(doc.attachment(n)->name() + ":" +
                      doc.attachment(n)->fileName().value_or("raw"));
    return names;
  }
  // The attachments' file names in list order.
  static std::vector<std::string> listed(LNDoc &doc) {
    std::vector<std::string> names;
    for (uint32_t n = 1; n <= doc.attachmentCount(); ++n)
      names.push_back(doc.attachment(n)->fileName().value_or("raw"));
    return names;
  }
};

TEST_F(AttachmentsTest, FoundAndDetachedAsTheyComeAndGo) {
  NOTEID id = 0;
  {
    LNDoc doc;
    ASSERT_EQ(doc.bindDatabase(db_), 0);
    doc.newDoc();
    for (const char *file : {"a", "b", "c", "d"}) attach(doc, "$FILE", file);
    attach(doc, "Other", "o");
    ASSERT_EQ(doc.update(0), 0);
    id = doc.noteId();
  }
  LNDoc doc(db_, id);
  expectFoundAsAWalkFinds(doc);
  detach(doc, "c");
  attach(doc, "$FILE", "e");
  detach(doc, "e");  // by now the name's items are read from the note
  expectFoundAsAWalkFinds(doc);
  attach(doc, "$FILE", "e2");  // attached after the name's items were read
  attachRaw(doc, "$file", "12345");
  expectFoundAsAWalkFinds(doc);
  detach(doc, "e2");
  attach(doc, "$FILE", "e3");  // the same name again
  detach(doc, "a");
  EXPECT_EQ(listed(doc), (std::vector<std::string>{"b", "d", "o", "raw", "e3"}));
  expectFoundAsAWalkFinds(doc);
  ASSERT_EQ(doc.loadFields(), 0);  // read again from the note
  EXPECT_EQ(listed(doc), (std::vector<std::string>{"b", "d", "o", "raw", "e3"}));
  expectFoundAsAWalkFinds(doc);
  for (const char *file : {"e3", "raw"}) detach(doc, file);
  attach(doc, "$FILE", "f");
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_EQ(savedObjects(id), (std::vector<std::string>{"$FILE:b", "$FILE:d", "Other:o", "$FILE:f"}));

  ASSERT_EQ(doc.openById(id), 0);  // reopened
  expectFoundAsAWalkFinds(doc);
  for (const char *file : {"f", "b", "o"}) detach(doc, file);
  expectFoundAsAWalkFinds(doc);
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_EQ(savedObjects(id), std::vector<std::string>{"$FILE:d"});
}

TEST_F(AttachmentsTest, ObjectsSharingAnIdentifierGoFirstItemFirst) {
  // Three items of object 9 (two of them under one name in two cases) and one
  // of object 10; the file name tells the items apart.
  const auto file = [](DWORD objectId, const std::string &name) {
    FILE_OBJECT descriptor{};
    descriptor.Header.ObjectType = OBJECT_FILE;
    descriptor.Header.ObjectID = objectId;
    descriptor.FileNameLength = static_cast<WORD>(name.size());
    return std::string(reinterpret_cast<const char *>(&descriptor), FILE_OBJECT_SIZE) + name;
  };
  const NOTEID id = saveNote({{"$FILE", TYPE_OBJECT, file(9, "one")},
                              {"Other", TYPE_OBJECT, file(9, "other")},
                              {"$file", TYPE_OBJECT, file(9, "two")},
                              {"$FILE", TYPE_OBJECT, file(10, "ten")}});
  LNDoc doc(db_, id);
  expectFoundAsAWalkFinds(doc);
  // Detaching the attachment of item "two" takes the first item of its name
  // with object 9 ("one"); the list loses the entry detached.
  ASSERT_NE(doc.attachment(3), nullptr);
  ASSERT_EQ(doc.deleteAttachment(), 0);
  EXPECT_EQ(listed(doc), (std::vector<std::string>{"one", "other", "ten"}));
  ASSERT_EQ(doc.findAttachment(9), 1u);
  ASSERT_EQ(doc.deleteAttachment(), 0);  // now item "two", the one left of that name
  ASSERT_EQ(doc.findAttachment(9), 1u);
  ASSERT_EQ(doc.deleteAttachment(), 0);  // item "other", under a name of its own
  EXPECT_EQ(doc.findAttachment(9), 0u);
  expectFoundAsAWalkFinds(doc);
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_EQ(storedItems(id), (std::vector<Stored>{{"$FILE", TYPE_OBJECT, FILE_OBJECT_SIZE + 3}}));
  EXPECT_EQ(savedObjects(id), std::vector<std::string>{"$FILE:ten"});
}

TEST_F(AttachmentsTest, AnAttachmentWithoutADescriptorIsNeverDetached) {
  // An object item too short for a whole descriptor is listed (with the
  // identifier its bytes give, 9) but no item matches it: 546, and the entry
  // leaves the list, not the note.
  FILE_OBJECT descriptor{};
  descriptor.Header.ObjectID = 10;
  const NOTEID id = saveNote({{"$FILE", TYPE_OBJECT, std::string("\0\0\x09\0\0", 5)},
                              {"$FILE", TYPE_OBJECT, std::string(reinterpret_cast<char *>(&descriptor), FILE_OBJECT_SIZE)}});
  LNDoc doc(db_, id);
  ASSERT_EQ(doc.findAttachment(10), 2u);
  ASSERT_EQ(doc.findAttachment(9), 1u);
  EXPECT_EQ(doc.deleteAttachment(), ERR_ITEM_NOT_FOUND);
  EXPECT_EQ(doc.attachmentCount(), 1u);
  EXPECT_EQ(doc.findAttachment(9), 0u);
  expectFoundAsAWalkFinds(doc);
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_EQ(storedItems(id).size(), 2u);
}

}  // namespace
}  // namespace talvorin
