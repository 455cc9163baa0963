// Role names read slot by slot from ACL handles: each read gives what the
// block holds at that moment, after a change through the calls, a change
// written straight into the locked block, with two ACLs read in turn, and
// after a block is damaged or freed.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "notes/api/acl.h"
#include "notes/api/memory.h"
#include "notes/api/status.h"

namespace {

std::string roleOf(DHANDLE acl, WORD slot, STATUS expected = NOERROR) {
  char name[ACL_PRIVNAMEMAX + 1];
  EXPECT_EQ(ACLGetPrivName(acl, slot, name), expected) << slot;
  return name;
}

// Replaces the first occurrence of from (same length as to) in the block's bytes.
void overwriteInBlock(DHANDLE acl, const std::string &from, const std::string &to) {
  ASSERT_EQ(from.size(), to.size());
  DWORD size = 0;
  ASSERT_EQ(OSMemGetSize(acl, &size), NOERROR);
  auto *bytes = static_cast<char *>(OSLock(acl));
  ASSERT_NE(bytes, nullptr);
  char *at = static_cast<char *>(memmem(bytes, size, from.data(), from.size()));
  if (at != nullptr) std::memcpy(at, to.data(), to.size());
  OSUnlock(acl);
  ASSERT_NE(at, nullptr) << from;
}

TEST(AclRoleRead, EveryReadGivesTheNamesTheBlockHoldsNow) {
  DHANDLE first = NULLHANDLE;
  DHANDLE second = NULLHANDLE;
  ASSERT_EQ(ACLCreate(&first), NOERROR);
  ASSERT_EQ(ACLCreate(&second), NOERROR);
  ASSERT_EQ(ACLSetPrivName(first, 0, "Alpha"), NOERROR);
  ASSERT_EQ(ACLSetPrivName(first, 79, "Omega"), NOERROR);
  ASSERT_EQ(ACLSetPrivName(second, 0, "Other"), NOERROR);
  EXPECT_EQ(roleOf(first, 0), "Alpha");
  EXPECT_EQ(roleOf(first, 79), "Omega");

  // Read in turn, each handle gives its own names.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(roleOf(second, 0), "Other");
    EXPECT_EQ(roleOf(first, 0), "Alpha");
  }

  // A change through the calls, and an entry added (the block grows).
  ASSERT_EQ(ACLSetPrivName(first, 0, "Gamma"), NOERROR);
  EXPECT_EQ(roleOf(first, 0), "Gamma");
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(ACLAddEntry(first, ("User " + std::to_string(i) + "/Acme").c_str(), ACL_LEVEL_READER, nullptr, 0),
              NOERROR);
  ASSERT_EQ(ACLSetPrivName(first, 79, "Zeta"), NOERROR);
  EXPECT_EQ(roleOf(first, 0), "Gamma");
  EXPECT_EQ(roleOf(first, 79), "Zeta");

  // A change written straight into the block's bytes.
  overwriteInBlock(first, "Gamma", "Delta");
  EXPECT_EQ(roleOf(first, 0), "Delta");

  // A block damaged after a read is refused on the next read.
  overwriteInBlock(first, "ACL1", "XCL1");
  roleOf(first, 0, ERR_ACL_BAD_HANDLE);
  overwriteInBlock(first, "XCL1", "ACL1");
  EXPECT_EQ(roleOf(first, 0), "Delta");

  // A freed handle is refused though its names were just read.
  EXPECT_EQ(roleOf(second, 0), "Other");
  ASSERT_EQ(OSMemFree(second), NOERROR);
  roleOf(second, 0, ERR_ACL_BAD_HANDLE);
  ASSERT_EQ(OSMemFree(first), NOERROR);
  roleOf(first, 0, ERR_ACL_BAD_HANDLE);
}

}  // namespace
