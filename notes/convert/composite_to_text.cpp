// One walk over the records: paragraph and table state decide where a line
// ends; the text of runs, links and buttons goes to the wrapper.
#include "notes/convert/composite_to_text.h"

#include "notes/convert/cd_stream.h"
#include "notes/convert/text_wrapper.h"

namespace notesrt::convert {

namespace {

// Calls onText for each stretch of text without line ends and onBreak for
// each line end: CR LF, LF, CR, and NUL when nulBreaks.
template <typename OnText, typename OnBreak>
void splitLines(std::string_view text, bool nulBreaks, OnText onText, OnBreak onBreak) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r' && !(nulBreaks && c == '\0')) continue;
    onText(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    onBreak();
    start = i + 1;
  }
  onText(text.substr(start));
}

class CompositeWalk {
 public:
  CompositeWalk(const TextLayout &layout, std::string *out)
      : wrapper_(layout.lineDelimiter, layout.lineLength, layout.expandTabs, out) {}

  void record(uint16_t kind, std::string_view body) {
    if (kind == kCdParagraph || kind == kCdTableBegin || kind == kCdTableCell || kind == kCdTableEnd)
      inputStart_ = false;
    switch (kind) {
      case kCdParagraph:
        if (inTable_) {
          if (cellHasText_) wrapper_.add(" ");
          cellHasText_ = false;
          break;
        }
        if (paragraphOpen_) wrapper_.endLine();
        paragraphOpen_ = true;
        paragraphHasText_ = false;
        break;
      case kCdText: text(body, kCdTextOffset); break;
      case kCdLink2: text(body, kCdLink2TextOffset); break;
      case kCdButton: text(body, kCdButtonTextOffset); break;
      case kCdTableBegin:
        endParagraph();
        inTable_ = true;
        row_ = -1;
        break;
      case kCdTableCell: {
        const int row = body.size() > 2 ? static_cast<unsigned char>(body[2]) : 0;
        if (row_ >= 0) {
          if (row != row_) wrapper_.endLine();
          else wrapper_.add("\t");
        }
        row_ = row;
        cellHasText_ = false;
        break;
      }
      case kCdTableEnd:
        if (inTable_ && row_ >= 0) wrapper_.endLine();
        inTable_ = false;
        row_ = -1;
        break;
      default: break;
    }
  }

  void finish() {
    if (inTable_ && row_ >= 0) wrapper_.endLine();
    else if (!inTable_) endParagraph();
  }

 private:
  // A paragraph that holds a run, or whose running line holds text, ends
  // with a line end; an empty paragraph record with nothing after it gives
  // nothing (the rest of its paragraph may follow in the next item).
  void endParagraph() {
    if (paragraphOpen_ && (paragraphHasText_ || !wrapper_.lineEmpty())) wrapper_.endLine();
    paragraphOpen_ = false;
    paragraphHasText_ = false;
  }

  void text(std::string_view record, size_t offset) {
    const std::string_view text = record.size() > offset ? record.substr(offset) : std::string_view();
    if (inTable_) {
      // A cell keeps to its row's line: line breaks in it become blanks.
      splitLines(text, true, [&](std::string_view part) { wrapper_.add(part); }, [&] { wrapper_.add(" "); });
      if (!text.empty()) cellHasText_ = true;
      return;
    }
    std::string_view rest = text;
    if (inputStart_ && !paragraphOpen_) {
      // The value begins inside a paragraph that an item before it began:
      // a line break right at its start is the end of that item's last line.
      if (rest.substr(0, 2) == "\r\n") rest.remove_prefix(2);
      else if (!rest.empty() && (rest[0] == '\0' || rest[0] == '\n' || rest[0] == '\r')) rest.remove_prefix(1);
    }
    inputStart_ = false;
    paragraphOpen_ = true;
    paragraphHasText_ = true;
    splitLines(rest, true, [&](std::string_view part) { wrapper_.add(part); }, [&] { wrapper_.endLine(); });
  }

  TextWrapper wrapper_;
  bool paragraphOpen_ = false;
  bool paragraphHasText_ = false;
  bool inTable_ = false;
  bool inputStart_ = true;  // no paragraph, table or text met yet
  bool cellHasText_ = false;
  int row_ = -1;
};

}  // namespace

std::string compositeToText(std::string_view records, const TextLayout &layout) {
  std::string out;
  out.reserve(records.size() + records.size() / 16);
  CompositeWalk walk(layout, &out);
  CdRecordView record;
  for (size_t offset = 0; offset < records.size() && cdRecordAt(records, offset, &record);) {
    walk.record(record.kind, records.substr(offset, record.length));
    offset += record.length + (record.length & 1u);
  }
  walk.finish();
  return out;
}

std::string plainTextToText(std::string_view text, const TextLayout &layout) {
  std::string out;
  if (text.empty()) return out;
  out.reserve(text.size() + text.size() / 16);
  TextWrapper wrapper(layout.lineDelimiter, layout.lineLength, layout.expandTabs, &out);
  // A line end at the very end ends the last line: no empty line after it.
  const bool endsWithLineEnd = text.back() == '\n' || text.back() == '\r';
  splitLines(text, false, [&](std::string_view part) { wrapper.add(part); }, [&] { wrapper.endLine(); });
  if (!endsWithLineEnd) wrapper.endLine();
  return out;
}

}  // namespace notesrt::convert
