// Writes paragraph text as lines: wrapping at a line length in characters,
// tab expansion, and the line delimiter at every line end. Text arrives in
// pieces (the runs of one paragraph); where paragraphs and line breaks are is
// the caller's business (composite_to_text.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace notesrt::convert {

class TextWrapper {
 public:
  // Lines are appended to *out, which the caller owns and keeps alive.
  // lineLength 0: no wrapping. An empty delimiter writes LF.
  TextWrapper(std::string_view delimiter, size_t lineLength, bool expandTabs, std::string *out);
  TextWrapper(const TextWrapper &) = delete;
  TextWrapper &operator=(const TextWrapper &) = delete;

  // Text of the running line: no line ends in it (they are the caller's).
  void add(std::string_view text);
  // Wraps the running line (even an empty one) into the output, each of its
  // lines ended with the delimiter.
  void endLine();
  // Whether the running line holds anything yet.
  bool lineEmpty() const { return line_.empty(); }

 private:
  void expandTab();
  void wrapLine();

  std::string delimiter_;
  size_t lineLength_;
  bool expandTabs_;
  std::string *out_;
  std::string line_;          // the running line, tabs already expanded
  size_t countedBytes_ = 0;   // how much of line_ the character count covers
  size_t countedColumns_ = 0; // characters in line_[0, countedBytes_)
};

}  // namespace notesrt::convert
