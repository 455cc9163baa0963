// A private runtime for one test: a fresh data directory under /tmp, NOTES.INI
// found through NOTES_INI, the environment put back and everything removed at
// the end. Tests that need NotesInit derive from it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "notes/api/runtime.h"

namespace notesrt::testing {

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/notesrt-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char *name : {"NOTES_INI", "NOTES_DATA", "TZ"}) {
      const char *value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    unsetenv("NOTES_DATA");
    setenv("NOTES_INI", iniPath().c_str(), 1);
  }
  void TearDown() override {
    if (NotesIsInitialized()) NotesTerm();
    for (auto &[name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    tzset();
    std::system(("rm -rf '" + root_ + "'").c_str());
  }

  std::string iniPath() const { return root_ + "/notes.ini"; }
  // Writes NOTES.INI by hand (before NotesInit, or as an editor would).
  void writeIni(const std::string &text) const { std::ofstream(iniPath()) << text; }
  static std::string read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace notesrt::testing
