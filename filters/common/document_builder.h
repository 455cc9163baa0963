// Builds a RichDocument as an import parser meets its input: paragraphs begun
// and ended explicitly or implicitly by text, tables whose inner tables are
// flattened into the enclosing cell, rows and cells bounded by the model's
// limits. Every import filter drives one.
#pragma once

#include <string>

#include "filters/common/rich_document.h"

namespace talvorin::filters {

class DocumentBuilder {
 public:
  // Ends the current paragraph and begins one; an explicit paragraph is kept
  // even when it stays empty.
  void beginParagraph(Align align = Align::Left, uint8_t heading = 0);
  // Ends the current paragraph, if any (an implicit empty one is dropped).
  void endParagraph();
  bool inParagraph() const { return open_; }
  // The current paragraph, begun implicitly when there is none.
  Paragraph &paragraph();

  void text(const std::string &utf8, const RunStyle &style, const std::string &href = {});
  void docLink(const std::string &url, const std::string &comment);

  // Tables: a table inside a cell adds no table of its own; its cells become
  // paragraphs of the enclosing cell.
  void beginTable();
  void beginRow();
  void beginCell();
  void endCell() { endParagraph(); }
  void endRow() { endParagraph(); }
  void endTable();
  int tableDepth() const { return tableDepth_; }

  // The document (ends what is open, normalizes it).
  RichDocument finish();

 private:
  // Opens a paragraph in the current container (a cell, or the document).
  Paragraph &open(bool isExplicit);
  void flushTable();

  RichDocument document_;
  Table table_;
  int tableDepth_ = 0;
  bool open_ = false;
  bool explicit_ = false;
  bool inCell_ = false;  // the open paragraph is the last of the last cell
};

}  // namespace talvorin::filters
