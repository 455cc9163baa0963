// Attachments of 100 MB, random (stored as they are) and sparse (compressed),
// stored and extracted byte for byte while the process's peak memory grows by
// far less than the file: neither side holds the file in memory. The files are
// written and compared 1 MB at a time, so the test's own memory stays small.
#include <sys/resource.h>

#include "tests/unit/notes/items/attachment_support.h"

namespace {

using namespace itemtest;

constexpr uint64_t kFileSize = 100ull << 20;
// Well below the file's size, well above the pieces in flight (a few MB)
// and SQLite's page cache.
constexpr long kMaxGrowthKilobytes = 48 * 1024;
// A sanitizer build keeps freed memory in quarantine, so its peak says
// nothing about what the code holds; the bytes are still checked there.
#ifdef TALVORIN_SANITIZE
constexpr bool kPeakMemoryMeans = false;
#else
constexpr bool kPeakMemoryMeans = true;
#endif

long peakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class LargeAttachmentTest : public ItemFixture {};

TEST_F(LargeAttachmentTest, HundredMegabytesGoInAndComeOutByteForByte) {
  struct Case {
    const char *what;
    bool sparse;
    WORD compression;
  };
  for (const Case &c : {Case{"random, uncompressed", false, COMPRESS_NONE}, Case{"sparse, LZ1", true, COMPRESS_LZ1}}) {
    const std::string source = path("large.bin"), target = path("large.out");
    if (c.sparse) {
      // Holes with a few written bytes, so the content is not all zeros.
      FILE *out = std::fopen(source.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      for (uint64_t at = 0; at < kFileSize; at += 7u << 20) {
        std::fseek(out, static_cast<long>(at), SEEK_SET);
        std::fputs(("mark " + std::to_string(at)).c_str(), out);
      }
      ASSERT_EQ(std::fclose(out), 0);
      ASSERT_EQ(truncate(source.c_str(), static_cast<off_t>(kFileSize)), 0);
    } else {
      writeContent(source, kFileSize, 2024, false);
    }
    ASSERT_EQ(sizeOf(source), static_cast<off_t>(kFileSize));

    const long before = peakKilobytes();
    NOTEHANDLE note = create();
    BLOCKID item{};
    ASSERT_EQ(NSFNoteAttachFile(note, nullptr, 0, source.c_str(), nullptr, c.compression, &item), NOERROR) << c.what;
    EXPECT_EQ(attachmentOf(note, item)->descriptor.FileSize, kFileSize);
    const NOTEID id = saveAndClose(note);
    note = open(id);
    ASSERT_EQ(NSFItemInfo(note, "$FILE", 5, &item, nullptr, nullptr, nullptr), NOERROR);
    ASSERT_EQ(NSFNoteExtractFile(note, item, target.c_str(), nullptr), NOERROR) << c.what;
    NSFNoteClose(note);
    const long growth = peakKilobytes() - before;
    if (kPeakMemoryMeans) {
      EXPECT_LT(growth, kMaxGrowthKilobytes) << c.what;
    }

    EXPECT_EQ(sizeOf(target), static_cast<off_t>(kFileSize)) << c.what;
    EXPECT_TRUE(sameFiles(source, target)) << c.what;
    unlink(source.c_str());
    unlink(target.c_str());
    ASSERT_EQ(NSFNoteDelete(db_, id, 0), NOERROR);
  }
}

}  // namespace
