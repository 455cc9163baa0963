// The script image reader and the program-file search of korvante, on files
// made for each case: valid ELF files with and without the section, short and
// damaged files, and sections whose length or CRC-32 is not their image's.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "aclmanager/script_image.h"

namespace korvante {
namespace {

std::string littleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A section as the build makes it: marker, length, CRC-32, image.
std::string sectionOf(const std::string &image, const std::string &marker = std::string("NB0\x05", 4)) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(image.data()),
                          static_cast<uInt>(image.size()));
  return marker + littleEndian32(static_cast<uint32_t>(image.size())) + littleEndian32(static_cast<uint32_t>(crc)) +
         image;
}

class ScriptImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvante-test.XXXXXX";
    directory_ = mkdtemp(pattern);
  }
  void TearDown() override { std::system(("rm -rf " + directory_).c_str()); }
  // A copy of /bin/true with the section holding bytes, made by objcopy.
  std::string withSection(const std::string &name, std::string bytes) {
    const std::string section = directory_ + "/" + name + ".bin";
    std::ofstream(section, std::ios::binary) << bytes;
    const std::string program = directory_ + "/" + name;
    const std::string command = "objcopy --add-section " + std::string(kImageSection) + "=" + section +
                                " /bin/true " + program;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return program;
  }
  std::string directory_;
};

TEST_F(ScriptImageTest, ReadsTheImageBehindTheMarker) {
  std::vector<char> image;
  const std::string program = withSection("good", sectionOf(std::string("image\0bytes", 11)));
  ASSERT_EQ(readScriptImage(program, &image), ImageStatus::Ok);
  EXPECT_EQ(std::string(image.begin(), image.end()), std::string("image\0bytes", 11));
  // The marker is skipped, not checked.
  ASSERT_EQ(readScriptImage(withSection("other-marker", sectionOf("rest", "XXXX")), &image), ImageStatus::Ok);
  EXPECT_EQ(std::string(image.begin(), image.end()), "rest");
}

TEST_F(ScriptImageTest, DamagedImagesAreRefused) {
  const std::string good = sectionOf("say 'the image'");
  std::string flipped = good;
  flipped[flipped.size() / 2 + 6] ^= 0x20;
  std::string otherCrc = good;
  otherCrc[8] ^= 0x01;
  const struct {
    std::string name, section;
  } cases[] = {
      {"cut", good.substr(0, good.size() - 3)},            // shorter than its length says
      {"longer", good + "x"},                              // longer than its length says
      {"flipped", flipped},                                // one bit of the image changed
      {"other-crc", otherCrc},                             // the stored CRC-32 changed
      {"header-only", good.substr(0, 12)},                 // no image behind the header
      {"old-layout", std::string("NB0\x05", 4) + "say 'x'"},  // no length and CRC-32
  };
  for (const auto &c : cases) {
    std::vector<char> image{'x'};
    EXPECT_EQ(readScriptImage(withSection(c.name, c.section), &image), ImageStatus::CannotAccessImage) << c.name;
    EXPECT_TRUE(image.empty()) << c.name;
  }
}

TEST_F(ScriptImageTest, FailuresByKind) {
  const std::string truncated = directory_ + "/truncated";
  std::ifstream in("/bin/true", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const std::string text = directory_ + "/text";
  std::ofstream(text) << "#!/bin/sh\n";
  struct Case {
    std::string path;
    ImageStatus status;
  } cases[] = {
      {"/bin/true", ImageStatus::CannotLoadInformation},  // no image section
      {directory_ + "/missing", ImageStatus::CannotLoadInformation},
      {text, ImageStatus::CannotLoadInformation},
      {truncated, ImageStatus::CannotLoadInformation},  // section table beyond the end
      {withSection("four", "NB0\x05"), ImageStatus::CannotAccessImage},
      {withSection("one", "N"), ImageStatus::CannotAccessImage},
  };
  for (const Case &c : cases) {
    std::vector<char> image;
    EXPECT_EQ(readScriptImage(c.path, &image), c.status) << c.path;
  }
}

TEST_F(ScriptImageTest, ProgramFileSearch) {
  const std::string program = withSection("korvante", sectionOf("x"));
  struct Case {
    std::string ownExe, argv0, path, expected;
  } cases[] = {
      {program, "anything", "", program},                         // the system's answer wins
      {"", program, "", program},                                 // a path as given
      {"", "korvante", "/nonexistent:" + directory_, directory_ + "/korvante"},
      {"", "korvante", "/nonexistent", ""},
      {"", "/nonexistent/korvante", directory_, ""},              // a path is not searched
      {"", "", directory_, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(findProgramFile(c.ownExe, c.argv0, c.path), c.expected) << c.argv0;
}

TEST(ArgumentString, JoinedBySingleBlanks) {
  char program[] = "korvante", a[] = "a", b[] = "b c", empty[] = "";
  char *none[] = {program};
  char *three[] = {program, a, b, empty};
  EXPECT_EQ(argumentString(1, none), "");
  EXPECT_EQ(argumentString(4, three), "a b c ");
}

}  // namespace
}  // namespace korvante
