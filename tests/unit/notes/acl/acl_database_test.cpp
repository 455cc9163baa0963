// A database's ACL through the runtime: what a new database starts with,
// reading a copy, storing it whole (or not at all, when no entry could manage
// the database), copying between databases, the file-format upgrade that
// brings ACL tables to older files, and the full check of the ACL tables.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/store/database_file.h"
#include "tests/unit/notes/acl/acl_fixture.h"

namespace {

using acltest::AclOf;
using acltest::Db;
using acltest::EntryText;
using acltest::fingerprint;
using acltest::kMe;

class AclDatabaseTest : public acltest::AclDataDirectoryTest {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it.
  void create(const char *path) { ASSERT_EQ(NSFDbCreate(path, DBCLASS_NOTEFILE, 0), NOERROR) << path; }
  // Writes to the file through SQLite itself, past the runtime and its ACL checks, so a test can
  // store rows that NSFDbStoreACL would refuse.
  void sql(const std::string &path, const char *statements) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/" + path).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << statements;
    sqlite3_close(db);
  }
  // Takes the file back to format version 1: every table and index that
  // version did not have goes.
  void makeFormatOne(const std::string &path) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/" + path).c_str(), &db), SQLITE_OK);
    std::vector<std::string> drops = {"UPDATE schema_version SET version = 1"};
    sqlite3_stmt *statement = nullptr;
    // Lists what to keep, so tables added by later formats are dropped without a change here.
    // Indexes sort first (type = 'table' is 0 for them), before the tables they belong to; names
    // starting with sqlite_ are SQLite's own and cannot be dropped.
    sqlite3_prepare_v2(db,
                       "SELECT type, name FROM sqlite_schema WHERE type IN ('table', 'index') AND name NOT IN "
                       "('schema_version', 'dbheader', 'notes', 'notes_by_change', 'items', 'objects', "
                       "'object_chunks') AND name NOT LIKE 'sqlite_%' ORDER BY type = 'table'",
                       -1, &statement, nullptr);
    // The statements are collected first and run after the finalize, because SQLite refuses to
    // drop a table while a query is still being stepped. The column text is copied, as the next
    // step invalidates it.
    while (sqlite3_step(statement) == SQLITE_ROW)
      drops.push_back(std::string("DROP ") + reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)) +
                      " IF EXISTS " + reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    for (const std::string &drop : drops)
      EXPECT_EQ(sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << drop;
    sqlite3_close(db);
  }
  // The text form of an entry without roles: one digit per role slot, slot 0 first.
  const std::string zeros = std::string(ACL_PRIVCOUNT, '0');
};

TEST_F(AclDatabaseTest, ANewDatabaseHasItsCreatorAsManagerAndTheDefaultAsAuthor) {
  create("new.nsf");
  const auto [entries, roles] = acltest::storedAcl("new.nsf");
  EXPECT_EQ(entries, (std::vector<EntryText>{{"-Default-", ACL_LEVEL_AUTHOR, 0, zeros},
                                              {kMe, ACL_LEVEL_MANAGER, 0, zeros}}));
  EXPECT_EQ(roles, std::vector<std::string>(ACL_PRIVCOUNT));
}

TEST_F(AclDatabaseTest, AReadAclIsACopyUntilItIsStored) {
  create("a.nsf");
  Db db("a.nsf");
  AclOf acl(db.handle);
  ASSERT_EQ(acl.status, NOERROR);
  ACL_PRIVILEGES sales{};
  ACL_SET_PRIV(sales, 2);
  ASSERT_EQ(ACLSetPrivName(acl.handle, 2, "[Sales]"), NOERROR);
  ASSERT_EQ(ACLAddEntry(acl.handle, "Bob/Acme", ACL_LEVEL_EDITOR, &sales, ACL_FLAG_NODELETE), NOERROR);
  // Taken after the changes to the ACL in memory, so the difference found at the end comes from
  // the store alone.
  const std::string before = fingerprint("a.nsf");
  EXPECT_EQ(acltest::storedAcl("a.nsf").first.size(), 2u);  // not yet
  TIMEDATE dataBefore{}, designBefore{}, dataAfter{}, designAfter{};
  NSFDbModifiedTime(db.handle, &dataBefore, &designBefore);
  ASSERT_EQ(NSFDbStoreACL(db.handle, acl.handle), NOERROR);
  NSFDbModifiedTime(db.handle, &dataAfter, &designAfter);
  // Storing an ACL leaves the data time alone and moves the other one, so the two comparisons
  // expect opposite results.
  EXPECT_EQ(std::memcmp(&dataBefore, &dataAfter, sizeof dataAfter), 0);
  EXPECT_NE(std::memcmp(&designBefore, &designAfter, sizeof designAfter), 0);  // a non-data change
  const auto [entries, roles] = acltest::storedAcl("a.nsf");
  ASSERT_EQ(entries.size(), 3u);
  // Slot 2 is the third digit, hence "001" and then zeros. The name comes back in canonical form,
  // and the role given as "[Sales]" without its brackets.
  EXPECT_EQ(entries[2], (EntryText{"CN=Bob/O=Acme", ACL_LEVEL_EDITOR, ACL_FLAG_NODELETE, "001" + zeros.substr(3)}));
  EXPECT_EQ(roles[2], "Sales");
  EXPECT_NE(fingerprint("a.nsf"), before);
}

