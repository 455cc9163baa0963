// Reading korvante's script image out of its own ELF file: the section header
// table gives the section names (through the string-table section) and the
// image section's offset and size. Every offset is checked against the file
// size before it is used, and the image must match the length and CRC-32
// stored before it, so a damaged file is an error, never a crash of the
// interpreter that would run a damaged image.
#include "aclmanager/script_image.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace korvante {

namespace {

struct FileCloser {
  void operator()(FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool readAt(FILE *file, uint64_t offset, void *buffer, size_t length) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(buffer, 1, length, file) == length;
}

uint32_t littleEndian32(const unsigned char *bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Whether [offset, offset + length) lies inside a file of fileSize bytes (no overflow).
bool insideFile(uint64_t offset, uint64_t length, uint64_t fileSize) {
  return length <= fileSize && offset <= fileSize - length;
}

bool isFile(const std::string &path) {
  struct stat info{};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

ImageStatus readScriptImage(const std::string &path, std::vector<char> *image) {
  image->clear();
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return ImageStatus::CannotLoadInformation;
  struct stat info{};
  if (fstat(fileno(file.get()), &info) != 0) return ImageStatus::CannotLoadInformation;
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);

  Elf64_Ehdr header{};
  if (!readAt(file.get(), 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
      header.e_shstrndx >= header.e_shnum ||
      !insideFile(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), fileSize))
    return ImageStatus::CannotLoadInformation;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!readAt(file.get(), header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
    return ImageStatus::CannotLoadInformation;
  const Elf64_Shdr &names = sections[header.e_shstrndx];
  if (!insideFile(names.sh_offset, names.sh_size, fileSize) || names.sh_size > (1u << 24)) return ImageStatus::CannotLoadInformation;
  std::vector<char> nameTable(names.sh_size + 1, '\0');
  if (!readAt(file.get(), names.sh_offset, nameTable.data(), names.sh_size)) return ImageStatus::CannotLoadInformation;

  for (const Elf64_Shdr &section : sections) {
    if (section.sh_name >= names.sh_size || std::strcmp(&nameTable[section.sh_name], kImageSection) != 0) continue;
    if (section.sh_size <= kImageHeaderSize || !insideFile(section.sh_offset, section.sh_size, fileSize))
      return ImageStatus::CannotAccessImage;
    unsigned char head[kImageHeaderSize];
    if (!readAt(file.get(), section.sh_offset, head, sizeof head)) return ImageStatus::CannotAccessImage;
    const uint64_t length = section.sh_size - kImageHeaderSize;
    if (littleEndian32(head + 4) != length) return ImageStatus::CannotAccessImage;
    std::vector<char> bytes(length);
    if (!readAt(file.get(), section.sh_offset + kImageHeaderSize, bytes.data(), bytes.size()))
      return ImageStatus::CannotAccessImage;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    if (crc != littleEndian32(head + 8)) return ImageStatus::CannotAccessImage;
    *image = std::move(bytes);
    return ImageStatus::Ok;
  }
  return ImageStatus::CannotLoadInformation;
}

std::string findProgramFile(const std::string &ownExe, const std::string &argv0, const std::string &searchPath) {
  if (isFile(ownExe)) return ownExe;
  if (argv0.empty()) return {};
  if (isFile(argv0)) return argv0;
  if (argv0.find('/') != std::string::npos) return {};
  if (isFile("./" + argv0)) return "./" + argv0;
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    if (end > start) {
      const std::string candidate = searchPath.substr(start, end - start) + "/" + argv0;
      if (isFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::string argumentString(int argc, char **argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

}  // namespace korvante
