// ID files: what they hold and what they never hold (the file's bytes are
// read), mode 0600 whatever the umask, no file replaced, damaged files
// refused, and the ID NotesInit makes and loads for the session.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "notes/api/environment.h"
#include "notes/api/identity.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/current_identity.h"
#include "notes/identity/id_file.h"
#include "notes/identity/password_hash.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

// Drives the ID file calls from outside and checks the results on disk: the raw bytes, the file
// mode and the absence of a file after a refusal. The first tests create, read and damage files
// without starting the runtime. The later ones start it with different KeyFileName settings and
// compare what SECKFMUserInfo reports with the file that should have been loaded. NotesTerm and a
// new NotesInit are needed before a changed setting shows.
class IdFileTest : public notesrt::testing::RuntimeFixture {
 protected:
  std::string path(const char *name) const { return root_ + "/" + name; }
  static mode_t modeOf(const std::string &file) {
    struct stat info{};
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    // The mask 07777 keeps the setuid, setgid and sticky bits, so a stray one of those fails the
    // comparison with 0600 too.
    return info.st_mode & 07777;
  }
};

TEST_F(IdFileTest, HoldsItsFieldsAndNoPasswordInTheClear) {
  const mode_t previous = umask(0);  // a careless umask must not open the file
  const std::string password = "Secret-Pass phrase 42";
  const std::string file = path("ann.id");
  TIMEDATE expires;
  // The time counts hundredths of a second from midnight: 4500000 / 100 = 45000 seconds, which is
  // 12.5 hours. The date beside it is a Julian day number.
  expires.Innards[0] = 4500000;  // 12:30 GMT
  expires.Innards[1] = 2461042;  // 2026-01-01
  const STATUS created = IDCreateFile(file.c_str(), KFM_IDFILE_TYPE_STD, "Ann Lee/Sales/Acme", "/Sales/Acme",
                                      password.c_str(), &expires);
  // Restored before the first ASSERT, which would otherwise leave the test with the umask still 0
  // for the tests after it.
  umask(previous);
  ASSERT_EQ(created, NOERROR);
  EXPECT_EQ(modeOf(file), 0600u);

  const std::string bytes = read(file);
  std::string lower = password;
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Searches for the password as typed, in lower case, as hex digits and in part, since any of
  // these would give it away.
  for (const std::string &secret : {password, lower, notesrt::toHex(password), std::string("Secret")})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  // The password leaves its trace only in how the private key is sealed: a key derived with
  // Argon2id encrypts it.
  EXPECT_NE(bytes.find("private-key: argon2id-xchacha20poly1305 "), std::string::npos);

  ID_FILE_INFO info;
  ASSERT_EQ(IDReadFile(file.c_str(), &info), NOERROR);
  EXPECT_EQ(info.Type, KFM_IDFILE_TYPE_STD);
  // The abbreviated name went in and the canonical one is stored. The certifier was given with a
  // leading slash, which is dropped as well.
  EXPECT_STREQ(info.Name, "CN=Ann Lee/OU=Sales/O=Acme");
  EXPECT_STREQ(info.Certifier, "OU=Sales/O=Acme");
  EXPECT_TRUE(info.HasPassword);
  EXPECT_EQ(info.Expiration.Innards[0], 4500000u);
  EXPECT_EQ(info.Expiration.Innards[1], 2461042u);
  EXPECT_NE(info.Created.Innards[1], 0xFFFFFFFFu);

  EXPECT_EQ(IDCheckPassword(file.c_str(), password.c_str()), NOERROR);
  // Covers the empty password, a change of case only, a password one character short and an
  // unrelated one.
  for (const char *wrong : {"", "secret-pass phrase 42", "Secret-Pass phrase 4", "x"})
    EXPECT_EQ(IDCheckPassword(file.c_str(), wrong), ERR_ID_WRONG_PASSWORD) << wrong;
}

