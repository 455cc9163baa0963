// Greedy wrapping in one pass: the running line is written straight into the
// output, and a break replaces the last run of blanks that lets the line fit
// by the delimiter (the text after it moves to the next line).
#include "notes/convert/text_wrapper.h"

#include "notes/convert/utf8.h"

namespace notesrt::convert {

namespace {
constexpr size_t kTabStop = 8;
}

TextWrapper::TextWrapper(std::string_view delimiter, size_t lineLength, bool expandTabs, std::string *out)
    : delimiter_(delimiter.empty() ? std::string_view("\n") : delimiter),
      lineLength_(lineLength),
      expandTabs_(expandTabs),
      out_(out),
      lineStart_(out->size()) {}

void TextWrapper::add(std::string_view text) {
  if (lineLength_ == 0 && (!expandTabs_ || text.find('\t') == std::string_view::npos)) {
    // Not wrapped: only the columns of later tabs matter.
    out_->append(text);
    if (expandTabs_) {
      for (size_t at = 0; at < text.size(); at += utf8CharLength(text, at)) ++sourceColumn_;
    }
    column_ += text.size();
    return;
  }
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\t' && expandTabs_) {
      const size_t blanks = kTabStop - sourceColumn_ % kTabStop;
      for (size_t i = 0; i < blanks; ++i) addBlank(' ');
      ++at;
      continue;
    }
    if (c == ' ' || c == '\t') {
      addBlank(c);
      ++at;
      continue;
    }
    const size_t length = utf8CharLength(text, at);
    addCharacter(text.substr(at, length));
    at += length;
  }
}

void TextWrapper::breakLine(size_t at, size_t resume, size_t resumeColumn) {
  out_->replace(at, resume - at, delimiter_);
  lineStart_ = at + delimiter_.size();
  column_ -= resumeColumn;
  blankStart_ = kNone;
}

void TextWrapper::addBlank(char blank) {
  ++sourceColumn_;
  if (lineLength_ == 0) {
    out_->push_back(blank);
    ++column_;
    return;
  }
  if (dropBlanks_) return;
  if (!inBlanks_) {
    inBlanks_ = true;
    // Blanks at the very start of a line are its indent, not a place to break.
    if (column_ > 0) blankStart_ = out_->size();
  }
  if (column_ >= lineLength_) {
    // This blank does not fit: the line ends before the blanks.
    const size_t at = blankStart_ != kNone ? blankStart_ : out_->size();
    out_->resize(at);
    out_->append(delimiter_);
    lineStart_ = out_->size();
    column_ = 0;
    blankStart_ = kNone;
    dropBlanks_ = true;
    return;
  }
  out_->push_back(blank);
  ++column_;
  if (blankStart_ != kNone) {
    blankEnd_ = out_->size();
    blankEndColumn_ = column_;
  }
}

void TextWrapper::addCharacter(std::string_view character) {
  ++sourceColumn_;
  dropBlanks_ = false;
  inBlanks_ = false;
  if (lineLength_ != 0 && column_ >= lineLength_) {
    if (blankStart_ != kNone) {
      breakLine(blankStart_, blankEnd_, blankEndColumn_);
    } else {
      out_->append(delimiter_);
      lineStart_ = out_->size();
      column_ = 0;
    }
  }
  out_->append(character);
  ++column_;
}

void TextWrapper::endLine() {
  out_->append(delimiter_);
  lineStart_ = out_->size();
  column_ = 0;
  sourceColumn_ = 0;
  blankStart_ = kNone;
  inBlanks_ = false;
  dropBlanks_ = false;
}

}  // namespace notesrt::convert
