// The document object against the real runtime: how items load into fields
// and attachments (merged rich text, first of duplicates), what addField and
// deleteField leave in the note, rich text segmented into items, raw objects
// written in pieces and extracted, objects freed when a document is dropped
// unsaved, and the header methods' refusals.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/documents/ln_doc.h"
#include "package/documents/ln_text.h"
#include "package/richtext/cd_record.h"
#include "package/richtext/ln_rich.h"
#include "tests/unit/documents/document_fixture.h"

namespace talvorin {
namespace {

using testing::errorTexts;

// Most tests here look twice: at the document object in memory and, after update, at the items
// storedItems reads back from the note. Where an inner block surrounds the document, it is gone
// before that second look.
class LNDocTest : public testing::DocumentFixture {
 protected:
  // Binary mode keeps the bytes unchanged for comparison. A file that cannot be opened gives an
  // empty string, not an error.
  static std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A text run of n bytes of text, as bytes.
  static std::string textRun(size_t n) {
    // The record length counts the 8 bytes ahead of the text too, so textRun(9000) is 9008 bytes
    // long. The header overwrites the start of the filler.
    std::string record(8 + n, 'r');
    cdWriteHeader(reinterpret_cast<uint8_t *>(record.data()), SIG_CD_TEXT, CdHeaderForm::Word,
                  static_cast<uint32_t>(record.size()));
    return record;
  }
};

TEST_F(LNDocTest, ItemsLoadIntoFieldsAndAttachments) {
  // All zeros apart from the ID, which follows the two-byte object type with its low byte first,
  // hence offset 2.
  std::string object(FILE_OBJECT_SIZE, '\0');
  object[2] = 9;  // object ID 9
  // The duplicates differ in case and are not adjacent, so merging cannot depend on neighbours.
  // The three Body items become three values although the second holds two records: values follow
  // items, not records. The literals "\x01" "a1" are split because a hex escape would otherwise
  // take in the a and the 1 as well.
  const NOTEID id = saveNote({{"Body", TYPE_COMPOSITE, "\x81\x02"},
                              {"Subject", TYPE_TEXT, "first"},
                              {"BODY", TYPE_COMPOSITE, "\x81\x02\x81\x02"},
                              {"subject", TYPE_TEXT, "second"},
                              {"$FILE", TYPE_OBJECT, object},
                              {"Body", TYPE_COMPOSITE, "\xAA\x02"},
                              {"Extra", TYPE_USERDATA, "\x01" "a1"},
                              {"Extra", TYPE_USERDATA, "\x01" "b2"}});
  LNDoc doc(db_, id);
  ASSERT_EQ(doc.loadFields(), 0);
  ASSERT_EQ(doc.fieldCount(), 3u);
  EXPECT_EQ(doc.field(1)->name(), "Body");
  EXPECT_EQ(doc.field(1)->valueCount(), 3u);
  EXPECT_EQ(*doc.field(1)->value(3), "\xAA\x02");
  EXPECT_EQ(doc.field(2)->valueCount(), 1u);
  EXPECT_EQ(*doc.field(2)->value(1), "first");
  EXPECT_EQ(doc.field(3)->valueCount(), 2u);
  ASSERT_EQ(doc.attachmentCount(), 1u);
  EXPECT_EQ(doc.attachment(1)->objectId(), 9u);
  // An object item counts as an attachment and not as a field, so its name finds nothing.
  // findAttachment answers with a position from 1, and 0 means there is no such object.
  EXPECT_EQ(doc.findField("$file"), nullptr);
  EXPECT_EQ(doc.findAttachment(9), 1u);
  EXPECT_EQ(doc.findAttachment(10), 0u);
}

TEST_F(LNDocTest, AddingAFieldThatExistsChangesNothing) {
  const NOTEID id = saveNote({{"Subject", TYPE_TEXT, "kept"}});
  // Compared with the items after a forced save, because a refused field that had still reached
  // the open note would be written by that save.
  const auto before = storedItems(id);
  {
    LNDoc doc(db_, id);
    LNText text("SUBJECT", TYPE_TEXT, ITEM_SUMMARY);
    text.set(1, "replaced");
    EXPECT_EQ(doc.addField(text), kDocFieldExists);
    // The refusal leaves two texts: the message, then the name as the caller spelled it, not as
    // the note has it.
    EXPECT_EQ(errorTexts(), (std::vector<std::string>{"A field with the same name already exists in this document.",
                                                      "SUBJECT"}));
    EXPECT_EQ(doc.update(UPDATE_FORCE), 0);
  }
  EXPECT_EQ(storedItems(id), before);
}

TEST_F(LNDocTest, FieldsAreFoundByNameInAnyCaseAsTheyComeAndGo) {
  const NOTEID id = saveNote({{"Subject", TYPE_TEXT, "old"}, {"Other", TYPE_TEXT, "x"}});
  LNDoc doc(db_, id);
  ASSERT_NE(doc.findField("SUBJECT"), nullptr);
  EXPECT_EQ(doc.deleteField("subject"), 0);
  EXPECT_EQ(doc.findField("Subject"), nullptr);
  LNText text("SUBJECT", TYPE_TEXT, ITEM_SUMMARY);
  text.set(1, "new");
  EXPECT_EQ(doc.addField(text), 0);  // the deleted name is free again
  ASSERT_NE(doc.findField("subject"), nullptr);
  EXPECT_EQ(doc.findField("subject")->name(), "SUBJECT");
  EXPECT_EQ(doc.addField(text), kDocFieldExists);
  EXPECT_EQ(doc.fieldCount(), 2u);
  // Deleting Subject moved Other from second place to first, and the new field went to the end, so
  // the lookup by name has to follow the new numbering.
  EXPECT_EQ(doc.findField("Other"), doc.field(1));
  EXPECT_EQ(doc.findField("Missing"), nullptr);
  // Reloading builds the same answers from the note.
  ASSERT_EQ(doc.loadFields(), 0);
  // The deletion and the addition are already in the open note although update has not run, so the
  // reload finds Other first and SUBJECT second.
  EXPECT_EQ(doc.findField("SUBJECT"), doc.field(2));
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_EQ(storedItems(id), (std::vector<Stored>{{"Other", TYPE_TEXT, 1}, {"SUBJECT", TYPE_TEXT, 3}}));
}

TEST_F(LNDocTest, AFieldThatCannotBeAppendedLeavesNoItem) {
  const NOTEID id = saveNote({{"Subject", TYPE_TEXT, "kept"}});
  LNDoc doc(db_, id);
  LNField tooLong(std::string(300, 'n'), TYPE_TEXT, 0);  // beyond Notes' 255
  tooLong.appendValue("a");
  tooLong.appendValue("b");
  // The field has two values to store, and none of it may stay behind: the count remains 1, and
  // the save below shows that the note gained no item.
  EXPECT_GT(doc.addField(tooLong), 0);
  EXPECT_EQ(doc.fieldCount(), 1u);
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_EQ(storedItems(id).size(), 1u);
}

TEST_F(LNDocTest, RichTextIsAppendedInSegmentsAndDeletedWhole) {
  std::string stream;
  for (int i = 0; i < 12; ++i) stream += textRun(9000);  // 108096 bytes
  std::unique_ptr<LNRich> rich;
  ASSERT_EQ(LNRich::create("Body", stream.data(), stream.size(), TYPE_COMPOSITE, true, 0, &rich), 0);
  NOTEID id = 0;
  {
    LNDoc doc;
    ASSERT_EQ(doc.bindDatabase(db_), 0);
    doc.newDoc();
    ASSERT_EQ(doc.addField(*rich), 0);
    LNObject file("Body", 0);  // an attachment of the same name
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // file is attached.
    std::ofstream(directory_ + "/a.txt") << "attached";
    file.setAttachPath(directory_ + "/a.txt");
    ASSERT_EQ(doc.attachFile(file), 0);
    ASSERT_EQ(doc.update(UPDATE_DUPLICATES), 0);
    id = doc.noteId();
    EXPECT_NE(id, 0u);
    EXPECT_FALSE(doc.isNewDocument());
  }
  const auto items = storedItems(id);
  // Splits fall between records: each segment takes four runs of 9008 bytes, 36032 in all, so
  // twelve runs make three segments. The object item holds its descriptor and then the five
  // characters of a.txt.
  const std::vector<testing::DocumentFixture::Stored> expected = {{"Body", TYPE_COMPOSITE, 36032},
                                                                  {"Body", TYPE_COMPOSITE, 36032},
                                                                  {"Body", TYPE_COMPOSITE, 36032},
                                                                  {"Body", TYPE_OBJECT, FILE_OBJECT_SIZE + 5}};
  EXPECT_EQ(items, expected);
  {
    LNDoc doc(db_, id);
    ASSERT_EQ(doc.fieldCount(), 1u);
    std::string joined;
    for (uint32_t n = 1; n <= doc.field(1)->valueCount(); ++n) joined += *doc.field(1)->value(n);
    EXPECT_EQ(joined, stream);
    // One call removes all three segments, matching the name in another case, and leaves the
    // attachment that is also called Body.
    ASSERT_EQ(doc.deleteField("BODY"), 0);
    EXPECT_EQ(doc.fieldCount(), 0u);
    EXPECT_EQ(doc.deleteField("Body"), 0);  // nothing left: not an error
    EXPECT_EQ(doc.attachmentCount(), 1u);
    ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  }
  EXPECT_EQ(storedItems(id), (std::vector<testing::DocumentFixture::Stored>{{"Body", TYPE_OBJECT, FILE_OBJECT_SIZE + 5}}));
  EXPECT_EQ(callErrorCode(), 0);
}

TEST_F(LNDocTest, RawObjectsAreWrittenInPiecesAndExtracted) {
  std::string data;
  // The pattern repeats every 256 bytes, so a piece written at a wrong offset shows up unless the
  // shift is a multiple of 256. 150000 bytes is also more than a 16-bit length can express.
  for (int i = 0; i < 150000; ++i) data.push_back(static_cast<char>(i * 7));
  LNDoc doc;
  ASSERT_EQ(doc.bindDatabase(db_), 0);
  doc.newDoc();
  LNObject object("Blob", ITEM_SUMMARY);
  object.setObjectType(3);
  object.setObjectData(data);
  ASSERT_EQ(doc.attachFile(object), 0);
  ASSERT_EQ(doc.attachmentCount(), 1u);
  const DWORD objectId = doc.attachment(1)->objectId();
  EXPECT_NE(objectId, 0u);
  DWORD size = 0;
  // The object is in the database as soon as attachFile returns, before any save, which is why
  // close has something to free.
  ASSERT_EQ(NSFDbGetObjectSize(db_, objectId, &size, nullptr, nullptr), NOERROR);
  EXPECT_EQ(size, data.size());
  ASSERT_EQ(doc.findAttachment(objectId), 1u);
  const std::string out = directory_ + "/blob.out";
  std::ofstream(out) << "an older, longer file that the copy replaces";
  ASSERT_EQ(doc.extractAttachment(out.c_str()), 0);
  EXPECT_EQ(read(out), data);
  // Dropped unsaved: the object goes with the document.
  doc.close();
  EXPECT_NE(NSFDbGetObjectSize(db_, objectId, &size, nullptr, nullptr), NOERROR);
}

TEST_F(LNDocTest, DetachingAFile) {
  std::ofstream(directory_ + "/d.txt") << "detach me";
  NOTEID id = 0;
  {
    LNDoc doc;
    doc.bindDatabase(db_);
    doc.newDoc();
    // The empty name becomes $FILE, and the file name is kept without its folder, as the checks
    // after reopening show.
    LNObject file("", 0);
    file.setAttachPath(directory_ + "/d.txt");
    ASSERT_EQ(doc.attachFile(file), 0);
    ASSERT_EQ(doc.update(0), 0);
    id = doc.noteId();
  }
  LNDoc doc(db_, id);
  ASSERT_EQ(doc.attachmentCount(), 1u);
  const LNObject &attached = *doc.attachment(1);
  EXPECT_EQ(attached.name(), "$FILE");
  EXPECT_EQ(attached.fileName(), "d.txt");
  EXPECT_EQ(attached.size(), 9u);
  ASSERT_EQ(doc.findAttachment(attached.objectId()), 1u);
  ASSERT_EQ(doc.deleteAttachment(), 0);
  EXPECT_EQ(doc.attachmentCount(), 0u);
  ASSERT_EQ(doc.update(UPDATE_FORCE), 0);
  EXPECT_TRUE(storedItems(id).empty());
}

TEST_F(LNDocTest, RefusalsOfTheHeaderMethods) {
  LNDoc unbound;
  EXPECT_EQ(unbound.open(), kDbInvalidId);
  LNDoc doc;
  ASSERT_EQ(doc.bindDatabase(db_), 0);
  testing::freshErrorContext();
  EXPECT_EQ(doc.open(), kDocNoNoteId);
  EXPECT_EQ(errorTexts(), std::vector<std::string>{"Must use newDoc() to create a new document."});
  doc.newDoc();
  bool on = false;
  // 0 and 6 lie just outside the range; privilege 5 below shows that its upper end is included.
  for (uint32_t n : {0u, 6u}) {
    testing::freshErrorContext();
    EXPECT_EQ(doc.getPrivilege(n, &on), kDocBadPrivilege);
    EXPECT_EQ(doc.setPrivilege(n, true), kDocBadPrivilege);
    EXPECT_EQ(errorTexts().front(), "Bad privilege number. Must be 1-5 inclusive.");
  }
  ASSERT_EQ(doc.setPrivilege(5, true), 0);
  ASSERT_EQ(doc.getPrivilege(5, &on), 0);
  EXPECT_TRUE(on);
  EXPECT_EQ(LNDoc(db_, 0x7FF0).open(), ERR(ERR_INVALID_NOTE));
  EXPECT_EQ(LNDoc(uint16_t{999}, 4).open(), kDbInvalidId);
}

TEST_F(LNDocTest, StubsAreReadWithoutOpening) {
  const NOTEID id = saveNote({{"Subject", TYPE_TEXT, "gone"}});
  ORIGINATORID oid{};
  {
    LNDoc doc(db_, id);
    ASSERT_EQ(doc.getOid(&oid), 0);
    ASSERT_EQ(doc.deleteNote(0), 0);
  }
  testing::freshErrorContext();
  LNDoc stub(db_, id);
  // Asking whether a note is deleted must not itself raise an error, so the texts and the code
  // stay empty. open, by contrast, answers with ERR_NOTE_DELETED.
  EXPECT_TRUE(stub.isDeleted());
  EXPECT_TRUE(errorTexts().empty());
  EXPECT_EQ(callErrorCode(), 0);
  ORIGINATORID stubOid{};
  WORD noteClass = 0;
  EXPECT_EQ(stub.noteInfo(&stubOid, nullptr, &noteClass), 0);
  // Just the Note part is compared, not the whole OID. The lookup by UNID below is built from the
  // OID taken before the deletion.
  EXPECT_EQ(std::memcmp(&stubOid.Note, &oid.Note, sizeof oid.Note), 0);
  EXPECT_EQ(noteClass, NOTE_CLASS_DOCUMENT);
  EXPECT_EQ(stub.open(), ERR_NOTE_DELETED);
  LNDoc byUnid(db_, UNID{oid.File, oid.Note});
  EXPECT_FALSE(byUnid.isOpen());
  LNDoc live(db_, saveNote({}));
  EXPECT_FALSE(live.isDeleted());
}

}  // namespace
}  // namespace talvorin
