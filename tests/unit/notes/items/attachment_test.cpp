// File attachments: attached from disk and extracted back byte for byte at
// sizes around the storage's piece boundaries and with every compression; the
// descriptor recorded; failures that leave the note, the database and the
// target file as they were; and when an attachment's object is freed (detach
// or delete, then save; close unsaved) and when it is kept.
#include <sys/stat.h>

#include "notes/db/compression.h"
#include "tests/unit/notes/items/attachment_support.h"

namespace {

using namespace itemtest;

// Takes files through attach, save, extract and detach on the fixture's database and judges the
// outcome from two sides. attachmentOf reads the descriptor inside the note's item, while
// objectsInFile counts the stored objects over its own SQLite connection, so it sees what is
// really in the file. An item block belongs to the open note it came from, which is why tests that
// save and reopen a note find the item again with firstFileItem. The difference between the note
// in memory and its saved version decides when an object may go.
class AttachmentTest : public ItemFixture {
 protected:
  std::string databaseFile() const { return path("items.nsf"); }
  // Passes no item name, so the item gets the default one that firstFileItem looks for. A wrong
  // status is recorded with EXPECT_EQ, since gtest's ASSERT macros need a function returning void;
  // the caller therefore goes on with whatever block it gets.
  BLOCKID attach(NOTEHANDLE note, const std::string &file, WORD compression = COMPRESS_LZ1,
                 const char *original = nullptr, STATUS expected = NOERROR) {
    BLOCKID item{};
    EXPECT_EQ(NSFNoteAttachFile(note, nullptr, 0, file.c_str(), original, compression, &item), expected) << file;
    return item;
  }
  // The 5 is the length of $FILE without its terminator. With several attachments on the note this
  // gives the first in item order, so tests that need a certain one keep the block from attach
  // instead.
  BLOCKID firstFileItem(NOTEHANDLE note) {
    BLOCKID item{};
    EXPECT_EQ(NSFItemInfo(note, "$FILE", 5, &item, nullptr, nullptr, nullptr), NOERROR);
    return item;
  }
};

// Pretends zlib is missing for one test.
class WithoutZlib {
 public:
  WithoutZlib() { notesrt::db::setCompressionAvailableForTesting(false); }
  // Runs at the end of the scope, also when an ASSERT returns early, so later tests find
  // compression available again. It sets true and not the earlier value, so two of these must not
  // be nested.
  ~WithoutZlib() { notesrt::db::setCompressionAvailableForTesting(true); }
};

// Runs 9 sizes with 3 compressions, 27 rounds in all, on either side of 64 KB and 1 MB. From the
// second round on target.bin already exists, so extraction also has to replace an older file.
TEST_F(AttachmentTest, FilesComeBackByteForByteAtEverySizeAndCompression) {
  // Without zlib the runtime stores files uncompressed and records COMPRESS_NONE, so the
  // descriptor check below would fail for the two compressed kinds.
  ASSERT_TRUE(notesrt::db::compressionAvailable());
  const uint64_t sizes[] = {0, 1, 4095, 65535, 65536, 65537, (1u << 20) - 1, (1u << 20) + 3, 3u * (1u << 20) + 17};
  const WORD compressions[] = {COMPRESS_NONE, COMPRESS_HUFF, COMPRESS_LZ1};
  uint64_t seed = 1;
  for (uint64_t size : sizes)
    for (WORD compression : compressions) {
      const std::string what = "size " + std::to_string(size) + " compression " + std::to_string(compression);
      const std::string source = path("source.bin"), target = path("target.bin");
      writeContent(source, size, seed++);
      NOTEHANDLE note = create();
      const BLOCKID item = attach(note, source, compression);
      const std::optional<Attachment> attached = attachmentOf(note, item);
      ASSERT_TRUE(attached) << what;
      EXPECT_EQ(attached->descriptor.FileSize, size) << what;
      EXPECT_EQ(attached->descriptor.Compression, compression) << what;
      const NOTEID id = saveAndClose(note);

      // The first handle is closed, so its item block is of no use here; the item is looked up
      // again in the reopened note.
      note = open(id);
      ASSERT_EQ(NSFNoteExtractFile(note, firstFileItem(note), target.c_str(), nullptr), NOERROR) << what;
      EXPECT_EQ(sizeOf(target), static_cast<off_t>(size)) << what;
      EXPECT_TRUE(sameFiles(source, target)) << what;
      // Compressed content (half of it a repeated sentence) takes less room.
      DWORD stored = 0;
      // attached is a copy of the descriptor taken before the save, so its object ID can still be
      // used after that note was closed.
      ASSERT_EQ(NSFDbGetObjectSize(db_, attached->descriptor.Header.ObjectID, &stored, nullptr, nullptr), NOERROR);
      if (compression == COMPRESS_NONE) {
        EXPECT_EQ(stored, size) << what;
      } else if (size > 65536) {
        // Very small files need not shrink, so the limit applies above 64 KB only. At 65537 bytes
        // the content has 32769 pseudo-random bytes and 32768 of the sentence; the limit is 65537
        // * 9 / 10 = 58983, which cannot be met unless the sentence runs are packed.
        EXPECT_LT(stored, size * 9 / 10) << what;
      }
      NSFNoteClose(note);
    }
}

TEST_F(AttachmentTest, DescriptorRecordsNameSizeTimesAndAttributes) {
  const std::string source = path("report.txt");
  writeFile(source, "quarterly figures\n");
  // times[0] is the access time and times[1] the modification time, the one checked here. Its
  // 120000000 ns are exactly 12 hundredths of a second, the unit a TIMEDATE counts in, so the time
  // can come back from extraction without loss.
  const struct timespec times[2] = {{1000000000, 0}, {1234567890, 120000000}};  // 2009-02-13 23:31:30.12 GMT
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  struct Case {
    const char *original;
    const char *recorded;
  };
  // The recorded name is what follows the last slash or backslash of the original name. When that
  // leaves nothing, as with a null pointer, an empty string or a path ending in a slash, the name
  // of the source file is used.
  for (const Case &c : {Case{nullptr, "report.txt"}, Case{"", "report.txt"}, Case{"docs/2024/q1.txt", "q1.txt"},
                        Case{"C:\\DOCS\\Q2.TXT", "Q2.TXT"}, Case{"plain.txt", "plain.txt"},
                        Case{"only/a/directory/", "report.txt"}}) {
    NOTEHANDLE note = create();
    const std::optional<Attachment> attached = attachmentOf(note, attach(note, source, COMPRESS_NONE, c.original));
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->fileName, c.recorded);
    // The length leaves out a terminator: q1.txt counts as 6.
    EXPECT_EQ(attached->descriptor.FileNameLength, std::strlen(c.recorded));
    EXPECT_EQ(attached->descriptor.Header.ObjectType, OBJECT_FILE);
    EXPECT_NE(attached->descriptor.Header.ObjectID, 0u);
    EXPECT_EQ(attached->descriptor.HostType, HOST_UNIX);
    EXPECT_EQ(attached->descriptor.FileSize, 18u);
    EXPECT_EQ(attached->descriptor.FileAttributes, 0);
    TIMEDATE modified;
    std::memcpy(&modified, &attached->descriptor.FileModified, sizeof modified);
    // 2009-02-13 is Julian day 2454876; 23:31:30.12 is 8469012 hundredths.
    EXPECT_EQ(modified.Innards[1] & 0xFFFFFF, 2454876u);
    EXPECT_EQ(modified.Innards[0], 8469012u);
    NSFNoteClose(note);
  }
  // Item name and flags; the extracted file gets the recorded time back, and a
  // read-only file comes back read-only.
  ASSERT_EQ(chmod(source.c_str(), 0444), 0);
  NOTEHANDLE note = create();
  BLOCKID item{};
  ASSERT_EQ(NSFNoteAttachFile(note, "Enclosure", 9, source.c_str(), nullptr, COMPRESS_LZ1, &item), NOERROR);
  char name[MAXITEMNAME + 1];
  WORD flags = 0;
  ASSERT_EQ(NSFItemQuery(note, item, name, sizeof name, nullptr, &flags, nullptr, nullptr, nullptr), NOERROR);
  EXPECT_STREQ(name, "Enclosure");
  EXPECT_EQ(flags, ITEM_SUMMARY);
  EXPECT_EQ(attachmentOf(note, item)->descriptor.FileAttributes, ATTRIB_READONLY);
  const std::string target = path("copy.txt");
  ASSERT_EQ(NSFNoteExtractFile(note, item, target.c_str(), nullptr), NOERROR);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(info.st_mtim.tv_nsec, 120000000);
  // 0222 covers the write bits of owner, group and others; none may be set.
  EXPECT_EQ(info.st_mode & 0222, 0u);
  EXPECT_EQ(readFile(target), "quarterly figures\n");
  NSFNoteClose(note);
}

