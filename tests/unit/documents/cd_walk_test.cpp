// The safe CD record walk over malformed streams: each case's steps (status,
// offset, length, step) as a table. A malformed record takes the rest of the
// stream and ends the walk; nothing is read beyond the bytes given (the
// cases are copied into buffers of exactly their size).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/richtext/cd_record.h"
#include "package/richtext/cd_walk.h"

namespace talvorin {
namespace {

struct Step {
  CdWalkStatus status;
  size_t offset, length, step;
  uint16_t kind;
};

struct WalkCase {
  const char *what;
  std::vector<uint8_t> bytes;
  std::vector<Step> steps;
};

using enum CdWalkStatus;

TEST(CdWalk, MalformedStreamsEndInOneStepOverTheRest) {
  const std::vector<WalkCase> cases = {
      {"empty", {}, {}},
      {"one byte", {0x81}, {{Truncated, 0, 1, 1, 0}}},
      {"paragraph then one byte", {0x81, 0x02, 0x85}, {{Whole, 0, 2, 2, SIG_CD_PARAGRAPH}, {Truncated, 2, 1, 1, 0}}},
      {"word header cut", {0x85, 0xFF, 0x08}, {{Truncated, 0, 3, 3, 0}}},
      {"long header cut", {0x99, 0x00, 0x10, 0x00, 0x00}, {{Truncated, 0, 5, 5, 0}}},
      {"zero length", {0x85, 0xFF, 0x00, 0x00, 0x81, 0x02}, {{TooShort, 0, 6, 6, 0}}},
      {"byte length 1", {0x81, 0x01, 0x81, 0x02}, {{TooShort, 0, 4, 4, 0}}},
      {"word length shorter than header", {0x85, 0xFF, 0x03, 0x00, 0x00, 0x00}, {{TooShort, 0, 6, 6, 0}}},
      {"length past the end", {0x81, 0x02, 0x85, 0xFF, 0x40, 0x00, 'a', 'b'},
       {{Whole, 0, 2, 2, SIG_CD_PARAGRAPH}, {PastEnd, 2, 6, 6, 0}}},
      {"long length past the end", {0x99, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, {{PastEnd, 0, 8, 8, 0}}},
      {"odd record, pad byte", {0x83, 0x03, 0x01, 0x00, 0x81, 0x02},
       {{Whole, 0, 3, 4, SIG_CD_PABREFERENCE}, {Whole, 4, 2, 2, SIG_CD_PARAGRAPH}}},
      {"odd record at the end, no pad byte", {0x81, 0x02, 0x83, 0x03, 0x01},
       {{Whole, 0, 2, 2, SIG_CD_PARAGRAPH}, {Whole, 2, 3, 3, SIG_CD_PABREFERENCE}}},
      {"unknown kinds walk as records", {0x70, 0x04, 0x00, 0x00, 0x06, 0x00, 0x06, 0x00, 0x00, 0x00},
       {{Whole, 0, 4, 4, 0x70}, {Whole, 4, 6, 6, 0x06}}},
  };
  for (const WalkCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> exact(c.bytes);  // exactly the size: ASan sees any read beyond
    CdWalk walk(exact.data(), exact.size());
    CdWalkRecord r;
    size_t n = 0;
    while (walk.next(&r)) {
      ASSERT_LT(n, c.steps.size());
      const Step &want = c.steps[n++];
      EXPECT_EQ(r.status, want.status);
      EXPECT_EQ(r.offset, want.offset);
      EXPECT_EQ(r.length, want.length);
      EXPECT_EQ(r.step, want.step);
      EXPECT_EQ(r.kind, want.kind);
    }
    EXPECT_EQ(n, c.steps.size());
  }
}

}  // namespace
}  // namespace talvorin
