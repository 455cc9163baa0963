// Certified IDs: chains from an organization certifier through units to users
// verify; IDs edited by hand, swapped keys, forged or foreign certifiers and
// expired certificates are refused when NotesInit takes them into use; the
// server's organization decides what counts as certified; IDs of the earlier
// format still open, as uncertified, and are left as they are.
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "notes/api/identity.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "notes/identity/id_file.h"
#include "notes/identity/password_hash.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

using notesrt::CertifierKey;
using notesrt::IdFile;

// Builds certificate chains in memory, writes them to the data directory as user.id and server.id,
// and checks what NotesInit and SECKFMGetCertification make of them. makeOrganization produces the
// CertifierKey that certified needs to sign an ID; startAs puts the finished ID in place, points
// NOTES.INI at it and starts the runtime. startAs names server.id but does not write it, so a test
// arranges that file first. After a successful start the runtime stays up for certification() to
// query, and NotesTerm has to come before the next start.
class CertifiedIdTest : public notesrt::testing::RuntimeFixture {
 protected:
  std::string path(const std::string &name) const { return root_ + "/" + name; }

  // An organization certifier (self-certified) and its key.
  static void makeOrganization(const std::string &name, CertifierKey *key) {
    // ASSERT_EQ compiles only in functions returning void, so the key comes back through a
    // pointer. A failure leaves this helper but not the calling test, which would go on with an
    // unfilled key.
    IdFile id;
    ASSERT_EQ(notesrt::makeIdFile(KFM_IDFILE_TYPE_ORG, name, "", "", std::nullopt, &id), NOERROR);
    // The empty password has to match the one given to makeIdFile just above, or the key would not
    // open.
    ASSERT_EQ(notesrt::unlockCertifier(id, notesrt::digestPassword(""), time(nullptr), key), NOERROR);
  }
  // An ID of type certified by certifier, expiring at expires.
  static IdFile certified(const CertifierKey &certifier, uint16_t type, const std::string &name,
                          std::optional<int64_t> expires = std::nullopt) {
    IdFile id;
    // makeIdFile alone gives an uncertified ID that merely names its certifier; certifyIdFile then
    // adds the chain. EXPECT_EQ is used here because a function that returns a value cannot use
    // ASSERT_EQ.
    EXPECT_EQ(notesrt::makeIdFile(type, name, certifier.id.name, "", std::nullopt, &id), NOERROR);
    EXPECT_EQ(notesrt::certifyIdFile(certifier, expires, &id), NOERROR);
    return id;
  }
  void write(const std::string &name, const IdFile &id) const {
    // user.id and server.id are written again case after case, so the old file is removed first.
    // The result is ignored because the first time there is nothing to remove.
    unlink(path(name).c_str());
    ASSERT_EQ(notesrt::writeIdFile(path(name), id), NOERROR);
  }
  // NotesInit under the ID file user.id, the server's being server.id.
  STATUS startAs(const IdFile &user) {
    write("user.id", user);
    writeIni("[Notes]\nKeyFileName=user.id\nServerKeyFileName=server.id\n");
    // The status is handed back rather than asserted because many callers expect a refusal.
    const STATUS status = NotesInit();
    return status;
  }
  // The member order matters: the tables below fill it by position, so {true, false, "O=Acme"}
  // means certified, no server certifier, organization O=Acme.
  struct Certification {
    bool certified, serverHasCertifier;
    std::string organization;
  };
  static Certification certification() {
    BOOL certified = 0, server = 0;
    // Starts as "?" so that a call that left the buffer untouched could not pass for one that
    // reported an empty organization.
    char organization[MAXUSERNAME + 1] = "?";
    // The API takes the organization second and the server flag third, while the struct returned
    // below has them the other way round.
    EXPECT_EQ(SECKFMGetCertification(&certified, organization, &server), NOERROR);
    return {certified != 0, server != 0, organization};
  }
};

