// What the fuzz targets share: a private data directory made once per process
// (NOTES_DATA and HOME pointed at it) for the targets that need the runtime,
// and the check that ends a run when a property does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace fuzzsupport {

// The directory, made on first use and left for the process's life.
inline const std::string &dataDirectory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/talvorin-fuzz.XXXXXX";
    const char *made = mkdtemp(pattern);
    const std::string path = made != nullptr ? made : "/tmp";
    setenv("NOTES_DATA", path.c_str(), 1);
    setenv("HOME", path.c_str(), 1);
    unsetenv("NOTES_INI");
    return path;
  }();
  return directory;
}

// A property that must hold for every input; a failure aborts, so that the
// fuzzer keeps the input.
#define FUZZ_REQUIRE(condition)                                                          \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace fuzzsupport