TEST_F(IdFileTest, WithoutPasswordAndWithoutExpiration) {
  const std::string file = path("flat.id");
  // Null for the certifier, password and expiration means none of each.
  ASSERT_EQ(IDCreateFile(file.c_str(), KFM_IDFILE_TYPE_FLAT, "jsmith", nullptr, nullptr, nullptr), NOERROR);
  ID_FILE_INFO info;
  ASSERT_EQ(IDReadFile(file.c_str(), &info), NOERROR);
  EXPECT_STREQ(info.Name, "jsmith");
  EXPECT_STREQ(info.Certifier, "");
  EXPECT_FALSE(info.HasPassword);
  EXPECT_EQ(info.Expiration.Innards[0], 0xFFFFFFFFu);
  EXPECT_EQ(info.Expiration.Innards[1], 0xFFFFFFFFu);
  EXPECT_EQ(IDCheckPassword(file.c_str(), ""), NOERROR);
  // Null counts as the empty password, while any text, as on the next line, is wrong for an ID
  // without one.
  EXPECT_EQ(IDCheckPassword(file.c_str(), nullptr), NOERROR);
  EXPECT_EQ(IDCheckPassword(file.c_str(), "anything"), ERR_ID_WRONG_PASSWORD);
  // Two IDs never share a license identifier.
  ASSERT_EQ(IDCreateFile(path("other.id").c_str(), KFM_IDFILE_TYPE_FLAT, "jsmith", nullptr, nullptr, nullptr), NOERROR);
  ID_FILE_INFO other;
  ASSERT_EQ(IDReadFile(path("other.id").c_str(), &other), NOERROR);
  // The identifier is eight bytes with no terminator, so the length is given explicitly. Both IDs
  // have the same name, so the name cannot be what sets them apart.
  EXPECT_NE(std::string(reinterpret_cast<char *>(info.License.ID), 8),
            std::string(reinterpret_cast<char *>(other.License.ID), 8));
}

TEST_F(IdFileTest, NeverReplacesAFile) {
  const std::string file = path("taken.id");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // IDCreateFile looks.
  std::ofstream(file) << "someone's file";
  EXPECT_EQ(IDCreateFile(file.c_str(), KFM_IDFILE_TYPE_FLAT, "x", nullptr, nullptr, nullptr), ERR_ID_EXISTS);
  EXPECT_EQ(read(file), "someone's file");
  ASSERT_EQ(IDCreateFile(path("new.id").c_str(), KFM_IDFILE_TYPE_FLAT, "x", nullptr, nullptr, nullptr), NOERROR);
  const std::string before = read(path("new.id"));
  // The name differs from the first call's, so a replaced file would show in the comparison that
  // follows.
  EXPECT_EQ(IDCreateFile(path("new.id").c_str(), KFM_IDFILE_TYPE_FLAT, "y", nullptr, nullptr, nullptr), ERR_ID_EXISTS);
  EXPECT_EQ(read(path("new.id")), before);
  // The parent directory is not created on demand; its absence is reported as a write failure.
  EXPECT_EQ(IDCreateFile(path("missing/dir.id").c_str(), KFM_IDFILE_TYPE_FLAT, "x", nullptr, nullptr, nullptr),
            ERR_ID_WRITE);
}

TEST_F(IdFileTest, BadNamesAndArgumentsAreRefused) {
  // A name must have something besides blanks and slashes, and neither it nor the certifier may
  // hold line ends, which would break up the lines of the file. An unknown type is a bad parameter
  // even when the name is fine.
  const struct {
    WORD type;
    std::string name, certifier;
    STATUS status;
  } cases[] = {
      {KFM_IDFILE_TYPE_FLAT, "", "", ERR_ID_BAD_NAME},
      {KFM_IDFILE_TYPE_FLAT, " / ", "", ERR_ID_BAD_NAME},
      {KFM_IDFILE_TYPE_FLAT, "two\nlines", "", ERR_ID_BAD_NAME},
      {KFM_IDFILE_TYPE_STD, "Ann/Acme", "O=Acme\r", ERR_ID_BAD_NAME},
      {KFM_IDFILE_TYPE_STD, std::string(250, 'a') + "/Acme", "", ERR_ID_BAD_NAME},  // 258 canonical
      {5, "Ann", "", ERR_BAD_PARAMETER},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IDCreateFile(path("bad.id").c_str(), c.type, c.name.c_str(), c.certifier.c_str(), nullptr, nullptr),
              c.status)
        << c.name;
    // A refusal must leave no file, which also keeps the next row from meeting ERR_ID_EXISTS.
    EXPECT_NE(access(path("bad.id").c_str(), F_OK), 0);
  }
  TIMEDATE timeOnly;
  // A time of day without a date does not say when an ID expires, so it is refused rather than
  // taken as no expiration.
  timeOnly.Innards[0] = 100;
  timeOnly.Innards[1] = 0xFFFFFFFF;
  EXPECT_EQ(IDCreateFile(path("bad.id").c_str(), 1, "Ann/Acme", nullptr, nullptr, &timeOnly), ERR_BAD_PARAMETER);
  EXPECT_EQ(IDCreateFile(nullptr, 1, "Ann/Acme", nullptr, nullptr, nullptr), ERR_BAD_PARAMETER);
}