TEST_F(CertifiedIdTest, ChainsThroughUnitsVerifyUpToTheOrganization) {
  CertifierKey acme, sales;
  makeOrganization("O=Acme", &acme);
  const IdFile unit = certified(acme, KFM_IDFILE_TYPE_ORGUNIT, "OU=Sales/O=Acme");
  ASSERT_EQ(notesrt::unlockCertifier(unit, notesrt::digestPassword(""), time(nullptr), &sales), NOERROR);
  const IdFile ann = certified(sales, KFM_IDFILE_TYPE_STD, "CN=Ann/OU=Sales/O=Acme", time(nullptr) + 3600);
  // One certificate each for Ann, OU=Sales and O=Acme. chain[0] belongs to the ID itself and the
  // later entries lead up to the organization.
  ASSERT_EQ(ann.chain.size(), 3u);
  // Through the file and back.
  write("ann.id", ann);
  // Verification runs on the copy read back, so it also shows that the file keeps everything the
  // signatures depend on.
  IdFile read;
  ASSERT_EQ(notesrt::readIdFile(path("ann.id"), &read), NOERROR);
  bool isCertified = false;
  notesrt::ChainFacts facts;
  ASSERT_EQ(notesrt::verifyIdFile(read, time(nullptr), &isCertified, &facts), NOERROR);
  EXPECT_TRUE(isCertified);
  EXPECT_EQ(facts.organization, "O=Acme");
  // The key is compared as well as the name because two certifiers can both be called O=Acme, as
  // the next test shows.
  EXPECT_EQ(facts.rootKey, acme.id.publicKey);
  // A name outside the certifier's branch is not certified by it.
  IdFile outsider;
  ASSERT_EQ(notesrt::makeIdFile(KFM_IDFILE_TYPE_STD, "CN=Bob/OU=Mkt/O=Acme", "", "", std::nullopt, &outsider),
            NOERROR);
  // Bob is in the same organization, but his name ends in OU=Mkt/O=Acme and not in
  // OU=Sales/O=Acme, so the unit's certifier must refuse him.
  EXPECT_EQ(notesrt::certifyIdFile(sales, std::nullopt, &outsider), ERR_ID_BAD_NAME);
  // Only certifiers certify.
  CertifierKey notACertifier;
  // Ann's ID was made with the empty password, so the password given is right and the refusal
  // comes from the ID's type.
  EXPECT_EQ(notesrt::unlockCertifier(read, notesrt::digestPassword(""), time(nullptr), &notACertifier),
            ERR_ID_NOT_CERTIFIER);
}

TEST_F(CertifiedIdTest, EditedForgedForeignAndExpiredIdsAreRefusedAtNotesInit) {
  CertifierKey acme, otherAcme, globex;
  makeOrganization("O=Acme", &acme);
  makeOrganization("O=Acme", &otherAcme);  // same name, another key: a forger's certifier
  makeOrganization("O=Globex", &globex);
  // Written once and kept for every start in this test: it makes acme's key, not merely the name
  // O=Acme, the one that users are measured against.
  write("server.id", certified(acme, KFM_IDFILE_TYPE_STD, "CN=Hub/O=Acme"));
  const IdFile good = certified(acme, KFM_IDFILE_TYPE_STD, "CN=Ann/O=Acme");
  const IdFile other = certified(acme, KFM_IDFILE_TYPE_STD, "CN=Bob/O=Acme");
  // Each call edits a fresh copy, so a row differs from a valid ID only by its own edit, and good
  // stays intact for the last start.
  const auto edited = [&](const std::function<void(IdFile &)> &edit) {
    IdFile id = good;
    edit(id);
    return id;
  };
  // The first row makes the ID's name disagree with its certificate. The second changes both so
  // that they agree again, which leaves the signature as the thing that no longer fits.
  const struct {
    const char *label;
    IdFile id;
    STATUS status;
  } cases[] = {
      {"name changed", edited([](IdFile &id) { id.name = "CN=Admin/O=Acme"; }), ERR_ID_CERT_INVALID},
      {"name changed in the certificate too",
       edited([](IdFile &id) { id.name = id.chain[0].name = "CN=Admin/O=Acme"; }), ERR_ID_CERT_INVALID},
      {"certificate signature byte flipped", edited([](IdFile &id) { id.chain[0].signature[5] ^= 0x01; }),
       ERR_ID_CERT_INVALID},
      {"certificate expiry moved", edited([](IdFile &id) { id.chain[0].expires = id.expires = time(nullptr) + 99; }),
       ERR_ID_CERT_INVALID},
      {"key pair swapped from another ID",
       edited([&](IdFile &id) {
         // Both halves come from Bob, so the pair is consistent in itself but is not the key Ann's
         // certificate was issued for. The next row swaps only the private half, so the public key
         // still fits the certificate but not its own private key.
         id.publicKey = other.publicKey;
         id.plainKey = other.plainKey;
       }),
       ERR_ID_CERT_INVALID},
      {"private key swapped from another ID", edited([&](IdFile &id) { id.plainKey = other.plainKey; }),
       ERR_ID_CERT_INVALID},
      {"certifier's certificate signature flipped", edited([](IdFile &id) { id.chain[1].signature[0] ^= 0x80; }),
       ERR_ID_CERT_INVALID},
      {"signed by a user, not a certifier",
       [&] {
         IdFile id = certified(acme, KFM_IDFILE_TYPE_STD, "CN=Eve/O=Acme");
         CertifierKey eve;
         // The CertifierKey is filled in by hand because unlockCertifier refuses a user's ID with
         // ERR_ID_NOT_CERTIFIER.
         eve.id = id;
         eve.id.type = KFM_IDFILE_TYPE_ORGUNIT;  // Eve pretends to certify
         eve.seed = id.plainKey;
         // The certificate keeps the user type that acme issued, so the row turns on that type and
         // not on a damaged certificate.
         eve.id.chain[0].type = KFM_IDFILE_TYPE_STD;
         IdFile made;
         EXPECT_EQ(notesrt::makeIdFile(KFM_IDFILE_TYPE_STD, "CN=Mal/CN=Eve/O=Acme", "", "", std::nullopt, &made),
                   NOERROR);
         // Certifying succeeds, since the name lies under CN=Eve/O=Acme and eve's own ID claims to
         // be a unit. The refusal is left to whoever verifies the chain, here NotesInit.
         EXPECT_EQ(notesrt::certifyIdFile(eve, std::nullopt, &made), NOERROR);
         return made;
       }(),
       ERR_ID_CERT_INVALID},
      {"expired", certified(acme, KFM_IDFILE_TYPE_STD, "CN=Old/O=Acme", time(nullptr) - 60), ERR_ID_EXPIRED},
      {"a forger's certifier of the same name", certified(otherAcme, KFM_IDFILE_TYPE_STD, "CN=Ann/O=Acme"),
       ERR_ID_UNTRUSTED},
      {"another organization", certified(globex, KFM_IDFILE_TYPE_STD, "CN=Gus/O=Globex"), ERR_ID_UNTRUSTED},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(startAs(c.id), c.status) << c.label;
    // A refused start must leave the runtime down, which is also why the loop can start again
    // without NotesTerm.
    EXPECT_FALSE(NotesIsInitialized()) << c.label;
  }
  // The untouched ID starts with the same server.id and settings, so the refusals above came from
  // the IDs and not from the surroundings.
  ASSERT_EQ(startAs(good), NOERROR);
  const Certification facts = certification();
  EXPECT_TRUE(facts.certified);
  EXPECT_TRUE(facts.serverHasCertifier);
  EXPECT_EQ(facts.organization, "O=Acme");
}

