// Greedy wrapping of one whole line at a time: the running line is gathered
// (tabs expanded on the way), and at its end cut into lines that each end at
// the last run of blanks that lets them fit, or, for a word longer than the
// line, at the line length itself.
#include "notes/convert/text_wrapper.h"

#include "notes/convert/utf8.h"

namespace notesrt::convert {

namespace {

constexpr size_t kTabStop = 8;

}  // namespace

TextWrapper::TextWrapper(std::string_view delimiter, size_t lineLength, bool expandTabs, std::string *out)
    : delimiter_(delimiter.empty() ? std::string_view("\n") : delimiter),
      lineLength_(lineLength),
      expandTabs_(expandTabs),
      out_(out) {}

void TextWrapper::add(std::string_view text) {
  if (!expandTabs_) {
    line_.append(text);
    return;
  }
  for (size_t tab; (tab = text.find('\t')) != std::string_view::npos; text.remove_prefix(tab + 1)) {
    line_.append(text.data(), tab);
    expandTab();
  }
  line_.append(text);
}

void TextWrapper::expandTab() {
  for (size_t at = countedBytes_; at < line_.size(); at += utf8CharLength(line_, at)) ++countedColumns_;
  const size_t blanks = kTabStop - countedColumns_ % kTabStop;
  line_.append(blanks, ' ');
  countedColumns_ += blanks;
  countedBytes_ = line_.size();
}

void TextWrapper::endLine() {
  if (lineLength_ == 0) {
    out_->append(line_);
    out_->append(delimiter_);
  } else {
    wrapLine();
  }
  line_.clear();
  countedBytes_ = countedColumns_ = 0;
}

void TextWrapper::wrapLine() {
  const std::string_view line = line_;
  const auto blank = [&](size_t at) { return line[at] == ' ' || line[at] == '\t'; };
  size_t start = 0;
  for (;;) {
    // Where the first character that no longer fits begins.
    size_t end = start;
    for (size_t n = 0; end < line.size() && n < lineLength_; ++n)
      end += static_cast<unsigned char>(line[end]) < 0x80 ? 1 : utf8CharLength(line, end);
    if (end >= line.size()) {
      out_->append(line.substr(start));
      out_->append(delimiter_);
      return;
    }
    // The last run of blanks at or before it that follows text of this line
    // (blanks are single bytes, so the walk back never lands inside a character).
    size_t cut = end;
    while (cut > start && !(blank(cut) && !blank(cut - 1))) --cut;
    if (cut == start) cut = end;  // no such blank: break the word
    out_->append(line.substr(start, cut - start));
    out_->append(delimiter_);
    start = cut;
    while (start < line.size() && blank(start)) ++start;
    if (start == line.size()) return;  // the blanks at a break are dropped
  }
}

}  // namespace notesrt::convert
