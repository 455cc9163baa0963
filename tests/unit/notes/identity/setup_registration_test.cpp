// What talvorin-setup's data directory holds since it registers through the
// registration routines: certified IDs whose chain ends at its certifier, the
// server's organization trusted by the session, the three directory
// documents with their keys and certificates, and a directory that everyone
// reads and only the server and the user manage.
#include <string>

#include <gtest/gtest.h>

#include "notes/api/acl.h"
#include "notes/api/database.h"
#include "notes/api/identity.h"
#include "notes/api/memory.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/directory/directory.h"
#include "notes/identity/data_directory_setup.h"
#include "notes/identity/id_file.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

// Calls setUpDataDirectory once and follows its output from the files up to the running session.
// The layout it fills in supplies the paths for what comes after: the ID files are read back and
// verified, then the directory's person, server and certifier documents are compared with them.
// Last, the runtime starts on the notes.ini that setup wrote, and the session's certification and
// the ACL of names.nsf are read through the C API.
class SetupRegistrationTest : public notesrt::testing::RuntimeFixture {};

TEST_F(SetupRegistrationTest, MakesCertifiedIdsAndTheirDirectoryDocuments) {
  notesrt::DataDirectorySetup wanted;
  wanted.directory = root_ + "/data";
  wanted.organization = "Acme";
  wanted.serverName = "Srv1";
  // The doubled space has to collapse: the layout's name must be CN=Ann Lee/O=Acme, with one
  // space, and the person document must split into Ann and Lee.
  wanted.userName = "Ann  Lee";
  wanted.userPassword = "user pass";
  notesrt::DataDirectoryLayout layout;
  std::string problem;
  ASSERT_EQ(notesrt::setUpDataDirectory(wanted, &layout, &problem), NOERROR) << problem;
  EXPECT_EQ(layout.userName, "CN=Ann Lee/O=Acme");

  notesrt::IdFile certifier;
  ASSERT_EQ(notesrt::readIdFile(layout.certifierId, &certifier), NOERROR);
  for (const std::string *file : {&layout.serverId, &layout.userId}) {
    notesrt::IdFile id;
    ASSERT_EQ(notesrt::readIdFile(*file, &id), NOERROR);
    bool certified = false;
    notesrt::ChainFacts facts;
    ASSERT_EQ(notesrt::verifyIdFile(id, time(nullptr), &certified, &facts), NOERROR) << *file;
    EXPECT_TRUE(certified) << *file;
    // A chain can verify and still end at some other root, so its root key is compared with the
    // certifier's own.
    EXPECT_EQ(facts.rootKey, certifier.publicKey) << *file;
  }

  notesrt::directory::PersonDocument person;
  // The person is looked up by the abbreviated name, while the server and certifier below are
  // looked up by the canonical form with CN= and O=.
  ASSERT_EQ(notesrt::directory::findPerson(layout.directory, "Ann Lee/Acme", &person), NOERROR);
  EXPECT_EQ(person.firstName + "|" + person.lastName, "Ann|Lee");
  notesrt::IdFile user;
  ASSERT_EQ(notesrt::readIdFile(layout.userId, &user), NOERROR);
  EXPECT_EQ(person.publicKey, user.publicKey);
  EXPECT_EQ(person.certificate, notesrt::encodeCertificate(user.chain.front()));
  notesrt::directory::ServerDocument server;
  ASSERT_EQ(notesrt::directory::findServer(layout.directory, "CN=Srv1/O=Acme", &server), NOERROR);
  EXPECT_EQ(server.issuedBy, "O=Acme");
  notesrt::directory::CertifierDocument organization;
  ASSERT_EQ(notesrt::directory::findCertifier(layout.directory, "O=Acme", &organization), NOERROR);
  EXPECT_EQ(organization.publicKey, certifier.publicKey);

  // Must come before NotesInit, which is to start on this file; the 1 replaces a value already in
  // the environment.
  setenv("NOTES_INI", layout.notesIni.c_str(), 1);
  ASSERT_EQ(NotesInit(), NOERROR);
  BOOL certified = 0, serverHasCertifier = 0;
  char name[MAXUSERNAME + 1];
  ASSERT_EQ(SECKFMGetCertification(&certified, name, &serverHasCertifier), NOERROR);
  EXPECT_TRUE(certified);
  EXPECT_TRUE(serverHasCertifier);
  EXPECT_STREQ(name, "O=Acme");

  DBHANDLE db = NULLHANDLE;
  ASSERT_EQ(NSFDbOpen("names.nsf", &db), NOERROR);
  DHANDLE acl = NULLHANDLE;
  ASSERT_EQ(NSFDbReadACL(db, &acl), NOERROR);
  const struct {
    const char *name;
    WORD level;
  } entries[] = {
      {"", ACL_LEVEL_READER}, {"CN=Srv1/O=Acme", ACL_LEVEL_MANAGER}, {"CN=Ann Lee/O=Acme", ACL_LEVEL_MANAGER}};
  for (const auto &entry : entries) {
    // 99 is none of the expected levels, so a lookup that leaves level untouched fails the
    // comparison.
    WORD level = 99;
    EXPECT_EQ(ACLLookupEntry(acl, entry.name, &level, nullptr, nullptr), NOERROR) << entry.name;
    EXPECT_EQ(level, entry.level) << entry.name;
  }
  OSMemFree(acl);
  NSFDbClose(db);
}

}  // namespace
