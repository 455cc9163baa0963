// The directory names.nsf: made on first use with its views and ACL, its
// documents written and found by either name form, an existing document
// refused or replaced in place, and the groups it gives read again only after
// the file changed. Through the local server's paths the directory's groups
// give their members access, and a member taken out of a group loses it at
// the next open, in the same process.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/api/view.h"
#include "notes/directory/directory.h"
#include "notes/directory/directory_file.h"
#include "notes/store/database_file.h"
#include "notes/views/view_design.h"
#include "tests/unit/notes/acl/acl_fixture.h"

namespace {

namespace dir = notesrt::directory;

class DirectoryTest : public acltest::AclDataDirectoryTest {
 protected:
  // The full path, for reading the file directly; the API calls in these tests name it relative to
  // the data directory.
  std::string names() const { return root_ + "/names.nsf"; }
};

// Reads the titles from the file itself rather than through the view calls, and sorts them so that
// the order of the notes does not matter.
std::vector<std::string> viewTitles(const std::string &path) {
  notesrt::store::DatabaseFile file(path, notesrt::store::DatabaseFile::ReadOnlyTag{});
  std::vector<std::string> titles;
  file.forEachChanged(NOTE_CLASS_VIEW, 0, false, [&](notesrt::store::NoteRecord &note) {
    for (const auto &item : note.items)
      if (item.name == "$TITLE") titles.emplace_back(item.value());
    return true;
  });
  std::sort(titles.begin(), titles.end());
  return titles;
}

TEST_F(DirectoryTest, MadeOnFirstWriteWithItsViewsAndAcl) {
  struct stat info {};
  // Looking up groups without a directory gives an empty list, and the stat after it proves that
  // no file was made for the question.
  EXPECT_EQ(dir::groupsOf("", "CN=Ann Lee/O=Acme"), std::vector<std::string>{});
  EXPECT_NE(stat(names().c_str(), &info), 0) << "a look-up makes no directory";

  dir::PersonDocument ann;
  ann.fullName = "Ann Lee/Acme";
  ann.lastName = "Lee";
  // The length is given because the key has a NUL as its second byte; without it the string would
  // end after the first byte and the comparison below would prove little.
  ann.publicKey = std::string("\x01\x00\xff key", 7);
  ann.certificate = "certificate bytes";
  NOTEID id = 0;
  ASSERT_EQ(dir::writePerson("", ann, dir::Existing::Refuse, &id), NOERROR);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(viewTitles(names()), (std::vector<std::string>{"($Certifiers)", "($Groups)", "($Servers)", "($Users)"}));
  const auto [entries, roles] = acltest::storedAcl("names.nsf");
  // Name and level are joined in the checks below so that a failure shows both; 2 is Reader and 6
  // is Manager.
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name + ":" + std::to_string(entries[0].level), "-Default-:2");
  EXPECT_EQ(entries[1].name + ":" + std::to_string(entries[1].level), "CN=Ann Lee/O=Acme:6");
  EXPECT_EQ(entries[2].name + ":" + std::to_string(entries[2].level), "CN=Srv1/O=Acme:6");

  // The person was written with an abbreviated name. Both the canonical form and an abbreviated
  // one in small letters must find it, and the name comes back canonical.
  for (const char *name : {"CN=Ann Lee/O=Acme", "ann lee/acme"}) {
    dir::PersonDocument found;
    ASSERT_EQ(dir::findPerson("", name, &found), NOERROR) << name;
    EXPECT_EQ(found.fullName, "CN=Ann Lee/O=Acme");
    EXPECT_EQ(found.lastName, "Lee");
    EXPECT_EQ(found.publicKey, ann.publicKey);
    EXPECT_EQ(found.certificate, ann.certificate);
  }
  dir::PersonDocument none;
  EXPECT_EQ(dir::findPerson("", "CN=Bob/O=Acme", &none), ERR_NOT_FOUND);
  dir::ServerDocument server;
  // The name exists, but a look-up also goes by the kind of document.
  EXPECT_EQ(dir::findServer("", "CN=Ann Lee/O=Acme", &server), ERR_NOT_FOUND) << "a person is no server";
}

// How many documents the view finds under name (0 when none).
DWORD foundInView(const char *view, const char *name) {
  acltest::Db names("names.nsf");
  NOTEID viewId = 0;
  // Any failure on the way counts as nothing found. A case that expects 0 thus proves something
  // only beside one that finds a document in the same view, as ($Users) and ($Groups) have below.
  if (NIFFindView(names.handle, view, &viewId) != NOERROR) return 0;
  HCOLLECTION collection = NULLHANDLE;
  if (NIFOpenCollection(names.handle, names.handle, viewId, 0, NULLHANDLE, &collection, nullptr, nullptr, nullptr,
                        nullptr) != NOERROR)
    return 0;
  COLLECTIONPOSITION position{};
  DWORD count = 0;
  // The count is set back to 0 if the search fails, and the collection is closed on either
  // outcome.
  if (NIFFindByName(collection, name, FIND_CASE_INSENSITIVE, &position, &count) != NOERROR) count = 0;
  NIFCloseCollection(collection);
  return count;
}

