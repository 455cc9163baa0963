// The import side's document builder.
#include "filters/common/document_builder.h"

namespace talvorin::filters {

// Turns a parser's begin, end and text calls into blocks, with at most one paragraph open at a
// time. Table content gathers in table_ and reaches the document when the outermost table ends or
// is full; inner tables only change the depth, so their text lands in the enclosing cell. finish
// comes last, as it moves the document out.
Paragraph &DocumentBuilder::open(bool isExplicit) {
  endParagraph();
  open_ = true;
  explicit_ = isExplicit;
  if (tableDepth_ > 0) {
    if (table_.rows.empty()) table_.rows.emplace_back();
    if (table_.rows.back().empty()) table_.rows.back().emplace_back();
    inCell_ = true;
    return table_.rows.back().back().paragraphs.emplace_back();
  }
  inCell_ = false;
  return document_.blocks.emplace_back().paragraph;
}

// The reference holds only until the next call that adds or drops a paragraph, row, cell or block.
Paragraph &DocumentBuilder::paragraph() {
  if (!open_) return open(false);
  return inCell_ ? table_.rows.back().back().paragraphs.back() : document_.blocks.back().paragraph;
}

void DocumentBuilder::beginParagraph(Align align, uint8_t heading) {
  // Inside a flattened inner table a paragraph keeps the cell's flow.
  Paragraph &p = open(true);
  p.align = align;
  p.heading = heading;
}

void DocumentBuilder::endParagraph() {
  if (!open_) return;
  open_ = false;
  // An explicit paragraph stays even without inlines; only one that paragraph() opened by itself
  // is removed when empty.
  if (explicit_) return;
  if (inCell_) {
    auto &list = table_.rows.back().back().paragraphs;
    if (list.back().inlines.empty()) list.pop_back();
  } else if (document_.blocks.back().paragraph.inlines.empty()) {
    document_.blocks.pop_back();
  }
}

void DocumentBuilder::text(const std::string &utf8, const RunStyle &style, const std::string &href) {
  if (utf8.empty()) return;
  appendText(paragraph(), utf8, style, href);
}

void DocumentBuilder::docLink(const std::string &url, const std::string &comment) {
  paragraph().inlines.push_back(Inline{InlineKind::DocLink, comment, RunStyle(), url});
}

void DocumentBuilder::beginTable() {
  endParagraph();
  if (tableDepth_++ > 0) return;
  table_ = Table();
}

void DocumentBuilder::beginRow() {
  endParagraph();
  if (tableDepth_ != 1) return;
  if (table_.rows.size() >= kMaxTableRows) {
    // The 256th row of a table goes into a new table, after the first 255 have become a block.
    flushTable();
    table_ = Table();
  }
  table_.rows.emplace_back();
}

void DocumentBuilder::beginCell() {
  endParagraph();
  if (tableDepth_ != 1) return;
  if (table_.rows.empty()) table_.rows.emplace_back();
  // Past 64 cells none is added, so later text becomes further paragraphs of the last cell.
  if (table_.rows.back().size() < kMaxTableColumns) table_.rows.back().emplace_back();
}

void DocumentBuilder::flushTable() {
  while (!table_.rows.empty() && table_.rows.back().empty()) table_.rows.pop_back();
  if (table_.rows.empty()) return;
  Block block;
  block.isTable = true;
  block.table = std::move(table_);
  document_.blocks.push_back(std::move(block));
}

void DocumentBuilder::endTable() {
  endParagraph();
  if (tableDepth_ == 0) return;
  if (--tableDepth_ == 0) flushTable();
}

RichDocument DocumentBuilder::finish() {
  endParagraph();
  // Input that ends inside a table, however deep, still keeps the rows gathered so far.
  if (tableDepth_ > 0) {
    tableDepth_ = 0;
    flushTable();
  }
  normalize(document_);
  return std::move(document_);
}

}  // namespace talvorin::filters