// One note serves the whole table and must still be empty after each row, so a leftover item or
// object is reported with the row that caused it.
TEST_F(AttachmentTest, FailedAttachLeavesNoteAndDatabaseUnchanged) {
  const std::string directory = path("folder"), fifo = path("pipe"), secret = path("secret");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  // A blocking open of a FIFO for reading waits for a writer, and there is none here, so this case
  // also shows that attaching does not hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  writeFile(secret, "x");
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  writeFile(path("fine"), "fine");
  struct Case {
    const char *what;
    const char *file;
    WORD compression;
    STATUS expected;
  };
  std::vector<Case> cases = {
      {"missing file", "/nonexistent/nowhere", COMPRESS_NONE, ERR_FILE_NOT_FOUND},
      {"empty path", "", COMPRESS_NONE, ERR_FILE_NOT_FOUND},
      {"null path", nullptr, COMPRESS_NONE, ERR_BAD_PARAMETER},
      {"directory", directory.c_str(), COMPRESS_NONE, ERR_IS_DIRECTORY},
      {"fifo", fifo.c_str(), COMPRESS_NONE, ERR_FILE_IO},
      {"unknown compression", "fine", 7, ERR_BAD_PARAMETER},
  };
  // Root reads files whatever their mode, so mode 0 would not make the attach fail for it.
  if (geteuid() != 0) cases.push_back({"unreadable", secret.c_str(), COMPRESS_LZ1, ERR_ACCESS_DENIED});
  NOTEHANDLE note = create();
  for (const Case &c : cases) {
    // Swaps the word fine for the real path, so that in this row only the compression is wrong. A
    // null file gives an empty string here, and the call below passes nullptr itself to keep the
    // null case apart from the empty one.
    const std::string file = c.file && std::strcmp(c.file, "fine") == 0 ? path("fine") : c.file ? c.file : "";
    EXPECT_EQ(NSFNoteAttachFile(note, nullptr, 0, c.file ? file.c_str() : nullptr, nullptr, c.compression, nullptr),
              c.expected)
        << c.what;
    // No name and length 0 match any item, so ERR_ITEM_NOT_FOUND means that the note has none.
    EXPECT_EQ(NSFItemInfo(note, nullptr, 0, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND) << c.what;
    EXPECT_TRUE(objectsInFile(databaseFile()).empty()) << c.what;
  }
  // One character over the limit, with a good file and compression, so only the name can be the
  // cause.
  const std::string longName(MAXITEMNAME + 1, 'n');
  EXPECT_EQ(NSFNoteAttachFile(note, longName.c_str(), MAXITEMNAME + 1, path("fine").c_str(), nullptr, 0, nullptr),
            ERR_BAD_ITEM_NAME);
  NSFNoteClose(note);
}

TEST_F(AttachmentTest, DetachFreesTheObjectAtTheNextSave) {
  writeFile(path("a.txt"), "attached");
  NOTEHANDLE note = create();
  attach(note, path("a.txt"));
  const NOTEID id = saveAndClose(note);
  ASSERT_EQ(objectsInFile(databaseFile()).size(), 1u);

  note = open(id);
  // A second handle on the same saved note, with its own view of the items, stands for another
  // user of the attachment.
  NOTEHANDLE reader = open(id);
  ASSERT_EQ(NSFNoteDetachFile(note, firstFileItem(note)), NOERROR);
  EXPECT_EQ(NSFItemInfo(note, "$FILE", 5, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
  // Until the save, the attachment is still whole for other handles.
  ASSERT_EQ(objectsInFile(databaseFile()).size(), 1u);
  ASSERT_EQ(NSFNoteExtractFile(reader, firstFileItem(reader), path("b.txt").c_str(), nullptr), NOERROR);
  EXPECT_EQ(readFile(path("b.txt")), "attached");
  ASSERT_EQ(NSFNoteUpdate(note, 0), NOERROR);
  EXPECT_TRUE(objectsInFile(databaseFile()).empty());
  // reader still holds the $FILE item it was opened with, so the lookup works, but the object that
  // item names is gone. The status is therefore about the object and not about the item.
  EXPECT_EQ(NSFNoteExtractFile(reader, firstFileItem(reader), path("c.txt").c_str(), nullptr), ERR_OBJECT_NOT_FOUND);
  EXPECT_FALSE(exists(path("c.txt")));
  NSFNoteClose(reader);
  NSFNoteClose(note);
}

TEST_F(AttachmentTest, ObjectsFollowTheSavedVersionOfTheNote) {
  writeFile(path("a.txt"), "alpha");
  struct Case {
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing. Changes that work by
    // name ignore the block.
    void (*change)(NOTEHANDLE note, BLOCKID item);
    bool save;
    size_t objectsAfter;
  };
  const Case cases[] = {
      {"detach, close unsaved", [](NOTEHANDLE n, BLOCKID i) { EXPECT_EQ(NSFNoteDetachFile(n, i), NOERROR); }, false,
       1},
      {"delete item by name, save", [](NOTEHANDLE n, BLOCKID) { EXPECT_EQ(NSFItemDelete(n, "$file", 5), NOERROR); },
       true, 0},
      {"delete item by block, save", [](NOTEHANDLE n, BLOCKID i) { EXPECT_EQ(NSFItemDeleteByBLOCKID(n, i), NOERROR); },
       true, 0},
      {"other change, save", [](NOTEHANDLE n, BLOCKID) { EXPECT_EQ(append(n, "X", TYPE_TEXT, "x"), NOERROR); }, true,
       1},
  };
  for (const Case &c : cases) {
    NOTEHANDLE note = create();
    attach(note, path("a.txt"));
    const NOTEID id = saveAndClose(note);
    // Counts this round's object too. Each round deletes its note at the end, so before is 1: a
    // detach without a save gives 1 - 1 + 1 = 1, a saved delete gives 1 - 1 + 0 = 0.
    const size_t before = objectsInFile(databaseFile()).size();
    note = open(id);
    c.change(note, firstFileItem(note));
    if (c.save) {
      ASSERT_EQ(NSFNoteUpdate(note, UPDATE_DUPLICATES), NOERROR) << c.what;
    }
    NSFNoteClose(note);
    EXPECT_EQ(objectsInFile(databaseFile()).size(), before - 1 + c.objectsAfter) << c.what;
    ASSERT_EQ(NSFNoteDelete(db_, id, 0), NOERROR);  // takes the rest with it
    EXPECT_EQ(objectsInFile(databaseFile()).size(), before - 1) << c.what;
  }
}

TEST_F(AttachmentTest, UnsavedAttachmentsAreFreedWhenTheirNoteOrDatabaseCloses) {
  writeFile(path("a.txt"), "alpha");
  NOTEHANDLE note = create();
  attach(note, path("a.txt"));
  attach(note, path("a.txt"));
  // Both objects are in the file before any save, so attaching writes them at once, and the same
  // source attached twice is stored twice.
  EXPECT_EQ(objectsInFile(databaseFile()).size(), 2u);
  NSFNoteClose(note);
  EXPECT_TRUE(objectsInFile(databaseFile()).empty());

  // Detached before the first save: freed by the save.
  note = create();
  const BLOCKID item = attach(note, path("a.txt"));
  attach(note, path("a.txt"));
  // Neither object belongs to a saved version yet; the save keeps the one whose item is still
  // there and frees the detached one.
  ASSERT_EQ(NSFNoteDetachFile(note, item), NOERROR);
  const NOTEID id = saveAndClose(note);
  EXPECT_EQ(objectsInFile(databaseFile()).size(), 1u);

  // A note still open when its database handle closes.
  DBHANDLE other = 0;
  // A second handle on the fixture's database, so that closing it leaves db_ usable. The saved
  // note already owns one object and the attach makes two; closing the handle drops the open note
  // and frees only the unsaved object.
  ASSERT_EQ(NSFDbOpen("items.nsf", &other), NOERROR);
  NOTEHANDLE pending = 0;
  ASSERT_EQ(NSFNoteOpen(other, id, 0, &pending), NOERROR);
  attach(pending, path("a.txt"));
  EXPECT_EQ(objectsInFile(databaseFile()).size(), 2u);
  ASSERT_EQ(NSFDbClose(other), NOERROR);
  EXPECT_EQ(objectsInFile(databaseFile()).size(), 1u);
}

TEST_F(AttachmentTest, AnObjectAnotherNoteRefersToIsKept) {
  writeFile(path("shared.txt"), "shared bytes");
  NOTEHANDLE first = create();
  const BLOCKID item = attach(first, path("shared.txt"));
  const NOTEID firstId = saveAndClose(first);
  first = open(firstId);
  BLOCKID value{};
  DWORD length = 0;
  ASSERT_EQ(NSFItemInfo(first, "$FILE", 5, nullptr, nullptr, &value, &length), NOERROR);
  NOTEHANDLE second = create();
  // Copies the item's value, descriptor included, so both notes name the same object ID and the
  // file still holds one object. first must stay open until here, because value is a block of that
  // note.
  ASSERT_EQ(NSFItemAppendByBLOCKID(second, ITEM_SUMMARY, "$FILE", 5, value, length, nullptr), NOERROR);
  const NOTEID secondId = saveAndClose(second);
  (void)item;
  ASSERT_EQ(NSFNoteDetachFile(first, firstFileItem(first)), NOERROR);
  ASSERT_EQ(NSFNoteUpdate(first, 0), NOERROR);
  NSFNoteClose(first);
  // The save of first would have freed the object, had second not referred to it.
  EXPECT_EQ(objectsInFile(databaseFile()).size(), 1u);
  second = open(secondId);
  ASSERT_EQ(NSFNoteExtractFile(second, firstFileItem(second), path("out.txt").c_str(), nullptr), NOERROR);
  EXPECT_EQ(readFile(path("out.txt")), "shared bytes");
  NSFNoteClose(second);
}

TEST_F(AttachmentTest, FailedExtractionLeavesNoPartialFileAndKeepsTheOldOne) {
  writeContent(path("big.bin"), 300000, 42);
  NOTEHANDLE note = create();
  const BLOCKID compressed = attach(note, path("big.bin"), COMPRESS_LZ1);
  const BLOCKID plain = attach(note, path("big.bin"), COMPRESS_NONE);
  const BLOCKID good = attach(note, path("big.bin"), COMPRESS_NONE);
  ASSERT_EQ(append(note, "Text", TYPE_TEXT, "t"), NOERROR);
  const DWORD compressedId = attachmentOf(note, compressed)->descriptor.Header.ObjectID;
  const DWORD plainId = attachmentOf(note, plain)->descriptor.Header.ObjectID;
  // Damage the middle of the compressed object; make the plain one longer.
  DHANDLE junk = NULLHANDLE;
  ASSERT_EQ(OSMemAlloc(0, 64, &junk), NOERROR);
  std::memset(OSLock(junk), 0x5A, 64);
  OSUnlock(junk);
  DWORD compressedSize = 0;
  ASSERT_EQ(NSFDbGetObjectSize(db_, compressedId, &compressedSize, nullptr, nullptr), NOERROR);
  // Overwrites 64 bytes in the middle without changing the object's length, so a comparison of
  // sizes cannot find this damage.
  ASSERT_EQ(NSFDbWriteObject(db_, compressedId, junk, compressedSize / 2, 64), NOERROR);
  // Writes one byte at offset 300000, just past the end, so the object has 300001 bytes while the
  // descriptor still says 300000.
  ASSERT_EQ(NSFDbWriteObject(db_, plainId, junk, 300000, 1), NOERROR);
  OSMemFree(junk);

  const std::string target = path("target.bin");
  writeFile(target, "previous content");
  BLOCKID text{};
  ASSERT_EQ(NSFItemInfo(note, "Text", 4, &text, nullptr, nullptr, nullptr), NOERROR);
  struct Case {
    const char *what;
    BLOCKID item;
    std::string file;
    STATUS expected;
  };
  const Case cases[] = {
      {"damaged compressed object", compressed, target, ERR_ATTACHMENT_DAMAGED},
      {"object of the wrong size", plain, target, ERR_ATTACHMENT_DAMAGED},
      {"not an attachment", text, target, ERR_NOT_FILE_ATTACHMENT},
      {"no such directory", good, path("absent/dir/x.bin"), ERR_FILE_NOT_FOUND},
      {"target is a directory", good, root_, ERR_IS_DIRECTORY},
      {"empty file name", good, "", ERR_FILE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NSFNoteExtractFile(note, c.item, c.file.c_str(), nullptr), c.expected) << c.what;
    // Holds also for the rows that extract to another path: the old file must survive each
    // failure, and no file with the temporary prefix may stay behind in root_.
    EXPECT_EQ(readFile(target), "previous content") << c.what;
    EXPECT_TRUE(leftoverTemporaries(root_).empty()) << c.what;
  }
  EXPECT_EQ(NSFNoteExtractFile(note, good, nullptr, nullptr), ERR_BAD_PARAMETER);
  // The undamaged one replaces the old file whole.
  ASSERT_EQ(NSFNoteExtractFile(note, good, target.c_str(), nullptr), NOERROR);
  EXPECT_TRUE(sameFiles(path("big.bin"), target));
  EXPECT_EQ(NSFNoteDetachFile(note, text), ERR_NOT_FILE_ATTACHMENT);
  // Frees the object directly and leaves its item in place. The same block that gave
  // ERR_ATTACHMENT_DAMAGED above now gives ERR_OBJECT_NOT_FOUND.
  ASSERT_EQ(NSFDbFreeObject(db_, plainId), NOERROR);
  EXPECT_EQ(NSFNoteExtractFile(note, plain, target.c_str(), nullptr), ERR_OBJECT_NOT_FOUND);
  NSFNoteClose(note);
}

TEST_F(AttachmentTest, WithoutZlibFilesAreStoredUncompressed) {
  writeContent(path("a.bin"), 200000, 7);
  NOTEHANDLE note = create();
  // Attached while compression still works, so that a compressed object exists once it is switched
  // off.
  const BLOCKID compressed = attach(note, path("a.bin"), COMPRESS_LZ1);
  {
    WithoutZlib missing;
    const BLOCKID plain = attach(note, path("a.bin"), COMPRESS_HUFF);
    // The descriptor records how the bytes were really stored and not what was asked for; that is
    // why the next extraction works without zlib.
    EXPECT_EQ(attachmentOf(note, plain)->descriptor.Compression, COMPRESS_NONE);
    ASSERT_EQ(NSFNoteExtractFile(note, plain, path("plain.bin").c_str(), nullptr), NOERROR);
    EXPECT_TRUE(sameFiles(path("a.bin"), path("plain.bin")));
    EXPECT_EQ(NSFNoteExtractFile(note, compressed, path("never.bin").c_str(), nullptr), ERR_COMPRESSION_UNAVAILABLE);
    EXPECT_FALSE(exists(path("never.bin")));
  }
  // Compression is back after the scope, and the same item extracts whole: the refusal above did
  // not harm it.
  ASSERT_EQ(NSFNoteExtractFile(note, compressed, path("back.bin").c_str(), nullptr), NOERROR);
  EXPECT_TRUE(sameFiles(path("a.bin"), path("back.bin")));
  NSFNoteClose(note);
}

TEST_F(AttachmentTest, BadBlocksAreStatuses) {
  writeFile(path("a.txt"), "a");
  NOTEHANDLE note = create(), other = create();
  const BLOCKID item = attach(note, path("a.txt"));
  BLOCKID value{};
  ASSERT_EQ(NSFItemQuery(note, item, nullptr, 0, nullptr, nullptr, nullptr, &value, nullptr), NOERROR);
  // Wrong in three ways: the item's value block in place of its item block, a block number that
  // names no item, and a null handle.
  for (const BLOCKID &bad : {value, BLOCKID{note, 0, 0}, BLOCKID{NULLHANDLE, 0, 0}}) {
    EXPECT_EQ(NSFNoteExtractFile(note, bad, path("x").c_str(), nullptr), ERR_BAD_BLOCKID);
    EXPECT_EQ(NSFNoteDetachFile(note, bad), ERR_BAD_BLOCKID);
  }
  EXPECT_EQ(NSFNoteExtractFile(other, item, path("x").c_str(), nullptr), ERR_BAD_BLOCKID);
  EXPECT_EQ(NSFNoteDetachFile(other, item), ERR_BAD_BLOCKID);
  ASSERT_EQ(NSFNoteDetachFile(note, item), NOERROR);
  // The first detach used up the block, so a second one is refused and cannot hit another item.
  EXPECT_EQ(NSFNoteDetachFile(note, item), ERR_BAD_BLOCKID);
  NSFNoteClose(other);
  NSFNoteClose(note);
}

}  // namespace
