// Converts a file through two filter libraries, as File2RichText and then
// RichText2File would: the import filter writes the intermediate file, the
// export filter reads it. For the browser test and the guide's screenshot.
// Usage: filter_convert IMPORT_LIBRARY EXPORT_LIBRARY INPUT OUTPUT
#include <cstdio>
#include <string>

#include "tests/unit/filters/filter_library.h"

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: filter_convert IMPORT_LIBRARY EXPORT_LIBRARY INPUT OUTPUT\n");
    return 2;
  }
  filtertest::FilterLibrary importer(argv[1]), exporter(argv[2]);
  if (!importer.loaded() || !exporter.loaded()) {
    std::fprintf(stderr, "filter_convert: a library does not load or has no entry point\n");
    return 2;
  }
  filtertest::ScratchFolder folder;
  const std::string intermediate = folder.file("rich.cd");
  if (const uint16_t status = importer.importFile(argv[3], intermediate)) {
    std::fprintf(stderr, "filter_convert: import status %u\n", status);
    return 1;
  }
  if (const uint16_t status = exporter.exportFile(intermediate, argv[4])) {
    std::fprintf(stderr, "filter_convert: export status %u\n", status);
    return 1;
  }
  return 0;
}