TEST_F(IdFileTest, DamagedFilesAreRefused) {
  const std::string file = path("good.id");
  ASSERT_EQ(IDCreateFile(file.c_str(), KFM_IDFILE_TYPE_STD, "Ann/Acme", "O=Acme", nullptr, nullptr), NOERROR);
  const std::string good = read(file);
  const std::string changedName = [&] {
    std::string text = good;
    // Bob is as long as Ann and the text stays well formed, so neither the length nor the layout
    // gives the change away; the contents themselves have to be checked.
    text.replace(text.find("Ann"), 3, "Bob");
    return text;
  }();
  // For the newer format the first line decides: the rest is not understood, yet the result is
  // ERR_ID_NEWER_FORMAT and not ERR_ID_DAMAGED. Losing just the final line end already counts as
  // damage.
  const struct {
    const char *label;
    std::string text;
    STATUS status;
  } cases[] = {
      {"a changed name", changedName, ERR_ID_DAMAGED},
      {"cut short", good.substr(0, good.size() / 2), ERR_ID_DAMAGED},
      {"last line end missing", good.substr(0, good.size() - 1), ERR_ID_DAMAGED},
      {"empty", "", ERR_ID_DAMAGED},
      {"not an ID", "[Notes]\nKeyFileName=x\n", ERR_ID_DAMAGED},
      {"newer format", "TALVORIN ID 3\nsomething new\n", ERR_ID_NEWER_FORMAT},
  };
  for (const auto &c : cases) {
    const std::string damaged = path("damaged.id");
    // All rows use the same path, so the file is truncated; otherwise the end of a longer text
    // could remain behind a shorter one.
    std::ofstream(damaged, std::ios::trunc) << c.text;
    ID_FILE_INFO info;
    EXPECT_EQ(IDReadFile(damaged.c_str(), &info), c.status) << c.label;
  }
  ID_FILE_INFO info;
  EXPECT_EQ(IDReadFile(path("absent.id").c_str(), &info), ERR_ID_NOT_FOUND);
  // The path exists, so the answer is not ERR_ID_NOT_FOUND.
  EXPECT_EQ(IDReadFile(root_.c_str(), &info), ERR_ID_DAMAGED);  // a directory
  EXPECT_EQ(IDReadFile(file.c_str(), nullptr), ERR_BAD_PARAMETER);
}

TEST_F(IdFileTest, NotesInitMakesAndNamesAUserIdForAFreshDataDirectory) {
  // No KeyFileName has been written here, so the start makes an ID and records its name in the
  // settings.
  ASSERT_EQ(NotesInit(), NOERROR);
  char value[MAXENVVALUE + 1];
  ASSERT_TRUE(OSGetEnvironmentString("KeyFileName", value, sizeof value));
  // Stored as a bare file name, which is resolved against the data directory.
  EXPECT_STREQ(value, "user.id");
  EXPECT_EQ(modeOf(path("user.id")), 0600u);
  ID_FILE_INFO info;
  ASSERT_EQ(IDReadFile("user.id", &info), NOERROR);  // relative to the data directory
  EXPECT_EQ(info.Type, KFM_IDFILE_TYPE_FLAT);
  EXPECT_EQ(info.Name, notesrt::loginUserName());
  EXPECT_FALSE(info.HasPassword);
  char name[MAXUSERNAME + 1];
  LICENSEID license;
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, name, &license), NOERROR);
  EXPECT_STREQ(name, info.Name);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(license.ID), 8), std::string(reinterpret_cast<char *>(info.License.ID), 8));
  // The next start keeps that ID.
  ASSERT_EQ(NotesTerm(), NOERROR);
  ASSERT_EQ(NotesInit(), NOERROR);
  LICENSEID again;
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, nullptr, &again), NOERROR);
  // Each new ID gets its own license identifier, so an equal one shows that the second start
  // loaded the existing file and did not make another.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(again.ID), 8), std::string(reinterpret_cast<char *>(license.ID), 8));
}

