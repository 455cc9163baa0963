// The ACL object against the real Notes runtime: the checks every method
// begins with, what a slot without a name and a name of another case give,
// the ACL read once per binding and stored only when held, and what REXX
// cannot see of DatabaseACLSet: the ACL memory freed on every way out and
// the variables a failing request reads before it stops.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/acl.h"
#include "package/core/dispatcher.h"
#include "package/core/error_context.h"
#include "package/core/session.h"
#include "package/databases/ln_database.h"
#include "tests/unit/core/dispatched_call.h"
#include "tests/unit/core/fake_variable_pool.h"

namespace talvorin {
namespace {

using testing::errorTexts;

using Call = testing::DispatchedCall;

class LNAclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ln-acl-test.XXXXXX";
    directory_ = mkdtemp(pattern);
    setenv("NOTES_DATA", directory_.c_str(), 1);
    unsetenv("NOTES_INI");
    ASSERT_EQ(Call({"NOTESINIT", "Q"}).run(), "0");
    ASSERT_EQ(NSFDbCreate("a.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
    LNDatabase opener;
    ASSERT_EQ(opener.open("a.nsf", nullptr, 0), 0);
    opener.setOwnsHandle(false);
    handle_ = opener.handle();
    id_.assign(reinterpret_cast<const char *>(&handle_), sizeof handle_);  // the 2-byte ID REXX holds
    testing::freshErrorContext();
  }
  void TearDown() override {
    if (notesInitDone()) Call({"NOTESTERM"}).run();
    unsetenv("NOTES_DATA");
    std::system(("rm -rf " + directory_).c_str());
  }

  // The names of the database's entries as stored.
  std::vector<std::string> storedNames() {
    LNDatabase database;
    EXPECT_EQ(database.adopt(handle_), 0);
    std::vector<std::string> names;
    EXPECT_EQ(database.acl().entryNames(&names), 0);
    return names;
  }

  testing::FakeVariablePool pool;
  std::string directory_;
  std::string id_;
  DBHANDLE handle_ = NULLHANDLE;
};

TEST_F(LNAclTest, TheSharedEmptyAclFailsEveryMethodWithEight) {
  LNACL &empty = LNACL::sharedEmpty();
  struct Case {
    const char *what;
    int32_t (*call)(LNACL &acl);
  } cases[] = {
      {"roleName", [](LNACL &a) { std::string r; return a.roleName(0, &r); }},
      {"setRoleName", [](LNACL &a) { return a.setRoleName(0, "R"); }},
      {"lookupEntry",
       [](LNACL &a) {
         uint16_t l = 0, f = 0;
         ACL_PRIVILEGES p{};
         return a.lookupEntry("x", &l, &p, &f);
       }},
      {"addEntry", [](LNACL &a) { return a.addEntry("x", 2, ACL_PRIVILEGES{}, 0); }},
      {"updateEntry", [](LNACL &a) { return a.updateEntry("", 2, ACL_PRIVILEGES{}, 0); }},
      {"deleteEntry", [](LNACL &a) { return a.deleteEntry("x"); }},
  };
  for (const Case &c : cases) {
    testing::freshErrorContext();
    EXPECT_EQ(c.call(empty), kAclNotInitialized) << c.what;
    EXPECT_EQ(errorTexts(), std::vector<std::string>{kAclNotInitializedText}) << c.what;
    EXPECT_EQ(callErrorCode(), kAclNotInitialized) << c.what;
  }
  // The enumeration returns the call's recorded code: the first one.
  testing::freshErrorContext();
  setErrorCode(71002);
  std::vector<std::string> names;
  EXPECT_EQ(empty.entryNames(&names), 71002);
}

TEST_F(LNAclTest, ASlotWithoutNameIsEmptyAndLookupComparesBytes) {
  LNDatabase database;
  ASSERT_EQ(database.adopt(handle_), 0);
  LNACL &acl = database.acl();
  ASSERT_NE(acl.handle(), NULLHANDLE);
  std::string role = "untouched";
  EXPECT_EQ(acl.roleName(7, &role), 0);
  EXPECT_EQ(role, "");
  EXPECT_TRUE(errorTexts().empty());
  ASSERT_EQ(acl.addEntry("Bob/Acme", ACL_LEVEL_READER, ACL_PRIVILEGES{}, ACL_FLAG_NODELETE), 0);
  uint16_t level = 0, flags = 0;
  ACL_PRIVILEGES privileges{};
  ASSERT_EQ(acl.lookupEntry("CN=Bob/O=Acme", &level, &privileges, &flags), 0);
  EXPECT_EQ(level, ACL_LEVEL_READER);
  EXPECT_EQ(flags, ACL_FLAG_NODELETE);
  // The names come from the enumeration: another spelling is not looked for.
  EXPECT_EQ(acl.lookupEntry("cn=bob/o=acme", &level, &privileges, &flags), kAclEntryNotFound);
  EXPECT_EQ(errorTexts(), std::vector<std::string>{kAclEntryNotFoundText});
  // A Notes refusal is reported and its number returned.
  testing::freshErrorContext();
  EXPECT_EQ(acl.roleName(80, &role), ERR_ACL_BAD_ROLE_SLOT);
  ASSERT_FALSE(errorTexts().empty());
  EXPECT_EQ(errorTexts()[0], "Notes rc=" + std::to_string(ERR_ACL_BAD_ROLE_SLOT));
}

TEST_F(LNAclTest, TheAclIsReadOnceAndStoredOnlyWhenHeld) {
  {
    LNDatabase database;
    ASSERT_EQ(database.adopt(handle_), 0);
    EXPECT_EQ(database.storeAcl(), 0);  // nothing held: no Notes call
    LNACL &first = database.acl();
    EXPECT_EQ(&database.acl(), &first);
    ASSERT_EQ(first.addEntry("Carol/Acme", ACL_LEVEL_EDITOR, ACL_PRIVILEGES{}, 0), 0);
  }
  EXPECT_EQ(storedNames().size(), 2u);  // dropped with the object
  DHANDLE held = NULLHANDLE;
  {
    LNDatabase database;
    ASSERT_EQ(database.adopt(handle_), 0);
    held = database.acl().handle();
    ASSERT_EQ(database.acl().addEntry("Carol/Acme", ACL_LEVEL_EDITOR, ACL_PRIVILEGES{}, 0), 0);
    EXPECT_EQ(database.storeAcl(), 0);
  }
  EXPECT_EQ(storedNames().back(), "CN=Carol/O=Acme");
  DWORD size = 0;
  EXPECT_EQ(OSMemGetSize(held, &size), ERR_BAD_HANDLE);  // freed with the object
  // An object that is not usable hands out the shared empty ACL and keeps nothing.
  LNDatabase unbound;
  ASSERT_EQ(unbound.adopt(0), 0);
  EXPECT_EQ(&unbound.acl(), &LNACL::sharedEmpty());
  EXPECT_EQ(unbound.storeAcl(), kDbNotOpen);
}

TEST_F(LNAclTest, AFailingSetStopsAtTheBadEntryAndFreesItsAcl) {
  pool.assign("E.0", "3");
  pool.assign("E.1.1", "Dan/Acme");
  pool.assign("E.1.2", "ACL_LEVEL_READER");
  pool.assign("E.1.5", std::string(80, '0'));
  pool.assign("E.1.6", "add");
  pool.assign("E.2.1", "Eve/Acme");
  pool.assign("E.2.2", "ACL_LEVEL_WRITER");
  pool.assign("E.2.5", std::string(80, '0'));
  pool.assign("E.2.6", " ADD ");
  pool.assign("E.3.1", "Fay/Acme");
  pool.assign("E.3.6", "ADD");
  pool.requestedNames.clear();
  EXPECT_EQ(Call({"DatabaseACLSet", id_, "", "E"}).run(), "300003");
  EXPECT_EQ(storedNames().size(), 2u);
  // Entry 3 was never read.
  for (const std::string &name : pool.requestedNames) EXPECT_NE(name.rfind("E.3.", 0), 0u) << name;
  EXPECT_EQ(pool.liveValues, 0);
  // The same stem without the bad entry is stored whole.
  pool.assign("E.0", "1");
  EXPECT_EQ(Call({"DatabaseACLSet", id_, "", "E"}).run(), "0");
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"-Default-", storedNames()[1], "CN=Dan/O=Acme"}));
}

}  // namespace
}  // namespace talvorin