TEST_F(AclDatabaseTest, AnAclThatNobodyCouldManageIsNotStored) {
  create("a.nsf");
  const std::string before = fingerprint("a.nsf");
  Db db("a.nsf");
  struct Case {
    const char *what;
    STATUS status;
    STATUS (*change)(DHANDLE acl);
  } cases[] = {
      {"the only Manager deleted", ERR_ACL_NO_MANAGER, [](DHANDLE a) { return ACLDeleteEntry(a, kMe); }},
      {"the only Manager made Designer", ERR_ACL_NO_MANAGER,
       [](DHANDLE a) { return ACLUpdateEntry(a, kMe, ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_DESIGNER, nullptr, 0); }},
      {"two roles of one name", ERR_ACL_DUPLICATE_ROLE,
       [](DHANDLE a) {
         ACLSetPrivName(a, 0, "Sales");
         return ACLSetPrivName(a, 1, "sales");
       }},
  };
  // Each round reads the stored ACL afresh, so no case sees the change of the one before. The
  // change itself succeeds in memory; the refusal comes with the store. "Sales" and "sales" count
  // as one role name.
  for (const Case &c : cases) {
    AclOf acl(db.handle);
    ASSERT_EQ(c.change(acl.handle), NOERROR) << c.what;
    EXPECT_EQ(NSFDbStoreACL(db.handle, acl.handle), c.status) << c.what;
    EXPECT_EQ(fingerprint("a.nsf"), before) << c.what;
  }
  // The default entry as Manager counts: the creator may go then.
  AclOf acl(db.handle);
  // The empty name addresses the default entry, which is stored as "-Default-".
  ASSERT_EQ(ACLUpdateEntry(acl.handle, "", ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_MANAGER, nullptr, 0), NOERROR);
  // The abbreviated name finds the creator's entry too, as the single entry left below shows.
  ASSERT_EQ(ACLDeleteEntry(acl.handle, "Ann Lee/Acme"), NOERROR);
  EXPECT_EQ(NSFDbStoreACL(db.handle, acl.handle), NOERROR);
  EXPECT_EQ(acltest::storedAcl("a.nsf").first,
            (std::vector<EntryText>{{"-Default-", ACL_LEVEL_MANAGER, 0, zeros}}));
  EXPECT_EQ(NSFDbStoreACL(db.handle, NULLHANDLE), ERR_ACL_BAD_HANDLE);
}

TEST_F(AclDatabaseTest, CopyingReplacesTheWholeAclOfTheDestination) {
  create("from.nsf");
  create("to.nsf");
  {
    Db from("from.nsf");
    AclOf acl(from.handle);
    // Slot 79 is the last of the role table, so a copy that stopped one slot short would show.
    ACLSetPrivName(acl.handle, 79, "Last");
    ACLAddEntry(acl.handle, "Carol/Acme", ACL_LEVEL_READER, nullptr, ACL_FLAG_NOCREATE);
    ASSERT_EQ(NSFDbStoreACL(from.handle, acl.handle), NOERROR);
    Db to("to.nsf");
    AclOf other(to.handle);
    // Neither this entry nor the role in slot 0 exists in the source; a copy that merged instead
    // of replacing would leave them behind.
    ACLAddEntry(other.handle, "Dan/Acme", ACL_LEVEL_EDITOR, nullptr, 0);
    ACLSetPrivName(other.handle, 0, "Gone");
    ASSERT_EQ(NSFDbStoreACL(to.handle, other.handle), NOERROR);
    ASSERT_EQ(NSFDbCopyACL(from.handle, to.handle), NOERROR);
    // Copying a database's ACL onto itself has to succeed and leave it as it was.
    ASSERT_EQ(NSFDbCopyACL(to.handle, to.handle), NOERROR);
  }
  EXPECT_EQ(acltest::storedAcl("to.nsf"), acltest::storedAcl("from.nsf"));
  EXPECT_EQ(acltest::storedAcl("to.nsf").second[0], "");
  EXPECT_EQ(acltest::storedAcl("to.nsf").second[79], "Last");
}