TEST_F(CertifiedIdTest, WhatCountsAsCertifiedFollowsTheServersId) {
  CertifierKey acme, globex;
  makeOrganization("O=Acme", &acme);
  makeOrganization("O=Globex", &globex);
  const IdFile ann = certified(acme, KFM_IDFILE_TYPE_STD, "CN=Ann/O=Acme");
  IdFile claimer;  // an uncertified ID that claims a name of the organization
  // The name and certifier are only text here; certifyIdFile is not called, so nothing backs the
  // claim.
  ASSERT_EQ(notesrt::makeIdFile(KFM_IDFILE_TYPE_STD, "CN=Admin/O=Acme", "O=Acme", "", std::nullopt, &claimer),
            NOERROR);
  // With no server ID, or an uncertified one, Ann's own chain decides and she counts as certified.
  // A server ID that carries a certificate but fails to verify is treated differently: the server
  // flag is true and Ann is not certified.
  const struct {
    const char *label;
    std::function<void()> server;  // makes server.id (or not)
    const IdFile *user;
    Certification wanted;
  } cases[] = {
      {"certified server, certified user", [&] { write("server.id", certified(acme, 1, "CN=Hub/O=Acme")); }, &ann,
       {true, true, "O=Acme"}},
      {"certified server, uncertified user", [&] { write("server.id", certified(acme, 1, "CN=Hub/O=Acme")); },
       &claimer, {false, true, ""}},
      {"no server ID", [&] { unlink(path("server.id").c_str()); }, &ann, {true, false, "O=Acme"}},
      {"uncertified server ID", [&] { write("server.id", claimer); }, &ann, {true, false, "O=Acme"}},
      {"server ID that does not verify",
       [&] {
         IdFile hub = certified(acme, 1, "CN=Hub/O=Acme");
         // One flipped bit spoils the server's certificate. The start still succeeds, because the
         // ID being taken into use is the user's.
         hub.chain[0].signature[0] ^= 1;
         write("server.id", hub);
       },
       &ann, {false, true, ""}},
  };
  for (const auto &c : cases) {
    // Has to run before startAs: it replaces or removes the server.id left by the row before.
    c.server();
    ASSERT_EQ(startAs(*c.user), NOERROR) << c.label;
    const Certification got = certification();
    EXPECT_EQ(got.certified, c.wanted.certified) << c.label;
    EXPECT_EQ(got.serverHasCertifier, c.wanted.serverHasCertifier) << c.label;
    EXPECT_EQ(got.organization, c.wanted.organization) << c.label;
    // A session keeps the IDs it started with, so without this the next row would not be judged by
    // its own files.
    ASSERT_EQ(NotesTerm(), NOERROR);
  }
  // The server's own ID, taken into use as the ACL manager does, is trusted by itself.
  write("server.id", certified(globex, 1, "CN=Hub/O=Globex"));
  // Both settings name the same file, so the ID is user and server at once and its own
  // organization, O=Globex, is the one reported.
  writeIni("[Notes]\nKeyFileName=server.id\nServerKeyFileName=server.id\n");
  ASSERT_EQ(NotesInit(), NOERROR);
  EXPECT_EQ(certification().organization, "O=Globex");
}

