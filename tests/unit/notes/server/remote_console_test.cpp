// The server console: which server names mean the local server, the commands
// and their abbreviations, the unknown command's own text, and the memory
// block the answer comes in.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "notes/api/console.h"
#include "notes/api/environment.h"
#include "notes/api/memory.h"
#include "notes/api/netpath.h"
#include "notes/api/runtime.h"
#include "notes/api/status.h"
#include "tests/unit/notes/runtime_fixture.h"

namespace {

class ConsoleTest : public notesrt::testing::RuntimeFixture {
 protected:
  // The ini file must be written before NotesInit, which reads the server name from it. A null
  // serverName leaves the ServerName line out altogether, which is not the same as an empty one.
  void start(const char *serverName) {
    writeIni(std::string("[Notes]\n") + (serverName ? std::string("ServerName=") + serverName + "\n" : ""));
    ASSERT_EQ(NotesInit(), NOERROR);
  }
  // The answer's text, the block freed; status into *status.
  static std::string console(const char *server, const char *command, STATUS *status) {
    // Starts as a value that is not NULLHANDLE, so the check on failure proves that the call reset
    // it.
    DHANDLE response = 0xFFFF;
    *status = NSFRemoteConsole(server, command, &response);
    if (*status != NOERROR) {
      EXPECT_EQ(response, NULLHANDLE);
      return "";
    }
    const char *bytes = static_cast<const char *>(OSLock(response));
    EXPECT_NE(bytes, nullptr);
    // Copied while the block is still locked; the pointer is of no use after the unlock and free
    // below.
    const std::string text = bytes ? bytes : "";
    DWORD size = 0;
    EXPECT_EQ(OSMemGetSize(response, &size), NOERROR);
    EXPECT_EQ(size, text.size() + 1);  // the text and its NUL
    OSUnlock(response);
    EXPECT_EQ(OSMemFree(response), NOERROR);
    return text;
  }
};

// The name matches in full or abbreviated form, in either case, or by its common name alone; null
// and empty mean the local server. Another organisation, an added OU or the organisation by itself
// does not match. The console must agree with OSIsLocalServer on each name.
TEST_F(ConsoleTest, LocalServerNames) {
  start("CN=Srv/O=Acme");
  const struct {
    const char *name;
    bool local;
  } cases[] = {
      {"CN=Srv/O=Acme", true}, {"Srv/Acme", true},   {"srv/acme", true},  {"Srv", true},
      {"CN=Srv", true},        {"", true},           {nullptr, true},     {"Srv/Other", false},
      {"Other", false},        {"CN=Srv/OU=X/O=Acme", false}, {"Acme", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(OSIsLocalServer(c.name), c.local ? 1 : 0) << (c.name ? c.name : "null");
    STATUS status = 0;
    console(c.name, "SHOW TIME", &status);
    EXPECT_EQ(status, c.local ? NOERROR : ERR_CONSOLE_NOT_LOCAL) << (c.name ? c.name : "null");
  }
}

// Even the empty name, local in the test above, is refused when no server name is configured.
TEST_F(ConsoleTest, WithoutServerNameNoServerIsLocal) {
  start(nullptr);
  STATUS status = 0;
  for (const char *name : {"", "Srv"}) {
    EXPECT_FALSE(OSIsLocalServer(name));
    console(name, "HELP", &status);
    EXPECT_EQ(status, ERR_CONSOLE_NOT_LOCAL);
  }
}

TEST_F(ConsoleTest, CommandsAndAbbreviations) {
  start("CN=Srv/O=Acme");
  // Words may be shortened, typed in lower case and separated by several blanks. Only a fragment
  // of each answer is checked, since the rest varies with the time and the directory. "0
  // databases" holds because this test creates none.
  const struct {
    const char *command;
    const char *contains;
  } cases[] = {
      {"HELP", "SHOW DIRECTORY"},
      {"h", "SHOW SERVER"},
      {"SHOW SERVER", "Srv/Acme"},
      {"sh ser", "CN=Srv/O=Acme"},
      {"  show   server  ", "Data directory:"},
      {"SHOW TIME", "Current time: "},
      {"sh ti", "Current time: "},
      {"SHOW DIRECTORY", "Databases in "},
      {"sh dir", "0 databases"},
  };
  STATUS status = 0;
  for (const auto &c : cases) {
    const std::string text = console("", c.command, &status);
    EXPECT_EQ(status, NOERROR) << c.command;
    EXPECT_NE(text.find(c.contains), std::string::npos) << c.command << ":\n" << text;
    // An unknown command also returns NOERROR, so the status alone would not show that the command
    // was recognised.
    EXPECT_EQ(text.find("Unknown command"), std::string::npos) << c.command;
  }
}

TEST_F(ConsoleTest, UnknownCommandsGetTheConsolesOwnText) {
  start("Srv");
  // The answer repeats the command without its outer blanks. A word may be a shortened form but
  // not a longer one, so SERVERS fails, and HELP takes no further words. An empty command has a
  // sentence of its own.
  const struct {
    const char *command;
    const char *answer;
  } cases[] = {
      {"SHOW FOO", "Unknown command: SHOW FOO. Type HELP for the commands of this console.\n"},
      {" drop all ", "Unknown command: drop all. Type HELP for the commands of this console.\n"},
      {"S SERVER", "Unknown command: S SERVER. Type HELP for the commands of this console.\n"},  // too short
      {"SHOW", "Unknown command: SHOW. Type HELP for the commands of this console.\n"},
      {"SHOW SERVERS", "Unknown command: SHOW SERVERS. Type HELP for the commands of this console.\n"},
      {"HELP ME", "Unknown command: HELP ME. Type HELP for the commands of this console.\n"},
      {"", "No command given. Type HELP for the commands of this console.\n"},
  };
  STATUS status = 0;
  for (const auto &c : cases) {
    // Not knowing a command is an answer, not a failure of the call, so the text arrives with
    // NOERROR.
    EXPECT_EQ(console("srv", c.command, &status), c.answer) << c.command;
    EXPECT_EQ(status, NOERROR);
  }
}

TEST_F(ConsoleTest, ShowDirectoryListsTheDatabasesBelowTheDataDirectory) {
  start("Srv");
  // The directory has to exist before the loop, because opening an ofstream does not create it.
  mkdir((root_ + "/mail").c_str(), 0700);
  // Chosen so that a subdirectory, an upper-case extension and a template are listed, while the
  // .txt file is left out. Each file gets five bytes, which the listing must show.
  for (const char *file : {"/names.nsf", "/mail/ann.NSF", "/design.ntf", "/notes.txt"})
    std::ofstream(root_ + file) << "12345";
  STATUS status = 0;
  const std::string text = console("", "SHOW DIRECTORY", &status);
  ASSERT_EQ(status, NOERROR);
  const size_t design = text.find("design.ntf"), ann = text.find("mail/ann.NSF"), names = text.find("names.nsf");
  EXPECT_NE(design, std::string::npos) << text;
  EXPECT_NE(ann, std::string::npos) << text;
  EXPECT_NE(names, std::string::npos) << text;
  // The order is that of the path below the data directory, so "mail/ann.NSF" sorts under m,
  // between design and names, and not under a.
  EXPECT_TRUE(design < ann && ann < names) << text;  // sorted
  EXPECT_EQ(text.find("notes.txt"), std::string::npos);
  EXPECT_NE(text.find("5 bytes"), std::string::npos);
  EXPECT_NE(text.find("3 databases\n"), std::string::npos) << text;
}

TEST_F(ConsoleTest, ArgumentsAndTheRuntimeState) {
  // Set to 1 so that the check below shows the handle being cleared even when the runtime is not
  // running. This call must stay ahead of start(), which initialises it.
  DHANDLE response = 1;
  EXPECT_EQ(NSFRemoteConsole("", "HELP", &response), ERR_NOT_INITIALIZED);
  EXPECT_EQ(response, NULLHANDLE);
  start("Srv");
  // A null command is a caller's error, unlike the empty command, which gets a text answer.
  EXPECT_EQ(NSFRemoteConsole("", nullptr, &response), ERR_BAD_PARAMETER);
  EXPECT_EQ(NSFRemoteConsole("", "HELP", nullptr), ERR_BAD_PARAMETER);
}

}  // namespace
