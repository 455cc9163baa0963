// Network paths: a table of paths taken apart, a table of parts put together,
// the round trip, and the limits (parts never cut, too many parts refused).
#include <string>

#include <gtest/gtest.h>

#include "notes/api/names.h"
#include "notes/api/netpath.h"
#include "notes/api/status.h"

namespace {

// The three parts of a path. An empty string stands for a part that the path does not have.
struct Parts {
  std::string port, server, file;
};

// The buffers start as "x" so that a part the call failed to write shows up as "x" and not as
// empty. fileSize narrows the limit for the file part and must not exceed the 256 bytes behind it.
STATUS parse(const char *path, Parts *parts, WORD fileSize = 101) {
  char port[MAXPORTNAME] = "x", server[MAXUSERNAME] = "x", file[256] = "x";
  const STATUS status = OSPathNetParse(path, port, sizeof port, server, sizeof server, file, fileSize);
  *parts = {port, server, file};
  return status;
}

TEST(NetworkPaths, Parse) {
  // Parts are filled from the end: one separator gives server and file, two give port, server and
  // file, none gives the file alone. A single '!' is ordinary text. The 15-character port just
  // fits with its NUL.
  const struct {
    const char *path;
    Parts parts;
  } cases[] = {
      {"TCPIP!!Srv/Acme!!mail/jsmith.nsf", {"TCPIP", "Srv/Acme", "mail/jsmith.nsf"}},
      {"Srv/Acme!!names.nsf", {"", "Srv/Acme", "names.nsf"}},
      {"CN=Srv/O=Acme!!names.nsf", {"", "CN=Srv/O=Acme", "names.nsf"}},
      {"names.nsf", {"", "", "names.nsf"}},
      {"", {"", "", ""}},
      {"!!names.nsf", {"", "", "names.nsf"}},
      {"Srv!!", {"", "Srv", ""}},
      {"!!!!f", {"", "", "f"}},
      {" Srv !! f ", {"", " Srv ", " f "}},  // parts are copied as they are
      {"a!b!!c", {"", "a!b", "c"}},
      {"15characterport!!s!!f", {"15characterport", "s", "f"}},
  };
  for (const auto &c : cases) {
    Parts parts;
    EXPECT_EQ(parse(c.path, &parts), NOERROR) << c.path;
    EXPECT_EQ(parts.port, c.parts.port) << c.path;
    EXPECT_EQ(parts.server, c.parts.server) << c.path;
    EXPECT_EQ(parts.file, c.parts.file) << c.path;
  }
}

TEST(NetworkPaths, ParseFailuresLeaveEveryBufferEmpty) {
  // One case for each limit: a third separator, a 16-character port, and a 10-character file name
  // that would need 11 bytes with its NUL.
  const struct {
    const char *path;
    WORD fileSize;
    STATUS status;
  } cases[] = {
      {"a!!b!!c!!d", 101, ERR_NETPATH_INVALID},
      {"PORTNAMEOF16CHAR!!s!!f", 101, ERR_NETPATH_TOO_LONG},
      {"Srv!!abcdefghij", 10, ERR_NETPATH_TOO_LONG},
  };
  for (const auto &c : cases) {
    Parts parts;
    EXPECT_EQ(parse(c.path, &parts, c.fileSize), c.status) << c.path;
    // The joined text is empty only if each part is. As parse() filled the buffers with "x", the
    // call itself must have cleared them.
    EXPECT_EQ(parts.port + parts.server + parts.file, "") << c.path;
  }
  EXPECT_EQ(OSPathNetParse(nullptr, nullptr, 0, nullptr, 0, nullptr, 0), ERR_BAD_PARAMETER);
  char file[8];
  EXPECT_EQ(OSPathNetParse("a!!b!!c", nullptr, 0, nullptr, 0, file, sizeof file), NOERROR);  // parts not wanted
  EXPECT_STREQ(file, "c");
}

TEST(NetworkPaths, Construct) {
  // A server without a file still gets its separator, "Srv!!", because plain "Srv" would parse
  // back as a file name.
  const struct {
    const char *port, *server, *file;
    const char *path;
  } cases[] = {
      {"TCPIP", "Srv/Acme", "mail/jsmith.nsf", "TCPIP!!Srv/Acme!!mail/jsmith.nsf"},
      {nullptr, "Srv/Acme", "names.nsf", "Srv/Acme!!names.nsf"},
      {"", "Srv", "names.nsf", "Srv!!names.nsf"},
      {"TCPIP", nullptr, "names.nsf", "names.nsf"},  // a port alone names nothing
      {nullptr, nullptr, "names.nsf", "names.nsf"},
      {nullptr, "Srv", nullptr, "Srv!!"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto &c : cases) {
    char path[101] = "x";
    EXPECT_EQ(OSPathNetConstruct(c.port, c.server, c.file, path, sizeof path), NOERROR) << c.path;
    EXPECT_STREQ(path, c.path);
  }
}

// A '!' touching a separator moves the cut. "srv!" with "f" and "srv" with "!f" would both give
// "srv!!!f", which cannot tell the two apart, so both are refused, as is "!!" inside a part.
TEST(NetworkPaths, ConstructRefusesWhatWouldNotParseBack) {
  const struct {
    const char *port, *server, *file;
    STATUS status;
  } cases[] = {
      {nullptr, "a!!b", "f", ERR_BAD_PARAMETER},
      {nullptr, "s", "a!!b", ERR_BAD_PARAMETER},
      {"p!!q", "s", "f", ERR_BAD_PARAMETER},
      {nullptr, "srv!", "f", ERR_BAD_PARAMETER},
      {nullptr, "srv", "!f", ERR_BAD_PARAMETER},
      {"port!", "srv", "f", ERR_BAD_PARAMETER},
      {nullptr, nullptr, "0123456789", ERR_NETPATH_TOO_LONG},  // 10 characters into 10 bytes
  };
  for (const auto &c : cases) {
    char path[10] = "x";
    EXPECT_EQ(OSPathNetConstruct(c.port, c.server, c.file, path, sizeof path), c.status);
    EXPECT_STREQ(path, "");
  }
  EXPECT_EQ(OSPathNetConstruct("p", "s", "f", nullptr, 10), ERR_BAD_PARAMETER);
  // Nine characters and the NUL fill the ten bytes exactly, one character less than the refused
  // case above.
  char path[10];
  EXPECT_EQ(OSPathNetConstruct(nullptr, nullptr, "012345678", path, sizeof path), NOERROR);
  // "srv!!!f" would fit into ten bytes, so this refusal is about the '!' and not the length.
  EXPECT_EQ(OSPathNetConstruct(nullptr, "srv", "!f", path, sizeof path), ERR_BAD_PARAMETER);
  EXPECT_EQ(OSPathNetConstruct(nullptr, nullptr, "!f", path, sizeof path), NOERROR);  // no separator before it
}

// Absent parts are passed as empty strings here, not null. A port without a server is left out of
// the cases, since construction drops it and it could not come back.
TEST(NetworkPaths, ConstructedPathsParseBackToTheirParts) {
  const Parts cases[] = {{"TCPIP", "Srv/Acme", "db.nsf"}, {"", "Srv", "a/b/c.nsf"}, {"", "", "local.nsf"},
                         {"X", "Y", ""}, {"", "a!b", "c!d"}};
  for (const Parts &c : cases) {
    char path[101];
    ASSERT_EQ(OSPathNetConstruct(c.port.c_str(), c.server.c_str(), c.file.c_str(), path, sizeof path), NOERROR);
    Parts back;
    ASSERT_EQ(parse(path, &back), NOERROR);
    EXPECT_EQ(back.port, c.port) << path;
    EXPECT_EQ(back.server, c.server) << path;
    EXPECT_EQ(back.file, c.file) << path;
  }
}

}  // namespace