TEST_F(CertifiedIdTest, SealedKeysOpenOnlyWithTheirPasswordAndTheirOwnPublicKey) {
  // Same name, type and password for both, so what differs between them is their key material.
  IdFile first, second;
  ASSERT_EQ(notesrt::makeIdFile(KFM_IDFILE_TYPE_ORG, "O=Acme", "", "pass one", std::nullopt, &first), NOERROR);
  ASSERT_EQ(notesrt::makeIdFile(KFM_IDFILE_TYPE_ORG, "O=Acme", "", "pass one", std::nullopt, &second), NOERROR);
  CertifierKey key;
  const int64_t now = time(nullptr);
  // Only the case of the last letter differs, and that is enough to fail.
  EXPECT_EQ(notesrt::unlockCertifier(first, notesrt::digestPassword("pass onE"), now, &key), ERR_ID_WRONG_PASSWORD);
  EXPECT_EQ(notesrt::unlockCertifier(first, notesrt::digestPassword(""), now, &key), ERR_ID_WRONG_PASSWORD);
  ASSERT_EQ(notesrt::unlockCertifier(first, notesrt::digestPassword("pass one"), now, &key), NOERROR);
  EXPECT_EQ(notesrt::publicKeyOf(key.seed), first.publicKey);
  IdFile swapped = first;
  swapped.sealedKey = second.sealedKey;  // the other ID's sealed key, under the same password
  // The password is right for the sealed key, but that key belongs to second's public key. The
  // mismatch is reported in the same way as a wrong password.
  EXPECT_EQ(notesrt::unlockCertifier(swapped, notesrt::digestPassword("pass one"), now, &key), ERR_ID_WRONG_PASSWORD);
  EXPECT_FALSE(notesrt::checkIdPassword(swapped, "pass one"));
  EXPECT_TRUE(notesrt::checkIdPassword(first, "pass one"));
}

TEST_F(CertifiedIdTest, AnIdOfTheEarlierFormatOpensUncertifiedAndStaysAsItIs) {
  IdFile earlier;
  // Filled in field by field, because this ID carries a password hash and no certificate chain.
  earlier.version = notesrt::kEarlierIdFileVersion;
  earlier.type = KFM_IDFILE_TYPE_STD;
  earlier.name = "CN=Ann/O=Acme";
  earlier.certifier = "O=Acme";
  earlier.license = "12345678";
  earlier.created = 1700000000;
  notesrt::PasswordHash hash;
  hash.iterations = 1000;
  hash.salt = "0123456789abcdef";
  // Derived with the salt and iteration count stored beside it; the check repeats the derivation
  // from those, so all three must agree.
  hash.key = notesrt::pbkdf2Sha256("old secret", hash.salt, hash.iterations, notesrt::kPasswordKeySize);
  earlier.password = hash;
  write("user.id", earlier);
  // Kept to compare byte for byte after a whole session, which would reveal a silent conversion to
  // the current format.
  const std::string before = read(path("user.id"));
  ASSERT_EQ(before.substr(0, 14), "TALVORIN ID 1\n");
  EXPECT_EQ(IDCheckPassword(path("user.id").c_str(), "old secret"), NOERROR);
  EXPECT_EQ(IDCheckPassword(path("user.id").c_str(), "old Secret"), ERR_ID_WRONG_PASSWORD);
  writeIni("[Notes]\nKeyFileName=user.id\n");
  // The start succeeds although the ID has a password and no password is supplied here.
  ASSERT_EQ(NotesInit(), NOERROR);
  char name[MAXUSERNAME + 1];
  ASSERT_EQ(SECKFMUserInfo(KFM_ui_GetUserInfo, name, nullptr), NOERROR);
  EXPECT_STREQ(name, "CN=Ann/O=Acme");
  const Certification facts = certification();
  EXPECT_FALSE(facts.certified);
  EXPECT_EQ(facts.organization, "");
  ASSERT_EQ(NotesTerm(), NOERROR);
  EXPECT_EQ(read(path("user.id")), before);
}

}  // namespace
