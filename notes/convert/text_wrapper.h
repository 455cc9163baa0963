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
  // Ends the running line (even an empty one) with the delimiter.
  void endLine();
  // Whether the running line holds anything yet.
  bool lineEmpty() const { return out_->size() == lineStart_ && column_ == 0; }

 private:
  void addBlank(char blank);
  void addCharacter(std::string_view character);
  void breakLine(size_t at, size_t resume, size_t resumeColumn);

  std::string delimiter_;
  size_t lineLength_;
  bool expandTabs_;
  std::string *out_;
  size_t lineStart_;          // where the running line begins in *out_
  size_t column_ = 0;         // characters of the running line
  size_t sourceColumn_ = 0;   // columns of the paragraph line before wrapping (tab stops)
  // The last run of blanks in the running line that may take a break: where
  // it begins, where the text after it begins, and the column there.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t blankStart_ = kNone;
  size_t blankEnd_ = 0;
  size_t blankEndColumn_ = 0;
  bool inBlanks_ = false;
  bool dropBlanks_ = false;   // blanks right after a break are dropped
};

}  // namespace notesrt::convert
