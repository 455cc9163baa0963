// The time-date statuses: each lies in PKG_MISC's time-date block and has a
// text of its own that OSLoadString gives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "notes/api/status.h"

namespace {

TEST(TimeStatusTest, EveryTimeDateStatusHasItsOwnText) {
  const STATUS kStatuses[] = {ERR_TD_INVALID,  ERR_TD_WILDCARD,     ERR_TD_OUT_OF_RANGE, ERR_TD_BUFFER_TOO_SMALL,
                              ERR_TD_BAD_FORMAT, ERR_TD_NO_TEXT,    ERR_TD_NOT_TIMEDATE, ERR_TD_BAD_DATE,
                              ERR_TD_BAD_TIME, ERR_TD_BAD_ZONE,     ERR_TD_EXTRA_TEXT};
  std::set<std::string> texts;
  for (STATUS status : kStatuses) {
    EXPECT_EQ(status & PKG_MASK, PKG_MISC) << status;
    EXPECT_GE(status, PKG_MISC + 0x40) << status;
    EXPECT_LE(status, PKG_MISC + 0x5F) << status;
    char buffer[256];
    OSLoadString(0, status, buffer, sizeof buffer);
    const std::string text(buffer);
    EXPECT_EQ(text.find("Unknown Notes status"), std::string::npos) << status << ": " << text;
    EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
  }
}

}  // namespace
