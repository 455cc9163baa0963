// Lines in, records out, in one pass: each text run is written in place with
// a placeholder length that is filled in when the run closes.
#include "notes/convert/text_to_composite.h"

#include <cstring>

#include "notes/api/convert.h"
#include "notes/convert/cd_stream.h"
#include "notes/convert/utf8.h"

namespace notesrt::convert {

namespace {

constexpr uint16_t kPabId = 1;
constexpr size_t kPabDefinitionLength = 70;
constexpr size_t kStyleNameLength = 44;
constexpr size_t kStyleNameField = 36;

bool blankOrTab(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanks(std::string_view line) {
  for (char c : line)
    if (!blankOrTab(c)) return false;
  return true;
}

class RecordWriter {
 public:
  RecordWriter(const CompositeLayout &layout, std::string *out) : layout_(layout), out_(out) {}

  void begin() {
    putWord(*out_, kCdPabDefinition);
    putWord(*out_, kPabDefinitionLength);
    putWord(*out_, kPabId);
    out_->append(kPabDefinitionLength - 6, '\0');
    if (!layout_.styleName.empty()) {
      out_->push_back(static_cast<char>(kCdStyleName));
      out_->push_back(static_cast<char>(kStyleNameLength));
      putDword(*out_, 0);
      putWord(*out_, kPabId);
      std::string name(layout_.styleName);
      name.resize(kStyleNameField, '\0');
      out_->append(name);
    }
  }

  void beginParagraph() {
    closeRun();
    out_->push_back(static_cast<char>(kCdParagraph));
    out_->push_back(2);
    if (first_) {
      out_->push_back(static_cast<char>(kCdPabReference));
      out_->push_back(4);
      putWord(*out_, kPabId);
      first_ = false;
    }
    openRun();
  }

  // Text of the running paragraph; long text continues in further runs,
  // cut between characters.
  void addText(std::string_view text) {
    while (!text.empty()) {
      size_t room = kMaxTextRun - (out_->size() - runStart_ - kCdTextOffset);
      if (room == 0) {
        closeRun();
        openRun();
        room = kMaxTextRun;
      }
      size_t take = text.size() <= room ? text.size() : utf8CutAtOrBefore(text, room);
      if (take == 0) {
        // A character that does not fit the rest of this run begins the next.
        closeRun();
        openRun();
        continue;
      }
      out_->append(text.substr(0, take));
      text.remove_prefix(take);
    }
  }

  // A further line of the running paragraph, after a line break. A line
  // that does not fit the running text run begins a new one with its line
  // break, so that runs end at line ends wherever the lines allow.
  void addLine(std::string_view line) {
    const size_t used = out_->size() - runStart_ - kCdTextOffset;
    if (used > 0 && used + 1 + line.size() > kMaxTextRun) {
      closeRun();
      openRun();
    }
    addText(std::string_view("\0", 1));
    addText(line);
  }

  void end() { closeRun(); }

 private:
  void openRun() {
    runStart_ = out_->size();
    putWord(*out_, kCdText);
    putWord(*out_, 0);
    putDword(*out_, layout_.fontId);
    runOpen_ = true;
  }

  void closeRun() {
    if (!runOpen_) return;
    const size_t length = out_->size() - runStart_;
    (*out_)[runStart_ + 2] = static_cast<char>(length & 0xFF);
    (*out_)[runStart_ + 3] = static_cast<char>(length >> 8);
    if (length & 1u) out_->push_back('\0');
    runOpen_ = false;
  }

  const CompositeLayout &layout_;
  std::string *out_;
  size_t runStart_ = 0;
  bool runOpen_ = false;
  bool first_ = true;
};

// The next line end of text at or after from: where it begins and how long
// it is (npos when there is none).
struct LineEnd {
  size_t at;
  size_t length;
};

LineEnd nextLineEnd(std::string_view text, size_t from, std::string_view delimiter) {
  if (!delimiter.empty()) return {text.find(delimiter, from), delimiter.size()};
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') return {i, 1};
    if (c == '\r') return {i, i + 1 < text.size() && text[i + 1] == '\n' ? size_t{2} : size_t{1}};
  }
  return {std::string_view::npos, 0};
}

}  // namespace

std::string textToComposite(std::string_view text, const CompositeLayout &layout) {
  std::string out;
  if (text.empty()) return out;
  out.reserve(text.size() + text.size() / 8 + 128);
  RecordWriter writer(layout, &out);
  writer.begin();

  const uint16_t flags = layout.paraDelimiter;
  const bool blankLine = flags & (PARADELIM_BLANKLINE | PARADELIM_ANYBLANKLINE);
  bool firstLine = true;
  bool previousEndsParagraph = false;  // a blank-line paragraph, or a line ending in a colon
  for (size_t from = 0; from < text.size();) {
    const LineEnd end = nextLineEnd(text, from, layout.lineDelimiter);
    const size_t lineEndAt = end.at == std::string_view::npos ? text.size() : end.at;
    const std::string_view line = text.substr(from, lineEndAt - from);
    from = end.at == std::string_view::npos ? text.size() : end.at + end.length;

    const bool blank = blankLine && (line.empty() || ((flags & PARADELIM_ANYBLANKLINE) && onlyBlanks(line)));
    const bool begins = firstLine || previousEndsParagraph || blank || (flags & PARADELIM_ANYLINE) ||
                        ((flags & PARADELIM_INDENTEDLINE) && !line.empty() && blankOrTab(line.front()));
    if (begins) {
      writer.beginParagraph();
      writer.addText(line);
    } else {
      writer.addLine(line);
    }
    previousEndsParagraph = blank || ((flags & PARADELIM_COLON) && !line.empty() && line.back() == ':');
    firstLine = false;
  }
  writer.end();
  return out;
}

}  // namespace notesrt::convert
