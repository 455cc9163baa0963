// The script image korvante carries in its own program file: an ELF section
// named kImageSection holding a 4-byte marker, the image's length and CRC-32
// (32 bits each, little-endian), then the tokenized REXX program (regina -c),
// found through the ELF header's section table. This file reads and checks
// it; the build puts it there (make_image_section.sh, objcopy --add-section).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvante {

inline constexpr const char *kImageSection = ".korvante.rexx";
inline constexpr unsigned char kImageMarker[4] = {0x4E, 0x42, 0x30, 0x05};
// Marker, length and CRC-32: the bytes before the image.
inline constexpr size_t kImageHeaderSize = 12;

enum class ImageStatus {
  Ok,
  CannotLoadInformation,  // no ELF header, no section table, no image section
  CannotAccessImage,      // the section holds no image, it cannot be read, or it is damaged:
                          // its length or CRC-32 is not the image's
};

// Reads the image (without the marker, which is not checked, and without its
// length and CRC-32, which are) from the program file at path into *image.
// *image is left empty unless the result is Ok.
ImageStatus readScriptImage(const std::string &path, std::vector<char> *image);

// The program file to read: this process's own file when the system tells it
// (ownExe non-empty); else argv0 as given when it names a file, then in the
// current directory, then in each directory of searchPath. Empty when none.
std::string findProgramFile(const std::string &ownExe, const std::string &argv0, const std::string &searchPath);

// The command-line arguments after the program name joined by single blanks.
std::string argumentString(int argc, char **argv);

}  // namespace korvante
