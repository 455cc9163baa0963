// korvante's run lock: the manager database name made from the command line
// as the procedure makes it, the file it opens found by the runtime's rules
// (data directory of NOTES.INI, letter case), and one holder at a time.
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "aclmanager/run_lock.h"

namespace korvante {
namespace {

TEST(ManagerDatabaseName, AsTheProcedureCompletesIt) {
  const struct {
    const char *arguments, *name;
  } cases[] = {
      {"", "ACLDEMO.NSF"},
      {"central 2000", "CENTRAL.NSF"},
      {"central.xyz 0", "CENTRAL.NSF"},
      {"  acl/Central.nsf.old", "ACL/CENTRAL.NSF"},
      {"sub.d/mgr.old", "SUB.D/MGR.NSF"},
      {"sub.d\\mgr", "SUB.D\\MGR.NSF"},
      {"Srv1!!acldemo", "SRV1!!ACLDEMO.NSF"},
  };
  for (const auto &c : cases) EXPECT_EQ(managerDatabaseName(c.arguments), c.name) << c.arguments;
}

class RunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvante-lock.XXXXXX";
    directory_ = mkdtemp(pattern);
    std::system(("mkdir -p " + directory_ + "/data/Sub").c_str());
    std::ofstream(directory_ + "/notes.ini") << "[Notes]\nDirectory=data\nServerName=CN=Srv1/O=Acme\n";
    std::ofstream(directory_ + "/data/Sub/Central.nsf") << "x";
    setenv("NOTES_INI", (directory_ + "/notes.ini").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("NOTES_INI");
    std::system(("rm -rf " + directory_).c_str());
  }
  std::string directory_;
};

TEST_F(RunLockTest, FindsTheFileTheRuntimeOpens) {
  const std::string file = directory_ + "/data/Sub/Central.nsf";
  for (const char *name : {"SUB/CENTRAL.NSF", "sub\\central.nsf", "Srv1!!SUB/CENTRAL.NSF", "./SUB/../SUB/CENTRAL.NSF"})
    EXPECT_EQ(managerDatabaseFile(name), file) << name;
  for (const char *name : {"CENTRAL.NSF", "SUB", "Other!!SUB/CENTRAL.NSF"}) EXPECT_EQ(managerDatabaseFile(name), "") << name;
}

TEST_F(RunLockTest, OneHolderAtATime) {
  const std::string file = directory_ + "/data/Sub/Central.nsf";
  {
    RunLock first, second;
    EXPECT_EQ(first.acquire(file), LockStatus::Held);
    EXPECT_EQ(second.acquire(file), LockStatus::Busy);
  }
  RunLock again, missing;
  EXPECT_EQ(again.acquire(file), LockStatus::Held);  // released with its holder
  EXPECT_EQ(missing.acquire(directory_ + "/data/none.nsf"), LockStatus::NoFile);
}

}  // namespace
}  // namespace korvante