TEST_F(AclDatabaseTest, AFileMadeBeforeAclsGetsTheDefaultAsManagerOnUpgrade) {
  create("old.nsf");
  makeFormatOne("old.nsf");
  // Read without upgrade (as the full check and the by-path server checks
  // read), the file already has the ACL its upgrade will give it.
  {
    // These checks have to come before the runtime opens the file, since that upgrades it and
    // there would be no format 1 left to read.
    notesrt::store::DatabaseFile file(root_ + "/old.nsf", notesrt::store::DatabaseFile::ReadOnlyTag{});
    EXPECT_EQ(file.readAcl(), notesrt::acl::upgradedFileAcl());
  }
  EXPECT_TRUE(notesrt::store::DatabaseFile::checkFile(root_ + "/old.nsf").empty());
  {
    Db db("old.nsf");
    ASSERT_EQ(db.status, NOERROR);
    WORD version = 0;
    NSFDbGetBuildVersion(db.handle, &version);
    // A lower bound, so that the test still holds when later formats raise the version.
    EXPECT_GE(version, 2);
  }
  EXPECT_EQ(acltest::storedAcl("old.nsf").first,
            (std::vector<EntryText>{{"-Default-", ACL_LEVEL_MANAGER, 0, zeros}}));
  // As open to the local server as it was.
  Db server("Srv1!!old.nsf");
  EXPECT_EQ(server.status, NOERROR);
  // The note ID is 0 if nothing was saved.
  EXPECT_NE(acltest::saveDocument(server.handle, "still writable"), 0u);
}

TEST_F(AclDatabaseTest, TheFullCheckFindsDamagedAclRows) {
  create("a.nsf");
  EXPECT_TRUE(notesrt::store::DatabaseFile::checkFile(root_ + "/a.nsf").empty());
  // Each statement breaks one rule and leaves the others intact: the first two touch the default
  // entry while the creator stays Manager, and level 3 is a known level, so that case reports the
  // lack of a Manager alone.
  struct Case {
    const char *damage;
    const char *found;
  } cases[] = {
      {"DELETE FROM acl_entries WHERE position = 0", "ACL without its default entry"},
      {"UPDATE acl_entries SET level = 9 WHERE position = 0", "ACL entry of an unknown access level"},
      {"UPDATE acl_entries SET level = 3", "ACL without an entry of Manager access"},
      {"INSERT INTO acl_roles VALUES (80, 'Far')", "ACL role beyond slot 79"},
  };
  // The file is made anew and deleted in each round, so damage does not add up and exactly one
  // problem is due.
  for (const Case &c : cases) {
    create("damaged.nsf");
    sql("damaged.nsf", c.damage);
    const std::vector<std::string> problems = notesrt::store::DatabaseFile::checkFile(root_ + "/damaged.nsf");
    ASSERT_EQ(problems.size(), 1u) << c.damage;
    // Position 0 means that the message starts with the expected text; more may follow it.
    EXPECT_EQ(problems[0].find(c.found), 0u) << problems[0];
    ASSERT_EQ(NSFDbDelete("damaged.nsf"), NOERROR);
  }
  // A file whose ACL rows do not make an ACL refuses to give one.
  create("damaged.nsf");
  sql("damaged.nsf", "DELETE FROM acl_entries WHERE position = 0");
  Db db("damaged.nsf");
  DHANDLE acl = NULLHANDLE;
  // The database still opens with this damage; reading the ACL is what fails, and the handle stays
  // null.
  EXPECT_EQ(NSFDbReadACL(db.handle, &acl), ERR_DAMAGED_DB);
  EXPECT_EQ(acl, NULLHANDLE);
}

}  // namespace
