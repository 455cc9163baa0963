// The one-step data directory: the files and NOTES.INI lines it makes, a
// runtime that starts in it under the user's ID, the certifier's password,
// and the refusals that leave nothing behind.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "notes/api/environment.h"
#include "notes/api/identity.h"
#include "notes/api/netpath.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/data_directory_setup.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

// Sets up a complete data directory in one call and then uses it as a runtime would: it inspects
// the files, reads the IDs back through the API and starts under the new user. request supplies
// one valid set of names, which the refusal test spoils field by field. The failure test blocks
// NOTES.INI and checks that no ID files remain.
class SetupTest : public notesrt::testing::RuntimeFixture {
 protected:
  notesrt::DataDirectorySetup request(const std::string &directory) const {
    notesrt::DataDirectorySetup wanted;
    wanted.directory = directory;
    // Names are given bare, without CN= or O=; setUpDataDirectory builds names such as
    // CN=Srv1/O=Acme from them.
    wanted.organization = "Acme";
    wanted.serverName = "Srv1";
    wanted.userName = "Ann Lee";
    wanted.certifierPassword = "cert pass";
    return wanted;
  }
};

TEST_F(SetupTest, MakesAWorkingDataDirectory) {
  const std::string directory = root_ + "/data";
  notesrt::DataDirectoryLayout layout;
  std::string problem;
  ASSERT_EQ(notesrt::setUpDataDirectory(request(directory), &layout, &problem), NOERROR) << problem;
  EXPECT_EQ(layout.directory, directory);
  EXPECT_EQ(layout.serverName, "CN=Srv1/O=Acme");
  EXPECT_EQ(layout.userName, "CN=Ann Lee/O=Acme");
  EXPECT_EQ(layout.certifierName, "O=Acme");
  for (const std::string *file : {&layout.certifierId, &layout.serverId, &layout.userId}) {
    struct stat info{};
    ASSERT_EQ(stat(file->c_str(), &info), 0) << *file;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << *file;
  }
  // Compared as a whole, so the order of the lines counts too. Directory is the full path, while
  // the ID files are named relative to it.
  EXPECT_EQ(read(layout.notesIni), "[Notes]\nDirectory=" + directory +
                                       "\nKeyFileName=user.id\nServerKeyFileName=server.id\n"
                                       "ServerName=CN=Srv1/O=Acme\nCertifierIDFile=cert.id\n");
  // Only the certifier has a password and no expiration; the server and user IDs are the reverse,
  // and both name O=Acme as certifier.
  const struct {
    const std::string *file;
    WORD type;
    const char *name;
    const char *certifier;
    bool password;
    bool expires;
  } ids[] = {
      {&layout.certifierId, KFM_IDFILE_TYPE_ORG, "O=Acme", "", true, false},
      {&layout.serverId, KFM_IDFILE_TYPE_STD, "CN=Srv1/O=Acme", "O=Acme", false, true},
      {&layout.userId, KFM_IDFILE_TYPE_STD, "CN=Ann Lee/O=Acme", "O=Acme", false, true},
  };
  for (const auto &id : ids) {
    ID_FILE_INFO info;
    ASSERT_EQ(IDReadFile(id.file->c_str(), &info), NOERROR) << *id.file;
    EXPECT_EQ(info.Type, id.type);
    EXPECT_STREQ(info.Name, id.name);
    EXPECT_STREQ(info.Certifier, id.certifier);
    EXPECT_EQ(info.HasPassword != 0, id.password);
    // A date of all ones means that no expiration is set.
    EXPECT_EQ(info.Expiration.Innards[1] != 0xFFFFFFFFu, id.expires);
  }
  EXPECT_EQ(IDCheckPassword(layout.certifierId.c_str(), "cert pass"), NOERROR);
  // Looks for the password as typed in the raw file, since a successful password check alone would
  // not show that it is absent.
  EXPECT_EQ(read(layout.certifierId).find("cert pass"), std::string::npos);

  // Must come before NotesInit, which finds its settings through this variable. The last argument
  // lets it replace a value already set.
  setenv("NOTES_INI", layout.notesIni.c_str(), 1);
  ASSERT_EQ(NotesInit(), NOERROR);
  char name[MAXUSERNAME + 1];
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr), NOERROR);
  EXPECT_STREQ(name, "CN=Ann Lee/O=Acme");
  // The abbreviated form has to match the ServerName line, which holds CN=Srv1/O=Acme.
  EXPECT_TRUE(OSIsLocalServer("Srv1/Acme"));
}

TEST_F(SetupTest, RefusesToSetUpTwiceOrWithUnfitNames) {
  const std::string directory = root_ + "/data";
  notesrt::DataDirectoryLayout layout;
  std::string problem;
  ASSERT_EQ(notesrt::setUpDataDirectory(request(directory), &layout, &problem), NOERROR) << problem;
  // A second setup must not make new keys over the first; the unchanged bytes of user.id show
  // that.
  const std::string before = read(layout.userId);
  EXPECT_EQ(notesrt::setUpDataDirectory(request(directory), &layout, &problem), ERR_ID_EXISTS);
  EXPECT_NE(problem.find("set up already"), std::string::npos) << problem;
  EXPECT_EQ(read(layout.userId), before);

  // Each row has one unfit field: an organization that is too short, a slash that would add a
  // level to the name, an empty or blank name, or one that already carries its CN= label.
  const struct {
    const char *organization, *server, *user;
  } unfit[] = {
      {"Ac", "Srv", "Ann"},          {"Acme/Sales", "Srv", "Ann"}, {"Acme", "Srv/Other", "Ann"},
      {"Acme", "Srv", ""},           {"Acme", "Srv", "CN=Ann"},    {"Acme", " ", "Ann"},
  };
  for (const auto &c : unfit) {
    // A directory that does not exist yet, so its absence afterwards shows that nothing was made.
    notesrt::DataDirectorySetup wanted = request(root_ + "/other");
    wanted.organization = c.organization;
    wanted.serverName = c.server;
    wanted.userName = c.user;
    EXPECT_EQ(notesrt::setUpDataDirectory(wanted, &layout, &problem), ERR_ID_BAD_NAME) << c.organization;
    EXPECT_NE(access((root_ + "/other").c_str(), F_OK), 0);  // checked before anything is made
  }
}

TEST_F(SetupTest, AFailureLeavesNoIdFilesBehind) {
  const std::string directory = root_ + "/data";
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  // A directory in the lock file's place cannot be opened for writing even by root, whereas
  // removed permissions would not stop root.
  ASSERT_EQ(mkdir((directory + "/notes.ini.lock").c_str(), 0700), 0);  // NOTES.INI cannot be locked
  notesrt::DataDirectoryLayout layout;
  std::string problem;
  // The data directory existed before the call, so the check below is for files left in it and not
  // for the directory itself.
  EXPECT_EQ(notesrt::setUpDataDirectory(request(directory), &layout, &problem), ERR_NOTES_INI);
  for (const char *file : {"/cert.id", "/server.id", "/user.id", "/notes.ini"})
    EXPECT_NE(access((directory + file).c_str(), F_OK), 0) << file;
}

}  // namespace
