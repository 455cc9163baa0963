// The filter libraries as the worker's conversion run loads them: dlopen,
// the entry point by name, the call with an import or export block. And a
// private folder per test for the files the calls read and write.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "talvorin/filter.h"

namespace filtertest {

class FilterLibrary {
 public:
  explicit FilterLibrary(const std::string &path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) entry_ = reinterpret_cast<TalvorinFilterFunction>(dlsym(handle_, TALVORIN_FILTER_ENTRY_NAME));
  }
  ~FilterLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  FilterLibrary(const FilterLibrary &) = delete;
  FilterLibrary &operator=(const FilterLibrary &) = delete;
  bool loaded() const { return entry_ != nullptr; }

  uint16_t importFile(const std::string &file, const std::string &intermediate) const {
    TalvorinImportBlock block{};
    std::strncpy(block.intermediateFile, intermediate.c_str(), sizeof block.intermediateFile - 1);
    block.defaultFont = TALVORIN_FILTER_DEFAULT_FONT;
    return entry_(file.c_str(), nullptr, 0, 3, &block);
  }
  uint16_t exportFile(const std::string &intermediate, const std::string &file) const {
    TalvorinExportBlock block{};
    std::strncpy(block.intermediateFile, intermediate.c_str(), sizeof block.intermediateFile - 1);
    return entry_(file.c_str(), nullptr, 0, 3, &block);
  }

 private:
  void *handle_ = nullptr;
  TalvorinFilterFunction entry_ = nullptr;
};

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A folder of its own, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/talvorin-filters.XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace filtertest