TEST_F(DirectoryTest, TheViewsFindDocumentsByEachOfTheirNames) {
  dir::PersonDocument ann;
  ann.fullName = "CN=Ann Lee/OU=Sales/O=Acme";
  // A further name, under which ($Users) has to find the same document.
  ann.otherNames = {"Annie"};
  ASSERT_EQ(dir::writePerson("", ann, dir::Existing::Refuse, nullptr), NOERROR);
  dir::ServerDocument hub;
  hub.fullName = "Hub/Acme";
  ASSERT_EQ(dir::writeServer("", hub, dir::Existing::Refuse, nullptr), NOERROR);
  dir::CertifierDocument sales;
  sales.fullName = "OU=Sales/O=Acme";
  ASSERT_EQ(dir::writeCertifier("", sales, dir::Existing::Refuse, nullptr), NOERROR);
  ASSERT_EQ(dir::writeGroup("", {"Sales Team", {"Ann Lee/Sales/Acme"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  // A view holds only its own kind of document, so the server is not found among the users.
  // ($Groups) goes by the name of the group and not by its members, hence the 0 for Ann.
  struct Case {
    const char *view, *name;
    DWORD count;
  } cases[] = {
      {"($Users)", "CN=Ann Lee/OU=Sales/O=Acme", 1}, {"($Users)", "ann lee/sales/acme", 1},
      {"($Users)", "Annie", 1},                      {"($Users)", "CN=Hub/O=Acme", 0},
      {"($Servers)", "CN=Hub/O=Acme", 1},            {"($Certifiers)", "OU=Sales/O=Acme", 1},
      {"($Groups)", "sales team", 1},                {"($Groups)", "Ann Lee/Sales/Acme", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(foundInView(c.view, c.name), c.count) << c.view << " " << c.name;
}

TEST_F(DirectoryTest, AnExistingDocumentIsRefusedOrReplacedInPlace) {
  dir::CertifierDocument acme;
  acme.fullName = "O=Acme";
  acme.comment = "first";
  NOTEID first = 0, again = 0;
  // Here the data directory is named by its path, where the other tests pass an empty string.
  ASSERT_EQ(dir::writeCertifier(root_, acme, dir::Existing::Refuse, &first), NOERROR);
  acme.comment = "second";
  EXPECT_EQ(dir::writeCertifier(root_, acme, dir::Existing::Refuse, &again), ERR_DIRECTORY_ENTRY_EXISTS);
  dir::CertifierDocument found;
  ASSERT_EQ(dir::findCertifier(root_, "o=acme", &found), NOERROR);
  // The refused write must have left the stored document as it was.
  EXPECT_EQ(found.comment, "first");
  ASSERT_EQ(dir::writeCertifier(root_, acme, dir::Existing::Replace, &again), NOERROR);
  // Replacing keeps the note ID: the document is changed in place, not deleted and made anew.
  EXPECT_EQ(again, first);
  ASSERT_EQ(dir::findCertifier(root_, "O=Acme", &found), NOERROR);
  EXPECT_EQ(found.comment, "second");
  // An empty name, one of blanks only and one with a line end are refused even with Replace, so
  // the status comes from the name and not from the document already there.
  for (const char *bad : {"", "  ", "Line\nend"}) {
    acme.fullName = bad;
    EXPECT_EQ(dir::writeCertifier(root_, acme, dir::Existing::Replace, nullptr), ERR_ID_BAD_NAME) << bad;
  }
}

TEST_F(DirectoryTest, GroupsAreReadAgainOnlyAfterTheFileChanged) {
  ASSERT_EQ(dir::writeGroup("", {"Sales", {"Ann Lee/Acme"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  ASSERT_EQ(dir::writeGroup("", {"Everyone", {"Sales"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  // Ann is a member of Sales, and Sales is a member of Everyone, so she belongs to both; the group
  // that lists her comes before the one that holds it.
  EXPECT_EQ(dir::groupsOf("", "CN=Ann Lee/O=Acme"), (std::vector<std::string>{"Sales", "Everyone"}));
  // Only the difference counts, since the reads made up to here are of no interest. Twenty
  // look-ups on an unchanged file must add none.
  const uint64_t reads = dir::snapshotReads();
  for (int i = 0; i < 20; ++i) dir::groupsOf("", "CN=Ann Lee/O=Acme");
  EXPECT_EQ(dir::snapshotReads(), reads);
  // Sales now lists only Bob. Ann loses Everyone along with it, because she was in it only through
  // Sales.
  ASSERT_EQ(dir::writeGroup("", {"Sales", {"CN=Bob/O=Acme"}, ""}, dir::Existing::Replace, nullptr), NOERROR);
  EXPECT_EQ(dir::groupsOf("", "CN=Ann Lee/O=Acme"), std::vector<std::string>{});
  EXPECT_EQ(dir::groupsOf("", "Bob/Acme"), (std::vector<std::string>{"Sales", "Everyone"}));

  // The checks stand in the way of neither compacting nor deleting the
  // directory, nor of one put in its place.
  DWORD stats = 0;
  EXPECT_EQ(NSFDbCompact("names.nsf", 0, &stats), NOERROR);
  EXPECT_EQ(dir::groupsOf("", "Bob/Acme"), (std::vector<std::string>{"Sales", "Everyone"}));
  EXPECT_EQ(NSFDbDelete("names.nsf"), NOERROR);
  // With the file gone, the groups read before must not be given any more.
  EXPECT_EQ(dir::groupsOf("", "Bob/Acme"), std::vector<std::string>{});
  // This makes a new names.nsf at the same path, and the look-up must give its groups and not
  // those of the deleted one.
  ASSERT_EQ(dir::writeGroup("", {"Buyers", {"Bob/Acme"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  EXPECT_EQ(dir::groupsOf("", "Bob/Acme"), std::vector<std::string>{"Buyers"});
}

// The look-ups' connection stays open, yet every write is in names.nsf
// itself once the writer has closed: a copy of the .nsf file alone (without
// its -wal file) is the whole directory, as with every other database.
TEST_F(DirectoryTest, AWriteLeavesEverythingInTheFileItself) {
  ASSERT_EQ(dir::writeGroup("", {"Sales", {"Ann Lee/Acme"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  // This look-up opens the connection that stays open, so the second write happens beside a
  // reader.
  EXPECT_EQ(dir::groupsOf("", "CN=Ann Lee/O=Acme"), std::vector<std::string>{"Sales"});
  ASSERT_EQ(dir::writeGroup("", {"Buyers", {"Ann Lee/Acme"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  EXPECT_EQ(dir::groupsOf("", "CN=Ann Lee/O=Acme"), (std::vector<std::string>{"Sales", "Buyers"}));
  const std::string copy = root_ + "/copy.nsf";
  // Only the .nsf file is copied, so anything still waiting in the -wal file would be missing from
  // the copy.
  ASSERT_EQ(std::system(("cp '" + names() + "' '" + copy + "'").c_str()), 0);
  int groups = 0;
  {
    notesrt::store::DatabaseFile file(copy, notesrt::store::DatabaseFile::ReadOnlyTag{});
    file.forEachChanged(NOTE_CLASS_DOCUMENT, 0, false, [&](notesrt::store::NoteRecord &note) {
      for (const auto &item : note.items)
        if (item.name == "ListName") ++groups;
      return true;
    });
  }
  EXPECT_EQ(groups, 2) << "the copy of names.nsf alone lacks what is still in names.nsf-wal";
}

TEST_F(DirectoryTest, AGroupGivesItsMembersAccessThroughTheServerPath) {
  ASSERT_EQ(NSFDbCreate("shared.nsf", DBCLASS_NOTEFILE, 0), NOERROR);
  {
    acltest::Db local("shared.nsf");
    acltest::AclOf acl(local.handle);
    // The empty name stands for -Default-. At no access, the groups are the only way in for an ID
    // without an entry of its own.
    ASSERT_EQ(ACLUpdateEntry(acl.handle, "", ACL_UPDATE_LEVEL, nullptr, ACL_LEVEL_NOACCESS, nullptr, 0), NOERROR);
    ASSERT_EQ(ACLAddEntry(acl.handle, "Writers", ACL_LEVEL_EDITOR, nullptr, 0), NOERROR);
    // Gives the user's own entry to the administrator's name. An own entry wins over groups, so if
    // it stayed, the groups would never decide.
    ASSERT_EQ(ACLUpdateEntry(acl.handle, acltest::kMe, ACL_UPDATE_NAME, acltest::kAdmin, 0, nullptr, 0), NOERROR);
    // The changes above are in the ACL's memory block only, and the database takes them over with
    // this call.
    ASSERT_EQ(NSFDbStoreACL(local.handle, acl.handle), NOERROR);
  }
  {
    acltest::Db before("Srv1!!shared.nsf");
    // Writers has an entry already but no group document yet, so it gives nobody access. This
    // shows that the open below succeeds through the directory alone.
    EXPECT_EQ(before.status, ERR_NOACCESS);
  }
  // The user is in Team and Team is in Writers, so the Editor level has to come through a nested
  // group.
  ASSERT_EQ(dir::writeGroup("", {"Writers", {"Team"}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  ASSERT_EQ(dir::writeGroup("", {"Team", {acltest::kMe}, ""}, dir::Existing::Refuse, nullptr), NOERROR);
  {
    acltest::Db server("Srv1!!shared.nsf");
    ASSERT_EQ(server.status, NOERROR);
    // Starts as an error value, so a save that never sets it does not pass for a success.
    STATUS saved = 1;
    acltest::saveDocument(server.handle, "through the group", {}, NOTE_CLASS_DOCUMENT, &saved);
    EXPECT_EQ(saved, NOERROR);
  }
  // Writers itself is not touched: taking the user out of the inner group is enough, and the next
  // open in this process must already see it.
  ASSERT_EQ(dir::writeGroup("", {"Team", {acltest::kAdmin}, ""}, dir::Existing::Replace, nullptr), NOERROR);
  acltest::Db after("Srv1!!shared.nsf");
  EXPECT_EQ(after.status, ERR_NOACCESS);
}

}  // namespace