TEST_F(IdFileTest, TheSessionKeepsTheIdItStartedWith) {
  ASSERT_EQ(IDCreateFile(path("server.id").c_str(), KFM_IDFILE_TYPE_STD, "Srv/Acme", "O=Acme", nullptr, nullptr),
            NOERROR);
  ASSERT_EQ(IDCreateFile(path("ann.id").c_str(), KFM_IDFILE_TYPE_STD, "Ann/Acme", "O=Acme", nullptr, nullptr),
            NOERROR);
  writeIni("[Notes]\nKeyFileName=server.id\n");
  ASSERT_EQ(NotesInit(), NOERROR);
  char name[MAXUSERNAME + 1];
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr), NOERROR);
  EXPECT_STREQ(name, "CN=Srv/O=Acme");
  // Changes the setting under a running session. The check that follows still sees Srv, and only
  // the restart brings in Ann.
  ASSERT_EQ(OSSetEnvironmentVariable("KeyFileName", path("ann.id").c_str()), NOERROR);  // absolute this time
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr), NOERROR);
  EXPECT_STREQ(name, "CN=Srv/O=Acme");
  ASSERT_EQ(NotesTerm(), NOERROR);
  ASSERT_EQ(NotesInit(), NOERROR);
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr), NOERROR);
  EXPECT_STREQ(name, "CN=Ann/O=Acme");
  EXPECT_NE(access(path("user.id").c_str(), F_OK), 0);  // none made: KeyFileName named one
}

TEST_F(IdFileTest, AnIdThatCannotBeLoadedStopsTheStart) {
  // In the last row no KeyFileName is set, yet user.id exists: the start must neither use it nor
  // make a new ID over it. The row before has a valid first line with nonsense after it.
  const struct {
    const char *ini;
    const char *file;  // written with text, or nullptr
    const char *text;
    STATUS status;
  } cases[] = {
      {"[Notes]\nKeyFileName=missing.id\n", nullptr, nullptr, ERR_ID_NOT_FOUND},
      {"[Notes]\nKeyFileName=broken.id\n", "broken.id", "TALVORIN ID 1\nnot really\n", ERR_ID_DAMAGED},
      {"[Notes]\n", "user.id", "not an ID file\n", ERR_ID_DAMAGED},  // user.id is there but is no ID
  };
  for (const auto &c : cases) {
    writeIni(c.ini);
    // Files from earlier rows stay, which does no harm because each row uses a name of its own.
    if (c.file) std::ofstream(path(c.file)) << c.text;
    EXPECT_EQ(NotesInit(), c.status) << c.ini;
    EXPECT_FALSE(NotesIsInitialized());
    // Both pointers are null, so the status can only reflect that the failed start left no
    // identity behind.
    EXPECT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, nullptr, nullptr), ERR_NOT_INITIALIZED);
  }
}

TEST_F(IdFileTest, UserInfoArguments) {
  // Has to come before NotesInit, as it checks that the uninitialized state is reported.
  EXPECT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, nullptr, nullptr), ERR_NOT_INITIALIZED);
  ASSERT_EQ(NotesInit(), NOERROR);
  // Both outputs are optional, so a caller may ask for the name, the license or neither.
  EXPECT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, nullptr, nullptr), NOERROR);
  EXPECT_EQ(SECKFMUserInfo(2, nullptr, nullptr), ERR_BAD_PARAMETER);
}

}  // namespace
